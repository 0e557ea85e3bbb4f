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
// On a file system without ACLs the folder's mode says who writes, and the
// file's owner, group and mode are all there is: its mode lets a class of
// users open it when one of them writes the folder, so it lets in every
// writer and as few others as the classes allow.
//
// Root may always write. Nothing here logs; safe from any thread.
class FolderWriters {
public:
    // Who other than root may write the folder, for an install run as root:
    // what root leaves there, such a user could not replace.
    struct OtherWriter {
        enum class Kind {
            owner,    // the folder belongs to user
            user,     // user, through the folder's ACL
            group,    // the members of group, of whom user is one
            everyone, // every user, through the folder's mode or ACL
        };
        Kind kind = Kind::everyone;
        uid_t user = 0;
        gid_t group = 0;
        bool sticky = false; // everyone: each may only remove their own entries
    };

    // folder: an open descriptor of the folder, which must stay open while
    // this is used; info: its fstat.
    FolderWriters(int folder, const struct stat& info);

    bool mayWrite(uid_t user) const;

    // Whether the folder's file system keeps POSIX ACLs.
    bool keepsAcls() const { return keepsAcls_; }

    // The first user other than root who may write the folder (its owner
    // first), or none when only root may.
    std::optional<OtherWriter> otherThanRoot() const;

    // Makes the file open at fd, which this process made in the folder,
    // openable (to read) by exactly the folder's writers: its group becomes
    // the folder's where it can (root also gives it to the folder's owner),
    // then its ACL is set; without ACLs, its mode. 0, or the error number.
    int openToWriters(int fd) const;

    // Without ACLs, whether the file open at fd (info its fstat), with the
    // mode openToWriters gives it, lets users who may not write the folder
    // open it: owner, group and mode cannot say exactly who writes there.
    bool opensToReadersToo(const struct stat& info) const;

    // Why the file open at fd (info its fstat) is not open to exactly the
    // folder's writers, or none.
    std::optional<QString> whyNotOpenToWritersOnly(int fd, const struct stat& info) const;

private:
    int folder_;
    struct stat info_;
    bool keepsAcls_ = true;
};
