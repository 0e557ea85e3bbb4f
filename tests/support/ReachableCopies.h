#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// Copies of programs that another user can run, wherever the build lies. A
// build folder in a home only its owner may enter (0700, as root's is in a
// fresh container) is out of every other user's reach, and so is all that
// was built there. The copies sit in a folder of top (the test's temporary
// home), open to all (0755), and top is opened to be passed (0711). Nothing
// above top is changed: the user's home stays as it is. The programs must
// load nothing from the build folder (the project links its own libraries
// statically).
class ReachableCopies {
public:
    // Copies each program into a folder of top's; a copy that cannot be made
    // fails the test.
    ReachableCopies(const QString& top, const QStringList& programs);

    // The copy of program (as it was given).
    QString of(const QString& program) const { return copies_.value(program); }
    QString folder() const { return folder_; }

    // Why user cannot run the copies, or empty when it can
    // (TestProcesses::whyNotReachable): no way to become the user, or a
    // folder above top that the user may not pass, which no test may open.
    QString whyNot(uid_t user) const;

private:
    QString top_;
    QString folder_;
    QMap<QString, QString> copies_;
};
