/*
 * Tests platform::AtomicFile. Whole-file writes, copies, appends, log cuts and clears must leave a
 * file either fully old or fully new, with no temporary file left beside it. Each test works in
 * the fixture's home folder, and entries() lists every name there, hidden ones included, so a
 * stray temporary shows. Failures are injected through failNextWrite, which matches one step (and,
 * for writes, one chunk index), is used up after one hit and can run a whenMet callback in the
 * middle of an operation. The last tests start separate writer processes to check killed writers,
 * live writers holding a temporary, and two processes appending to one size-limited log.
 */
#include "platform/AtomicFile.h"
#include "support/PlatformTest.h"
#include "support/TestProcesses.h"

#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile = platform::AtomicFile;
using AtomicFile::Step;

class AtomicFileTest : public PlatformTest {
protected:
    // Clears any injected failure that a test armed but never met, so it cannot carry over into
    // the next test.
    ~AtomicFileTest() override { AtomicFile::clearInjectedFailure(); }

    QString path(const QString& name = QStringLiteral("prefs.json")) const { return home() + QLatin1Char('/') + name; }

    // Returns a marker instead of empty bytes when the file cannot be opened, so a missing file
    // never equals an expected empty content.
    static QByteArray read(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<unreadable>");
    }

    // Returns void because the gtest ASSERT macros inside it can only return from void functions;
    // a failed assertion ends this helper, not the test.
    static void put(const QString& file, const QByteArray& bytes)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }

    // Keeps only the permission, setuid, setgid and sticky bits, and returns 0 when stat fails.
    static mode_t modeOf(const QString& file)
    {
        struct stat status {};
        return ::stat(QFile::encodeName(file).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
    }

    // Every entry of home (pipes too), so a left-over temporary file shows.
    QStringList entries() const
    {
        return QDir(home()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }
};

// --- success ---

TEST_F(AtomicFileTest, ReplacesTheWholeFileAndLeavesNothingBeside)
{
    put(path(), "precious and rather longer than what replaces it");
    EXPECT_EQ(AtomicFile::write(path(), "new"), std::nullopt);
    EXPECT_EQ(read(path()), "new");
    EXPECT_EQ(entries(), QStringList{"prefs.json"});
}

TEST_F(AtomicFileTest, WritesLongFilesInSeveralChunksAndEmptyOnes)
{
    // Three full chunks plus 17 bytes makes four chunk writes, the last one short.
    const QByteArray big(AtomicFile::chunkSize * 3 + 17, 'x');
    EXPECT_EQ(AtomicFile::write(path(), big), std::nullopt);
    EXPECT_EQ(read(path()), big);
    // Writing empty bytes must produce an existing zero-length file.
    EXPECT_EQ(AtomicFile::write(path(), QByteArray()), std::nullopt);
    EXPECT_EQ(QFileInfo(path()).size(), 0);

    // A copy is read a chunk at a time; a source it must not read (a link)
    // leaves the file as it was.
    QByteArray image(AtomicFile::chunkSize * 2 + 5, 'i');
    // A different byte exactly at the second chunk's start shows that chunks are copied in order
    // and none is repeated.
    image[AtomicFile::chunkSize] = 'm';
    put(path(QStringLiteral("image")), image);
    EXPECT_EQ(AtomicFile::copyFile(path(QStringLiteral("image")), path()).failure, std::nullopt);
    EXPECT_EQ(read(path()), image);
    ASSERT_TRUE(QFile::link(path(QStringLiteral("image")), path(QStringLiteral("link"))));
    // A symlinked source is refused: there is a failure with a non-zero error, and no destination
    // file is created.
    const AtomicFile::Outcome refused = AtomicFile::copyFile(path(QStringLiteral("link")), path(QStringLiteral("copy")));
    EXPECT_TRUE(refused.failure && refused.error != 0);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("copy"))));
}

TEST_F(AtomicFileTest, NewFilesAreTheUsersAloneAndAnExistingFileKeepsItsMode)
{
    // Umask 022 on its own would give new files 0644; the writer must still produce 0600 unless
    // newFileMode asks otherwise. The old umask is restored before the checks.
    const mode_t before = ::umask(022);
    ASSERT_EQ(AtomicFile::write(path(), "new"), std::nullopt);
    ASSERT_EQ(AtomicFile::append(path("switches.log"), "line\n"), std::nullopt);
    ASSERT_EQ(AtomicFile::write(path("entry.desktop"), "x", {.newFileMode = 0644}), std::nullopt);
    ::umask(before);
    EXPECT_EQ(modeOf(path()), 0600u);
    EXPECT_EQ(modeOf(path("switches.log")), 0600u);
    EXPECT_EQ(modeOf(path("entry.desktop")), 0644u);

    // A mode the user set stays.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0640), 0);
    ASSERT_EQ(AtomicFile::write(path(), "newer"), std::nullopt);
    // A rewrite keeps the mode of the file it replaces.
    EXPECT_EQ(modeOf(path()), 0640u);
}

TEST_F(AtomicFileTest, WritesThroughALinkAndKeepsTheLink)
{
    QDir(home()).mkdir("dotfiles");
    put(path("dotfiles/mimeapps.list"), "old");
    ASSERT_TRUE(QFile::link(path("dotfiles/mimeapps.list"), path("mimeapps.list")));
    // The write goes to the link's target, and the link itself stays a link.
    ASSERT_EQ(AtomicFile::write(path("mimeapps.list"), "new"), std::nullopt);
    EXPECT_TRUE(QFileInfo(path("mimeapps.list")).isSymLink());
    EXPECT_EQ(read(path("dotfiles/mimeapps.list")), "new");
}

TEST_F(AtomicFileTest, ALinkOfAnotherUserIsReplacedNotWrittenThrough)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user needs root to make";
    put(path("profile"), "the user's own");
    ASSERT_TRUE(QFile::link(path("profile"), path()));
    // The link is given to uid and gid 65534, which are not the test user's; only root may do
    // that.
    ASSERT_EQ(::lchown(QFile::encodeName(path()).constData(), 65534, 65534), 0);
    ASSERT_EQ(AtomicFile::write(path(), "new"), std::nullopt);
    EXPECT_EQ(read(path("profile")), "the user's own");
    // A link owned by someone else is replaced by a plain 0600 file, and its target is left
    // untouched.
    EXPECT_FALSE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(read(path()), "new");
    EXPECT_EQ(modeOf(path()), 0600u);
}

// --- failures leave the old file as it was ---

struct FailureCase {
    // Which step of the write fails.
    Step step;
    // For Step::write, the zero-based chunk write that fails; 0 for other steps.
    int writeIndex;
};

class AtomicFileFailureTest : public AtomicFileTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AtomicFileFailureTest, LeavesTheOldBytesAndNoTemporaryFile)
{
    put(path(), "precious");
    // Three chunks, so writeIndex 2 is the last chunk write.
    const QByteArray replacement(AtomicFile::chunkSize * 2 + 5, 'n');
    AtomicFile::failNextWrite({.step = GetParam().step, .writeIndex = GetParam().writeIndex});
    const auto error = AtomicFile::write(path(), replacement);
    ASSERT_TRUE(error.has_value());
    // The injected failure reports "no space left on device" in its error text.
    EXPECT_TRUE(error->contains("No space left on device")) << error->toStdString();
    EXPECT_EQ(read(path()), "precious");
    EXPECT_EQ(entries(), QStringList{"prefs.json"});
    // The failure was used up: the next write goes through.
    EXPECT_EQ(AtomicFile::write(path(), replacement), std::nullopt);
    EXPECT_EQ(read(path()), replacement);
}

// Covers each step up to and including the rename, and the first and last of the three chunk
// writes.
INSTANTIATE_TEST_SUITE_P(EveryStepBeforeTheRename, AtomicFileFailureTest,
                         ::testing::Values(FailureCase{Step::create, 0}, FailureCase{Step::write, 0},
                                           FailureCase{Step::write, 2}, FailureCase{Step::flush, 0},
                                           FailureCase{Step::sync, 0}, FailureCase{Step::close, 0},
                                           FailureCase{Step::rename, 0}));

TEST_F(AtomicFileTest, AFailedFolderSyncIsWrittenNotYetDurableNotAFailure)
{
    put(path(), "old");
    AtomicFile::failNextWrite({.step = Step::syncFolder});
    // writeFile reports the outcome in full: a failed sync of the folder after the rename leaves
    // no failure, only a notDurable message, and the new content is in place.
    const AtomicFile::Outcome outcome = AtomicFile::writeFile(path(), "new");
    EXPECT_EQ(outcome.failure, std::nullopt);
    ASSERT_TRUE(outcome.notDurable.has_value());
    EXPECT_TRUE(outcome.notDurable->contains("sync its folder")) << outcome.notDurable->toStdString();
    EXPECT_EQ(read(path()), "new");

    AtomicFile::failNextWrite({.step = Step::syncFolder});
    // write() returns just the failure, so a folder sync problem counts as success there.
    EXPECT_EQ(AtomicFile::write(path(), "newer"), std::nullopt);
    EXPECT_EQ(read(path()), "newer");
}

TEST_F(AtomicFileTest, AMissingFolderIsAnErrorNotAFolderMade)
{
    // The parent folder is not created; the error comes from the missing folder.
    const auto error = AtomicFile::write(path("absent/prefs.json"), "x");
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains("No such file or directory")) << error->toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("absent")));
}

TEST_F(AtomicFileTest, AFolderInTheTargetsPlaceIsNotReplaced)
{
    // A directory where the file should be: the rename must fail, even as root.
    QDir(home()).mkpath("prefs.json/inner");
    // The rename fails because a non-empty directory sits at the path, and the directory and its
    // content stay.
    EXPECT_TRUE(AtomicFile::write(path(), "x").has_value());
    EXPECT_TRUE(QFileInfo(path("prefs.json/inner")).isDir());
    EXPECT_EQ(entries(), QStringList{"prefs.json"});
}

TEST_F(AtomicFileTest, APipeAtThePathIsNotReplaced)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    const auto error = AtomicFile::write(path(), "x");
    ASSERT_TRUE(error.has_value());
    // A FIFO at the path is rejected before any temporary file is made, and it stays a FIFO.
    EXPECT_TRUE(error->contains("not a regular file")) << error->toStdString();
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(entries(), QStringList{"prefs.json"});
}

// --- never replacing ---

TEST_F(AtomicFileTest, WithoutReplacingAnExistingFileStaysAndANewOneIsWritten)
{
    put(path("space-6-1.png"), "first picture");
    // With replaceExisting false, an existing target yields a "File exists" error and keeps its
    // bytes, while a new name is written normally.
    const auto error = AtomicFile::write(path("space-6-1.png"), "second", {.replaceExisting = false});
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains("File exists")) << error->toStdString();
    EXPECT_EQ(read(path("space-6-1.png")), "first picture");

    EXPECT_EQ(AtomicFile::write(path("space-6-2.png"), "second", {.replaceExisting = false}), std::nullopt);
    EXPECT_EQ(read(path("space-6-2.png")), "second");
    EXPECT_EQ(entries(), QStringList({"space-6-1.png", "space-6-2.png"}));
}

// --- appending ---

TEST_F(AtomicFileTest, AppendAddsAtTheEndAndMakesAMissingFile)
{
    EXPECT_EQ(AtomicFile::append(path("switches.log"), "one\n"), std::nullopt);
    EXPECT_EQ(AtomicFile::append(path("switches.log"), "two\n"), std::nullopt);
    EXPECT_EQ(read(path("switches.log")), "one\ntwo\n");
    const QByteArray big(AtomicFile::chunkSize * 2 + 3, 'b');
    // An append longer than one chunk goes in as several writes, in order.
    EXPECT_EQ(AtomicFile::append(path("switches.log"), big), std::nullopt);
    EXPECT_EQ(read(path("switches.log")), "one\ntwo\n" + big);
}

class AtomicAppendFailureTest : public AtomicFileTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AtomicAppendFailureTest, CutsTheFileBackToTheBytesItHad)
{
    put(path("switches.log"), "earlier lines\n");
    // Three chunks: a failure at the second or third comes after bytes went in.
    const QByteArray line(AtomicFile::chunkSize * 2 + 5, 'n');
    AtomicFile::failNextWrite({.step = GetParam().step, .writeIndex = GetParam().writeIndex});
    const auto error = AtomicFile::append(path("switches.log"), line);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains("No space left on device")) << error->toStdString();
    // The file is cut back to exactly the length it had before the append.
    EXPECT_EQ(read(path("switches.log")), "earlier lines\n");

    // A file the failed append would have made is not left behind.
    AtomicFile::failNextWrite({.step = GetParam().step, .writeIndex = GetParam().writeIndex});
    // The failure is armed again, because the first one was used up.
    EXPECT_TRUE(AtomicFile::append(path("new.log"), line).has_value());
    // The file a failed append created is removed again.
    EXPECT_EQ(entries(), QStringList{"switches.log"});
}

INSTANTIATE_TEST_SUITE_P(EveryStep, AtomicAppendFailureTest,
                         ::testing::Values(FailureCase{Step::create, 0}, FailureCase{Step::write, 0},
                                           FailureCase{Step::write, 1}, FailureCase{Step::write, 2},
                                           FailureCase{Step::close, 0}));

TEST_F(AtomicFileTest, AFailedAppendNeverCutsWhatAnotherWriterAddedMeanwhile)
{
    put(path("switches.log"), "earlier lines\n");
    // Another program appends while the second chunk meets the full disk.
    AtomicFile::failNextWrite({.step = Step::write, .writeIndex = 1, .whenMet = [this] {
                                   QFile other(path("switches.log"));
                                   ASSERT_TRUE(other.open(QIODevice::Append));
                                   other.write("another program's line\n");
                               }});
    EXPECT_TRUE(AtomicFile::append(path("switches.log"), QByteArray(AtomicFile::chunkSize * 2, 'n')).has_value());
    const QByteArray log = read(path("switches.log"));
    EXPECT_TRUE(log.startsWith("earlier lines\n"));
    // The cut-back after the failure must keep the line the other writer added, so the log still
    // ends with it.
    EXPECT_TRUE(log.endsWith("another program's line\n")) << log.right(40).toStdString();
}

TEST_F(AtomicFileTest, AppendToAPipeNobodyReadsFailsAtOnce)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.log")).constData(), 0600), 0);
    // With no reader on the FIFO, the append returns an error at once instead of waiting for one.
    const auto error = AtomicFile::append(path("fifo.log"), "line\n");
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains("No such device or address")) << error->toStdString();
}

// --- cutting a log while others append ---

// "old 1\n" ... as a log's lines: seven bytes each from 10 to 99.
QByteArray numbered(const char* name, int from, int to)
{
    // Numbers from 10 to 99 make every line seven bytes, so a byte limit maps to a whole number of
    // lines.
    QByteArray lines;
    for (int n = from; n <= to; ++n)
        lines += QByteArray(name) + ' ' + QByteArray::number(n) + '\n';
    return lines;
}

TEST_F(AtomicFileTest, AppendsWhileACutSyncsItsNewFileGoInAtOnceAndFollowTheKeptLines)
{
    // Each case starts from old 11 to 50 (40 lines, 280 bytes). keepLastLines with 70 keeps the
    // last ten lines, old 41 to 50.
    const struct {
        const char* name;
        bool clearing;
        // Lines appended while the cut syncs its new file.
        int appended;
        QByteArray after;
    } cuts[] = {
        {"a trim carries them over", false, 3, numbered("old", 41, 50) + numbered("new", 10, 12)},
        // More than it keeps: it cuts again, with them.
        {"a trim cuts too many again", false, 20, numbered("new", 20, 29)},
        {"a clear drops them", true, 3, ""},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.name);
        put(path("switches.log"), numbered("old", 11, 50));
        // Another writer appends while the cut syncs: it holds no lock then.
        AtomicFile::failNextWrite({.step = Step::sync, .errorCode = 0, .whenMet = [&] {
                                       EXPECT_EQ(AtomicFile::append(path("switches.log"), numbered("new", 10, 9 + cut.appended)),
                                                 std::nullopt);
                                   }});
        const auto failure =
            cut.clearing ? AtomicFile::clear(path("switches.log")) : AtomicFile::keepLastLines(path("switches.log"), 70);
        EXPECT_FALSE(failure) << failure->toStdString();
        EXPECT_EQ(read(path("switches.log")), cut.after);
        EXPECT_EQ(entries(), QStringList{"switches.log"});
    }
}

// --- writers killed on the way ---

class AtomicFileWriterProcessTest : public AtomicFileTest, protected TestProcesses {
protected:
    // A writer in its own process, stopped with its temporary file made,
    // just before the rename.
    QProcess& startHolding(const QByteArray& content)
    {
        // TESSAROOM_ATOMIC_WRITER names the helper program; --hold makes it print "holding" once
        // its temporary exists and then wait before renaming.
        QProcess& writer =
            start(QStringLiteral(TESSAROOM_ATOMIC_WRITER), {path(), QString::fromLatin1(content), "--hold"});
        EXPECT_TRUE(waitForLine(writer, "holding\n", QProcess::StandardOutput));
        return writer;
    }

    QStringList temporaries() const
    {
        // Temporaries are named as a hidden copy of prefs.json plus ".tessaroom-" and six word
        // characters; other names must not match.
        return entries().filter(QRegularExpression("^\\.prefs\\.json\\.tessaroom-\\w{6}$"));
    }
};

TEST_F(AtomicFileWriterProcessTest, TemporariesOfWritersKilledOnTheWayGoWithTheNextWrite)
{
    put(path(), "kept");
    // Each new writer removes the temporary the previous killed writer left, so after three kills
    // only the last one's remains.
    for (int kill = 0; kill < 3; ++kill) {
        QProcess& writer = startHolding("lost " + QByteArray::number(kill));
        ASSERT_TRUE(signal(writer, SIGKILL));
        ASSERT_TRUE(writer.waitForFinished(generous));
    }
    // Each writer removed the one its predecessor left.
    ASSERT_EQ(temporaries().size(), 1) << entries().join(' ').toStdString();
    // Killed writers never renamed, so the target keeps its old bytes.
    EXPECT_EQ(read(path()), "kept");

    // A temporary of another file and a backup that only looks similar must both survive the
    // cleanup.
    put(home() + "/.other.json.tessaroom-abc123", "another file's temporary");
    put(home() + "/.prefs.json.backup", "the user's own");
    ASSERT_EQ(AtomicFile::write(path(), "new"), std::nullopt);
    EXPECT_EQ(read(path()), "new");
    // Our own write removes the dead writer's leftover prefs temporary but nothing else.
    EXPECT_EQ(entries(), QStringList({".other.json.tessaroom-abc123", ".prefs.json.backup", "prefs.json"}));
}

// --- two processes writing one log ---

// What is wrong with a look at a log of the writers' "<name> <n> <dots>"
// lines: a line cut in two, or a writer's numbers skipping one; empty when
// nothing is. last gets each writer's last number.
QByteArray gapIn(const QByteArray& log, QMap<QByteArray, int>& last)
{
    // last is refilled on every call, so each look at the log is checked on its own.
    last.clear();
    QList<QByteArray> lines = log.split('\n');
    // The final piece follows the last newline, so it is either empty or a line still being
    // written, and is not checked.
    lines.removeLast(); // empty, or a line being written
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        bool number = false;
        const int n = fields.value(1).toInt(&number);
        // A whole line has exactly three fields: name, number and 80 dots. Anything else means
        // lines were cut or mixed.
        if (fields.size() != 3 || !number || fields[2] != QByteArray(80, '.'))
            return "a broken line: " + line;
        // Only steps within this look are checked. A writer's first line may have any number,
        // because cuts remove the oldest lines.
        if (last.contains(fields[0]) && last[fields[0]] + 1 != n)
            return "writer " + fields[0] + " went from " + QByteArray::number(last[fields[0]]) + " to " + QByteArray::number(n);
        last[fields[0]] = n;
    }
    return {};
}

TEST_F(AtomicFileWriterProcessTest, TwoProcessesAppendingToOneLogLoseNoLineToEachOthersCuts)
{
    // 3000 lines of about 85 bytes from each writer far exceed the 4096-byte limit, so the writers
    // must cut the log many times.
    constexpr int lines = 3000;
    constexpr qint64 limit = 4096;
    const QString log = path(QStringLiteral("switches.log"));
    std::vector<QProcess*> writers;
    for (const char* name : {"a", "b"}) {
        writers.push_back(&start(QStringLiteral(TESSAROOM_ATOMIC_WRITER),
                                 {"--lines", log, name, QString::number(lines), QString::number(limit)}));
        // Each writer prints "ready" before it waits for "go", so both can be released together.
        ASSERT_TRUE(waitForLine(*writers.back(), "ready\n", QProcess::StandardOutput));
    }
    for (QProcess* writer : writers)
        ASSERT_TRUE(writer->write("go\n") == 3 && writer->waitForBytesWritten(generous));
    // Cuts take only the oldest lines: at every look, each writer's lines
    // run on without a gap.
    QMap<QByteArray, int> last;
    const QDeadlineTimer deadline(generous);
    // The 1 ms wait keeps the loop polling the log rather than blocking on one writer.
    const auto writing = [](QProcess* writer) { return !writer->waitForFinished(1) && writer->state() != QProcess::NotRunning; };
    while (std::any_of(writers.cbegin(), writers.cend(), writing) && !deadline.hasExpired())
        ASSERT_EQ(gapIn(read(log), last), QByteArray());
    for (QProcess* writer : writers)
        EXPECT_EQ(writer->readAllStandardOutput(), "appended " + QByteArray::number(lines) + '\n');
    const QByteArray kept = read(log);
    ASSERT_TRUE(kept.endsWith('\n'));
    ASSERT_EQ(gapIn(kept, last), QByteArray());
    // Whoever has lines left has its last one there.
    ASSERT_FALSE(last.isEmpty());
    // Any writer whose lines survived the cuts must show its final line, number 3000.
    for (auto writer = last.cbegin(); writer != last.cend(); ++writer)
        EXPECT_EQ(writer.value(), lines) << writer.key().toStdString();
    // The log may go somewhat over the limit, as appends follow a cut, but not by more than 100
    // bytes.
    EXPECT_LE(kept.size(), limit + 100);
    EXPECT_EQ(entries(), QStringList{"switches.log"});
}

TEST_F(AtomicFileWriterProcessTest, ALiveWriterInAnotherProcessKeepsItsTemporary)
{
    QProcess& writer = startHolding("theirs");
    ASSERT_EQ(temporaries().size(), 1);
    // Our write must not remove the temporary of a writer that is still alive.
    ASSERT_EQ(AtomicFile::write(path(), "mine"), std::nullopt);
    EXPECT_EQ(temporaries().size(), 1);

    writer.write("go on\n");
    ASSERT_TRUE(writer.waitForFinished(generous));
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAll().toStdString();
    // The held writer renames last, so its content wins, and its temporary is gone afterward.
    EXPECT_EQ(read(path()), "theirs");
    EXPECT_EQ(entries(), QStringList{"prefs.json"});
}
