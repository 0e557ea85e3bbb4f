#include "RunningCopies.h"

#include "app/LinkMessage.h"
#include "app/LinkSocket.h"
#include "support/ProcessState.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QtEndian>

#include <csignal>
#include <optional>
#include <ostream>
#include <thread>

#include <sys/stat.h>
#include <sys/syscall.h>

using SwitchRunningCopyTest = RunningCopiesTest;

// --- a second process hands "--switch" to the running copy ---

TEST_F(SwitchRunningCopyTest, TheSecondProcessAsksTheRunningCopyAndExits)
{
    QProcess& running = start({});
    ASSERT_TRUE(waitForLaunch(running));
    const qint64 pid = running.processId();

    EXPECT_EQ(askToSwitch(), asked(pid));
    // The running copy still owns the socket: a second ask reaches it too.
    EXPECT_EQ(askToSwitch(), asked(pid));
    EXPECT_TRUE(stop(running));
}

// --- a second plain launch retires the running copy ---

TEST_F(SwitchRunningCopyTest, ASecondLaunchRetiresTheRunningCopyWhichQuitsTheNormalWay)
{
    QProcess& first = start({});
    ASSERT_TRUE(waitForLaunch(first));
    const qint64 firstPid = first.processId();
    QProcess& second = start({});
    ASSERT_TRUE(waitForLaunch(second));
    const qint64 secondPid = second.processId();
    // The second went on only once the first had ended.
    EXPECT_TRUE(ended(firstPid));
    ASSERT_TRUE(first.waitForFinished(generous));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    const QString retiring = QStringLiteral("retiring running copy pid %1 at %2\n").arg(firstPid).arg(TESSAROOM_APP);
    EXPECT_TRUE(switchesLog().contains(retiring)) << qPrintable(switchesLog());
    EXPECT_EQ(switchesLog().count(QStringLiteral("retiring running copy")), 1);
    // Its tracked time reached the disk on its way out.
    EXPECT_GT(storedSeconds(), 0);

    // The second is the only copy left, and links reach it.
    EXPECT_EQ(askToSwitch(), asked(secondPid));
    EXPECT_TRUE(waitUntil(second, [&] { return switchesLog().contains(QStringLiteral("link [")); }));
    EXPECT_TRUE(stop(second));
}

TEST_F(SwitchRunningCopyTest, TheRetiredCopysPendingRenameIsSavedAndKept)
{
    QProcess& first
        = start({QStringLiteral("Pending Rename")}, QStringLiteral("state"), QStringLiteral(TESSAROOM_PENDING_RENAME_COPY));
    ASSERT_TRUE(waitForLine(first, "listening"));
    const qint64 firstPid = first.processId();
    EXPECT_FALSE(storedName(QStringLiteral("Pending Rename")));

    QProcess& second = start({});
    ASSERT_TRUE(waitForLaunch(second));
    ASSERT_TRUE(first.waitForFinished(generous));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("retiring running copy pid %1 at ").arg(firstPid)));
    EXPECT_TRUE(storedName(QStringLiteral("Pending Rename")));
    // The second copy's own saves, to its last on quitting, keep it.
    EXPECT_TRUE(stop(second));
    EXPECT_TRUE(storedName(QStringLiteral("Pending Rename")));
}

TEST_F(SwitchRunningCopyTest, ACopyThatDoesNotAnswerIsLeftAloneAndTheNewcomerQuits)
{
    QProcess& first = start({});
    ASSERT_TRUE(waitForLaunch(first));
    const qint64 firstPid = first.processId();
    // Stopped: it holds the lock, its socket takes connections, and nothing
    // answers. Silence is no answer as a copy: it is never asked to quit or
    // killed, and the newcomer goes away, saying why.
    ASSERT_TRUE(signal(first, SIGSTOP));
    QProcess& second = start({});
    ASSERT_TRUE(second.waitForFinished(generous)) << qPrintable(switchesLog());
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardError().contains("Tessaroom is running already and could not be retired: "));
    EXPECT_TRUE(switchesLog().contains(
        QStringLiteral("another copy runs and cannot be retired (the process on the link socket (pid %1) did not answer "
                       "as Tessaroom); this copy quits")
            .arg(firstPid)))
        << qPrintable(switchesLog());
    EXPECT_FALSE(switchesLog().contains(QStringLiteral("retiring")));
    EXPECT_FALSE(ended(firstPid));

    ASSERT_TRUE(signal(first, SIGCONT));
    EXPECT_EQ(askToSwitch(), asked(firstPid));
    EXPECT_TRUE(stop(first));
}

// --- a copy that is slow to answer ---

TEST_F(SwitchRunningCopyTest, ASwitchWaitsForACopyPausedForAMomentAndNeverSwitchesItself)
{
    QProcess& running = start({});
    ASSERT_TRUE(waitForLaunch(running));
    const qint64 pid = running.processId();
    // Busy or swapped out for a second and a half.
    ASSERT_TRUE(signal(running, SIGSTOP));
    QProcess& asker = start({QStringLiteral("--switch"), QStringLiteral("3")}, QStringLiteral("asker-state"));
    asker.waitForFinished(1500);
    ASSERT_TRUE(signal(running, SIGCONT));
    ASSERT_TRUE(asker.waitForFinished(generous));
    EXPECT_EQ(QString::fromUtf8(asker.readAllStandardOutput()), asked(pid));
    EXPECT_EQ(asker.exitCode(), 0);
    EXPECT_TRUE(waitUntil(running, [&] { return switchesLog().contains(QStringLiteral("'Desktop 3'")); }))
        << qPrintable(switchesLog());
    EXPECT_FALSE(switchesLog(QStringLiteral("asker-state")).contains(QStringLiteral("Desktop 3")));
    EXPECT_TRUE(stop(running));
}

TEST_F(SwitchRunningCopyTest, WhileAnotherProcessHoldsTheCopyLockASwitchIsNeverDoneHere)
{
    // A copy on its way: it holds the lock and does not listen yet. Its
    // child ends once the test closes its input.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(copyLockPath()).path()));
    const QProcess& starting = holdLock(copyLockPath());
    QProcess& asker = start({QStringLiteral("--switch"), QStringLiteral("3")}, QStringLiteral("asker-state"));
    ASSERT_TRUE(asker.waitForFinished(generous));
    EXPECT_EQ(asker.exitCode(), 1);
    const QString printed = QString::fromUtf8(asker.readAllStandardOutput());
    EXPECT_TRUE(printed.startsWith(QStringLiteral("could not deliver the link: process %1 holds the copy lock %2, "
                                                  "and the link folder %3/tessaroom does not exist; no link was taken "
                                                  "within 5 s\n")
                                       .arg(starting.processId())
                                       .arg(copyLockPath(), home())))
        << qPrintable(printed);
    EXPECT_TRUE(printed.endsWith(QStringLiteral("\nTessaroom did not take tessaroom://switch/3\n"))) << qPrintable(printed);
    EXPECT_FALSE(switchesLog(QStringLiteral("asker-state")).contains(QStringLiteral("Desktop 3")));
}

// --- a sender that gives up ---

TEST_F(SwitchRunningCopyTest, ALinkWhoseSenderGaveUpIsNeverFollowed)
{
    QProcess& running = start({});
    ASSERT_TRUE(waitForLaunch(running));
    const qint64 pid = running.processId();
    ASSERT_TRUE(signal(running, SIGSTOP));
    QProcess& sender = start({QStringLiteral("tessaroom://switch/2")}, QStringLiteral("sender-state"));
    ASSERT_TRUE(sender.waitForFinished(generous));
    EXPECT_EQ(sender.exitCode(), 1);
    const QString told = QString::fromUtf8(sender.readAllStandardError());
    EXPECT_TRUE(told.contains(QStringLiteral("did not take tessaroom://switch/2\n"))) << qPrintable(told);
    ASSERT_TRUE(signal(running, SIGCONT));
    // The link sent next is taken and followed; the one given up on never is.
    EXPECT_EQ(askToSwitch(), asked(pid));
    EXPECT_TRUE(waitUntil(running, [&] { return switchesLog().contains(QStringLiteral("'Desktop 3'")); }))
        << qPrintable(switchesLog());
    EXPECT_FALSE(switchesLog().contains(QStringLiteral("'Desktop 2'"))) << qPrintable(switchesLog());
    EXPECT_TRUE(stop(running));
}

// --- what the copy reads ---

TEST_F(SwitchRunningCopyTest, EveryNameASwitchCanSendIsReadAndALinkNotUnderstoodIsNotTaken)
{
    QProcess& running = start({});
    ASSERT_TRUE(waitForLaunch(running));
    const qint64 pid = running.processId();
    // 990 characters, a third of them escaped three times over.
    const QString name = QString(330, QLatin1Char('%')) + QString(660, QLatin1Char('n'));
    QProcess& asker = start({QStringLiteral("--switch"), name}, QStringLiteral("asker-state"));
    ASSERT_TRUE(asker.waitForFinished(generous));
    EXPECT_EQ(asker.exitCode(), 0);
    EXPECT_TRUE(asker.readAllStandardOutput().startsWith(QStringLiteral("asked Tessaroom (pid %1) to open ").arg(pid).toUtf8()));
    EXPECT_TRUE(waitUntil(running, [&] { return switchesLog().contains(QStringLiteral("link: No desktop matches")); }))
        << qPrintable(switchesLog());
    EXPECT_FALSE(switchesLog().contains(QStringLiteral("not understood")));
    // A leading U+FEFF is part of the name, all the way to the copy: no
    // desktop is named that.
    QProcess& marked = start({QStringLiteral("--switch"), QStringLiteral("\uFEFF2")}, QStringLiteral("asker-state"));
    ASSERT_TRUE(marked.waitForFinished(generous));
    EXPECT_EQ(QString::fromUtf8(marked.readAllStandardOutput()),
              QStringLiteral("asked Tessaroom (pid %1) to open tessaroom://switch/%EF%BB%BF2\n").arg(pid));
    EXPECT_TRUE(waitUntil(running, [&] { return switchesLog().count(QStringLiteral("link: No desktop matches")) == 2; }))
        << qPrintable(switchesLog());
    EXPECT_FALSE(switchesLog().contains(QStringLiteral("'Desktop 2'"))) << qPrintable(switchesLog());

    QProcess& sender = start({QStringLiteral("tessaroom://nowhere")}, QStringLiteral("sender-state"));
    ASSERT_TRUE(sender.waitForFinished(generous));
    EXPECT_EQ(sender.exitCode(), 1);
    const QString told = QString::fromUtf8(sender.readAllStandardError());
    EXPECT_TRUE(told.contains(QStringLiteral("could not deliver the link: Tessaroom doesn't know the link tessaroom://nowhere\n")))
        << qPrintable(told);
    EXPECT_TRUE(told.contains(QStringLiteral("Tessaroom (pid %1) did not take tessaroom://nowhere\n").arg(pid)))
        << qPrintable(told);
    EXPECT_TRUE(stop(running));
}

// --- modes run beside the running copy and leave its socket alone ---

// A late mode in a short form; "HOME" stands for the test's home.
struct LateMode {
    const char* name;
    QStringList arguments;
    // Ends by itself, or is ended with SIGTERM once it has launched: by then
    // it has done all it could do to the running copy's links.
    bool endsByItself = false;
};

void PrintTo(const LateMode& mode, std::ostream* out)
{
    *out << mode.name;
}

class ModeBesideTheRunningCopyTest : public SwitchRunningCopyTest, public ::testing::WithParamInterface<LateMode> {};

TEST_P(ModeBesideTheRunningCopyTest, ALinkStillReachesTheRunningCopyAfterwards)
{
    QStringList mode = GetParam().arguments;
    for (QString& argument : mode)
        argument.replace(QStringLiteral("HOME"), home());
    QProcess& running = start({});
    ASSERT_TRUE(waitForLaunch(running));
    const qint64 pid = running.processId();
    // The running copy registered itself as the links' opener; a mode beside
    // it must not register again (it may be another build, elsewhere).
    const QString entry = home() + QStringLiteral("/data/applications/tessaroom-links.desktop");
    ASSERT_TRUE(QFile::exists(entry));
    ASSERT_TRUE(QFile::remove(entry));
    QProcess& beside = start(mode, QStringLiteral("mode-state"));
    if (GetParam().endsByItself) {
        ASSERT_TRUE(beside.waitForFinished(generous));
        EXPECT_EQ(beside.exitCode(), 0) << qPrintable(beside.readAllStandardError());
    } else {
        ASSERT_TRUE(waitForLaunch(beside));
        EXPECT_TRUE(stop(beside));
    }
    EXPECT_FALSE(switchesLog().contains(QStringLiteral("retiring")));
    EXPECT_FALSE(QFile::exists(entry)) << "the mode registered itself for links";

    EXPECT_EQ(askToSwitch(), asked(pid));
    EXPECT_TRUE(waitUntil(running, [&] { return switchesLog().contains(QStringLiteral("link [")); }))
        << qPrintable(switchesLog());
    EXPECT_TRUE(stop(running));
}

INSTANTIATE_TEST_SUITE_P(
    LateModes, ModeBesideTheRunningCopyTest,
    ::testing::Values(
        LateMode{"render", {QStringLiteral("--render"), QStringLiteral("HOME/renders")}, true},
        LateMode{"capture", {QStringLiteral("--capture"), QStringLiteral("HOME/captures")}},
        LateMode{"selftest", {QStringLiteral("--selftest")}},
        LateMode{"sample", {QStringLiteral("--sample")}}),
    [](const ::testing::TestParamInfo<LateMode>& mode) { return std::string(mode.param.name); });

TEST_F(SwitchRunningCopyTest, AnInProcessSwitchThatWasRunningFirstLeavesTheNewCopysSocket)
{
    // Without a running copy "--switch" switches in its own process; a copy
    // starts meanwhile, and the switch is ended once that copy has launched.
    QProcess& switching = start({QStringLiteral("--switch"), QStringLiteral("2")}, QStringLiteral("mode-state"));
    ASSERT_TRUE(waitForLine(switching, "switching to Desktop 2", QProcess::StandardOutput));
    QProcess& running = start({});
    ASSERT_TRUE(waitForLaunch(running));
    const qint64 pid = running.processId();
    // The copy launches only once the switch has landed, so the switch ends
    // with 0 however it ends: asked to here, or by its own time first on a
    // busy machine.
    signalUnlessEnded(switching, SIGTERM);
    ASSERT_TRUE(endedNormally(switching));
    EXPECT_EQ(switching.exitCode(), 0) << switching.readAllStandardError().toStdString();

    EXPECT_EQ(askToSwitch(), asked(pid));
    EXPECT_TRUE(waitUntil(running, [&] { return switchesLog().contains(QStringLiteral("link [")); }));
    EXPECT_TRUE(stop(running));
}

// --- a quit request while a switch is under way ---

namespace {

// A listener on the link socket that the test drives step by step: it takes
// a sender's connection, reads its frames and answers only when told, so the
// sender waits at a step the test knows. Every wait is bounded; nothing here
// needs an event loop.
class HeldLinkPeer {
public:
    // Listens at socketPath, in a folder made as the app makes it. queue:
    // connections the kernel holds before one is taken.
    HeldLinkPeer(const QString& socketPath, int queue)
        : path_(socketPath)
    {
        QString error;
        server_.setListenBacklogSize(queue);
        listening_ = LinkSocket::prepareFolder(QFileInfo(socketPath).path(), &error) && server_.listen(socketPath);
    }

    bool listening() const { return listening_; }
    // Takes the queue's room with a connection that is never taken: the next
    // sender then waits in its connect.
    bool fillQueue()
    {
        filler_.connectToServer(path_);
        return filler_.waitForConnected(0);
    }
    // Takes the next sender's connection, waiting up to limitMs for it.
    bool accept(int limitMs)
    {
        connection_ = server_.waitForNewConnection(limitMs) ? server_.nextPendingConnection() : nullptr;
        return connection_;
    }
    // The next frame's payload from the sender taken; none when it closed
    // or sent nothing within limitMs.
    std::optional<QByteArray> readFrame(int limitMs)
    {
        const QDeadlineTimer deadline(limitMs);
        const std::optional<QByteArray> header = read(LinkMessage::headerBytes, deadline);
        return header ? read(qFromBigEndian<quint32>(header->constData()), deadline) : std::nullopt;
    }
    bool send(const QByteArray& payload)
    {
        return connection_ && connection_->write(LinkMessage::frame(payload)) > 0 && connection_->waitForBytesWritten(generous);
    }

private:
    std::optional<QByteArray> read(qint64 size, const QDeadlineTimer& deadline)
    {
        while (connection_ && connection_->bytesAvailable() < size) {
            if (!connection_->waitForReadyRead(int(deadline.remainingTime())))
                return std::nullopt;
        }
        return connection_ ? std::optional(connection_->read(size)) : std::nullopt;
    }

    static constexpr int generous = TestProcesses::generous;
    QString path_;
    QLocalServer server_;
    QLocalSocket filler_;
    QLocalSocket* connection_ = nullptr;
    bool listening_ = false;
};

enum class SenderKind { switchOption, link };

// How far the sender got when the signal came.
enum class SendStep {
    // Just started: the signal may come before the process takes it over.
    started,
    // The process took the signal over; its main loop may not run yet.
    takenOver,
    // Waiting for room in the queue of a copy that takes no connection.
    connecting,
    // Waiting for the copy to say who it is.
    identifying,
    // Waiting for the copy to take the link it was sent.
    linkUnanswered,
    // The copy took the link before the signal.
    linkTaken,
    // No copy: switching in its own world, not there yet.
    switchingHere,
    // No copy: the switch in its own world has landed.
    landedHere,
    // No copy: waiting for the preferences folder's lock, which another
    // process holds, to move aside a folder where the copy lock goes.
    folderLocked,
};

struct SendInterruption {
    const char* name;
    SenderKind sender;
    SendStep step;
    int signal;
};

void PrintTo(const SendInterruption& interruption, std::ostream* out)
{
    *out << interruption.name;
}

class SwitchCutShortTest : public SwitchRunningCopyTest, public ::testing::WithParamInterface<SendInterruption> {};

} // namespace

TEST_P(SwitchCutShortTest, SaysWhatHappenedAndExitsZeroOnlyOnceTheSwitchWasDone)
{
    const SendInterruption& when = GetParam();
    const bool here = when.step == SendStep::switchingHere || when.step == SendStep::landedHere;
    const QString link = QStringLiteral("tessaroom://switch/3");
    const qint64 me = QCoreApplication::applicationPid();
    // What the sender wrote on standard output while the test waited, and after.
    QString output;
    std::optional<HeldLinkPeer> peer;
    const QString preferences = QFileInfo(copyLockPath()).path();
    if (when.step == SendStep::folderLocked) {
        // So the folder's lock is the only thing the sender waits for.
        ASSERT_TRUE(runOnce());
        ASSERT_TRUE(QFile::remove(copyLockPath()) && QDir().mkpath(copyLockPath()));
        holdLock(preferences);
    } else if (!here) {
        peer.emplace(socketPath(), when.step == SendStep::connecting ? 0 : 8);
        ASSERT_TRUE(peer->listening());
    }
    if (when.step == SendStep::connecting) {
        ASSERT_TRUE(peer->fillQueue());
    }
    QProcess& sender = start(when.sender == SenderKind::link ? QStringList{link}
                                                         : QStringList{QStringLiteral("--switch"), here ? "2" : "3"},
                             QStringLiteral("sender-state"));
    // The own world's arrival check, written as the switch lands.
    const QRegularExpression landed(QStringLiteral(R"(cli \[[^\]]*\]: \d+ → (\d+) 'Desktop 2' now=\1 )"));
    switch (when.step) {
    case SendStep::started:
        break;
    case SendStep::takenOver:
        // Looked at without a pause: the process starts its main loop soon after.
        for (const QDeadlineTimer bound(generous); !ProcessState::catches(sender.processId(), when.signal);) {
            ASSERT_FALSE(bound.hasExpired() || ended(sender.processId()));
            std::this_thread::yield();
        }
        break;
    case SendStep::connecting:
        ASSERT_TRUE(waitUntil(sender, [&] { return ProcessState::waitingIn(sender.processId()) == SYS_connect; }));
        break;
    case SendStep::identifying:
    case SendStep::linkUnanswered:
    case SendStep::linkTaken: {
        ASSERT_TRUE(peer->accept(generous));
        const std::optional<QByteArray> asked = peer->readFrame(generous);
        ASSERT_TRUE(asked);
        ASSERT_EQ(LinkMessage::read(*asked).kind, LinkMessage::Kind::identify);
        if (when.step == SendStep::identifying)
            break;
        ASSERT_TRUE(peer->send(LinkMessage::copy(qint32(me), QString())));
        EXPECT_EQ(peer->readFrame(generous), link.toUtf8());
        if (when.step == SendStep::linkTaken) {
            ASSERT_TRUE(peer->send(LinkMessage::taken(qint32(me))));
        }
        break;
    }
    case SendStep::switchingHere:
        ASSERT_TRUE(waitUntil(sender, [&] {
            output += QString::fromUtf8(sender.readAllStandardOutput());
            return output.contains(QStringLiteral("switching to Desktop 2 'Desktop 2'\n"));
        }));
        break;
    case SendStep::landedHere:
        ASSERT_TRUE(waitUntil(sender, [&] { return landed.match(switchesLog(QStringLiteral("sender-state"))).hasMatch(); }));
        break;
    case SendStep::folderLocked:
        ASSERT_TRUE(waitUntilItOpens(sender, preferences));
        break;
    }
    // Taken or landed, the switch may be over before the signal comes.
    if (when.step == SendStep::linkTaken || when.step == SendStep::landedHere) {
        signalUnlessEnded(sender, when.signal);
    } else {
        ASSERT_TRUE(signal(sender, when.signal));
    }
    // A wait for a lock ends with the signal.
    ASSERT_TRUE(sender.waitForFinished(when.step == SendStep::folderLocked ? promptlyMs : generous));
    output += QString::fromUtf8(sender.readAllStandardOutput());
    const QString errors = QString::fromUtf8(sender.readAllStandardError());

    // A signal before the process took it over ends it the default way.
    if (when.step == SendStep::started && sender.exitStatus() == QProcess::CrashExit) {
        EXPECT_EQ(output, QString());
        return;
    }
    ASSERT_EQ(sender.exitStatus(), QProcess::NormalExit);
    const QString cutShort = QStringLiteral("switch: cut short: Tessaroom is quitting\n");
    if (here) {
        // Done in its own world exactly when it landed; cut short otherwise.
        const bool done = landed.match(switchesLog(QStringLiteral("sender-state"))).hasMatch();
        EXPECT_EQ(sender.exitCode(), done ? 0 : 1) << qPrintable(output);
        EXPECT_EQ(output, QStringLiteral("switching to Desktop 2 'Desktop 2'\n") + (done ? QString() : cutShort));
        if (when.step == SendStep::landedHere) {
            EXPECT_TRUE(done);
        }
        return;
    }
    if (when.step == SendStep::linkTaken) {
        EXPECT_EQ(sender.exitCode(), 0);
        const QString told = QStringLiteral("asked Tessaroom (pid %1) to open %2\n").arg(me).arg(link);
        EXPECT_EQ(when.sender == SenderKind::link ? QString() : told, output);
        return;
    }
    EXPECT_EQ(sender.exitCode(), 1) << qPrintable(output) << qPrintable(errors);
    if (when.sender == SenderKind::switchOption) {
        EXPECT_EQ(output, cutShort);
    } else {
        const QString copy = when.step == SendStep::linkUnanswered ? QStringLiteral("Tessaroom (pid %1)").arg(me)
                                                               : QStringLiteral("Tessaroom");
        EXPECT_TRUE(errors.contains(QStringLiteral("could not deliver the link: cut short: Tessaroom is quitting\n%1 did "
                                                   "not take %2\n")
                                        .arg(copy, link)))
            << qPrintable(errors);
    }
    // It never took the switch for its own.
    EXPECT_FALSE(switchesLog(QStringLiteral("sender-state")).contains(QStringLiteral("Desktop 3"))) << qPrintable(output);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SwitchCutShortTest,
    ::testing::Values(
        // One signal each: the three take the same road, and take turns here.
        SendInterruption{"termAtStart", SenderKind::switchOption, SendStep::started, SIGTERM},
        SendInterruption{"intAtStart", SenderKind::switchOption, SendStep::started, SIGINT},
        SendInterruption{"hupOnceTakenOver", SenderKind::switchOption, SendStep::takenOver, SIGHUP},
        SendInterruption{"termOnceTakenOver", SenderKind::switchOption, SendStep::takenOver, SIGTERM},
        SendInterruption{"intWhileConnecting", SenderKind::switchOption, SendStep::connecting, SIGINT},
        SendInterruption{"hupWhileIdentifying", SenderKind::switchOption, SendStep::identifying, SIGHUP},
        SendInterruption{"termWhileTheLinkIsUnanswered", SenderKind::switchOption, SendStep::linkUnanswered, SIGTERM},
        SendInterruption{"intOnceTheLinkWasTaken", SenderKind::switchOption, SendStep::linkTaken, SIGINT},
        SendInterruption{"hupWhileSwitchingHere", SenderKind::switchOption, SendStep::switchingHere, SIGHUP},
        SendInterruption{"termOnceLandedHere", SenderKind::switchOption, SendStep::landedHere, SIGTERM},
        SendInterruption{"linkHupAtStart", SenderKind::link, SendStep::started, SIGHUP},
        SendInterruption{"linkIntOnceTakenOver", SenderKind::link, SendStep::takenOver, SIGINT},
        SendInterruption{"linkTermWhileIdentifying", SenderKind::link, SendStep::identifying, SIGTERM},
        SendInterruption{"linkIntWhileTheLinkIsUnanswered", SenderKind::link, SendStep::linkUnanswered, SIGINT},
        SendInterruption{"linkHupOnceTheLinkWasTaken", SenderKind::link, SendStep::linkTaken, SIGHUP},
        SendInterruption{"termWhileTheFolderIsLocked", SenderKind::switchOption, SendStep::folderLocked, SIGTERM},
        SendInterruption{"linkIntWhileTheFolderIsLocked", SenderKind::link, SendStep::folderLocked, SIGINT}),
    [](const ::testing::TestParamInfo<SendInterruption>& when) { return std::string(when.param.name); });
