/*
 * Tests DebugTools' argument helpers and the early command dispatcher reached through
 * runEarlyCommand. The fixture sets TMPDIR to a folder in the test home, clears the update-feed
 * variable, and fixes the bundle version at 1.2 and the system version at 14.6.1. Its Environment
 * callbacks record exit statuses, command steps and handed-over links instead of acting on them,
 * and printing goes into a string. Update checks run through a ScriptedLoader, so a test answers
 * each request itself, then reads the printed lines, the loader's request count and the recorded
 * exits.
 */
#include "debug/DebugTools.h"

#include "engine/SpaceEngine.h"
#include "platform/sim/Bundle.h"
#include "platform/sim/SystemVersion.h"
#include "store/Settings.h"
#include "support/MakerFeed.h"
#include "support/PlatformTest.h"
#include "support/ScriptedLoader.h"
#include "update/Updates.h"

#include <QDir>
#include <QTextStream>

#include <optional>
#include <vector>

namespace {

class DebugToolsTest : public PlatformTest {
protected:
    DebugToolsTest()
    {
        // Temporary files go under the test home; the destructor unsets TMPDIR again.
        QDir(home()).mkpath(QStringLiteral("tmp"));
        qputenv("TMPDIR", QDir(home()).filePath(QStringLiteral("tmp")).toUtf8());
        // Cleared so a value in the runner's environment cannot change which feed is asked.
        qunsetenv("TESSAROOM_UPDATE_FEED");
        // Version 1.2 is the baseline: a feed for 1.3 is an offer and one for 1.1 is up to date.
        platform::sim::setBundleShortVersion(QStringLiteral("1.2"));
        platform::sim::setOperatingSystemVersion({14, 6, 1});
    }
    ~DebugToolsTest() override { qunsetenv("TMPDIR"); }

    // Built fresh on each call. Accessibility is reported as trusted, Mission Control as closed
    // and tileLine as empty. handOverLink records the link and returns whatever handOver holds at
    // that moment, so tests set handOver before calling early.
    DebugTools::Environment environment()
    {
        return DebugTools::Environment{
            .engine = SpaceEngine::shared(),
            .settings = Settings::shared(),
            .updates = updates,
            .out = out,
            .exit = [this](int status) { exits.push_back(status); },
            .commandStep = [this](const std::optional<QString>& step) { steps.push_back(step); },
            .accessibilityTrusted = [] { return true; },
            .tileLine = {},
            .missionControlOpen = [] { return false; },
            .switchLink = [](const QString& argument) { return QUrl(QStringLiteral("tessaroom://switch/") + argument); },
            .handOverLink = [this](const QUrl& link) {
                delivered.push_back(link);
                return handOver;
            },
            .bundlePath = QDir(home()).filePath(QStringLiteral("Applications/Tessaroom.app")),
        };
    }

    // Puts a program path in front as argv[0], so tests pass only the options. Returns true when
    // the early dispatcher took the launch and false when the launch goes on.
    bool early(const QStringList& arguments)
    {
        DebugTools::Environment env = environment();
        return DebugTools::runEarlyCommand(QStringList{QStringLiteral("/Applications/Tessaroom.app/Tessaroom")} + arguments,
                                           env);
    }

    static QByteArray feed(const QString& version) { return makerFeedBytes(makerFeed(version)); }

    // Printed output split into lines, with empty pieces dropped.
    QStringList lines() const { return printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    ScriptedLoader loader;
    Updates updates{Settings::shared(), loader};
    QString printed;
    QTextStream out{&printed};
    std::vector<int> exits;
    // The default answer says no copy is running.
    DebugTools::LinkHandOver handOver{.noCopy = true, .pid = 0, .problem = std::nullopt};
    std::vector<QUrl> delivered;
    std::vector<std::optional<QString>> steps;
};

} // namespace

// --- arguments ---

TEST_F(DebugToolsTest, FlagsMatchWholeArgumentsAndValuesAreTakenWhateverTheyAre)
{
    // Flags match whole arguments and case counts. value returns the next argument even when it
    // looks like a flag, and nothing after the last one. index counts argv[0] as 0.
    const QStringList arguments{QStringLiteral("app"), QStringLiteral("--ax-dump"), QStringLiteral("--now"),
                                QStringLiteral("--depth=3"), QStringLiteral("--mc-watch")};
    EXPECT_TRUE(DebugTools::hasFlag(QStringLiteral("--ax-dump"), arguments));
    EXPECT_FALSE(DebugTools::hasFlag(QStringLiteral("--depth"), arguments));
    EXPECT_FALSE(DebugTools::hasFlag(QStringLiteral("--AX-DUMP"), arguments));
    EXPECT_EQ(DebugTools::value(QStringLiteral("--ax-dump"), arguments), QStringLiteral("--now"));
    EXPECT_EQ(DebugTools::value(QStringLiteral("--mc-watch"), arguments), std::nullopt);
    EXPECT_EQ(DebugTools::value(QStringLiteral("--absent"), arguments), std::nullopt);
    EXPECT_EQ(DebugTools::index(QStringLiteral("app"), arguments), 0);
    EXPECT_EQ(DebugTools::index(QStringLiteral("--mc-watch"), arguments), 4);
}

TEST_F(DebugToolsTest, NoModeLetsTheLaunchGoOn)
{
    EXPECT_FALSE(early({}));
    // --switch with no value selects no mode, so nothing is printed and nothing exits.
    EXPECT_FALSE(early({QStringLiteral("--switch")}));
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(printed.isEmpty());
}

TEST_F(DebugToolsTest, EveryModeOfEitherDispatcherIsKnownFromTheArgumentsAlone)
{
    const auto selects = [](QStringList arguments) {
        arguments.prepend(QStringLiteral("/Applications/Tessaroom.app/Contents/MacOS/tessaroom"));
        return DebugTools::selectsMode(arguments);
    };
    // These modes need no value; the next group is recognised only when a value follows.
    for (const char* flag : {"--diagnose", "--check-update", "--enable-shortcuts", "--sample", "--selftest"})
        EXPECT_TRUE(selects({QLatin1String(flag)})) << flag;
    for (const char* flag :
         {"--mc-watch", "--space-watch", "--ax-dump", "--status-probe", "--switch", "--capture", "--render"}) {
        EXPECT_TRUE(selects({QLatin1String(flag), QStringLiteral("/tmp/x")})) << flag;
        // Without its value the option is not recognised, and the launch is a normal one.
        EXPECT_FALSE(selects({QLatin1String(flag)})) << flag;
    }
    EXPECT_FALSE(selects({}));
    // --run-for and a bare link select nothing, and a wrongly cased flag does not match.
    EXPECT_FALSE(selects({QStringLiteral("--run-for"), QStringLiteral("3"), QStringLiteral("tessaroom://switch/2")}));
    EXPECT_FALSE(selects({QStringLiteral("--Diagnose"), QStringLiteral("--download"), QStringLiteral("--now")}));
}

// --- diagnose ---

TEST_F(DebugToolsTest, DiagnoseWinsOverTheUpdateCheckAndExitsZero)
{
    // Diagnose runs although --check-update comes first, so the feed is never asked.
    EXPECT_TRUE(early({QStringLiteral("--check-update"), QStringLiteral("--diagnose")}));
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(loader.count(), 0u);
    EXPECT_TRUE(printed.startsWith(QStringLiteral("Tessaroom diagnostics\n")));
    EXPECT_TRUE(printed.endsWith(QStringLiteral("\n\n")));
}

// --- the update command ---

TEST_F(DebugToolsTest, CheckPrintsTheOutcomeAndAnOfferExitsZero)
{
    // The command is taken at once, but the exit waits until the feed is answered.
    EXPECT_TRUE(early({QStringLiteral("--check-update"), QStringLiteral("--install")}));
    EXPECT_TRUE(exits.empty()); // waits for the feed
    loader.answer(200, feed(QStringLiteral("1.3")));
    EXPECT_EQ(printed, QStringLiteral("check: 1.3 is available\n"));
    EXPECT_EQ(exits, std::vector<int>{0});
    // One request, the feed: --install alone starts no download.
    EXPECT_EQ(loader.count(), 1u); // --install without --download downloads nothing
}

TEST_F(DebugToolsTest, UpToDateAndSkippedExitZero)
{
    early({QStringLiteral("--check-update"), QStringLiteral("--download")});
    loader.answer(200, feed(QStringLiteral("1.1")));
    EXPECT_EQ(printed, QStringLiteral("check: up to date\n"));
    EXPECT_EQ(loader.count(), 1u); // nothing on offer: no download line
    // A skipped 1.4 is reported as skipped; exits collects both runs' statuses.
    Settings::shared().setUpdateSkipped(QStringLiteral("1.4"));
    early({QStringLiteral("--check-update")});
    loader.answer(200, feed(QStringLiteral("1.4")));
    EXPECT_EQ(lines().last(), QStringLiteral("check: 1.4 skipped"));
    EXPECT_EQ(exits, (std::vector<int>{0, 0}));
}

TEST_F(DebugToolsTest, AFailedCheckPrintsItsTextAndExitsOne)
{
    early({QStringLiteral("--check-update")});
    // A 500 answer gives one "check:" line that is not the up-to-date one, and exit 1.
    loader.answer(500, QByteArray("oops"));
    ASSERT_EQ(lines().size(), 1);
    EXPECT_TRUE(lines()[0].startsWith(QStringLiteral("check: ")));
    EXPECT_NE(lines()[0], QStringLiteral("check: up to date"));
    EXPECT_EQ(exits, std::vector<int>{1});
}

TEST_F(DebugToolsTest, ADownloadThatFailsVerificationExitsOne)
{
    early({QStringLiteral("--check-update"), QStringLiteral("--download"), QStringLiteral("--install")});
    loader.answer(200, feed(QStringLiteral("1.3")));
    // The second request is the disk image, its URL built from the offered version.
    ASSERT_EQ(loader.count(), 2u);
    EXPECT_EQ(loader.request(1).request.url.toString(), QStringLiteral("https://updates.tessaroom.app/Tessaroom-1.3.dmg"));
    loader.answer(200, QByteArray("abcd")); // the right size, not the announced digest
    // Runs the queued work that delivers the background verification's result; then three lines
    // are expected: check, download, install.
    clock().runPending(); // the verification's outcome, handed back from the background
    ASSERT_EQ(lines().size(), 3) << printed.toStdString();
    EXPECT_EQ(lines()[1], QStringLiteral("download: failed(\"the download's hash is not the announced one\")"));
    // The install step still reports; nothing was installed, the bundle has no readable version.
    EXPECT_EQ(lines()[2], QStringLiteral("install: failed(\"the download's hash is not the announced one\"); the bundle at ")
                              + home() + QStringLiteral("/Applications/Tessaroom.app is now ?"));
    EXPECT_EQ(exits, std::vector<int>{1});
}

TEST_F(DebugToolsTest, PhasesPrintInTheirPlainForm)
{
    using Phase = Updates::Phase;
    // Progress keeps at least one decimal (1 prints as "1.0"); ready prints the path as a file URL
    // with its space left as is.
    EXPECT_EQ(DebugTools::phaseText(Phase::idle()), QStringLiteral("idle"));
    EXPECT_EQ(DebugTools::phaseText(Phase::downloading(0.5)), QStringLiteral("downloading(0.5)"));
    EXPECT_EQ(DebugTools::phaseText(Phase::downloading(1)), QStringLiteral("downloading(1.0)"));
    EXPECT_EQ(DebugTools::phaseText(Phase::installing()), QStringLiteral("installing"));
    EXPECT_EQ(DebugTools::phaseText(Phase::failed(QStringLiteral("no disk"))), QStringLiteral("failed(\"no disk\")"));
    EXPECT_EQ(DebugTools::phaseText(Phase::ready(QStringLiteral("/tmp/a b.dmg"), UpdateFeed{})),
              QStringLiteral("ready(file:///tmp/a b.dmg)"));
}

// --- switch ---

TEST_F(DebugToolsTest, SwitchWithoutARunningCopyIsLeftToThisProcess)
{
    // With no copy running, the link is still delivered but the early dispatch returns false, and
    // the "switch" step stays recorded.
    EXPECT_FALSE(early({QStringLiteral("--switch"), QStringLiteral("3")}));
    EXPECT_EQ(delivered, std::vector<QUrl>{QUrl(QStringLiteral("tessaroom://switch/3"))});
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_TRUE(exits.empty());
    // Still under way: a quit before the switch here is over cuts it short.
    EXPECT_EQ(steps, (std::vector<std::optional<QString>>{QStringLiteral("switch")}));

    // A mode the late dispatch runs first takes the process instead.
    steps.clear();
    // When --render is also given, a second call with nullopt clears the step.
    EXPECT_FALSE(early({QStringLiteral("--switch"), QStringLiteral("3"), QStringLiteral("--render"), home()}));
    EXPECT_EQ(steps, (std::vector<std::optional<QString>>{QStringLiteral("switch"), std::nullopt}));
}

TEST_F(DebugToolsTest, SwitchIsHandedToTheRunningCopy)
{
    // A copy with pid 4242 takes the link, which prints one line, exits 0 and clears the step.
    handOver = {.noCopy = false, .pid = 4242, .problem = std::nullopt};
    EXPECT_TRUE(early({QStringLiteral("--switch"), QStringLiteral("Mail")}));
    EXPECT_EQ(delivered, std::vector<QUrl>{QUrl(QStringLiteral("tessaroom://switch/Mail"))});
    EXPECT_EQ(printed, QStringLiteral("asked Tessaroom (pid 4242) to open tessaroom://switch/Mail\n"));
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(steps, (std::vector<std::optional<QString>>{QStringLiteral("switch"), std::nullopt}));

    // One a quit cut short is left for the quit to report: the step stays.
    handOver = {.noCopy = false, .pid = 4242, .problem = QStringLiteral("cut short"), .cutShort = true};
    const QString before = printed;
    steps.clear();
    EXPECT_TRUE(early({QStringLiteral("--switch"), QStringLiteral("2")}));
    EXPECT_EQ(printed, before);
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(steps, (std::vector<std::optional<QString>>{QStringLiteral("switch")}));
}

TEST_F(DebugToolsTest, TheStepAtStartIsTheOneOfTheCommandThatRuns)
{
    // stepAtStart names the step of the command that will run. Diagnose or a watch mode in front
    // gives none, as do --switch without a value and --sample.
    const auto at = [](const QStringList& arguments) {
        return DebugTools::stepAtStart(QStringList{QStringLiteral("tessaroom")} + arguments);
    };
    EXPECT_EQ(at({QStringLiteral("--switch"), QStringLiteral("2")}), QStringLiteral("switch"));
    EXPECT_EQ(at({QStringLiteral("--check-update"), QStringLiteral("--switch"), QStringLiteral("2")}),
              QStringLiteral("check"));
    EXPECT_EQ(at({QStringLiteral("--diagnose"), QStringLiteral("--check-update")}), std::nullopt);
    EXPECT_EQ(at({QStringLiteral("--mc-watch"), QStringLiteral("log"), QStringLiteral("--switch"), QStringLiteral("2")}),
              std::nullopt);
    EXPECT_EQ(at({QStringLiteral("--switch")}), std::nullopt);
    EXPECT_EQ(at({QStringLiteral("--sample")}), std::nullopt);
}

TEST_F(DebugToolsTest, ARefusedSwitchPrintsTheErrorAndExitsOne)
{
    // A problem with a known pid prints the reason, then names the pid in the second line, and
    // exits 1.
    handOver = {.noCopy = false, .pid = 4242, .problem = QStringLiteral("connection refused")};
    EXPECT_TRUE(early({QStringLiteral("--switch"), QStringLiteral("2")}));
    EXPECT_EQ(printed, QStringLiteral("could not deliver the link: connection refused\n"
                                      "Tessaroom (pid 4242) did not take tessaroom://switch/2\n"));
    EXPECT_EQ(exits, std::vector<int>{1});
}

TEST_F(DebugToolsTest, ASwitchThatOnlyFindsAStrangerOnTheSocketSaysWhyAndExitsOne)
{
    // With pid 0 the second line leaves out the pid.
    handOver = {.noCopy = false, .pid = 0, .problem = QStringLiteral("the link folder /tmp/tessaroom-0 belongs to another user")};
    EXPECT_TRUE(early({QStringLiteral("--switch"), QStringLiteral("2")}));
    EXPECT_EQ(printed, QStringLiteral("could not deliver the link: the link folder /tmp/tessaroom-0 belongs to another user\n"
                                      "Tessaroom did not take tessaroom://switch/2\n"));
    EXPECT_EQ(exits, std::vector<int>{1});
}

// --- shortcuts ---

TEST_F(DebugToolsTest, EnableShortcutsReportsTheWriteAndTheCountBack)
{
    // --enable-shortcuts comes first, so it runs, prints what it wrote and the count, exits 0, and
    // no switch link is delivered.
    EXPECT_TRUE(early({QStringLiteral("--enable-shortcuts"), QStringLiteral("--switch"), QStringLiteral("2")}));
    EXPECT_EQ(printed, QStringLiteral("wrote=true enabled=10\n"));
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(delivered.empty()); // the first mode that matches decides
}
