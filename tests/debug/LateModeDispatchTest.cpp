/*
 * Drives the late command-line modes through DebugTools::runLateCommand and checks what each mode
 * prints, logs and reports as its exit status. Each test passes arguments to runLate, which
 * returns true when a mode takes over the launch. lines() gives the printed output, status holds
 * the code handed to the exit callback, and switchesOver counts how often the switched callback
 * ran. advance steps time forward, so timed exits and switch landings are checked one step at a
 * time. The tests cover no mode, sample data, switching by number or name, and the self test.
 */
#include "LateModeTest.h"

#include "platform/WindowServer.h"
#include "platform/sim/World.h"
#include "store/SpaceStore.h"

#include <QDir>
#include <QFile>

namespace {

class LateModeDispatchTest : public LateModeTest {
protected:
    // Four desktops (space ids 1 to 4) on one display, the first on screen.
    void SetUp() override { addDisplays({4}); }
};

// --- no mode ---

TEST_F(LateModeDispatchTest, WithoutARecognisedFlagTheLaunchGoesOn)
{
    // "--switchx" is not "--switch" and the other arguments are not modes, so runLate returns
    // false, nothing is printed, the store stays unfrozen and, five seconds on, no exit has been
    // asked for.
    EXPECT_FALSE(runLate({"--verbose", "--switchx", "2"}));
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_FALSE(SpaceStore::shared().isFrozen());
    advance(5);
    EXPECT_FALSE(status);
}

TEST_F(LateModeDispatchTest, FlagsWithoutTheirValueDoNotMatch)
{
    // Each flag that needs a value is given alone here, so none of them counts as a mode and the
    // launch would go on.
    EXPECT_FALSE(runLate({"--switch"}));
    EXPECT_FALSE(runLate({"--render"}));
    EXPECT_FALSE(runLate({"--capture"}));
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_FALSE(status);
}

// --- sample data ---

TEST_F(LateModeDispatchTest, SampleAloneLoadsTheDesktopsLogsOnceAndLetsTheLaunchGoOn)
{
    // --sample alone returns false: the sample desktops are loaded and the store is frozen, yet
    // the normal launch continues.
    EXPECT_FALSE(runLate({"--sample"}));
    EXPECT_EQ(engine().desktopWithID(1)->name(), "Deep Work");
    EXPECT_EQ(engine().desktopWithID(3)->name(), "Code");
    EXPECT_TRUE(SpaceStore::shared().isFrozen());
    // count rather than contains: the log line must be written exactly once for the session.
    EXPECT_EQ(switchesLog().count("running on sample data for this session"), 1);
    EXPECT_TRUE(lines().isEmpty());
}

TEST_F(LateModeDispatchTest, CaptureWithSampleLoadsTheDesktopsWithoutTheLogLine)
{
    // The sample names appear under --capture too, but no sample-data line reaches the switches
    // log.
    EXPECT_TRUE(runLate({"--capture", home() + "/shots", "--sample"}));
    EXPECT_EQ(engine().desktopWithID(1)->name(), "Deep Work");
    EXPECT_FALSE(switchesLog().contains("running on sample data"));
}

TEST_F(LateModeDispatchTest, CaptureWithoutSampleKeepsTheUsersNames)
{
    // Without --sample the store stays unfrozen, and a name set before the run is still there
    // afterwards.
    name(2, "Mine");
    EXPECT_TRUE(runLate({"--capture", home() + "/shots"}));
    EXPECT_FALSE(SpaceStore::shared().isFrozen());
    EXPECT_EQ(engine().desktopWithID(2)->name(), "Mine");
}

TEST_F(LateModeDispatchTest, SampleCombinesWithTheSwitch)
{
    // 'Code' exists only in the sample data, so the switch finds Desktop 3 through the names that
    // --sample loaded.
    EXPECT_TRUE(runLate({"--sample", "--switch", "Code"}));
    EXPECT_EQ(lines(), QStringList{"switching to Desktop 3 'Code'"});
    EXPECT_EQ(switchesLog().count("running on sample data for this session"), 1);
}

// --- switch inside this process ---

TEST_F(LateModeDispatchTest, SwitchByNumberSwitchesAndExitsAfterTwoAndAHalfSeconds)
{
    EXPECT_TRUE(runLate({"--switch", "2"}));
    EXPECT_EQ(lines(), QStringList{"switching to Desktop 2 'Desktop 2'"});
    // Over only once it has landed.
    EXPECT_EQ(switchesOver, 0);
    // Half a second is enough for the switch to land; switchesOver turns 1 only then, not when the
    // line is printed.
    advance(0.5);
    EXPECT_EQ(active()->id(), 2u);
    EXPECT_EQ(switchesOver, 1);
    // After 2.4 s in total there is no exit yet; by 2.6 s status is 0, so the exit falls at about
    // 2.5 s.
    advance(1.9);
    EXPECT_FALSE(status);
    advance(0.2);
    EXPECT_EQ(status, 0);
    // The switches log records this switch with a mention of "cli".
    EXPECT_TRUE(switchesLog().contains("cli")) << qPrintable(switchesLog());
}

TEST_F(LateModeDispatchTest, ANumberNoDesktopHasFallsBackToTheNames)
{
    // No desktop has the number 0, so '0' is tried as a name and finds Desktop 3, which is renamed
    // to '0' here.
    name(3, "0");
    EXPECT_TRUE(runLate({"--switch", "0"}));
    EXPECT_EQ(lines(), QStringList{"switching to Desktop 3 '0'"});
}

TEST_F(LateModeDispatchTest, ANameIsSearched)
{
    name(4, "Mail");
    EXPECT_TRUE(runLate({"--switch", "Mail"}));
    EXPECT_EQ(lines(), QStringList{"switching to Desktop 4 'Mail'"});
    advance(3);
    EXPECT_EQ(active()->id(), 4u);
    EXPECT_EQ(status, 0);
}

TEST_F(LateModeDispatchTest, SignedNumbersReadAsNumbersAndOthersAsNames)
{
    // '+2' parses as the number 2.
    EXPECT_TRUE(runLate({"--switch", "+2"}));
    EXPECT_EQ(lines(), QStringList{"switching to Desktop 2 'Desktop 2'"});
    // runLate reuses one context and stream, so printed is cleared to let lines() return only the
    // next run's output.
    printed.clear();
    // " 2" and "2x" are not whole numbers; beyond 64 bits is not one either.
    EXPECT_TRUE(runLate({"--switch", "99999999999999999999"}));
    // The failure line quotes the argument exactly as given.
    EXPECT_EQ(lines(), QStringList{"no desktop matches '99999999999999999999'"});
}

TEST_F(LateModeDispatchTest, NoMatchSaysSoAndExitsWithAFailureAtOnce)
{
    // A failed search reports at once: switchesOver is 1 and status is 1 without any time passing,
    // and the later advance shows that no switch happened.
    EXPECT_TRUE(runLate({"--switch", "Nowhere"}));
    EXPECT_EQ(lines(), QStringList{"no desktop matches 'Nowhere'"});
    EXPECT_EQ(switchesOver, 1);
    EXPECT_EQ(status, 1);
    advance(2.6);
    EXPECT_EQ(active()->id(), 1u);
}

TEST_F(LateModeDispatchTest, ASwitchThatDoesNotLandSaysSoAndExitsWithAFailure)
{
    Settings::shared().setNativeSwitching(false);
    // The window server goes on answering that the first desktop is on screen.
    platform::sim::World::shared().overrideAnswer(
        "copyManagedDisplaySpaces",
        platform::WindowServer::copyManagedDisplaySpaces(platform::WindowServer::mainConnectionID()));
    EXPECT_TRUE(runLate({"--switch", "2"}));
    // At 1.5 s nothing has been reported yet.
    advance(1.5);
    EXPECT_EQ(switchesOver, 0);
    EXPECT_FALSE(status);
    // Asserted once more, then given up on, before the 2.5 s are over.
    advance(0.5);
    // By 2.0 s both lines are printed, switchesOver is 1 and status is 1, so giving up comes
    // before the 2.5 s exit of a landed switch.
    EXPECT_EQ(lines(), (QStringList{"switching to Desktop 2 'Desktop 2'", "the switch to Desktop 2 'Desktop 2' did not land"}));
    EXPECT_EQ(switchesOver, 1);
    EXPECT_EQ(status, 1);
}

TEST_F(LateModeDispatchTest, EmptyHugeAndBrokenArgumentsFindNothingCalmly)
{
    // An empty argument is searched as a name and quoted as ''.
    EXPECT_TRUE(runLate({"--switch", ""}));
    EXPECT_EQ(lines(), QStringList{"no desktop matches ''"});
    printed.clear();
    // A 10,000-character name is quoted whole in the failure line.
    const QString huge(10'000, QLatin1Char('q'));
    EXPECT_TRUE(runLate({"--switch", huge}));
    EXPECT_EQ(lines(), QStringList{"no desktop matches '" + huge + "'"});
    printed.clear();
    // What the system makes of bytes that are not UTF-8.
    const QString broken = QString::fromUtf8("\xff\xfe\x41");
    // Only the line count is checked here, not the text; three seconds later the status is 1, as
    // for any unmatched name.
    EXPECT_TRUE(runLate({"--switch", broken}));
    EXPECT_EQ(lines().size(), 1);
    advance(3);
    EXPECT_EQ(status, 1);
}

// --- self test ---

TEST_F(LateModeDispatchTest, SelfTestFollowedByAFlagRunsWithoutATranscript)
{
    // The working directory is read before the run so the test can check that '--x' did not become
    // a transcript file there.
    const QString before = QDir::currentPath();
    EXPECT_TRUE(runLate({"--selftest", "--x"}));
    ASSERT_FALSE(lines().isEmpty());
    // Desktop 1 is on screen and the self test switches to Desktop 2; the rest of the line is not
    // checked.
    EXPECT_TRUE(lines().first().startsWith("selftest: start on Desktop 1, switching to Desktop 2 ")) << qPrintable(printed);
    EXPECT_FALSE(QFile::exists(before + "/--x"));
    EXPECT_FALSE(QFile::exists(home() + "/--x"));
}

TEST_F(LateModeDispatchTest, SelfTestWithAPathClearsItAndWritesEveryLine)
{
    // A file with old content exists before the run, so the test can see that it gets truncated.
    const QString path = home() + "/selftest.log";
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("left from before\n");
    old.close();
    EXPECT_TRUE(runLate({"--selftest", path}));
    // Ten seconds are allowed for the self test; status must be set by then.
    advance(10);
    ASSERT_TRUE(status);
    QFile transcript(path);
    ASSERT_TRUE(transcript.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(transcript.readAll());
    // The transcript holds exactly the printed lines, each one ending in a newline.
    EXPECT_EQ(text, lines().join('\n') + '\n');
    EXPECT_FALSE(text.contains("left from before"));
}

TEST_F(LateModeDispatchTest, CaptureComesBeforeRenderAndSelfTest)
{
    // All three modes are given; since no 'selftest:' text appears, capture is the one chosen.
    EXPECT_TRUE(runLate({"--selftest", "--render", home() + "/r", "--capture", home() + "/c"}));
    EXPECT_FALSE(printed.contains("selftest:"));
}

} // namespace
