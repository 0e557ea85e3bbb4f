/*
 * Locates and vets the link socket, and carries one client connection over it. The folder and the
 * socket file are checked with lstat for kind, owner and permission bits before connect. After
 * connect, the peer's uid comes from SO_PEERCRED, and the descriptor is made non-blocking so that
 * write, readFrame and waitFor can poll in slices of at most 100 ms, looking for a termination
 * signal between slices. Incoming bytes collect in input_ and are cut into frames, each a
 * big-endian length header followed by its payload. readAvailable sets closed_ when the other end
 * ends the stream or fails; open must succeed before the other calls.
 */
#include "app/LinkSocket.h"

#include "app/LinkMessage.h"
#include "platform/TerminationSignals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Answers are short; anything longer is not one.
constexpr qint64 longestAnswer = 64 * 1024;
// Blocking waits look at termination signals this often, milliseconds.
constexpr int waitSliceMs = 100;

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Names what sits at the socket path for the message. The mode comes from lstat, so a symlink
// reports as a link and never as the kind of its target.
QString kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("a link");
    if (S_ISREG(mode))
        return QStringLiteral("a file");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    return QStringLiteral("something else");
}

// A missing Check says nothing is there, which callers treat differently from something untrusted;
// both carry the text.
LinkSocket::Check missing(const QString& what)
{
    return {.missing = true, .problem = what};
}

LinkSocket::Check problem(const QString& text)
{
    return {.missing = false, .problem = text};
}

// The next wait: what is left of the deadline, in slices.
int sliceOf(const QDeadlineTimer& deadline)
{
    // For example, 250 ms left gives 100, 40 left gives 40, and an expired deadline gives 0, so
    // that poll returns at once.
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, waitSliceMs));
}

bool interrupted()
{
    return platform::TerminationSignals::received();
}

// The folder's check; onlyOpen tells when its one fault is that others may
// enter it.
LinkSocket::Check inspectFolder(const QString& folder, bool* onlyOpen)
{
    *onlyOpen = false;
    struct stat info {};
    // lstat keeps a symlink put in place of the folder from being followed: it is reported as not
    // a folder.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0) {
        if (errno == ENOENT)
            return missing(QStringLiteral("the link folder %1 does not exist").arg(folder));
        return problem(QStringLiteral("the link folder %1 cannot be read: %2").arg(folder, reasonOf(errno)));
    }
    if (!S_ISDIR(info.st_mode))
        return problem(QStringLiteral("the link folder %1 is not a folder").arg(folder));
    if (info.st_uid != getuid())
        return problem(QStringLiteral("the link folder %1 belongs to another user").arg(folder));
    // Any group or other bit fails here: mode 0755 has 0055 inside 0077, while 0700 passes.
    if ((info.st_mode & 0077) != 0) {
        *onlyOpen = true;
        return problem(QStringLiteral("the link folder %1 is open to other users").arg(folder));
    }
    return {};
}

} // namespace

QString LinkSocket::defaultPath()
{
    // A relative runtime folder is ignored, as the XDG rules say: each
    // working folder would have one of its own.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QDir(runtime).exists())
        return runtime + QStringLiteral("/tessaroom/links");
    // Without a usable runtime folder, the uid goes into the folder name so that users sharing one
    // temporary folder do not collide; uid 1000 gives <tmp>/tessaroom-1000/links.
    return QDir::tempPath() + QStringLiteral("/tessaroom-") + QString::number(getuid()) + QStringLiteral("/links");
}

LinkSocket::Check LinkSocket::checkFolder(const QString& folder)
{
    bool onlyOpen = false;
    // A sender gets no special case for an open folder: it is untrusted like any other fault.
    return inspectFolder(folder, &onlyOpen);
}

LinkSocket::Check LinkSocket::checkSocketFile(const QString& socketPath)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(socketPath).constData(), &info) != 0)
        return errno == ENOENT ? missing(QStringLiteral("there is no socket at %1").arg(socketPath))
                               : problem(QStringLiteral("the link socket %1 cannot be read: %2").arg(socketPath, reasonOf(errno)));
    if (!S_ISSOCK(info.st_mode))
        return problem(QStringLiteral("%1 is %2, not a socket").arg(socketPath, kindOf(info.st_mode)));
    if (info.st_uid != getuid())
        return problem(QStringLiteral("the link socket %1 belongs to another user (uid %2)").arg(socketPath).arg(info.st_uid));
    return {};
}

bool LinkSocket::prepareFolder(const QString& folder, QString* error)
{
    const QByteArray path = QFile::encodeName(folder);
    // Only the last path part is made, so a missing parent fails here. EEXIST passes because
    // inspectFolder then judges whatever is already there.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("the link folder %1 cannot be made: %2").arg(folder, reasonOf(errno));
        return false;
    }
    bool onlyOpen = false;
    const Check check = inspectFolder(folder, &onlyOpen);
    if (check.trusted())
        return true;
    // Ours but open to others: closed. Anything else stays as it is.
    if (onlyOpen && ::chmod(path.constData(), 0700) == 0)
        return true;
    *error = onlyOpen ? QStringLiteral("the link folder %1 cannot be closed to other users").arg(folder)
             : check.missing ? QStringLiteral("the link folder %1 is gone").arg(folder)
                             : check.problem;
    return false;
}

// --- one connection ---------------------------------------------------------------------------

LinkSocket::Connection::~Connection()
{
    if (fd_ >= 0)
        ::close(fd_);
}

LinkSocket::Check LinkSocket::Connection::open(const QString& socketPath, const QDeadlineTimer& deadline)
{
    // Both checks run before the loop, when the list is built, and the folder's failure is
    // reported before the socket file's. No socket is made until both pass.
    for (const Check& check : {checkFolder(QFileInfo(socketPath).path()), checkSocketFile(socketPath)}) {
        if (!check.trusted())
            return check;
    }
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    // sun_path must also hold the terminating NUL, hence >=. The memcpy copies size + 1 bytes to
    // take QByteArray's terminator along.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return problem(QStringLiteral("the link socket path %1 is too long").arg(socketPath));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return problem(QStringLiteral("no socket can be made: ") + reasonOf(errno));
    // A copy too busy to take the connection now leaves it in its queue; the
    // send timeout bounds how long connect waits for room there.
    for (;;) {
        // SO_SNDTIMEO bounds how long a blocking connect waits, one slice per try. The floor of 1
        // ms matters because a zero timeval means no timeout at all: with 100 ms left, tv_usec is
        // 100000.
        const timeval wait{.tv_sec = 0, .tv_usec = std::max(1, sliceOf(deadline)) * 1000};
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            break;
        const int error = errno;
        if (error == ENOENT)
            return missing(QStringLiteral("there is no socket at %1").arg(socketPath));
        if (error == ECONNREFUSED)
            return missing(QStringLiteral("nothing listens on %1").arg(socketPath));
        // These errors mean that this try ran out its slice or was interrupted, so it is worth
        // another try. Any other error ends the attempt.
        const bool later = error == EAGAIN || error == EINPROGRESS || error == EINTR;
        if (!later)
            return problem(QStringLiteral("the link socket %1 cannot be reached: %2").arg(socketPath, reasonOf(error)));
        // The signal is checked before the deadline, so a quitting process reports quitting,
        // flagged apart from a fault.
        if (interrupted())
            return {.missing = false, .problem = QStringLiteral("this process is quitting"), .quitting = true};
        if (deadline.hasExpired())
            return problem(QStringLiteral("the process on the link socket %1 takes no connections now").arg(socketPath));
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel recorded the listener's credentials when the socket was set up, so the uid cannot
    // be claimed by the listener. The pid may be 0 across pid namespaces.
    if (::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return problem(QStringLiteral("who listens on the link socket cannot be told: ") + reasonOf(errno));
    if (peer.uid != getuid())
        return problem(QStringLiteral("the process on the link socket %1 runs as another user (uid %2)").arg(socketPath).arg(peer.uid));
    peerPid_ = qint32(peer.pid);
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    return {};
}

bool LinkSocket::Connection::waitFor(short events, const QDeadlineTimer& deadline) const
{
    for (;;) {
        pollfd watch{fd_, events, 0};
        // A ready result also covers hangup and error, which the caller's next recv or send turns
        // into closed_. A poll error falls through and is retried until a signal or the deadline.
        const int ready = ::poll(&watch, 1, sliceOf(deadline));
        if (ready > 0)
            return true;
        if (interrupted() || deadline.hasExpired())
            return false;
    }
}

void LinkSocket::Connection::readAvailable()
{
    char chunk[4096];
    for (;;) {
        // Drains everything queued. A return of 0 is an orderly close. EAGAIN means nothing more
        // is queued and leaves the connection open.
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) {
            input_.append(chunk, got);
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            closed_ = true;
        return;
    }
}

bool LinkSocket::Connection::write(const QByteArray& bytes, const QDeadlineTimer& deadline)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t written
            = ::send(fd_, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0) {
            done += written;
            continue;
        }
        // A zero-byte write, or a full buffer, falls through to waiting for room.
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            closed_ = true;
            return false;
        }
        // The copy answers as it reads: take its answers in while waiting for room.
        if (!waitFor(POLLOUT | POLLIN, deadline))
            return false;
        readAvailable();
    }
    return true;
}

std::optional<QByteArray> LinkSocket::Connection::readFrame(const QDeadlineTimer& deadline)
{
    for (;;) {
        if (input_.size() >= LinkMessage::headerBytes) {
            // The length is read as a big-endian 32-bit number from the header's start. With a
            // length of 5, the frame is taken only once 5 bytes follow the header; fewer leave
            // input_ untouched.
            const qint64 size = qFromBigEndian<quint32>(input_.constData());
            // A length past 64 KiB means the stream can no longer be framed, so reading ends as if
            // closed. Frames returned before stay valid.
            if (size > longestAnswer) {
                closed_ = true;
                return std::nullopt;
            }
            if (input_.size() - LinkMessage::headerBytes >= size) {
                const QByteArray payload = input_.mid(LinkMessage::headerBytes, size);
                input_.remove(0, LinkMessage::headerBytes + size);
                return payload;
            }
        }
        // Frames already in input_ are returned even after a close, because they are cut above
        // before this check.
        if (closed_ || !waitFor(POLLIN, deadline))
            return std::nullopt;
        readAvailable();
    }
}

void LinkSocket::Connection::stopReading()
{
    if (fd_ < 0)
        return;
    ::shutdown(fd_, SHUT_RD);
    readAvailable();
}

int LinkSocket::Connection::openPeerHandle() const
{
#ifdef SYS_pidfd_open
    // A pid of 0 or less names no process that can be opened here.
    if (fd_ < 0 || peerPid_ <= 0)
        return -1;
    const int handle = int(::syscall(SYS_pidfd_open, peerPid_, 0));
    if (handle < 0)
        return -1;
    // The pid is the listener's only while its end is open: a process that
    // ended and whose pid was taken again has closed it.
    pollfd watch{fd_, POLLRDHUP, 0};
    // A zero-timeout poll for POLLRDHUP; any event, hangup or error included, means the listener's
    // end may be gone and the pid may already belong to another process, so the handle is dropped.
    if (::poll(&watch, 1, 0) != 0) {
        ::close(handle);
        return -1;
    }
    return handle;
#else
    return -1;
#endif
}
