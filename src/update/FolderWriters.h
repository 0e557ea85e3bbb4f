#pragma once

#include <QString>

#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

// Who may make entries in a folder (write and search it), the way the system
// decides it: its owner, named users and groups of its ACL, the mask and
// every group of the user. The system itself is asked where it can be: for
// this process's own user, and for any user when this process is root (a
// child takes that user's ids and groups and asks). Otherwise the folder's
// ACL is read and weighed as the system weighs it, with the user's groups
// from the group database; a user the database does not know counts with no
// group.
//
// Also gives a file made in the folder (a lock file) an ACL that lets
// exactly those users open it, whoever made it: each entry of the folder's
// ACL becomes read on the file when it lets write and search. Only where the
// file cannot have the folder's group and the folder lets everyone write
// does a user in both the file's group and a group the folder turns away
// open it too.
//
// Root may always write. Nothing here logs; safe from any thread.
class FolderWriters {
public:
    // folder: an open descriptor of the folder, which must stay open while
    // this is used; info: its fstat.
    FolderWriters(int folder, const struct stat& info);

    bool mayWrite(uid_t user) const;

    // Makes the file open at fd, which this process made in the folder,
    // openable (to read) by exactly the folder's writers: its group becomes
    // the folder's where it can (root also gives it to the folder's owner),
    // then its ACL is set. 0, or the error number.
    int openToWriters(int fd) const;

    // Why the file open at fd (info its fstat) is not open to exactly the
    // folder's writers, or none.
    std::optional<QString> whyNotOpenToWritersOnly(int fd, const struct stat& info) const;

private:
    int folder_;
    struct stat info_;
};
