/*
 * Starts, watches and ends the real processes a test needs, and reports on them through gtest.
 * start() keeps each QProcess in a Started entry with a ProcessHandle taken once the process runs;
 * signal(), signalUnlessEnded() and stop() find that entry by the QProcess's address and signal
 * through its handle. The waits poll within the generous bound and put what they saw into their
 * failure message. The destructor, or a subclass calling endLeftOvers() first, reports and ends
 * each process still running and ends every adopted one. The static helpers run a program to its
 * end in a set of their own, make system users, and test whether another user can reach paths
 * through setpriv and a shell loop.
 */
#include "support/TestProcesses.h"

#include "support/ProcessState.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <csignal>
#include <utility>

#include <pwd.h>
#include <unistd.h>

namespace {

// Arguments longer than this (a script given inline) are cut in reports.
constexpr qsizetype reportedArgumentChars = 60;
// How much of what a process left unread a report shows, from its end.
constexpr qsizetype reportedOutputBytes = 800;

// Prints the first of its arguments the running user may not enter (a
// folder) or run (a program), and fails; succeeds when there is none.
const QString firstUnreachable = QStringLiteral("for p; do [ -x \"$p\" ] || { printf '%s' \"$p\"; exit 1; }; done");

// Builds a one-line description: the program, then each argument, with any argument over 60
// characters cut to its first 60 plus "…". A 200-character inline script therefore shows as 60
// characters and an ellipsis.
std::string describe(const QProcess& process)
{
    QStringList words{process.program()};
    for (const QString& argument : process.arguments())
        words.append(argument.size() > reportedArgumentChars ? argument.left(reportedArgumentChars) + QStringLiteral("…")
                                                              : argument);
    return words.join(QLatin1Char(' ')).toStdString();
}

// Only standard error has its own name; every other channel is reported as standard output.
std::string channelName(QProcess::ProcessChannel channel)
{
    return channel == QProcess::StandardError ? "standard error" : "standard output";
}

} // namespace

// Ends what is left while the current gtest test is still the one that failures are added to.
TestProcesses::~TestProcesses()
{
    endLeftOvers();
}

// Started processes go first, then adopted ones. adopted_ is cleared so that a later call from the
// destructor does not end the same handles twice. started_ is kept, but endLeftOver() returns at
// once for a process that no longer runs.
void TestProcesses::endLeftOvers()
{
    for (Started& started : started_)
        endLeftOver(started);
    for (const ProcessHandle& handle : adopted_)
        EXPECT_TRUE(handle.end());
    adopted_.clear();
}

QProcess& TestProcesses::start(const QString& program, const QStringList& arguments,
                               const QProcessEnvironment& environment)
{
    // Each QProcess lives behind a unique_ptr, so the reference start() returns stays valid when
    // the vector grows. The reference to the Started entry itself is only good until the next
    // emplace_back.
    Started& started = started_.emplace_back(
        Started{.process = std::make_unique<QProcess>(), .handle = {}, .since = std::chrono::steady_clock::now()});
    QProcess& process = *started.process;
    process.setProcessEnvironment(environment);
    // readAll() and waitForReadyRead() use the read channel, so standard error is what plain reads
    // see unless a wait picks another channel.
    process.setReadChannel(QProcess::StandardError);
    // A group of its own: when the runner's group loses its last tie to the
    // session (its starter exits while tests run), the kernel sends SIGHUP and
    // SIGCONT to that group if a member is stopped, which would wake and end
    // a copy a test stopped on purpose.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(program, arguments);
    // Not reaped before this thread looks again, so the pid is still its own.
    if (process.waitForStarted(generous))
        started.handle = ProcessHandle(process.processId());
    else
        ADD_FAILURE() << "could not start " << describe(process) << ": " << process.errorString().toStdString();
    // The process is returned even when it failed to start. Its handle then stays
    // default-constructed, and the test has already been marked failed.
    return process;
}

// Marks every entry for this QProcess. A process not started by this set is passed over without a
// report.
void TestProcesses::mayOutlive(const QProcess& process)
{
    for (Started& started : started_) {
        if (started.process.get() == &process)
            started.mayOutlive = true;
    }
}

::testing::AssertionResult TestProcesses::adopt(qint64 pid)
{
    // Whether the pid can be held is decided by ProcessHandle itself; on failure, its own reason
    // is passed on.
    ProcessHandle handle(pid);
    if (!handle.held())
        return ::testing::AssertionFailure() << "pid " << pid << " not adopted: " << handle.whyNotHeld().toStdString();
    adopted_.push_back(std::move(handle));
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TestProcesses::signal(const QProcess& process, int number) const
{
    // Looking the process up by address keeps signals away from processes this set did not start.
    const Started* started = find(process);
    if (!started)
        return ::testing::AssertionFailure() << "signal " << number << " not sent: " << describe(process)
                                             << " was not started by this test";
    return started->handle.signal(number);
}

bool TestProcesses::signalUnlessEnded(const QProcess& process, int number) const
{
    const Started* started = find(process);
    // An unknown process is recorded as a failure, but the call still returns false instead of
    // stopping the test.
    EXPECT_NE(started, nullptr) << describe(process) << " was not started by this test";
    return started && started->handle.signalUnlessEnded(number);
}

::testing::AssertionResult TestProcesses::stop(QProcess& process) const
{
    // The order matters: signal, then wait for the end, then read the exit code. A program that
    // lets SIGTERM kill it fails in endedNormally() as ended by a signal, not here.
    if (::testing::AssertionResult sent = signal(process, SIGTERM); !sent)
        return sent;
    if (::testing::AssertionResult ended = endedNormally(process); !ended)
        return ended;
    if (process.exitCode() != 0)
        return ::testing::AssertionFailure() << describe(process) << " exited with " << process.exitCode();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TestProcesses::endedNormally(QProcess& process)
{
    if (!process.waitForFinished(generous))
        return ::testing::AssertionFailure() << describe(process) << " still runs after " << generous << " ms";
    if (process.exitStatus() != QProcess::NormalExit)
        return ::testing::AssertionFailure() << describe(process) << " was ended by signal " << process.exitCode();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TestProcesses::waitForLine(QProcess& process, const QByteArray& text,
                                                      QProcess::ProcessChannel channel)
{
    // The earlier read channel is saved and put back, so later reads through the default channel
    // still see standard error.
    const QProcess::ProcessChannel before = process.readChannel();
    process.setReadChannel(channel);
    const QDeadlineTimer deadline(generous);
    // Whatever arrived before the call is read first, so a line written while the test waited on
    // something else still counts. Everything read here is consumed.
    QByteArray seen = process.readAll();
    // waitForReadyRead() returns false on timeout or when the process ends, and either stops the
    // loop. seen keeps growing, so text split across two reads is still found.
    while (!seen.contains(text) && process.waitForReadyRead(int(deadline.remainingTime())))
        seen += process.readAll();
    process.setReadChannel(before);
    if (seen.contains(text))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no \"" << text.toStdString() << "\" on " << channelName(channel) << " of "
                                         << describe(process) << " within " << generous << " ms ("
                                         << (process.state() == QProcess::NotRunning ? "it ended" : "it still runs")
                                         << "); it wrote: " << seen.toStdString();
}

// Checks ready every 50 ms. waitForFinished(50) doubles as a sleep that returns early if the
// process ends. After an end or the deadline, ready() is asked once more, so a condition that
// turned true at the last moment still counts.
bool TestProcesses::waitUntil(QProcess& process, const std::function<bool()>& ready)
{
    const QDeadlineTimer deadline(generous);
    while (!ready()) {
        if (process.state() == QProcess::NotRunning || deadline.hasExpired())
            return ready();
        process.waitForFinished(50);
    }
    return true;
}

::testing::AssertionResult TestProcesses::waitUntilItOpens(QProcess& process, const QString& path)
{
    // canonicalFilePath() resolves links the way /proc fd targets are resolved, and is empty for a
    // path that does not exist. The wanted.isEmpty() check then makes the wait run until the bound
    // or the process's end.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    // Each entry under /proc/<pid>/fd is a symbolic link to what that descriptor has open.
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(process.processId()));
    const auto opened = [&] {
        // QDir::System is needed because links to sockets and pipes point to no existing file, and
        // QDir lists such broken links only with that flag.
        const QFileInfoList open = descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        return !wanted.isEmpty() && std::any_of(open.cbegin(), open.cend(), [&](const QFileInfo& descriptor) {
            return descriptor.symLinkTarget() == wanted;
        });
    };
    if (waitUntil(process, opened))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describe(process) << " never opened " << path.toStdString()
                                         << "; it said: " << process.readAllStandardError().toStdString();
}

// The throwaway set is destroyed on return. A program still running after boundMs is reported as a
// test failure there and ended. Its output and errors are read before that happens.
TestProcesses::Ran TestProcesses::run(const QString& program, const QStringList& arguments, int boundMs,
                                      const QProcessEnvironment& environment)
{
    TestProcesses processes;
    QProcess& process = processes.start(program, arguments, environment);
    // A crash counts like a timeout: both give -1.
    const bool exited = process.waitForFinished(boundMs) && process.exitStatus() == QProcess::NormalExit;
    return {.exitCode = exited ? process.exitCode() : -1,
            .output = process.readAllStandardOutput(),
            .errors = process.readAllStandardError()};
}

bool TestProcesses::ended(qint64 pid)
{
    return ProcessState::ended(pid);
}

// useradd and groupadd are looked up only in /usr/sbin and /sbin. Without root or either tool, the
// result is none and nothing is reported as failed.
std::optional<uid_t> TestProcesses::machineUser(const QString& name, const QStringList& groups)
{
    const QString useradd = QStandardPaths::findExecutable(QStringLiteral("useradd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    const QString groupadd = QStandardPaths::findExecutable(QStringLiteral("groupadd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (::geteuid() != 0 || useradd.isEmpty() || groupadd.isEmpty())
        return std::nullopt;
    const auto known = [&]() -> std::optional<uid_t> {
        const passwd* entry = ::getpwnam(QFile::encodeName(name).constData());
        return entry ? std::optional<uid_t>(entry->pw_uid) : std::nullopt;
    };
    // A user that already exists is returned as it is; its groups are not checked or changed.
    if (const auto user = known())
        return user;
    // Another test process may be making them too, and holds the user
    // database's lock meanwhile: a few tries, each an answer.
    for (int tries = 0; tries < 20 && !known(); ++tries) {
        for (const QString& group : groups)
            run(groupadd, {QStringLiteral("--force"), QStringLiteral("--system"), group});
        // --user-group gives the user a group of its own, which is its primary group.
        QStringList arguments{QStringLiteral("--system"), QStringLiteral("--no-create-home"), QStringLiteral("--user-group"),
                              QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin")};
        if (!groups.isEmpty())
            arguments << QStringLiteral("--groups") << groups.join(u',');
        // The name must come last, after every option.
        run(useradd, arguments << name);
    }
    const auto user = known();
    EXPECT_TRUE(user) << "the user " << name.toStdString() << " could not be made";
    return user;
}

// Builds a prefix such as setpriv --reuid=1001 --regid=1001 --init-groups -- for a user whose
// primary group is 1001. The closing "--" keeps the program's own arguments from being read as
// setpriv options.
QStringList TestProcesses::asMachineUser(uid_t user)
{
    const passwd* entry = ::getpwuid(user);
    if (::geteuid() != 0 || !entry || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return {};
    return {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(user), QStringLiteral("--regid=%1").arg(entry->pw_gid),
            QStringLiteral("--init-groups"), QStringLiteral("--")};
}

QString TestProcesses::whyNotReachable(uid_t user, const QString& top, const QStringList& paths)
{
    const QStringList asUser = asMachineUser(user);
    if (asUser.isEmpty())
        return QStringLiteral("a process of another user needs root and setpriv");
    // Made absolute and cleaned, so it can be compared with the absolute paths the shell prints.
    const QString topFolder = QDir::cleanPath(QFileInfo(top).absoluteFilePath());
    // Every folder from the root down, outer ones first, then the paths.
    QStringList way;
    // Walks up from each path until it meets a folder already listed. "/" is its own parent, so
    // the walk stops there. For example, /tmp/t/a/x adds /tmp/t/a/x, /tmp/t/a, /tmp/t, /tmp and /.
    for (QString at : paths)
        for (; !way.contains(at); at = QFileInfo(at).path())
            way << at;
    // A folder's path is always shorter than anything inside it, so sorting by length puts outer
    // folders first, and the first blocked entry the shell prints is the outermost one.
    std::stable_sort(way.begin(), way.end(), [](const QString& a, const QString& b) { return a.size() < b.size(); });
    // "sh" fills $0, so the folders become $1 onwards, which "for p;" walks in order.
    const QStringList command = asUser + QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), firstUnreachable,
                                                     QStringLiteral("sh")} + way;
    const Ran ran = run(command.first(), command.mid(1));
    if (ran.exitCode == 0)
        return {};
    const passwd* entry = ::getpwuid(user);
    const QString who = entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(user);
    const QString blocked = QString::fromLocal8Bit(ran.output);
    // Nothing tried, or the test's own folder not opened as it should be.
    if (blocked.isEmpty() || blocked == topFolder || blocked.startsWith(topFolder + QLatin1Char('/'))) {
        ADD_FAILURE() << who.toStdString() << " cannot reach "
                      << (blocked.isEmpty() ? "anything: " + ran.errors.toStdString()
                                            : blocked.toStdString() + ", in the test's own folder, which it should have opened");
        return QStringLiteral("%1 cannot reach %2").arg(who, blocked);
    }
    // "/" is checked on its own because "/" plus "/" gives "//", which no cleaned path starts
    // with. For top /tmp/t1 and blocked /tmp, "/tmp/t1" starts with "/tmp/", so the result is a
    // reason to skip rather than a failure.
    if (blocked == QStringLiteral("/") || topFolder.startsWith(blocked + QLatin1Char('/')))
        return QStringLiteral("%1 cannot pass %2, which holds the test's temporary folder %3; a test opens only its own "
                              "folders, so give the tests a temporary folder others may enter (TMPDIR)")
            .arg(who, blocked, topFolder);
    // A blocked path outside the test's folder and not above it is reported to the caller without
    // failing the test.
    return QStringLiteral("%1 cannot reach %2").arg(who, blocked);
}

qint64 TestProcesses::endedProcessId()
{
    TestProcesses processes;
    QProcess& process = processes.start(QStringLiteral("/bin/true"), {});
    // The pid must be read before the wait, because QProcess gives 0 as the process id once it no
    // longer runs.
    const qint64 pid = process.processId();
    EXPECT_TRUE(endedNormally(process));
    return pid;
}

const TestProcesses::Started* TestProcesses::find(const QProcess& process) const
{
    const auto found = std::find_if(started_.cbegin(), started_.cend(),
                                    [&](const Started& started) { return started.process.get() == &process; });
    // Returns the first entry holding this exact QProcess, or nullptr.
    return found == started_.cend() ? nullptr : &*found;
}

// Three cases. A process Qt already saw end is passed over in silence. One that ended unnoticed is
// only reported when the test already fails. One still running fails the test, with its run time,
// its stopped state and the end of its standard error, unless it may outlive the test; it is then
// ended.
void TestProcesses::endLeftOver(Started& started)
{
    QProcess& process = *started.process;
    if (process.state() == QProcess::NotRunning)
        return;
    // Ended while the test looked elsewhere: in a failed test, how it ended
    // is often the cause.
    if (started.handle.ended()) {
        // Lets QProcess collect the exit it has not noticed yet, so the exit status and code below
        // are real.
        process.waitForFinished(generous);
        if (::testing::Test::HasFailure() && !started.mayOutlive) {
            const QByteArray unread = process.readAllStandardError().right(reportedOutputBytes);
            ADD_FAILURE() << describe(process) << " (pid " << started.handle.pid() << ") had ended on its own, "
                          << (process.exitStatus() == QProcess::NormalExit ? "with exit code " : "by signal ")
                          << process.exitCode() << ". The end of its standard error: " << unread.toStdString();
        }
        return;
    }
    if (!started.mayOutlive) {
        // Seconds as a double, printed with one decimal: 31.46 s shows as 31.5.
        const std::chrono::duration<double> ran = std::chrono::steady_clock::now() - started.since;
        // 'T' is the process state for stopped, which tells a test that stopped the process and
        // never resumed it.
        const bool stopped = ProcessState::ofProcess(started.handle.pid()) == 'T';
        const QByteArray unread = process.readAllStandardError().right(reportedOutputBytes);
        ADD_FAILURE() << describe(process) << " (pid " << started.handle.pid() << (stopped ? ", stopped" : "")
                      << ") still runs " << QString::number(ran.count(), 'f', 1).toStdString()
                      << " s after it started, as the test ends; it is ended now. The end of its standard error: "
                      << unread.toStdString();
    }
    EXPECT_TRUE(started.handle.end());
    // Waits for the end so the QProcess no longer runs when the set destroys it.
    process.waitForFinished(generous);
}
