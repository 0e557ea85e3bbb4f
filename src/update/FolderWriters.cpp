#include "update/FolderWriters.h"

#include "platform/FileIO.h"

#include <acl/libacl.h>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/acl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Permission bits as an ACL holds them.
constexpr int readBit = 4;
constexpr int writeBit = 2;
constexpr int searchBit = 1;

// The entries of an access ACL. A minimal one has no named entries nor mask.
struct Entries {
    int user = 0;
    std::map<uid_t, int> users;
    int group = 0;
    std::map<gid_t, int> groups;
    int mask = -1; // none
    int other = 0;

    int masked(int bits) const { return mask < 0 ? bits : bits & mask; }
    friend bool operator==(const Entries&, const Entries&) = default;
};

Entries fromMode(mode_t mode)
{
    Entries entries;
    entries.user = int(mode >> 6) & 7;
    entries.group = int(mode >> 3) & 7;
    entries.other = int(mode) & 7;
    return entries;
}

int bitsOf(acl_entry_t entry)
{
    acl_permset_t set = nullptr;
    if (::acl_get_permset(entry, &set) != 0)
        return 0;
    return (::acl_get_perm(set, ACL_READ) == 1 ? readBit : 0) | (::acl_get_perm(set, ACL_WRITE) == 1 ? writeBit : 0)
        | (::acl_get_perm(set, ACL_EXECUTE) == 1 ? searchBit : 0);
}

// The access ACL of what is open at fd; on a file system without ACLs, its
// mode as one. None when it cannot be read (errno set).
std::optional<Entries> readAcl(int fd)
{
    acl_t acl = ::acl_get_fd(fd);
    if (!acl)
        return std::nullopt;
    Entries entries;
    acl_entry_t entry = nullptr;
    bool ok = true;
    for (int which = ACL_FIRST_ENTRY; ok && ::acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (::acl_get_tag_type(entry, &tag) != 0) {
            ok = false;
            break;
        }
        const int bits = bitsOf(entry);
        if (tag == ACL_USER_OBJ) {
            entries.user = bits;
        } else if (tag == ACL_GROUP_OBJ) {
            entries.group = bits;
        } else if (tag == ACL_OTHER) {
            entries.other = bits;
        } else if (tag == ACL_MASK) {
            entries.mask = bits;
        } else if (tag == ACL_USER || tag == ACL_GROUP) {
            void* qualifier = ::acl_get_qualifier(entry);
            if (!qualifier) {
                ok = false;
                break;
            }
            if (tag == ACL_USER)
                entries.users[*static_cast<uid_t*>(qualifier)] = bits;
            else
                entries.groups[*static_cast<gid_t*>(qualifier)] = bits;
            ::acl_free(qualifier);
        }
    }
    ::acl_free(acl);
    if (!ok)
        return std::nullopt;
    return entries;
}

bool addEntry(acl_t& acl, acl_tag_t tag, const void* qualifier, int bits)
{
    acl_entry_t entry = nullptr;
    acl_permset_t set = nullptr;
    if (::acl_create_entry(&acl, &entry) != 0 || ::acl_set_tag_type(entry, tag) != 0
        || (qualifier && ::acl_set_qualifier(entry, qualifier) != 0) || ::acl_get_permset(entry, &set) != 0
        || ::acl_clear_perms(set) != 0)
        return false;
    if ((bits & readBit) && ::acl_add_perm(set, ACL_READ) != 0)
        return false;
    return ::acl_set_permset(entry, set) == 0;
}

// Sets entries as the ACL of what is open at fd: 0 or the error number.
int writeAcl(int fd, const Entries& entries)
{
    acl_t acl = ::acl_init(int(5 + entries.users.size() + entries.groups.size()));
    if (!acl)
        return errno;
    bool ok = addEntry(acl, ACL_USER_OBJ, nullptr, entries.user) && addEntry(acl, ACL_GROUP_OBJ, nullptr, entries.group)
        && addEntry(acl, ACL_OTHER, nullptr, entries.other);
    for (const auto& [user, bits] : entries.users)
        ok = ok && addEntry(acl, ACL_USER, &user, bits);
    for (const auto& [group, bits] : entries.groups)
        ok = ok && addEntry(acl, ACL_GROUP, &group, bits);
    if (ok && entries.mask >= 0)
        ok = addEntry(acl, ACL_MASK, nullptr, entries.mask);
    int error = ok ? 0 : (errno ? errno : EINVAL);
    if (error == 0 && ::acl_set_fd(fd, acl) != 0)
        error = errno;
    ::acl_free(acl);
    if ((error == ENOTSUP || error == EOPNOTSUPP) && entries.users.empty() && entries.groups.empty()) {
        // No ACLs here: the mode says it all.
        const mode_t mode = mode_t(entries.user << 6 | entries.group << 3 | entries.other);
        error = ::fchmod(fd, mode) == 0 ? 0 : errno;
    }
    return error;
}

// Whether an entry lets open the file (to read or to write; either lets
// the opener lock it).
int opens(int bits)
{
    return (bits & (readBit | writeBit)) ? readBit : 0;
}

// Who may open what entries say, with the mask applied and then dropped:
// two that are equal let the same users open a file.
Entries whoOpens(const Entries& entries)
{
    Entries result;
    result.user = opens(entries.user);
    result.group = opens(entries.masked(entries.group));
    result.other = opens(entries.other);
    for (const auto& [user, bits] : entries.users)
        result.users[user] = opens(entries.masked(bits));
    for (const auto& [group, bits] : entries.groups)
        result.groups[group] = opens(entries.masked(bits));
    return result;
}

// Read on the file for an entry of the folder that lets write and search.
int readIfWrites(int bits)
{
    return (bits & (writeBit | searchBit)) == (writeBit | searchBit) ? readBit : 0;
}

// The user's groups, its primary one first; none when the user database
// does not know it.
std::optional<std::vector<gid_t>> groupsOf(uid_t user)
{
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : std::size_t(16384));
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    int count = 32;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    for (int tries = 0; ::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0; ++tries) {
        if (tries == 4)
            return std::vector<gid_t>{found->pw_gid};
        groups.resize(static_cast<std::size_t>(count));
    }
    groups.resize(static_cast<std::size_t>(count));
    if (groups.empty() || groups.front() != found->pw_gid)
        groups.insert(groups.begin(), found->pw_gid);
    return groups;
}

// As the system weighs an access ACL (acl(5)): whether the user with groups
// may do all of wanted to what owner and group own.
bool grants(const Entries& entries, uid_t owner, gid_t group, uid_t user, const std::vector<gid_t>& groups, int wanted)
{
    if (user == owner)
        return (entries.user & wanted) == wanted;
    if (const auto named = entries.users.find(user); named != entries.users.end())
        return (entries.masked(named->second) & wanted) == wanted;
    // Any entry of the user's groups that grants is enough; one that
    // matches and none grants turns the user away.
    bool matched = false;
    const auto allows = [&](int bits) {
        matched = true;
        return (entries.masked(bits) & wanted) == wanted;
    };
    for (const gid_t member : groups) {
        if (member == group && allows(entries.group))
            return true;
        if (const auto named = entries.groups.find(member); named != entries.groups.end() && allows(named->second))
            return true;
    }
    if (matched)
        return false;
    return (entries.other & wanted) == wanted;
}

// The system's own answer for user, who has groups (primary first), asked
// by a child with those ids: none when the child could not take them.
std::optional<bool> askAsUser(int folder, uid_t user, const std::vector<gid_t>& groups)
{
    const gid_t primary = groups.front();
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        // Only system calls after the fork; real ids, so access() checks as that user.
        if (::syscall(SYS_setgroups, groups.size(), groups.data()) != 0
            || ::syscall(SYS_setresgid, primary, primary, primary) != 0
            || ::syscall(SYS_setresuid, user, user, user) != 0)
            ::_exit(2);
        ::_exit(::syscall(SYS_faccessat, folder, ".", W_OK | X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

Entries folderEntries(int folder, const struct stat& info)
{
    return readAcl(folder).value_or(fromMode(info.st_mode));
}

// What a file made in the folder, owned by owner and group, should hold so
// that exactly the folder's writers may open it. Its owner made it there, so
// may write the folder (or is root).
Entries forFile(const Entries& folder, const struct stat& folderInfo, uid_t owner, gid_t group)
{
    Entries file;
    file.user = readBit;
    file.other = readIfWrites(folder.other);
    for (const auto& [user, bits] : folder.users) {
        // The folder's owner is weighed by its owner entry only; the file's
        // owner by the file's.
        if (user != folderInfo.st_uid && user != owner)
            file.users[user] = readIfWrites(folder.masked(bits));
    }
    if (folderInfo.st_uid != owner)
        file.users[folderInfo.st_uid] = readIfWrites(folder.user);
    std::map<gid_t, int> groups;
    groups[folderInfo.st_gid] |= readIfWrites(folder.masked(folder.group));
    for (const auto& [id, bits] : folder.groups)
        groups[id] |= readIfWrites(folder.masked(bits));
    if (const auto own = groups.find(group); own != groups.end()) {
        file.group = own->second;
        groups.erase(own);
    } else {
        // The folder names no such group: its members, in no other group of
        // the folder, are weighed as everyone else.
        file.group = file.other;
    }
    file.groups = std::move(groups);
    if (!file.users.empty() || !file.groups.empty())
        file.mask = readBit;
    return file;
}

// The members of group: those the group database lists and those whose
// primary group it is.
std::vector<uid_t> membersOf(gid_t group)
{
    std::vector<QByteArray> listed;
    {
        const long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? std::size_t(size) : std::size_t(16384));
        struct group entry {};
        struct group* found = nullptr;
        int result = 0;
        while ((result = ::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found)) == ERANGE
               && buffer.size() < (std::size_t(1) << 24))
            buffer.resize(buffer.size() * 2);
        if (result == 0 && found) {
            for (char** name = found->gr_mem; name && *name; ++name)
                listed.emplace_back(*name);
        }
    }
    std::vector<uid_t> members;
    // The user database is walked with its one shared cursor.
    static std::mutex walking;
    const std::lock_guard guard(walking);
    ::setpwent();
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* next = nullptr;
    while (::getpwent_r(&entry, buffer.data(), buffer.size(), &next) == 0 && next) {
        if (next->pw_gid == group || std::find(listed.begin(), listed.end(), QByteArray(next->pw_name)) != listed.end())
            members.push_back(next->pw_uid);
    }
    ::endpwent();
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    return members;
}

// Without ACLs: what the mode of a file owned by owner and group should let
// open. A class of the file (its owner, its group's members, everyone else)
// may read it when it holds a user who may write the folder; readersToo
// tells whether such a class also holds one who may not. The users weighed
// are the folder's owner, the members of both groups, and one member of the
// file's group and one user that the group database does not list.
Entries closestMode(const Entries& folder, const struct stat& folderInfo, uid_t owner, gid_t group, bool& readersToo)
{
    bool groupWriter = false;
    bool groupReader = false;
    bool otherWriter = false;
    bool otherReader = false;
    const auto count = [&](bool inGroup, bool writes) {
        (inGroup ? (writes ? groupWriter : groupReader) : (writes ? otherWriter : otherReader)) = true;
    };
    std::set<uid_t> users{folderInfo.st_uid};
    for (const gid_t id : {folderInfo.st_gid, group}) {
        for (const uid_t member : membersOf(id))
            users.insert(member);
    }
    for (const uid_t user : users) {
        // Root opens what it likes; the owner is weighed by the owner's bits.
        if (user == owner || user == 0)
            continue;
        const std::vector<gid_t> groups = groupsOf(user).value_or(std::vector<gid_t>{});
        count(std::find(groups.begin(), groups.end(), group) != groups.end(),
              grants(folder, folderInfo.st_uid, folderInfo.st_gid, user, groups, writeBit | searchBit));
    }
    // Those the database does not list: a member of the file's group, and
    // anyone else.
    const auto writes = [](int bits) { return (bits & (writeBit | searchBit)) == (writeBit | searchBit); };
    count(true, writes(group == folderInfo.st_gid ? folder.group : folder.other));
    count(false, writes(folder.other));
    Entries file;
    file.user = readBit;
    file.group = groupWriter ? readBit : 0;
    file.other = otherWriter ? readBit : 0;
    readersToo = (groupWriter && groupReader) || (otherWriter && otherReader);
    return file;
}

bool unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

} // namespace

FolderWriters::FolderWriters(int folder, const struct stat& info)
    : folder_(folder)
    , info_(info)
{
    acl_t acl = ::acl_get_fd(folder);
    if (acl)
        ::acl_free(acl);
    else
        keepsAcls_ = !unsupported(errno);
}

std::optional<FolderWriters::OtherWriter> FolderWriters::otherThanRoot() const
{
    if (info_.st_uid != 0)
        return OtherWriter{.kind = OtherWriter::Kind::owner, .user = info_.st_uid, .group = 0, .sticky = false};
    const Entries entries = folderEntries(folder_, info_);
    const auto writes = [](int bits) { return (bits & (writeBit | searchBit)) == (writeBit | searchBit); };
    for (const auto& [user, bits] : entries.users) {
        if (user != 0 && writes(entries.masked(bits)))
            return OtherWriter{.kind = OtherWriter::Kind::user, .user = user, .group = 0, .sticky = false};
    }
    if (writes(entries.other))
        return OtherWriter{
            .kind = OtherWriter::Kind::everyone, .user = 0, .group = 0, .sticky = (info_.st_mode & S_ISVTX) != 0};
    std::map<gid_t, int> groups = entries.groups;
    groups[info_.st_gid] |= entries.group;
    for (const auto& [group, bits] : groups) {
        if (!writes(entries.masked(bits)))
            continue;
        for (const uid_t member : membersOf(group)) {
            if (member != 0)
                return OtherWriter{.kind = OtherWriter::Kind::group, .user = member, .group = group, .sticky = false};
        }
    }
    return std::nullopt;
}

bool FolderWriters::mayWrite(uid_t user) const
{
    if (user == 0)
        return true;
    if (user == ::geteuid()) {
        const bool realIsEffective = ::getuid() == ::geteuid() && ::getgid() == ::getegid();
        return ::faccessat(folder_, ".", W_OK | X_OK, realIsEffective ? 0 : AT_EACCESS) == 0;
    }
    const std::optional<std::vector<gid_t>> groups = groupsOf(user);
    if (groups && ::geteuid() == 0) {
        if (const std::optional<bool> answer = askAsUser(folder_, user, *groups))
            return *answer;
    }
    return grants(folderEntries(folder_, info_), info_.st_uid, info_.st_gid, user, groups.value_or(std::vector<gid_t>{}),
                  writeBit | searchBit);
}

int FolderWriters::openToWriters(int fd) const
{
    // Failures leave the file's own owner and group, which the ACL then
    // weighs as they are.
    if (::geteuid() == 0) {
        if (::fchown(fd, info_.st_uid, info_.st_gid) != 0) {
        }
    } else if (::fchown(fd, uid_t(-1), info_.st_gid) != 0) {
        // Not a member of the folder's group.
    }
    struct stat file {};
    if (::fstat(fd, &file) != 0)
        return errno;
    if (!keepsAcls_) {
        bool readersToo = false;
        const Entries mode = closestMode(fromMode(info_.st_mode), info_, file.st_uid, file.st_gid, readersToo);
        return ::fchmod(fd, mode_t(mode.user << 6 | mode.group << 3 | mode.other)) == 0 ? 0 : errno;
    }
    return writeAcl(fd, forFile(folderEntries(folder_, info_), info_, file.st_uid, file.st_gid));
}

bool FolderWriters::opensToReadersToo(const struct stat& info) const
{
    bool readersToo = false;
    closestMode(fromMode(info_.st_mode), info_, info.st_uid, info.st_gid, readersToo);
    return readersToo;
}

std::optional<QString> FolderWriters::whyNotOpenToWritersOnly(int fd, const struct stat& info) const
{
    const std::optional<Entries> actual = keepsAcls_ ? readAcl(fd) : fromMode(info.st_mode);
    if (!actual)
        return QStringLiteral("who may open it cannot be read: ") + platform::FileIO::describe(errno);
    const Entries opening = whoOpens(*actual);
    bool readersToo = false;
    const Entries wanted =
        whoOpens(keepsAcls_ ? forFile(folderEntries(folder_, info_), info_, info.st_uid, info.st_gid)
                            : closestMode(fromMode(info_.st_mode), info_, info.st_uid, info.st_gid, readersToo));
    if (opening == wanted)
        return std::nullopt;
    // Which way they differ, for the reader of the log.
    bool more = opening.user > wanted.user || opening.group > wanted.group || opening.other > wanted.other;
    for (const auto& [user, bits] : opening.users)
        more = more || bits > (wanted.users.contains(user) ? wanted.users.at(user) : 0);
    for (const auto& [group, bits] : opening.groups)
        more = more || bits > (wanted.groups.contains(group) ? wanted.groups.at(group) : 0);
    for (const auto& [user, bits] : wanted.users)
        more = more || (bits == 0 && !opening.users.contains(user));
    for (const auto& [group, bits] : wanted.groups)
        more = more || (bits == 0 && !opening.groups.contains(group));
    return more ? QStringLiteral("users who may not write the folder may open it")
                : QStringLiteral("not every user who may write the folder may open it");
}
