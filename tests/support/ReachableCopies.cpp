/*
 * Copies the given programs into a "reachable-programs" folder under top and opens the modes so
 * another user can pass through top and run them. copies_ maps each path as given to its copy, and
 * whyNot hands top and the copies to TestProcesses::whyNotReachable.
 */
#include "support/ReachableCopies.h"

#include "support/TestProcesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

bool setMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

ReachableCopies::ReachableCopies(const QString& top, const QStringList& programs)
    : top_(top)
    , folder_(QDir(top).filePath(QStringLiteral("reachable-programs")))
{
    EXPECT_TRUE(QDir().mkpath(folder_)) << folder_.toStdString();
    // With 0711, others may pass through top without listing it; the copies' folder is readable
    // and enterable by all.
    EXPECT_TRUE(setMode(top_, 0711) && setMode(folder_, 0755)) << "could not open " << folder_.toStdString() << " to others";
    for (const QString& program : programs) {
        const QString copy = QDir(folder_).filePath(QFileInfo(program).fileName());
        EXPECT_TRUE(QFile::copy(program, copy)) << "could not copy " << program.toStdString() << " to " << copy.toStdString();
        EXPECT_TRUE(setMode(copy, 0755)) << copy.toStdString();
        copies_.insert(program, copy);
    }
}

QString ReachableCopies::whyNot(uid_t user) const
{
    return TestProcesses::whyNotReachable(user, top_, copies_.values());
}
