/*
 * Starts this app and three more copies at once under umask 000, all sharing one font cache, then
 * checks the files and folders they left behind. Each font copy in the shared cache must be as
 * long as the number at the end of its name and have mode 0600. There must be one copy per font
 * for three fonts. Every real folder under the home must be 0700, except the user's own config
 * folder, which keeps 0755.
 */
#include "RunningCopies.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <utility>
#include <vector>

#include <sys/stat.h>

using PrivateFoldersTest = RunningCopiesTest;

// --- folders the app makes ---

TEST_F(PrivateFoldersTest, UnderUmaskZeroTheFoldersAndFontCopiesTheAppMakesAreTheUsersAloneThoughCopiesStartAtOnce)
{
    // A folder the user made keeps the mode the user gave it.
    const QString config = home() + QStringLiteral("/config");
    // The chmod sets 0755 whatever the test's umask is; the folder walk skips this path and it is
    // checked on its own at the end.
    ASSERT_TRUE(QDir().mkpath(config));
    ASSERT_EQ(::chmod(QFile::encodeName(config).constData(), 0755), 0);

    // The font cache in this home, for this copy and three more started with
    // it in homes of their own: each edited font is written whole, and no
    // copy falls back to editing it in memory.
    const QString cache = home() + QStringLiteral("/cache");
    // The cache is captured by value and set as adjust on every process set, so all four copies
    // see the same XDG_CACHE_HOME.
    const auto sharedCache = [cache](QProcessEnvironment& environment) {
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    };
    adjust = sharedCache;
    std::vector<std::unique_ptr<AppProcesses>> others;
    for (int i = 0; i < 3; ++i) {
        others.push_back(std::make_unique<AppProcesses>(QStringLiteral(TESSAROOM_APP)));
        others.back()->adjust = sharedCache;
    }
    // sh takes the app path as $0, sets umask 000, and exec replaces the shell, so the app itself
    // runs with that umask.
    const QStringList underUmaskZero{QStringLiteral("-c"), QStringLiteral("umask 000 && exec \"$0\""),
                                     QStringLiteral(TESSAROOM_APP)};
    // Every copy is started before any launch is awaited, so their starts overlap.
    std::vector<std::pair<AppProcesses*, QProcess*>> copies{
        {this, &start(underUmaskZero, QStringLiteral("state"), QStringLiteral("/bin/sh"))}};
    for (const auto& other : others)
        copies.emplace_back(other.get(), &other->start(underUmaskZero, QStringLiteral("state"), QStringLiteral("/bin/sh")));
    for (const auto& [set, copy] : copies)
        ASSERT_TRUE(waitForLaunch(*copy));
    for (const auto& [set, copy] : copies) {
        ASSERT_TRUE(set->stop(*copy));
        EXPECT_FALSE(set->systemLog().contains(QStringLiteral("fonts:"))) << qPrintable(set->systemLog());
    }
    const QString fonts = cache + QStringLiteral("/tessaroom/fonts");
    QStringList sources;
    for (const QFileInfo& copy : QDir(fonts).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Drops the last three dash-separated fields, e.g. "NotoColorEmoji-a-b-5120.ttf" gives
        // "NotoColorEmoji", and its size field "5120" is compared below.
        sources << copy.fileName().section(QLatin1Char('-'), 0, -4);
        // Whole: as long as its name says.
        EXPECT_EQ(copy.fileName().section(QLatin1Char('-'), -1).section(QLatin1Char('.'), 0, 0).toLongLong(), copy.size())
            << qPrintable(copy.fileName());
        struct stat status {};
        // lstat checks a symlink itself rather than its target.
        ASSERT_EQ(::lstat(QFile::encodeName(copy.filePath()).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u) << qPrintable(copy.fileName());
    }
    // One entry is appended per file, so a duplicate copy of any font would fail this exact list.
    EXPECT_EQ(sources, QStringList({QStringLiteral("DejaVuSans"), QStringLiteral("DejaVuSans-Bold"),
                                    QStringLiteral("NotoColorEmoji")}));

    QStringList open;
    QDirIterator folders(home(), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
    while (folders.hasNext()) {
        const QString folder = folders.next();
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &status), 0);
        if (folder != config && (status.st_mode & 0777) != 0700)
            open.append(QStringLiteral("%1 %2").arg(folder.mid(home().size())).arg(status.st_mode & 0777, 0, 8));
    }
    EXPECT_TRUE(open.isEmpty()) << qPrintable(open.join(QLatin1Char('\n')));
    EXPECT_TRUE(QFileInfo(home() + QStringLiteral("/state/tessaroom/logs")).isDir());
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(config).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0755u);
}
