#include "update/InstallLock.h"

#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "update/FolderWriters.h"
#include "update/Updates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

const char InstallLock::folderLockName[] = ".Tessaroom-install.lock";
const char InstallLock::setAsideInfix[] = "-set-aside-";

namespace {

// Looks at the folder's lock path before it counts as changing all the time.
constexpr int lockAttempts = 4;

// A lock this process holds.
struct Held {
    int fd = -1;
    int holders = 0;
    bool install = false;
    // A folder's lock: the folder, whose lock file goes with the last holder.
    int folder = -1;
};

// The locks this process holds, by key: "file:<path>" for the state
// folder's lock file, "folder:<device>:<inode>" for a folder, so two paths
// to one folder are one lock.
struct Record {
    std::mutex mutex;
    std::map<QString, Held> locks;
};

Record& record()
{
    // Never destroyed: background work may still let go while the process ends.
    static Record* shared = new Record;
    return *shared;
}

// Joins the lock under key when this process holds it: held, or busy for a
// second install; none when it does not hold it. Called with the record's
// mutex held.
std::optional<InstallLock::State> join(Record& shared, const QString& key, InstallLock::Holder holder)
{
    const auto it = shared.locks.find(key);
    if (it == shared.locks.end())
        return std::nullopt;
    const bool install = holder == InstallLock::Holder::install;
    if (install && it->second.install)
        return InstallLock::State::busy;
    ++it->second.holders;
    it->second.install = it->second.install || install;
    return InstallLock::State::held;
}

void leave(Record& shared, const QString& key, InstallLock::Holder holder)
{
    const auto it = shared.locks.find(key);
    if (it == shared.locks.end())
        return;
    if (holder == InstallLock::Holder::install)
        it->second.install = false;
    if (--it->second.holders > 0)
        return;
    const Held held = it->second;
    shared.locks.erase(it);
    if (held.folder >= 0) {
        // Removed while still locked, so the folder keeps no trace of
        // installs; whoever opened it meanwhile finds it gone once it has
        // the lock, and looks again. What is at the path since stays.
        struct stat mine {};
        struct stat there {};
        if (::fstat(held.fd, &mine) == 0
            && ::fstatat(held.folder, InstallLock::folderLockName, &there, AT_SYMLINK_NOFOLLOW) == 0
            && mine.st_dev == there.st_dev && mine.st_ino == there.st_ino)
            ::unlinkat(held.folder, InstallLock::folderLockName, 0);
        ::close(held.folder);
    }
    ::close(held.fd);
}

bool sameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Why the entry at the lock path cannot be an install lock of the folder,
// or none: it must be an empty file of a user who may write the folder.
// Who may open it is looked at once it is open.
std::optional<QString> distrust(const struct stat& entry, const FolderWriters& writers)
{
    if (S_ISLNK(entry.st_mode))
        return QStringLiteral("it is a link");
    if (!S_ISREG(entry.st_mode))
        return QStringLiteral("it is not a file");
    if (entry.st_size != 0)
        return QStringLiteral("it is not empty");
    if (!writers.mayWrite(entry.st_uid))
        return QStringLiteral("it belongs to user %1, who may not write the folder").arg(entry.st_uid);
    return std::nullopt;
}

// Makes a lock file for the folder at name, locked, unless something is
// there (EEXIST): the open descriptor, or -1 with errno set. Made without a
// name first where the file system can, so it appears whole (its owner, ACL
// and lock set): no other installer meets it half made. Without ACLs, a file
// system that does not keep the mode given leaves it unmade: cannotTell
// says what came of the mode.
int makeLockFile(int folder, const FolderWriters& writers, const char* name, QString& cannotTell)
{
    for (const bool unnamed : {true, false}) {
        const int fd = unnamed ? ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0400)
                               : ::openat(folder, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0400);
        if (fd < 0) {
            if (unnamed)
                continue;
            return -1;
        }
        int error = writers.openToWriters(fd);
        if (!writers.keepsAcls()) {
            // Its mode is all that keeps readers of the folder from holding it.
            struct stat made {};
            if (error != 0)
                cannotTell = platform::FileIO::describe(error);
            else if (::fstat(fd, &made) != 0)
                cannotTell = platform::FileIO::describe(errno);
            else if (const auto off = writers.whyNotOpenToWritersOnly(fd, made))
                cannotTell = QStringLiteral("it came out with mode %1, and %2")
                                 .arg(QString::number(made.st_mode & 07777, 8).rightJustified(4, u'0'), *off);
            if (!cannotTell.isEmpty())
                error = EPERM;
        }
        // Named, another installer may have opened and locked it already.
        if (error == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            error = EWOULDBLOCK;
        if (error == 0 && unnamed) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
            if (::linkat(AT_FDCWD, self.constData(), folder, name, AT_SYMLINK_FOLLOW) != 0)
                error = errno;
        }
        if (error == 0 && !unnamed) {
            // Met half made, it may have been set aside meanwhile.
            struct stat mine {};
            struct stat there {};
            if (::fstat(fd, &mine) != 0 || ::fstatat(folder, name, &there, AT_SYMLINK_NOFOLLOW) != 0
                || !sameEntry(mine, there)) {
                ::close(fd);
                errno = EEXIST;
                return -1;
            }
        }
        if (error == 0)
            return fd;
        if (!unnamed && error != EWOULDBLOCK)
            ::unlinkat(folder, name, 0);
        ::close(fd);
        if (unnamed && error != EEXIST)
            continue;
        errno = error;
        return -1;
    }
    return -1;
}

// What taking a folder's lock came to.
struct Taken {
    InstallLock::State state = InstallLock::State::unknown;
    int fd = -1;      // held: the lock file
    QString why;      // unknown: why
    QString setAside; // a line saying what was set aside, or empty
    QString note;     // held without ACLs: how, or empty
};

Taken unknownBecause(const QString& why)
{
    return Taken{.state = InstallLock::State::unknown, .fd = -1, .why = why, .setAside = {}, .note = {}};
}

Taken busyTaken()
{
    return Taken{.state = InstallLock::State::busy, .fd = -1, .why = {}, .setAside = {}, .note = {}};
}

Taken heldTaken(int fd)
{
    return Taken{.state = InstallLock::State::held, .fd = fd, .why = {}, .setAside = {}, .note = {}};
}

// Why no lock could be made where the file system keeps no ACLs and not the
// mode given either.
QString cannotTellWhy(const QString& path, const QString& cannotTell)
{
    return QStringLiteral("%1 is on a file system without ACLs that does not keep the mode given to its install "
                          "lock (%2), so the users who may write the folder cannot be told from those who may only "
                          "read it")
        .arg(path, cannotTell);
}

// The processes that hold a lock on the file seen, as /proc/locks lists
// them: their pids, 0 for one this process cannot see. Waiters are not
// holders.
std::vector<pid_t> lockHolders(const struct stat& seen)
{
    std::vector<pid_t> holders;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return holders;
    const QByteArray file = QByteArray::number(major(seen.st_dev), 16).rightJustified(2, '0')
        + ':' + QByteArray::number(minor(seen.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(qulonglong(seen.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields[1] == "->" || fields[5] != file)
            continue;
        holders.push_back(pid_t(fields[4].toInt()));
    }
    return holders;
}

// Whether a user who may write the folder holds a lock on the file seen (or
// one this process cannot tell): that is an install's, in use whatever its
// file says, never to be set aside. heldNow: whether the lock was found
// taken by trying it, when unsure that /proc/locks names every holder.
bool writerHolds(const struct stat& seen, const FolderWriters& writers, bool heldNow)
{
    std::vector<pid_t> holders = lockHolders(seen);
    // This process tried it: its own lock is no one else's.
    std::erase(holders, ::getpid());
    if (holders.empty())
        return heldNow;
    for (const pid_t pid : holders) {
        struct stat process {};
        if (pid <= 0 || ::stat(QByteArray("/proc/" + QByteArray::number(pid)).constData(), &process) != 0
            || writers.mayWrite(process.st_uid))
            return true;
    }
    return false;
}

QString nameOfUser(uid_t user)
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(user);
}

QString nameOfGroup(gid_t group)
{
    std::vector<char> buffer(65536);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(group);
}

// How the lock file open at fd keeps out who may not hold it, where the
// folder's file system keeps no ACLs: a line for "updates.log".
QString withoutAcls(int fd, const FolderWriters& writers, const QString& path, const QString& lockPath)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0)
        return {};
    const QString lock = QStringLiteral("%1 (owner %2, group %3, mode %4)")
                             .arg(lockPath, nameOfUser(file.st_uid), nameOfGroup(file.st_gid),
                                  QString::number(file.st_mode & 07777, 8).rightJustified(4, u'0'));
    if (writers.opensToReadersToo(file))
        return QStringLiteral("%1 is on a file system without ACLs: its install lock %2 lets every user who may write "
                              "the folder hold it, and some who may only read it too, as closely as owner, group and "
                              "mode can say who writes there")
            .arg(path, lock);
    return QStringLiteral("%1 is on a file system without ACLs: its install lock %2 lets exactly the users who may "
                          "write the folder hold it, by owner, group and mode")
        .arg(path, lock);
}

// Puts a lock of this process, made under a name of its own, in place of
// what is at the folder's lock path (seen, not trusted for why) in one step;
// what was there stays beside under that name. None when the path changed
// meanwhile and is to be looked at again.
std::optional<Taken> setAside(int folder, const FolderWriters& writers, const QString& path, const struct stat& seen,
                              const QString& why)
{
    const char* name = InstallLock::folderLockName;
    const QString lockPath = QDir(path).filePath(QString::fromLatin1(name));
    const QString tag = QStringLiteral("%1-%2-%3").arg(::geteuid()).arg(::getpid()).arg(
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const QByteArray aside = QByteArray(name) + InstallLock::setAsideInfix + tag.toLatin1();
    const QString asidePath = QDir(path).filePath(QString::fromLatin1(aside));
    QString cannotTell;
    const int fd = makeLockFile(folder, writers, aside.constData(), cannotTell);
    if (fd < 0)
        return unknownBecause(QStringLiteral("%1 is not an install lock (%2), and no lock could be made to "
                                             "take its place: %3")
                                  .arg(lockPath, why,
                                       cannotTell.isEmpty() ? platform::FileIO::describe(errno)
                                                            : cannotTellWhy(path, cannotTell)));
    const int exchanged = ::renameat2(folder, aside.constData(), folder, name, RENAME_EXCHANGE) == 0 ? 0 : errno;
    if (exchanged != 0) {
        ::unlinkat(folder, aside.constData(), 0);
        ::close(fd);
        if (exchanged == ENOENT)
            return std::nullopt; // gone meanwhile
        const QString reason = exchanged == EINVAL || exchanged == ENOSYS
                                   ? QStringLiteral("the file system cannot replace it in one step")
                                   : platform::FileIO::describe(exchanged);
        return unknownBecause(
            QStringLiteral("%1 is not an install lock (%2) and cannot be set aside: %3").arg(lockPath, why, reason));
    }
    struct stat out {};
    if (::fstatat(folder, aside.constData(), &out, AT_SYMLINK_NOFOLLOW) != 0 || !sameEntry(out, seen)) {
        // Another installer put its lock there meanwhile, which it may hold:
        // it goes back, and the path is looked at again.
        const bool back = ::renameat2(folder, aside.constData(), folder, name, RENAME_EXCHANGE) == 0;
        if (back)
            ::unlinkat(folder, aside.constData(), 0);
        ::close(fd);
        if (!back)
            return unknownBecause(lockPath + QStringLiteral(": it changed as it was set aside"));
        return std::nullopt;
    }
    return Taken{.state = InstallLock::State::held,
                 .fd = fd,
                 .why = {},
                 .setAside = QStringLiteral("%1 is not an install lock of this folder (%2); set it aside as %3")
                                 .arg(lockPath, why, asidePath),
                 .note = {}};
}

// Takes the lock of the folder open at folder (info its fstat, path its
// name): the lock file's, made when missing; what is at its path and cannot
// be trusted is set aside for a lock of this process, unless a user who may
// write the folder holds it.
Taken lockFolder(int folder, const struct stat& info, const QString& path)
{
    const char* name = InstallLock::folderLockName;
    const QString lockPath = QDir(path).filePath(QString::fromLatin1(name));
    const FolderWriters writers(folder, info);
    const auto noted = [&](Taken taken) {
        if (taken.state == InstallLock::State::held && !writers.keepsAcls())
            taken.note = withoutAcls(taken.fd, writers, path, lockPath);
        return taken;
    };
    for (int attempt = 0; attempt < lockAttempts; ++attempt) {
        struct stat seen {};
        if (::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return unknownBecause(lockPath + QStringLiteral(": ") + platform::FileIO::describe(errno));
            QString cannotTell;
            const int fd = makeLockFile(folder, writers, name, cannotTell);
            if (fd >= 0)
                return noted(heldTaken(fd));
            if (!cannotTell.isEmpty())
                return unknownBecause(cannotTellWhy(path, cannotTell));
            if (errno == EWOULDBLOCK)
                return busyTaken();
            if (errno != EEXIST)
                return unknownBecause(lockPath + QStringLiteral(": ") + platform::FileIO::describe(errno));
            continue;
        }
        std::optional<QString> why = distrust(seen, writers);
        int fd = -1;
        if (!why) {
            // Never waits on a pipe put there meanwhile, nor follows a link.
            fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) {
                if (errno == ENOENT || errno == ELOOP)
                    continue;
                // Every writer may open an install lock: this one is not, if
                // this user is a writer. A reader cannot tell, nor replace it.
                if (errno != EACCES || !writers.mayWrite(::geteuid()))
                    return unknownBecause(lockPath + QStringLiteral(": ") + platform::FileIO::describe(errno));
                why = QStringLiteral("not every user who may write the folder may open it");
            } else {
                struct stat opened {};
                if (::fstat(fd, &opened) != 0 || !sameEntry(opened, seen)) {
                    ::close(fd);
                    continue;
                }
                why = distrust(opened, writers);
                if (!why)
                    why = writers.whyNotOpenToWritersOnly(fd, opened);
            }
        }
        // Any failure but another holder: a file system without locks, where
        // no install holds one either.
        const bool heldNow = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (why) {
            // A file a writer holds is an install's, whatever it looks like;
            // what only others hold goes aside, held by this process until
            // it is (so no install takes it meanwhile).
            if (S_ISREG(seen.st_mode) && writerHolds(seen, writers, heldNow)) {
                if (fd >= 0)
                    ::close(fd);
                return busyTaken();
            }
            std::optional<Taken> taken = setAside(folder, writers, path, seen, *why);
            if (fd >= 0)
                ::close(fd);
            if (taken)
                return noted(*taken);
            continue;
        }
        if (heldNow) {
            ::close(fd);
            return busyTaken();
        }
        // Its last holder may have let go of it and removed it meanwhile.
        struct stat now {};
        if (::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameEntry(now, seen)) {
            ::close(fd);
            continue;
        }
        return noted(heldTaken(fd));
    }
    return unknownBecause(lockPath + QStringLiteral(": it kept changing as the lock was taken"));
}

} // namespace

InstallLock::InstallLock(const QString& folder, Holder holder)
    : holder_(holder)
{
    const QString path = Updates::installLockPath();
    if (!platform::Folders::make(QFileInfo(path).path())) {
        why_ = QFileInfo(path).path() + QStringLiteral(": the folder could not be made");
        return;
    }
    const int file = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) {
        why_ = path + QStringLiteral(": ") + platform::FileIO::describe(errno);
        return;
    }
    int folderFd = -1;
    struct stat info {};
    if (!folder.isEmpty()) {
        folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0 || ::fstat(folderFd, &info) != 0) {
            why_ = folder + QStringLiteral(": ") + platform::FileIO::describe(errno);
            if (folderFd >= 0)
                ::close(folderFd);
            ::close(file);
            return;
        }
    }

    Record& shared = record();
    std::lock_guard guard(shared.mutex);
    const QString stateKey = QStringLiteral("file:") + path;
    if (const auto joined = join(shared, stateKey, holder)) {
        ::close(file);
        state_ = *joined;
    } else if (::flock(file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        // Any other failure: a file system without locks, where no install
        // holds one either.
        ::close(file);
        state_ = State::busy;
    } else {
        shared.locks[stateKey] = Held{.fd = file, .holders = 1, .install = holder == Holder::install};
        state_ = State::held;
    }
    if (state_ != State::held) {
        heldElsewhere_ = path;
        if (folderFd >= 0)
            ::close(folderFd);
        return;
    }
    stateKey_ = stateKey;
    if (folderFd < 0)
        return;
    const QString folderKey = QStringLiteral("folder:%1:%2").arg(info.st_dev).arg(info.st_ino);
    if (const auto joined = join(shared, folderKey, holder)) {
        ::close(folderFd);
        state_ = *joined;
        if (state_ == State::busy)
            heldElsewhere_ = QDir(folder).filePath(QString::fromLatin1(folderLockName));
    } else {
        const Taken taken = lockFolder(folderFd, info, folder);
        state_ = taken.state;
        setAside_ = taken.setAside;
        note_ = taken.note;
        if (state_ == State::held) {
            shared.locks[folderKey] =
                Held{.fd = taken.fd, .holders = 1, .install = holder == Holder::install, .folder = folderFd};
        } else {
            ::close(folderFd);
            why_ = taken.why;
            if (state_ == State::busy)
                heldElsewhere_ = QDir(folder).filePath(QString::fromLatin1(folderLockName));
        }
    }
    if (state_ != State::held) {
        leave(shared, stateKey_, holder_);
        stateKey_.clear();
        return;
    }
    folderKey_ = folderKey;
}

InstallLock::~InstallLock()
{
    release();
}

void InstallLock::release()
{
    if (stateKey_.isEmpty())
        return;
    Record& shared = record();
    std::lock_guard guard(shared.mutex);
    if (!folderKey_.isEmpty())
        leave(shared, folderKey_, holder_);
    leave(shared, stateKey_, holder_);
    folderKey_.clear();
    stateKey_.clear();
}
