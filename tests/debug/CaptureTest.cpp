/*
 * Tests the timed screenshot script that Capture runs, by moving a simulated clock and checking
 * the files and output lines each step produces. The fixture builds on MissionControlTest, names
 * two desktops, and builds the app's surfaces: HUD, switcher, overlay, status bar, popover, and
 * lazily made settings and welcome windows. It hands them to Capture::start as a LateModeContext.
 * Capture prints into a QString through a QTextStream, so tests take those lines with takeLines
 * and parse file names and reported sizes out of the "wrote" lines. The exit callback only records
 * the status, so a test can see the script end at 26.6 seconds without the process quitting.
 */
#include "debug/Capture.h"

#include "debug/DebugTools.h"
#include "engine/SpaceEngine.h"
#include "menubar/MenuPopoverController.h"
#include "menubar/StatusBarController.h"
#include "missioncontrol/MissionControlTest.h"
#include "platform/AtomicFile.h"
#include "platform/Menu.h"
#include "platform/WindowCapture.h"
#include "platform/sim/StatusBar.h"
#include "settings/OnboardingView.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsServices.h"
#include "settings/SettingsView.h"
#include "surfaces/HUDPanel.h"
#include "surfaces/NotchName.h"
#include "surfaces/QuickSwitcher.h"
#include "surfaces/SpaceHover.h"
#include "surfaces/SwitchHUD.h"
#include "switching/Accessibility.h"
#include "ui/AppCommands.h"
#include "ui/FloatingPanel.h"
#include "ui/HostedWindow.h"
#include "update/Updates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// What the launched app's delegate does for the capture: the popover under
// the tile, the settings and welcome windows made once and shown.
class CaptureCommands final : public InertCommands {
public:
    // Each override below calls one of these, and the fixture assigns all four in its constructor.
    // Calling one left empty would throw std::bad_function_call, so a test that wants a step to do
    // nothing assigns a no-op lambda.
    std::function<void()> onTogglePopover;
    std::function<void()> onClosePopover;
    std::function<void()> onOpenSettings;
    std::function<void()> onShowOnboarding;

    // The requested page is dropped, so every page request only runs onOpenSettings.
    void openSettings(std::optional<SettingsPage>) override { onOpenSettings(); }
    void showOnboarding() override { onShowOnboarding(); }
    void togglePopover() override { onTogglePopover(); }
    void closePopover() override { onClosePopover(); }
};

// A panel of a given size, standing in for the demo picture's panel.
std::unique_ptr<FloatingPanel> plainPanel(QSize size)
{
    // The Options size sets the panel's own size and resize sets the widget's, so a 600x120
    // request is written as a 600x120 picture.
    auto panel = std::make_unique<FloatingPanel>(
        FloatingPanel::Options{.size = QSizeF(size), .level = WindowLevel::screenSaver});
    panel->resize(size);
    return panel;
}

class CaptureTest : public MissionControlTest {
protected:
    CaptureTest()
    {
        // The demo step later receives three desktops from this setup, which the first test
        // checks.
        addDisplays({3});
        name(1, "Code");
        name(2, "Mail");
        // Toggling closes a shown popover; otherwise it opens the popover anchored under the
        // status bar's button.
        commands.onTogglePopover = [this] {
            if (popover.isShown())
                popover.close();
            else
                popover.toggle(MenuPopoverController::anchorOf(*statusBar.button()));
        };
        commands.onClosePopover = [this] { popover.close(); };
        commands.onOpenSettings = [this] {
            // The window is made on the first request and kept, so later steps show the same
            // window; a test that replaces this lambda never gets one and settingsWindow stays
            // null.
            if (!settingsWindow)
                settingsWindow = std::make_unique<HostedWindow>(
                    new SettingsView(settingsModel, SettingsServices::shared()), std::nullopt);
            settingsWindow->show();
        };
        commands.onShowOnboarding = [this] {
            if (!onboardingWindow)
                onboardingWindow = std::make_unique<HostedWindow>(
                    new OnboardingView(settings(), access(), [this] { onboardingWindow->close(); }),
                    QSizeF(OnboardingView::windowSize));
            onboardingWindow->show();
        };
        // Renders the tile and runs queued work so the status item exists before any test starts
        // the script; the excluded-window test compares against its window number.
        statusBar.render();
        clock().runPending();
    }

    ~CaptureTest() override
    {
        // Gone before the shared engine and settings they watch.
        settingsWindow.reset();
        onboardingWindow.reset();
    }

    // A fresh context on each call. Hover, notch and the two windows are passed as getters, so
    // Capture reads the current pointer when a step runs; the settings window, for one, is still
    // null until its step opens it.
    LateModeContext context()
    {
        return LateModeContext{
            .engine = engine(),
            .settings = settings(),
            .access = Accessibility::shared(),
            .updates = Updates::shared(),
            .commands = commands,
            .hud = hud,
            .switcher = switcher,
            .overlay = *overlay,
            .statusBar = statusBar,
            .popover = popover,
            .settingsModel = settingsModel,
            .hover = [this]() -> SpaceHover& { return hover; },
            .notch = [this]() -> NotchName& { return notch; },
            .settingsWindow = [this] { return settingsWindow.get(); },
            .onboardingWindow = [this] { return onboardingWindow.get(); },
            .out = out,
            .exit = [this](int status) { exitStatus = status; },
        };
    }

    // Starts the script into folder (default: a fresh temporary one).
    std::shared_ptr<Capture> start(Capture::Options options, std::optional<QString> folder = std::nullopt)
    {
        // The folder is kept in directory because writtenFiles and reportedSize build their "wrote
        // <dir>/" prefix from it.
        directory = folder.value_or(outputs.path() + QStringLiteral("/shots"));
        return Capture::start(directory, context(), std::move(options));
    }

    // Output lines printed so far, and forgets them.
    QStringList takeLines()
    {
        // Flushing moves buffered text into printed before the split; SkipEmptyParts drops the
        // empty piece after the last newline.
        out.flush();
        QStringList lines = printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        printed.clear();
        return lines;
    }

    // "wrote <dir>/<file> (...)" for each line, the file names only.
    QStringList writtenFiles(const QStringList& lines) const
    {
        QStringList files;
        // For example, "wrote <dir>/hud_1.png (300x80)" gives "hud_1.png", the text up to the
        // first space after the prefix. Failure lines and lines for other folders do not match and
        // are skipped.
        const QString prefix = QStringLiteral("wrote ") + directory + QLatin1Char('/');
        for (const QString& line : lines) {
            if (line.startsWith(prefix))
                files.append(line.mid(prefix.size()).section(QLatin1Char(' '), 0, 0));
        }
        return files;
    }

    // The size a "wrote" line reports for file.
    QSize reportedSize(const QStringList& lines, const QString& file) const
    {
        // Only the first matching line counts. After the prefix, "300x80)" loses its ")" to
        // chopped(1) and splits at 'x' into 300 and 80; with no match the result is an invalid
        // QSize.
        const QString prefix = QStringLiteral("wrote ") + directory + QLatin1Char('/') + file + QStringLiteral(" (");
        for (const QString& line : lines) {
            if (line.startsWith(prefix)) {
                const QStringList size = line.mid(prefix.size()).chopped(1).split(QLatin1Char('x'));
                return QSize(size.value(0).toInt(), size.value(1).toInt());
            }
        }
        return {};
    }

    // Members are built in declaration order, so commands comes before the status bar and popover
    // that take it by reference.
    CaptureCommands commands;
    SwitchHUD hud{engine(), settings()};
    QuickSwitcher switcher{engine()};
    // The Mission Control overlay from the base fixture; the context passes it by dereference.
    std::unique_ptr<MissionControlOverlay> overlay = makeOverlay();
    StatusBarController statusBar{commands};
    MenuPopoverController popover{commands, Updates::shared()};
    SettingsModel settingsModel;
    // The hover surface's extra callback always answers false here.
    SpaceHover hover{engine(), settings(), [] { return false; }};
    NotchName notch{engine(), settings()};
    std::unique_ptr<HostedWindow> settingsWindow;
    std::unique_ptr<HostedWindow> onboardingWindow;

    // Declared before out, whose constructor takes its address; swapping the two would hand the
    // stream a string not yet built.
    QString printed;
    QTextStream out{&printed};
    // Empty until Capture calls the exit callback, so a test can tell "not finished" from
    // "finished with 0".
    std::optional<int> exitStatus;
    // Holds every test's output and is removed with the fixture.
    QTemporaryDir outputs;
    QString directory;
};

// --- the whole script ---

TEST_F(CaptureTest, EveryStepWritesItsFilesInOrderAndTheScriptEndsAt26Point6Seconds)
{
    // Records how many desktops the demo panel builder was given.
    std::optional<qsizetype> demoDesktops;
    start({.missionControlPanel = [&](const QList<Desktop>& desktops, const platform::Screen&) {
        demoDesktops = desktops.size();
        return plainPanel(QSize(600, 120));
    }});
    // 26.59 s is just before the end and 0.02 s more passes 26.6 s, so the exit falls between the
    // two checks.
    EXPECT_EQ(Capture::duration(), 26.6);
    advance(26.59);
    EXPECT_FALSE(exitStatus.has_value());
    advance(0.02);
    EXPECT_EQ(exitStatus, 0);
    EXPECT_EQ(demoDesktops, 3);

    const QStringList lines = takeLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), "capture complete");
    // Every line but the last is a "wrote" line, so no step failed or lacked its window.
    for (const QString& line : lines.mid(0, lines.size() - 1))
        EXPECT_TRUE(line.startsWith("wrote " + directory + "/")) << qPrintable(line);
    // Pages longer than the window get their "_end" shot right after their
    // first; the offscreen session has no menu window to write.
    const QStringList files = writtenFiles(lines);
    EXPECT_EQ(files, (QStringList{"menubar.png", "hud_1.png", "switcher.png", "hover_1.png", "notch_1.png",
                                  "notch_2.png", "mission_control_labels.png", "popover_1.png", "popover_edit_1.png",
                                  "settings_spaces.png", "settings_missionControl.png",
                                  "settings_missionControl_end.png", "settings_switchTag.png",
                                  "settings_switchTag_end.png", "settings_spaceHover.png", "settings_shortcuts.png",
                                  "settings_shortcuts_end.png", "settings_timeTracking.png",
                                  "settings_timeTracking_end.png", "settings_general.png",
                                  "settings_general_end.png", "settings_about.png", "settings_about_end.png",
                                  "onboarding.png"}));
    // Each file decodes as a picture of the size its line gives.
    for (const QString& file : files) {
        // A null QImage means the file is missing or does not decode.
        const QImage image(directory + "/" + file);
        ASSERT_FALSE(image.isNull()) << qPrintable(file);
        EXPECT_EQ(image.size(), reportedSize(lines, file)) << qPrintable(file);
    }
    // The demo shot is written at the size of the panel the builder returned.
    EXPECT_EQ(reportedSize(lines, "mission_control_labels.png"), QSize(600, 120));
    EXPECT_EQ(reportedSize(lines, "onboarding.png"), OnboardingView::windowSize);
    // The folder holds exactly the reported files, nothing left over such as partial writes.
    EXPECT_EQ(QDir(directory).entryList(QDir::Files).size(), files.size());
    // Everything it opened is closed again.
    EXPECT_FALSE(hud.isShowing());
    EXPECT_FALSE(switcher.isVisible());
    EXPECT_FALSE(popover.isShown());
    EXPECT_FALSE(settingsWindow->isVisible());
    EXPECT_FALSE(onboardingWindow->isVisible());
    EXPECT_FALSE(statusBar.menu().isOpen());
}

TEST_F(CaptureTest, TheFolderIsMadeWithItsParentsAndEachLineComesWhenItsStepRuns)
{
    // The two missing parent folders are made by start itself, before any step runs.
    start({}, outputs.path() + "/a/b/shots");
    EXPECT_TRUE(QFileInfo(directory).isDir());
    // The tile shot falls between 0.59 s and 0.61 s, and nothing is printed earlier.
    advance(0.59);
    EXPECT_TRUE(takeLines().isEmpty());
    advance(0.02);
    const QStringList lines = takeLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("wrote " + directory + "/menubar.png (")) << qPrintable(lines[0]);
    // The tile's own picture at the bar's scale: its width and the bar's
    // thickness, two pixels per point.
    const platform::StatusItem& item = statusBar.item();
    // The width is rounded up after doubling: a width of 30.25 points gives 60.5, written as 61
    // pixels.
    EXPECT_EQ(reportedSize(lines, "menubar.png"),
              QSize(int(std::ceil(item.width() * 2)), int(platform::StatusItem::thickness * 2)));
    // One second later, at 1.61 s, the tag step has written its single file and nothing else.
    advance(1.0);
    EXPECT_EQ(writtenFiles(takeLines()), QStringList{"hud_1.png"});
}

TEST_F(CaptureTest, WithoutATileWindowTheTileStepSaysSoAndNothingIsExcluded)
{
    // With no window for the tile, the excluded set holds -1 instead of a window number.
    platform::sim::setWindowless(statusBar.item(), true);
    auto capture = start({});
    EXPECT_EQ(capture->excludedWindows(), QSet<qint64>{-1});
    advance(0.61);
    EXPECT_EQ(takeLines(), QStringList{"capture: no window for menubar.png"});
    // Dropping the test's handle does not stop the script: it still runs to the end and exits 0.
    capture.reset();
    advance(26.0);
    EXPECT_EQ(exitStatus, 0);
}

TEST_F(CaptureTest, TheTileWindowIsExcluded)
{
    auto capture = start({});
    EXPECT_EQ(capture->excludedWindows(), QSet<qint64>{statusBar.item().windowNumber()});
}

// --- own windows ---

TEST_F(CaptureTest, TwoOwnWindowsDuringTheTagStepAreWrittenFrontMostFirst)
{
    // The larger panel is ordered front at 1.0 s, before the tag preview appears.
    start({});
    advance(1.0);
    auto behind = plainPanel(QSize(200, 100));
    behind->orderFront();
    advance(0.2); // the tag preview comes in front at 1.1 s
    ASSERT_TRUE(hud.isShowing());
    // Drops the earlier steps' lines so only the tag step's output is checked.
    takeLines();
    advance(0.45);
    const QStringList lines = takeLines();
    // The preview, now in front, is hud_1; the 200x100 panel behind it is hud_2.
    EXPECT_EQ(writtenFiles(lines), (QStringList{"hud_1.png", "hud_2.png"}));
    EXPECT_EQ(reportedSize(lines, "hud_2.png"), QSize(200, 100));
    EXPECT_NE(reportedSize(lines, "hud_1.png"), QSize(200, 100));
}

TEST_F(CaptureTest, AToastUpDuringTheTagStepIsNotWrittenAsTheTag)
{
    start({});
    advance(1.2); // the tag preview came in at 1.1 s
    // A notice of the launch, in front of the tag.
    hud.toast(QStringLiteral("Turned on macOS shortcuts so switching is instant."), QStringLiteral("keyboard"), 5.0);
    advance(0.1);
    HUDPanel* toast = hud.panel(SwitchHUD::toastKey);
    HUDPanel* tag = hud.panel(SwitchHUD::previewKey);
    ASSERT_TRUE(toast && tag && toast->isOnScreen() && tag->isOnScreen());
    takeLines();
    advance(0.35);
    const QStringList lines = takeLines();
    // Only one file is written, and its size matches the preview's window picture rather than the
    // toast's, so this step picks the tag panel and not just the front-most window.
    EXPECT_EQ(writtenFiles(lines), QStringList{"hud_1.png"});
    const QImage written(directory + "/hud_1.png");
    EXPECT_EQ(written.size(), platform::WindowCapture::windowImage(platform::WindowCapture::windowNumber(tag)).size());
    EXPECT_NE(written.size(), platform::WindowCapture::windowImage(platform::WindowCapture::windowNumber(toast)).size());
}

TEST_F(CaptureTest, WindowsOfFortyByTwentyPointsOrLessAreNeverWritten)
{
    auto capture = start({});
    // Only the 41x21 panel is written: 40 points wide or 20 high is excluded, so both sides must
    // be above the limit.
    auto wide = plainPanel(QSize(41, 21));
    auto narrow = plainPanel(QSize(40, 200));
    auto flat = plainPanel(QSize(200, 20));
    wide->orderFront();
    narrow->orderFront();
    flat->orderFront();
    capture->writeOwnWindow("probe");
    const QStringList lines = takeLines();
    // Own-window shots are numbered from _1 after the given name.
    EXPECT_EQ(writtenFiles(lines), QStringList{"probe_1.png"});
    EXPECT_EQ(reportedSize(lines, "probe_1.png"), QSize(41, 21));
}

TEST_F(CaptureTest, HiddenWindowsAreNotWrittenAndNoWindowWritesNothing)
{
    auto capture = start({});
    auto panel = plainPanel(QSize(300, 200));
    panel->orderFront();
    // Ordered front then out, so the panel exists but is hidden; the call prints nothing and
    // writes no file.
    panel->orderOut();
    capture->writeOwnWindow("probe");
    EXPECT_TRUE(takeLines().isEmpty());
    EXPECT_TRUE(QDir(directory).entryList(QDir::Files).isEmpty());
}

TEST_F(CaptureTest, AWindowWithoutAPictureIsReportedAsFailed)
{
    auto capture = start({});
    // A window number with no picture behind it gives a failure line and no file.
    capture->writeWindowImage(987654, "ghost.png");
    EXPECT_EQ(takeLines(), QStringList{"capture failed: " + directory + "/ghost.png"});
    EXPECT_FALSE(QFile::exists(directory + "/ghost.png"));
}

TEST_F(CaptureTest, AShotThatMeetsAFullDiskIsReportedAndLeavesNoFile)
{
    auto capture = start({});
    auto panel = plainPanel(QSize(300, 200));
    panel->orderFront();
    // The injected failure hits the flush of the next write; clearing it keeps it from reaching
    // later writes.
    platform::AtomicFile::failNextWrite({.step = platform::AtomicFile::Step::flush});
    capture->writeOwnWindow("probe");
    platform::AtomicFile::clearInjectedFailure();
    EXPECT_EQ(takeLines(),
              QStringList{"could not write " + directory + "/probe_1.png: could not write: No space left on device"});
    // Hidden entries are listed too, so no temporary file from the failed atomic write is left
    // behind.
    EXPECT_TRUE(QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// --- settings pages ---

TEST_F(CaptureTest, AFittingPageGivesOneShotAndALongOneItsEndShotAThirdOfASecondLater)
{
    // Lines up to 14.2 s are dropped so each check below sees only one step's output.
    start({});
    advance(14.2);
    takeLines();
    // Spaces (page 0) fits: 13.7 + 0.55.
    advance(0.1);
    // The Spaces shot is due at 14.25 s (13.7 + 0.55), inside the 14.2–14.3 s window.
    EXPECT_EQ(writtenFiles(takeLines()), QStringList{"settings_spaces.png"});
    advance(0.9);
    EXPECT_TRUE(takeLines().isEmpty());
    // Mission Control (page 1) is longer than the window: 14.7 + 0.55, then 0.3 s.
    advance(0.1);
    // The Mission Control shot is due at 15.25 s (14.7 + 0.55), and by then the page is scrolled
    // to its bottom.
    EXPECT_EQ(writtenFiles(takeLines()), QStringList{"settings_missionControl.png"});
    QScrollArea* scroll = Capture::firstScrollView(settingsWindow->window());
    ASSERT_NE(scroll, nullptr);
    // Bottom means the content's height minus the viewport's height.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->widget()->height() - scroll->viewport()->height());
    advance(0.2);
    EXPECT_TRUE(takeLines().isEmpty());
    advance(0.1);
    // The end shot comes 0.3 s after the first, at 15.55 s, so it appears between 15.5 s and 15.6
    // s.
    EXPECT_EQ(writtenFiles(takeLines()), QStringList{"settings_missionControl_end.png"});
    // The end shot shows another part of the page than the first.
    EXPECT_NE(QImage(directory + "/settings_missionControl.png"),
              QImage(directory + "/settings_missionControl_end.png"));
}

TEST_F(CaptureTest, APageWhoseShotRunsAfterTheNextPageOpenedIsShotAsItself)
{
    // Opening two pages back to back imitates a late first shot, run only after the second page
    // has opened.
    auto capture = start({});
    advance(12.9);
    takeLines();
    // A loop held up runs the next page's opening before this page's shot.
    capture->openSettingsPage(SettingsPage::missionControl);
    capture->openSettingsPage(SettingsPage::switchTag);
    advance(0.55);
    // Both shots come 0.55 s after their openings, and the differing images below show each is of
    // its own page.
    EXPECT_EQ(writtenFiles(takeLines()), (QStringList{"settings_missionControl.png", "settings_switchTag.png"}));
    advance(0.3);
    EXPECT_EQ(writtenFiles(takeLines()),
              (QStringList{"settings_missionControl_end.png", "settings_switchTag_end.png"}));
    for (const QString& shot : {QStringLiteral(""), QStringLiteral("_end")})
        EXPECT_NE(QImage(directory + "/settings_missionControl" + shot + ".png"),
                  QImage(directory + "/settings_switchTag" + shot + ".png"));
}

TEST_F(CaptureTest, WithoutTheSettingsOrWelcomeWindowTheirStepsSaySo)
{
    // No-op commands leave both windows unmade, so each settings page and the welcome step print
    // that they have no window.
    commands.onOpenSettings = [] {};
    commands.onShowOnboarding = [] {};
    start({});
    advance(12.9);
    takeLines();
    advance(13.8);
    EXPECT_EQ(exitStatus, 0);
    // The script still completes and exits 0 after nine "no window" lines.
    EXPECT_EQ(takeLines(), (QStringList{"capture: no window for settings_spaces.png",
                                        "capture: no window for settings_missionControl.png",
                                        "capture: no window for settings_switchTag.png",
                                        "capture: no window for settings_spaceHover.png",
                                        "capture: no window for settings_shortcuts.png",
                                        "capture: no window for settings_timeTracking.png",
                                        "capture: no window for settings_general.png",
                                        "capture: no window for settings_about.png",
                                        "capture: no window for onboarding.png", "capture complete"}));
}

TEST_F(CaptureTest, TheFirstScrollViewIsFoundDepthFirstInOrder)
{
    QWidget root;
    // The tree is root → holder → inner, then later after holder; depth-first order reaches inner
    // first.
    auto* layout = new QVBoxLayout(&root);
    auto* holder = new QWidget;
    new QVBoxLayout(holder);
    auto* inner = new QScrollArea;
    holder->layout()->addWidget(inner);
    layout->addWidget(holder);
    auto* later = new QScrollArea;
    layout->addWidget(later);
    EXPECT_EQ(Capture::firstScrollView(&root), inner);
    // The widget given counts itself when it is a scroll area.
    EXPECT_EQ(Capture::firstScrollView(later), later);
    QWidget empty;
    EXPECT_EQ(Capture::firstScrollView(&empty), nullptr);
    EXPECT_EQ(Capture::firstScrollView(nullptr), nullptr);
}

// --- the other steps ---

TEST_F(CaptureTest, TheDemoShowsAtMostSevenDesktopsAndIsOrderedOutAfterItsShot)
{
    // Six more spaces, ids 4 to 9, are added to "D1"; running the clock and refreshing lets the
    // engine see all nine desktops.
    for (quint64 id = 4; id <= 9; ++id)
        world().addSpace("D1", platform::sim::SpaceSpec{.id = id, .managedID = qint64(id) + 1000, .type = 0, .name = std::nullopt});
    clock().runPending();
    engine().refresh(false);
    ASSERT_EQ(engine().desktops().size(), 9);
    QPointer<FloatingPanel> shown;
    std::optional<qsizetype> count;
    // The QPointer turns null when the panel is deleted, which shows Capture freed it after the
    // shot.
    start({.missionControlPanel = [&](const QList<Desktop>& desktops, const platform::Screen&) {
        count = desktops.size();
        auto panel = plainPanel(QSize(500, 90));
        shown = panel.get();
        return panel;
    }});
    advance(6.01);
    // Of nine desktops, the builder is given seven.
    EXPECT_EQ(count, 7);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isOnScreen());
    takeLines();
    advance(0.5);
    // Between 6.01 s and 6.51 s the demo is written and its panel deleted.
    EXPECT_EQ(writtenFiles(takeLines()), QStringList{"mission_control_labels.png"});
    EXPECT_FALSE(shown);
}

TEST_F(CaptureTest, WithoutAPanelBuilderTheDemoStepWritesNothing)
{
    // With no missionControlPanel builder, nothing is printed from 5.9 s to 6.9 s.
    start({});
    advance(5.9);
    takeLines();
    advance(1.0);
    EXPECT_TRUE(takeLines().isEmpty());
}

TEST_F(CaptureTest, ThePopoverTurnsToTheActiveDesktopsEditor)
{
    start({});
    // At 8.0 s the popover shows its list; by 8.2 s it has turned to the editor of the active
    // desktop, and by 8.9 s it is closed.
    advance(8.0);
    EXPECT_TRUE(popover.isShown());
    EXPECT_EQ(popover.model().page(), PopoverPage::list());
    advance(0.2);
    ASSERT_TRUE(engine().activeDesktop().has_value());
    EXPECT_EQ(popover.model().page(), PopoverPage::edit(*engine().activeDesktop()));
    advance(0.7);
    EXPECT_FALSE(popover.isShown());
}

TEST_F(CaptureTest, TheRightClickMenuOpensAndIsClosedSixTenthsOfASecondLater)
{
    start({});
    // The menu opens between 25.09 s and 25.11 s and closes between 25.68 s and 25.71 s, before
    // the script ends.
    advance(25.09);
    EXPECT_FALSE(statusBar.menu().isOpen());
    advance(0.02);
    EXPECT_TRUE(statusBar.menu().isOpen());
    advance(0.57);
    EXPECT_TRUE(statusBar.menu().isOpen());
    advance(0.03);
    EXPECT_FALSE(statusBar.menu().isOpen());
    EXPECT_FALSE(exitStatus.has_value());
}

// --- failures ---

TEST_F(CaptureTest, AnUnwritableFolderGivesOneLinePerFileAndTheScriptStillCompletes)
{
    // A plain file where a folder is needed, so the shots folder under it cannot be made.
    QFile blocker(outputs.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    start({}, blocker.fileName() + "/shots");
    advance(26.7);
    EXPECT_EQ(exitStatus, 0);
    const QStringList lines = takeLines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.last(), "capture complete");
    // Each failure line gives a reason after the colon; the script still reaches "capture
    // complete" and exit 0.
    EXPECT_TRUE(lines[0].startsWith("could not write " + directory + "/menubar.png: ")) << qPrintable(lines[0]);
    EXPECT_GT(lines[0].size(), QString("could not write " + directory + "/menubar.png: ").size());
    for (const QString& line : lines.mid(0, lines.size() - 1))
        EXPECT_TRUE(line.startsWith("could not write " + directory + "/")) << qPrintable(line);
    EXPECT_FALSE(QFileInfo::exists(directory));
}

} // namespace
