#pragma once

#include "support/AppProcesses.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

// Real processes of the app in one private home and runtime folder. A copy
// is ended with SIGTERM once what the test waits for happened.
class RunningCopiesTest : public ::testing::Test, protected AppProcesses {
protected:
    // How soon a process told to quit while it waits for a lock has ended:
    // well within the 3.5 s a quit may wait to save its preferences and the
    // 5 s a lock may be waited for, so one that ends within it sat out
    // neither.
    static constexpr int promptlyMs = 2000;

    RunningCopiesTest()
        : AppProcesses(QStringLiteral(TESSAROOM_APP))
    {
    }

    // Whether process pid has the file or folder at path open.
    static bool holdsOpen(qint64 pid, const QString& path)
    {
        const QString wanted = QFileInfo(path).canonicalFilePath();
        const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QFileInfo& descriptor : descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (!wanted.isEmpty() && descriptor.symLinkTarget() == wanted)
                return true;
        }
        return false;
    }

    // The app runs once in the home and quits: the one-time work of a first
    // launch, which writes the preferences, is done.
    void runOnce()
    {
        QProcess& first = start({});
        ASSERT_TRUE(waitForLaunch(first));
        ASSERT_TRUE(stop(first));
    }

    // Holds the lock (flock) of the file or folder at path, in a process of
    // its own, until the test ends.
    void holdLock(const QString& path)
    {
        QProcess& holder = start({QStringLiteral("-x"), path, QStringLiteral("-c"), QStringLiteral("echo held >&2; exec cat")},
                                 QStringLiteral("state"), QStringLiteral("flock"));
        mayOutlive(holder);
        ASSERT_TRUE(waitForLine(holder, "held"));
    }
};
