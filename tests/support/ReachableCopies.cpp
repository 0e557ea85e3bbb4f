#include "support/ReachableCopies.h"

#include "support/TestProcesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>

namespace {

// Prints the first path of its arguments the running user may not pass (a
// folder) or run (a program), and fails; succeeds when there is none.
const QString firstUnreachable = QStringLiteral("for p; do [ -x \"$p\" ] || { printf '%s' \"$p\"; exit 1; }; done");

bool open(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

ReachableCopies::ReachableCopies(const QString& top, const QStringList& programs)
    : top_(QDir::cleanPath(QFileInfo(top).absoluteFilePath()))
    , folder_(top_ + QStringLiteral("/reachable-programs"))
{
    EXPECT_TRUE(QDir().mkpath(folder_)) << folder_.toStdString();
    EXPECT_TRUE(open(top_, 0711) && open(folder_, 0755)) << "could not open " << folder_.toStdString() << " to others";
    for (const QString& program : programs) {
        const QString copy = QDir(folder_).filePath(QFileInfo(program).fileName());
        EXPECT_TRUE(QFile::copy(program, copy)) << "could not copy " << program.toStdString() << " to " << copy.toStdString();
        EXPECT_TRUE(open(copy, 0755)) << copy.toStdString();
        copies_.insert(program, copy);
    }
}

QString ReachableCopies::whyNot(uid_t user) const
{
    const QStringList asUser = TestProcesses::asMachineUser(user);
    if (asUser.isEmpty())
        return QStringLiteral("a process of another user needs root and setpriv");
    // Every folder from the root down, then the copies.
    QStringList way;
    for (QString folder = folder_; folder != QStringLiteral("/"); folder = QFileInfo(folder).path())
        way.prepend(folder);
    way.prepend(QStringLiteral("/"));
    way.append(copies_.values());
    const QStringList command = asUser + QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), firstUnreachable,
                                                     QStringLiteral("sh")} + way;
    const TestProcesses::Ran ran = TestProcesses::run(command.first(), command.mid(1));
    if (ran.exitCode == 0)
        return {};
    const passwd* entry = ::getpwuid(user);
    const QString who = entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(user);
    const QString blocked = QString::fromLocal8Bit(ran.output);
    if (blocked.isEmpty()) {
        ADD_FAILURE() << "could not try the way as " << who.toStdString() << ": " << ran.errors.toStdString();
        return QStringLiteral("could not try the way as %1").arg(who);
    }
    if (blocked == QStringLiteral("/") || top_.startsWith(blocked + QLatin1Char('/')))
        return QStringLiteral("%1 cannot pass %2, which holds the test's temporary folder %3; a test opens only its own "
                              "folders, so give the tests a temporary folder others may enter (TMPDIR)")
            .arg(who, blocked, top_);
    ADD_FAILURE() << who.toStdString() << " cannot reach " << blocked.toStdString()
                  << ", though the test opened it to others";
    return QStringLiteral("%1 cannot reach %2").arg(who, blocked);
}
