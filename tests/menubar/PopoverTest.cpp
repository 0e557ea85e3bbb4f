/*
 * Exercises the menu-bar popover through MenuPopoverController and its view: showing, toggling and
 * dismissing it, the list page with its header, rows and footer, the notices, the tile strip, and
 * awkward input. The fixture builds simulated displays with oneDisplay or addDisplay and opens the
 * popover at a fixed anchor. Tests then read named child widgets and the calls recorded by the
 * inert commands object. Some tests render views to images and measure pixel colours and edges.
 * Time is stepped with advance, and pending work runs through clock().runPending().
 */
#include "MenuBarTest.h"

#include "menubar/MenuPopoverController.h"
#include "menubar/MenuPopoverView.h"
#include "menubar/PopoverNotice.h"
#include "menubar/PopoverSpaceRow.h"
#include "menubar/SpaceStripView.h"
#include "platform/Dialogs.h"
#include "platform/sim/Bundle.h"
#include "platform/sim/CharacterPalette.h"
#include "platform/sim/DialogScript.h"
#include "platform/sim/SystemVersion.h"
#include "platform/sim/World.h"
#include "store/Palette.h"
#include "store/SpaceStore.h"
#include "support/MakerFeed.h"
#include "support/ScriptedLoader.h"
#include "support/ShownText.h"
#include "switching/Accessibility.h"
#include "ui/HostedWindow.h"
#include "ui/AppIconsRow.h"
#include "ui/EditSpaceView.h"
#include "ui/Glyph.h"
#include "ui/HotkeyRecorder.h"
#include "ui/RecorderButton.h"
#include "ui/Theme.h"
#include "ui/ViewEnvironment.h"
#include "update/Updates.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>

#include <cmath>
#include <cstdlib>

namespace {

class PopoverTest : public MenuBarTest {
protected:
    // Every test starts with two apps in the world, pids 501 and 502, either of which can be made
    // frontmost.
    PopoverTest()
    {
        addApp(501, QStringLiteral("Mail"));
        addApp(502, QStringLiteral("Notes"));
    }

    static void addApp(qint32 pid, const QString& appName)
    {
        platform::sim::AppSpec app;
        app.pid = pid;
        app.bundleID = QStringLiteral("com.example.") + appName.toLower();
        app.name = appName;
        world().addApp(app);
    }
    // Puts count desktops with ids 11, 12, … on display D1, with current on screen; a count of 3
    // gives 11, 12 and 13.
    void oneDisplay(qsizetype count, quint64 current = 11)
    {
        QList<quint64> ids;
        for (qsizetype i = 0; i < count; ++i)
            ids << quint64(11 + i);
        addDisplay(QStringLiteral("D1"), ids, current);
    }
    // Shows the popover at a fixed anchor rect and runs pending clock work, so the returned view
    // is fully built.
    MenuPopoverView& open(const PopoverPage& page = PopoverPage::list())
    {
        popover.show(QRectF(1400, 958, 40, 24), page);
        clock().runPending();
        return *popover.view();
    }
    template <typename T = QWidget>
    static T* child(QWidget& parent, const QString& objectName)
    {
        return parent.findChild<T*>(objectName);
    }
    static QString text(QWidget& parent, const QString& objectName)
    {
        auto* label = parent.findChild<QLabel*>(objectName);
        return label ? label->text() : QStringLiteral("<none>");
    }
    // Null or hidden counts as not shown.
    static bool shown(QWidget* widget) { return widget && !widget->isHidden(); }
    static void enter(QWidget& widget)
    {
        // Sends an enter event at local (2, 2), which starts the widget's hover handling.
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(&widget, &event);
    }

    static QWidget* characterPalette()
    {
        // Finds the character palette by its visible window title; returns nullptr when the
        // palette is not open.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowTitle() == QStringLiteral("Emoji & Symbols"))
                return window;
        }
        return nullptr;
    }
    static void pressEscape(QWidget& target)
    {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&target, &escape);
    }
    static void pressOn(QWidget& target)
    {
        // A left-button press 4 points in from the target's top-left corner.
        const QPointF at(4, 4);
        QMouseEvent press(QEvent::MouseButtonPress, at, target.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(&target, &press);
    }

    // The updater answers from a script of feeds.
    ScriptedLoader loader;
    // updates is declared after loader and before popover, so each is constructed from one that is
    // already built.
    Updates updates{Settings::shared(), loader};
    MenuPopoverController popover{commands, updates};
};

} // namespace

// --- showing, toggling and closing ---

TEST_F(PopoverTest, AnEditPageClosedOpensOnTheListNextTime)
{
    oneDisplay(3);
    const Desktop first = *engine().desktopWithID(11);
    open(PopoverPage::edit(first));
    EXPECT_TRUE(popover.isShown());
    EXPECT_NE(popover.view()->editor(), nullptr);
    // Closing resets the page to the list, so toggling the popover open again shows the list, not
    // the editor.
    popover.close();
    EXPECT_FALSE(popover.isShown());
    EXPECT_EQ(popover.model().page(), PopoverPage::list());
    popover.toggle(QRectF(1400, 958, 40, 24));
    EXPECT_TRUE(popover.isShown());
    EXPECT_EQ(popover.model().page(), PopoverPage::list());
}

TEST_F(PopoverTest, ShowingAgainReusesTheViewAndTogglingWhileShownOnlyCloses)
{
    oneDisplay(2);
    MenuPopoverView* first = &open();
    // toggle while shown closes the popover, whatever rect is passed.
    popover.toggle({});
    EXPECT_FALSE(popover.isShown());
    MenuPopoverView* second = &open();
    // The same view object is reused across openings.
    EXPECT_EQ(first, second);
    popover.toggle({});
    EXPECT_FALSE(popover.isShown());
}

TEST_F(PopoverTest, ClosingWithoutAnimationLeavesAnimationOn)
{
    oneDisplay(2);
    open();
    popover.closeWithoutAnimation();
    EXPECT_FALSE(popover.isShown());
    // This close was not animated, yet animates() stays on, so the next close animates again.
    EXPECT_FALSE(popover.popover().lastCloseAnimated());
    EXPECT_TRUE(popover.popover().animates());
    open();
    popover.close();
    EXPECT_TRUE(popover.popover().lastCloseAnimated());
}

TEST_F(PopoverTest, AClickOutsideClosesItAndResetsThePage)
{
    oneDisplay(2);
    open(PopoverPage::edit(*engine().desktopWithID(12)));
    // A click outside closes the popover like any other close, resetting the page; the behaviour
    // stays transient.
    platform::sim::clickOutsidePopovers();
    EXPECT_FALSE(popover.isShown());
    EXPECT_EQ(popover.model().page(), PopoverPage::list());
    EXPECT_EQ(popover.popover().behavior(), platform::Popover::Behavior::transient);
}

TEST_F(PopoverTest, ShowingRecordsTheFrontAppActivatesAndHangsBelowTheAnchor)
{
    oneDisplay(2);
    // Showing records Notes (502) as the front app and asks to activate this app's own pid.
    world().setFrontmostApp(502);
    open();
    ASSERT_TRUE(popover.model().frontApp);
    EXPECT_EQ(popover.model().frontApp->processIdentifier, 502);
    EXPECT_TRUE(world().activationRequests().contains(world().ownPID()));
    const QRectF frame = popover.popover().frame();
    EXPECT_LE(frame.top(), 958);
    EXPECT_EQ(frame.width(), MenuPopoverView::popoverWidth);

    popover.close();
    // With this app itself frontmost, its own pid is the recorded front app.
    addApp(world().ownPID(), QStringLiteral("Tessaroom"));
    world().setFrontmostApp(world().ownPID());
    open();
    EXPECT_EQ(popover.model().frontApp->processIdentifier, world().ownPID());
}

// --- dismissing ---

TEST_F(PopoverTest, EscapeClosesItOnEveryPage)
{
    oneDisplay(2);
    pressEscape(open());
    EXPECT_FALSE(popover.isShown());

    MenuPopoverView& view = open(PopoverPage::edit(*engine().desktopWithID(12)));
    ASSERT_NE(view.editor(), nullptr);
    auto* field = child<QLineEdit>(*view.editor(), QStringLiteral("nameField"));
    // Text typed into the name field is stored when Escape closes the editor.
    field->setText(QStringLiteral("Mail"));
    pressEscape(*field);
    EXPECT_FALSE(popover.isShown());
    EXPECT_EQ(popover.model().page(), PopoverPage::list());
    EXPECT_EQ(SpaceStore::shared().meta(12).name, "Mail") << "what was typed is stored";
}

TEST_F(PopoverTest, EscapeWhileAShortcutIsRecordedOnlyEndsTheRecording)
{
    oneDisplay(2);
    MenuPopoverView& view = open(PopoverPage::edit(*engine().desktopWithID(11)));
    auto* recorder = view.editor()->findChild<HotkeyRecorder*>();
    recorder->recorderButton()->click();
    // Escape on the recording button only stops the recording.
    pressEscape(*recorder->recorderButton());
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(popover.isShown());
}

TEST_F(PopoverTest, APressInAnotherWindowClosesItButNotOneInTheCharacterPalette)
{
    oneDisplay(2);
    open(PopoverPage::edit(*engine().desktopWithID(11)));
    platform::Application::orderFrontCharacterPalette();
    QWidget* palette = characterPalette();
    ASSERT_NE(palette, nullptr);
    // A press in the character palette leaves the popover shown; a press in any other window
    // closes it and resets the page.
    pressOn(*palette);
    EXPECT_TRUE(popover.isShown()) << "the palette types into the popover's field";

    QWidget other;
    auto* button = new QPushButton(QStringLiteral("Elsewhere"), &other);
    other.show();
    pressOn(*button);
    EXPECT_FALSE(popover.isShown());
    EXPECT_EQ(popover.model().page(), PopoverPage::list());
}

TEST_F(PopoverTest, TheEmojiPaletteOpensBesideThePopoverAndGoesWithAPickOrWithThePopover)
{
    oneDisplay(2);
    MenuPopoverView& view = open(PopoverPage::edit(*engine().desktopWithID(11)));
    QWidget* window = popover.popover().window();
    const auto openPalette = [&] {
        // The offscreen platform gives the focus to every window it shows,
        // the palette too, and keeps it there: take it back as a click would.
        QApplication::setActiveWindow(window);
        child<QAbstractButton>(*view.editor(), QStringLiteral("emojiButton"))->click();
        advance(0.05);
        return characterPalette();
    };

    QWidget* palette = openPalette();
    ASSERT_NE(palette, nullptr);
    const QRect popoverBox = window->frameGeometry();
    const QRect box = palette->frameGeometry();
    // QRect::right() is left + width − 1, so an 8-point gap on either side shows up as a
    // difference of 9.
    EXPECT_TRUE(box.left() == popoverBox.right() + 9 || box.right() + 9 == popoverBox.left())
        << "8 points beside the popover";
    // The two frames overlap vertically.
    EXPECT_TRUE(box.top() <= popoverBox.bottom() && box.bottom() >= popoverBox.top());

    // A click in the palette picks.
    const QPointF at(20, 20);
    auto* area = qobject_cast<QScrollArea*>(palette);
    ASSERT_NE(area, nullptr);
    auto* grid = dynamic_cast<platform::sim::CharacterPalette*>(area->widget());
    ASSERT_NE(grid, nullptr);
    const QString first = grid->characters().first();
    // The press at (20, 20) in the grid is expected to land on its first character, which becomes
    // the editor's emoji icon.
    QMouseEvent press(QEvent::MouseButtonPress, at, grid->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(grid, &press);
    EXPECT_EQ(view.editor()->icon(), SpaceIcon::emoji(first));
    EXPECT_FALSE(platform::sim::isCharacterPaletteOpen()) << "a pick closes it";
    EXPECT_TRUE(popover.isShown());
    EXPECT_TRUE(window->isVisible()) << "and nothing else";

    // A palette opened a second time closes along with the popover.
    ASSERT_NE(openPalette(), nullptr);
    popover.close();
    EXPECT_FALSE(platform::sim::isCharacterPaletteOpen()) << "it goes with the popover";
}

TEST_F(PopoverTest, TheAppLosingTheFocusToTheDesktopClosesIt)
{
    oneDisplay(2);
    open();
    // What a click on the desktop or in another app does on a desktop session.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(popover.isShown());
}

// --- the list page ---

TEST_F(PopoverTest, NoDesktopsShowsTheHeaderAloneAndAnEmptyList)
{
    MenuPopoverView& view = open();
    // With no displays added, the header shows the no-desktops text, there are no tiles or rows,
    // and the list is 12 high.
    EXPECT_EQ(text(view, QStringLiteral("headerName")), QStringLiteral("No desktops found"));
    EXPECT_EQ(view.strip()->tileCount(), 0);
    EXPECT_TRUE(view.rows().isEmpty());
    EXPECT_EQ(view.listHeight(), 12);
}

TEST_F(PopoverTest, ListHeightFollowsTheLinesUpToEight)
{
    // 3 desktops on one display give 144 and 5 on two displays give 320; 20 give 364, the same
    // height that 40 give further down, where the list scrolls.
    EXPECT_EQ(MenuPopoverView::listHeightFor(MenuPopoverView::lineCount(3, 1)), 144);
    EXPECT_EQ(MenuPopoverView::listHeightFor(MenuPopoverView::lineCount(5, 2)), 320);
    EXPECT_EQ(MenuPopoverView::listHeightFor(MenuPopoverView::lineCount(20, 1)), 364);

    oneDisplay(3);
    MenuPopoverView& view = open();
    EXPECT_EQ(view.listHeight(), 144);
    // A single display gets no display header.
    EXPECT_EQ(view.findChildren<QWidget*>(QStringLiteral("displayHeader")).size(), 0);
}

TEST_F(PopoverTest, TwoDisplaysGetHeadersAndEveryDesktop)
{
    addDisplay(QStringLiteral("D1"), {11, 12, 13}, 11);
    // D2 holds 21 and 22; rows run display by display, so the fourth row is desktop 21.
    addDisplay(QStringLiteral("D2"), {21, 22}, 21, {}, 1512);
    MenuPopoverView& view = open();
    // Five desktops under two headers match listHeightFor(lineCount(5, 2)) = 320.
    EXPECT_EQ(view.listHeight(), 320);
    EXPECT_EQ(view.findChildren<QWidget*>(QStringLiteral("displayHeader")).size(), 2);
    EXPECT_EQ(view.rows().size(), 5);
    EXPECT_EQ(view.rows()[3]->desktop().id(), 21u);
}

TEST_F(PopoverTest, TwentyDesktopsScrollAndAreAllPresent)
{
    oneDisplay(20);
    MenuPopoverView& view = open();
    EXPECT_EQ(view.listHeight(), 364);
    EXPECT_EQ(view.rows().size(), 20);
    savePicture(render(view), QStringLiteral("popover-20.png"));
}

TEST_F(PopoverTest, AFlatRenderListsAtMostEightPerDisplayWithoutScrolling)
{
    oneDisplay(12);
    MenuPopoverView& view = open();
    ViewEnvironment::setRendersFlat(&view, true);
    view.reload();
    // With flat rendering, rows stop at eight of the twelve, the list height is 0 and no scroll
    // area is built.
    EXPECT_EQ(view.rows().size(), 8);
    EXPECT_FALSE(view.listHeight());
    EXPECT_EQ(view.findChild<QScrollArea*>(), nullptr);
}

TEST_F(PopoverTest, TheHeaderShowsTrackedTimeFromOneMinute)
{
    oneDisplay(2);
    name(11, QStringLiteral("Mail"));
    SpaceStore::shared().change(11, [](SpaceMeta& meta) { meta.seconds = 59; });
    MenuPopoverView& view = open();
    view.reload(); // rebuilt while shown
    EXPECT_TRUE(child(view, QStringLiteral("headerName"))->isVisible());
    EXPECT_TRUE(child(view, QStringLiteral("quitButton"))->isVisible());
    EXPECT_EQ(text(view, QStringLiteral("headerName")), QStringLiteral("Mail"));
    EXPECT_EQ(text(view, QStringLiteral("headerSubtitle")), QStringLiteral("Desktop 1 of 2"));
    // At 59 tracked seconds there is no time label at all.
    EXPECT_EQ(child(view, QStringLiteral("headerTime")), nullptr);
    SpaceStore::shared().change(11, [](SpaceMeta& meta) { meta.seconds = 60; });
    view.reload();
    // At 60 seconds the time reads 1m, and the header shows the default shortcut for digit 1 with
    // the default modifiers.
    EXPECT_EQ(text(view, QStringLiteral("headerTime")), QStringLiteral("1m"));
    EXPECT_EQ(text(view, QStringLiteral("headerShortcut")), Hotkey::digit(1, Hotkey::defaultModifiers)->display());

    // Desktop 2's own ⌃⌥1 takes the key from the header; the app's key test checks the rows.
    SpaceStore::shared().change(12, [](SpaceMeta& meta) { meta.hotkey = Hotkey::digit(1, Hotkey::defaultModifiers); });
    view.reload();
    EXPECT_EQ(child(view, QStringLiteral("headerShortcut")), nullptr);
}

TEST_F(PopoverTest, TheFooterHasNoJumpBackUntilThereIsAPreviousDesktop)
{
    oneDisplay(2);
    settings().setSwitcherHotkey(std::nullopt);
    MenuPopoverView& view = open();
    EXPECT_EQ(child(view, QStringLiteral("jumpBackButton")), nullptr);
    // With the switcher hotkey cleared, the tooltip ends after the separator with no key.
    EXPECT_EQ(child(view, QStringLiteral("switcherButton"))->toolTip(), QStringLiteral("Quick Switcher · "));
    // Putting desktop 12 on screen and refreshing makes 11 the previous desktop; the jump back
    // button then appears, at most 170 wide, and switches to 11.
    world().setCurrentSpace(QStringLiteral("D1"), 12);
    refresh();
    view.reloadIfNeeded();
    auto* jump = child<QAbstractButton>(view, QStringLiteral("jumpBackButton"));
    ASSERT_NE(jump, nullptr);
    EXPECT_LE(jump->maximumWidth(), 170);
    jump->click();
    EXPECT_EQ(commands.calls, QStringList{QStringLiteral("switchTo:11")});
}

TEST_F(PopoverTest, FooterButtonsCloseThePopoverFirst)
{
    oneDisplay(2);
    bool quitCalled = false;
    // Quit goes through the terminate hook, so it adds no entry to commands.calls.
    popover.setTerminate([&] { quitCalled = true; });
    MenuPopoverView& view = open();
    child<QAbstractButton>(view, QStringLiteral("settingsButton"))->click();
    child<QAbstractButton>(view, QStringLiteral("missionControlButton"))->click();
    child<QAbstractButton>(view, QStringLiteral("switcherButton"))->click();
    child<QAbstractButton>(view, QStringLiteral("quitButton"))->click();
    // Every other footer button records closePopover before its own command.
    EXPECT_EQ(commands.calls,
              (QStringList{QStringLiteral("closePopover"), QStringLiteral("openSettings:none"),
                           QStringLiteral("closePopover"), QStringLiteral("openMissionControl"),
                           QStringLiteral("closePopover"), QStringLiteral("toggleQuickSwitcher")}));
    EXPECT_TRUE(quitCalled);
}

TEST_F(PopoverTest, TheEditPageOfADeletedDesktopKeepsItsLastValue)
{
    oneDisplay(3);
    const Desktop third = *engine().desktopWithID(13);
    MenuPopoverView& view = open(PopoverPage::edit(third));
    // After desktop 13 is removed, the open editor still holds it with the same id.
    world().removeSpace(13);
    refresh();
    view.reloadIfNeeded();
    ASSERT_NE(view.editor(), nullptr);
    EXPECT_EQ(view.editor()->desktop().id(), 13u);
    popover.close();
    // Opening again with the copied value still shows number 3, the last known value.
    open(PopoverPage::edit(third));
    ASSERT_NE(view.editor(), nullptr);
    EXPECT_EQ(view.editor()->desktop().number, 3);
}

TEST_F(PopoverTest, TheHeaderEditButtonTurnsToTheEditorAndDoneReturns)
{
    oneDisplay(2);
    MenuPopoverView& view = open();
    child<QAbstractButton>(view, QStringLiteral("headerEditButton"))->click();
    ASSERT_NE(view.editor(), nullptr);
    EXPECT_TRUE(view.listPage()->isHidden());
    // done() returns to the list page and shows it again.
    view.editor()->done();
    EXPECT_EQ(popover.model().page(), PopoverPage::list());
    EXPECT_FALSE(view.listPage()->isHidden());
}

TEST_F(PopoverTest, LaterOpeningsRebuildOnlyRowsThatChanged)
{
    oneDisplay(4);
    MenuPopoverView& view = open();
    const QList<PopoverSpaceRow*> before = view.rows();
    const int builds = before[1]->buildCount();
    popover.close();
    // Renaming desktop 12 between openings rebuilds only its row, index 1: the row widgets are the
    // same objects, row 1's build count grows by one and row 2's does not.
    name(12, QStringLiteral("Work"));
    open();
    EXPECT_EQ(view.rows(), before);
    EXPECT_EQ(before[1]->buildCount(), builds + 1);
    EXPECT_EQ(before[2]->buildCount(), builds);
}

TEST_F(PopoverTest, TheHeaderTilesGlowSpreadsBelowItUncut)
{
    oneDisplay(3);
    MenuPopoverView& view = open();
    const QImage image = MenuBarTest::render(view);
    const QWidget* tile = child(view, QStringLiteral("headerTile"));
    ASSERT_NE(tile, nullptr);
    const QRectF placed(QPointF(tile->mapTo(&view, QPoint(0, 0))), QSizeF(tile->size()));
    const QColor canvas = Theme::canvas();
    // Desktop 11 is Desktop 1, so its tile colour, and the glow's, is Palette::color(0).
    const QColor glow = Palette::color(0);
    // Below the tile, where the header row ends, and beside its lower corner.
    for (const QPointF point : {QPointF(placed.center().x(), placed.bottom() + 3),
                                QPointF(placed.center().x(), placed.bottom() + 8),
                                QPointF(placed.left() - 3, placed.bottom() - 2)}) {
        // The image is read at twice the point coordinates, the scale at which these renders are
        // made.
        const QColor seen = image.pixelColor(int(point.x() * 2), int(point.y() * 2));
        // Each sampled point must differ from the canvas by more than 4, shift blue plus red by
        // more than 8, and have a blue value closer to the tile colour than the canvas has.
        EXPECT_FALSE(sameColor(seen, canvas, 4)) << point.x() << "," << point.y();
        // Tinted towards the tile's colour.
        EXPECT_GT(std::abs(seen.blue() - canvas.blue()) + std::abs(seen.red() - canvas.red()), 8);
        EXPECT_LT(std::abs(seen.blue() - glow.blue()), std::abs(canvas.blue() - glow.blue()));
    }
}

// --- notices ---

TEST_F(PopoverTest, PresentationNoticeTurnsOffWithoutClosing)
{
    oneDisplay(2);
    // The popover opens with the presentation notice already showing.
    settings().setPresenting(true);
    MenuPopoverView& view = open();
    ASSERT_EQ(view.notices().size(), 1);
    EXPECT_EQ(view.notices()[0]->title(), QStringLiteral("Presentation mode is on"));
    EXPECT_FALSE(view.notices()[0]->isButton());
    // The turn-off button only issues togglePresentation; the notice goes once the setting changes
    // and pending work runs, and the popover stays shown.
    child<QAbstractButton>(view, QStringLiteral("turnOffButton"))->click();
    EXPECT_EQ(commands.calls, QStringList{QStringLiteral("togglePresentation")});
    settings().setPresenting(false);
    clock().runPending();
    EXPECT_TRUE(view.notices().isEmpty());
    EXPECT_TRUE(popover.isShown());
}

TEST_F(PopoverTest, UpdateAndAccessibilityNoticesShowInOrderAndAct)
{
    oneDisplay(2);
    // Accessibility is untrusted, the bundle is at 1.2, a feed offers 2.1 and presentation mode is
    // on, so three notices show.
    world().setTrusted(false);
    Accessibility::shared().refresh(false);
    qunsetenv("TESSAROOM_UPDATE_FEED");
    platform::sim::setBundleShortVersion(QStringLiteral("1.2"));
    platform::sim::setOperatingSystemVersion({14, 6, 1});
    updates.check();
    loader.answer(200, makerFeedBytes(makerFeed(QStringLiteral("2.1"))));
    settings().setPresenting(true);
    MenuPopoverView& view = open();
    ASSERT_EQ(view.notices().size(), 3);
    for (PopoverNotice* notice : view.notices())
        EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(view.notices()[1]->title(), QStringLiteral("Tessaroom 2.1 is out"));
    EXPECT_EQ(view.notices()[1]->body(),
              QStringLiteral("Released 7 March 2026. What's new and the download are in Settings."));
    EXPECT_EQ(view.notices()[2]->title(), QStringLiteral("Accessibility is off"));
    EXPECT_TRUE(view.notices()[2]->body().startsWith(QStringLiteral("Needed for names in Mission Control")));
    savePicture(render(view), QStringLiteral("popover-notices.png"));
    // Triggering the update notice closes the popover and then opens settings on the about page,
    // passed as its integer value.
    view.notices()[1]->trigger();
    EXPECT_EQ(commands.calls, (QStringList{QStringLiteral("closePopover"),
                                           QStringLiteral("openSettings:") + QString::number(int(SettingsPage::about))}));

    // Trusting accessibility again and running pending work drops its notice, leaving two.
    world().setTrusted(true);
    Accessibility::shared().refresh(false);
    clock().runPending();
    EXPECT_EQ(view.notices().size(), 2);
}

// --- the strip ---

TEST_F(PopoverTest, TwelveTilesShareTheStripEqually)
{
    // Twelve desktops, with the third, id 13, on screen.
    oneDisplay(12, 13);
    MenuPopoverView& view = open();
    SpaceStripView& strip = *view.strip();
    EXPECT_EQ(strip.width(), 326);
    // Each tile is (326 − 11 gaps × 5) / 12 = 271 / 12 ≈ 22.58 wide, and the last tile ends
    // exactly at 326.
    EXPECT_NEAR(strip.tileRect(0).width(), (326 - 11 * 5) / 12.0, 1e-9);
    EXPECT_NEAR(strip.tileRect(11).right(), 326, 1e-9);
    // The current tile, index 2, is 26 high; the others are 22.
    EXPECT_EQ(strip.tileRect(2).height(), 26);
    EXPECT_EQ(strip.tileRect(0).height(), 22);
    // Tile 4 is Desktop 5, id 15, and clicking it switches there.
    EXPECT_EQ(strip.tile(4)->toolTip(), QStringLiteral("Desktop 5"));
    static_cast<QAbstractButton*>(strip.tile(4))->click();
    EXPECT_EQ(commands.calls, QStringList{QStringLiteral("switchTo:15")});
}

TEST_F(PopoverTest, EachTileIsPaintedAtItsExactShareOfTheWidth)
{
    oneDisplay(12, 13);
    // A strip built on its own, outside the popover, from the same desktops.
    SpaceStripView strip(engine().desktops(), engine().activeDesktop(), {});
    strip.resize(326, 26);
    constexpr double scale = 4;
    const QImage image = renderBare(strip, scale);
    const double share = (326 - 11 * 5) / 12.0;
    // Rendered four times larger; the sampled row is at 13 points, the vertical middle of the
    // 26-point strip.
    const int row = int(13 * scale);
    for (qsizetype i = 0; i < 12; ++i) {
        if (i == 2)
            continue; // the current tile, outlined
        SCOPED_TRACE(i);
        const QRectF tile = strip.tileRect(i);
        // Along the middle row, where the tile's sides are straight: each side
        // lies inside its outermost pixel by that pixel's coverage.
        const auto coverage = [&](int x) { return image.pixelColor(x, row).alphaF() / 0.55; };
        // Scans inward from 2 points outside the tile's rect to the first and the last pixel with
        // at least 1% coverage.
        int first = std::max(0, int(std::floor((tile.left() - 2) * scale)));
        while (coverage(first) < 0.01)
            ++first;
        int last = std::min(image.width() - 1, int(std::ceil((tile.right() + 2) * scale)));
        while (coverage(last) < 0.01)
            --last;
        // The left side lies 1 − coverage into its first pixel and the right side lies coverage
        // into its last pixel, which places the edges to a fraction of a pixel.
        const double left = first + 1 - coverage(first);
        const double right = last + coverage(last);
        EXPECT_NEAR((right - left) / scale, share, 0.1);
        // It starts where its share starts.
        EXPECT_NEAR(left / scale, i * (share + 5), 0.1);
    }
}

TEST_F(PopoverTest, APictureGivenWhileTheStripIsOpenShowsWholeAndSquare)
{
    oneDisplay(4);
    // A 200×200 red picture, saved in the icons folder under the name the meta will use.
    QImage picture(200, 200, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(Glyph::iconsFolder() + QStringLiteral("/square.png")));
    SpaceStripView strip(engine().desktops(), engine().activeDesktop(), {});
    strip.resize(326, 26);
    // The strip is up, its tiles laid out, before the picture arrives.
    renderBare(strip, 1);
    SpaceStore::shared().change(12, [](SpaceMeta& meta) { meta.icon = SpaceIcon::picture(QStringLiteral("square.png")); });
    refresh();
    // The strip gets the new desktops while it is already laid out.
    strip.setDesktops(engine().desktops(), engine().activeDesktop());

    constexpr double scale = 4;
    const QImage image = renderBare(strip, scale);
    const QRectF tile = strip.tileRect(1);
    QRect red;
    // Collects the bounding box of strongly red, opaque pixels inside tile 1 at scale 4.
    for (int y = int(tile.top() * scale); y < int(tile.bottom() * scale); ++y) {
        for (int x = int(tile.left() * scale); x < int(tile.right() * scale); ++x) {
            const QColor color = image.pixelColor(x, y);
            if (color.red() > 200 && color.green() < 60 && color.alpha() > 200)
                red |= QRect(x, y, 1, 1);
        }
    }
    // The picture is drawn square at glyphSize points, within one point, and centred horizontally
    // in the tile.
    EXPECT_NEAR(red.width() / scale, SpaceStripView::glyphSize, 1);
    EXPECT_NEAR(red.height() / scale, SpaceStripView::glyphSize, 1);
    EXPECT_NEAR(red.center().x() / scale, tile.center().x(), 1);
}

TEST_F(PopoverTest, StripHoverLightsOtherTilesOnly)
{
    oneDisplay(3);
    SpaceStripView strip(engine().desktops(), engine().activeDesktop(), {});
    strip.resize(326, 26);
    // Tile 0, then tile 1, is entered. The current tile 0 keeps full opacity and scale. After 0.2
    // s the hovered tile 1 is at 0.85 opacity and 1.06 scale, and the remaining tile sits at 0.55.
    enter(*strip.tile(0));
    enter(*strip.tile(1));
    advance(0.2);
    EXPECT_EQ(strip.tileOpacity(0), 1.0);
    EXPECT_EQ(strip.tileScale(0), 1.0);
    EXPECT_NEAR(strip.tileOpacity(1), 0.85, 1e-6);
    EXPECT_NEAR(strip.tileScale(1), 1.06, 1e-6);
    EXPECT_NEAR(strip.tileOpacity(2), 0.55, 1e-6);

    // Without an active desktop no tile is raised to 26; all of them are 22 high.
    SpaceStripView none(engine().desktops(), std::nullopt, {});
    none.resize(326, 26);
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(none.tileRect(i).height(), 22);
    // An empty desktop list yields no tiles.
    SpaceStripView empty({}, std::nullopt, {});
    EXPECT_EQ(empty.tileCount(), 0);
}

TEST_F(PopoverTest, ATransparentDesktopDrawsOnTheDarkSwatch)
{
    oneDisplay(2);
    // Desktop 12 is transparent, so its tile draws the dark swatch over the canvas.
    SpaceStore::shared().change(12, [](SpaceMeta& meta) { meta.color = TileColor::transparent(); });
    SpaceStripView strip(engine().desktops(), engine().activeDesktop(), {});
    strip.resize(100, 26);
    const QImage image = render(strip);
    // Pixel (0, 0) lies outside every tile and gives the canvas colour.
    const QColor expected = MenuBarTest::render(strip).pixelColor(0, 0); // canvas
    const QColor swatch = engine().desktopWithID(12)->swatchColor();
    // Taken 6 pixels into tile 1 at the 2× scale, on pixel row 10.
    const QColor drawn = image.pixelColor(int(strip.tileRect(1).left() * 2 + 6), 10);
    EXPECT_NE(drawn, expected);
    const double a = 0.55;
    // The red channel must match swatch × 0.55 + canvas × 0.45 within 4.
    EXPECT_NEAR(drawn.red(), swatch.red() * a + expected.red() * (1 - a), 4);
}

// --- rows ---

TEST_F(PopoverTest, TheCurrentRowShowsItsDotAndAClickCloses)
{
    oneDisplay(2);
    MenuPopoverView& view = open();
    PopoverSpaceRow& row = *view.rows()[0];
    // The current row shows its dot and its key cap, has no edit button, and draws its name in
    // demibold.
    EXPECT_TRUE(shown(child(row, QStringLiteral("currentDot"))));
    EXPECT_TRUE(shown(child(row, QStringLiteral("keyCap"))));
    EXPECT_FALSE(shown(child(row, QStringLiteral("editButton"))));
    EXPECT_EQ(child(row, QStringLiteral("nameLabel"))->font().weight(), QFont::DemiBold);
    // The two clicks yield closePopover and then switchTo:12; the current row does not switch to
    // itself.
    row.click();
    view.rows()[1]->click();
    EXPECT_EQ(commands.calls, (QStringList{QStringLiteral("closePopover"), QStringLiteral("switchTo:12")}));
}

TEST_F(PopoverTest, ReturnPressesAFocusedTileAndTheMainMenuKeysWorkHere)
{
    oneDisplay(2);
    MenuPopoverView& view = open();
    QList<QAbstractButton*> tiles;
    // Strip tiles are found by their object name.
    for (QAbstractButton* button : view.findChildren<QAbstractButton*>(QStringLiteral("stripTile")))
        tiles.append(button);
    ASSERT_EQ(tiles.size(), 2);
    // Return on the focused second tile switches to desktop 12.
    tiles[1]->setFocus(Qt::TabFocusReason);
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(tiles[1], &ret);
    EXPECT_EQ(commands.calls, QStringList{QStringLiteral("switchTo:12")});

    // The main menu's Settings and Quit keys, whatever holds the focus.
    QAction settings;
    settings.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    int opened = 0;
    QObject::connect(&settings, &QAction::triggered, [&opened] { ++opened; });
    // A Ctrl+comma action registered as a main-menu action fires from a key press on a tile; the
    // list is emptied afterwards, so later tests never see this stack-local action.
    HostedWindow::setMenuActions({&settings});
    QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, Qt::ControlModifier);
    QApplication::sendEvent(tiles[0], &comma);
    EXPECT_EQ(opened, 1);
    HostedWindow::setMenuActions({});
}

TEST_F(PopoverTest, HoveringOffersSendOnlyForAnotherAppOnAnotherDesktop)
{
    oneDisplay(2);
    // Mail (501) is the front app.
    world().setFrontmostApp(501);
    MenuPopoverView& view = open();
    PopoverSpaceRow& current = *view.rows()[0];
    PopoverSpaceRow& other = *view.rows()[1];
    // On hover, the current row offers no send button and shows edit in place of its dot.
    enter(current);
    EXPECT_EQ(child(current, QStringLiteral("sendButton")), nullptr);
    EXPECT_TRUE(shown(child(current, QStringLiteral("editButton"))));
    EXPECT_FALSE(shown(child(current, QStringLiteral("currentDot"))));
    // The other row offers to send the Mail window.
    enter(other);
    QWidget* send = child(other, QStringLiteral("sendButton"));
    ASSERT_TRUE(shown(send));
    EXPECT_EQ(send->toolTip(), QStringLiteral("Send the Mail window here"));

    // Turning window moving off and reloading removes the send button.
    settings().setMoveWindowEnabled(false);
    view.reload();
    EXPECT_EQ(child(other, QStringLiteral("sendButton")), nullptr);
}

TEST_F(PopoverTest, AFrontAppWithoutANameIsCalledFront)
{
    oneDisplay(2);
    // An app added without a name makes the tooltip say "front window".
    platform::sim::AppSpec nameless;
    nameless.pid = 503;
    nameless.bundleID = QStringLiteral("com.example.nameless");
    world().addApp(nameless);
    world().setFrontmostApp(503);
    MenuPopoverView& view = open();
    EXPECT_EQ(child(*view.rows()[1], QStringLiteral("sendButton"))->toolTip(),
              QStringLiteral("Send the front window here"));
}

TEST_F(PopoverTest, SendingMovesTheFrontWindowAndCloses)
{
    oneDisplay(2);
    // Window 900 belongs to Mail and sits on desktop 11.
    platform::sim::WindowSpec window;
    window.number = 900;
    window.ownerPID = 501;
    window.spaces = {11};
    world().addWindow(window);
    world().setFrontmostApp(501);
    MenuPopoverView& view = open();
    enter(*view.rows()[1]);
    child<QAbstractButton>(*view.rows()[1], QStringLiteral("sendButton"))->click();
    // Sending moves the window to 12, and closePopover is the only command call, so the move does
    // not pass through commands.
    EXPECT_EQ(world().window(900)->spaces, QList<quint64>{12});
    EXPECT_EQ(commands.calls, QStringList{QStringLiteral("closePopover")});
}

TEST_F(PopoverTest, SecondLinesFollowNameAndApps)
{
    oneDisplay(3);
    name(12, QStringLiteral("Work"));
    name(13, QStringLiteral("Chat"));
    // Desktop 13 gets eight sample apps, each with a 16×16 image.
    QList<SpaceApp> eight;
    for (int i = 0; i < 8; ++i)
        eight << SpaceApp{600 + i, QStringLiteral("App %1").arg(i), QImage(16, 16, QImage::Format_ARGB32), {}};
    engine().setSampleApps(SpaceEngine::AppsMap{{13, eight}});
    MenuPopoverView& view = open();
    PopoverSpaceRow& unnamed = *view.rows()[0];
    // An unnamed row with no apps has neither a number label nor icons; a named row shows its
    // number as a second line.
    EXPECT_EQ(child(unnamed, QStringLiteral("numberLabel")), nullptr);
    EXPECT_EQ(child(unnamed, QStringLiteral("appIcons")), nullptr);
    PopoverSpaceRow& named = *view.rows()[1];
    EXPECT_EQ(text(named, QStringLiteral("numberLabel")), QStringLiteral("Desktop 2"));
    auto* icons = child<AppIconsRow>(*view.rows()[2], QStringLiteral("appIcons"));
    ASSERT_NE(icons, nullptr);
    // Eight apps show as seven icons plus '+1'.
    EXPECT_EQ(icons->overflowText(), QStringLiteral("+1"));
    EXPECT_EQ(icons->shownApps().size(), 7);

    // In presentation mode the name gives way to the number, the second line goes, and the app
    // icons stay.
    settings().setPresenting(true);
    clock().runPending();
    EXPECT_EQ(text(*view.rows()[1], QStringLiteral("nameLabel")), QStringLiteral("Desktop 2"));
    EXPECT_EQ(child(*view.rows()[1], QStringLiteral("numberLabel")), nullptr);
    EXPECT_NE(child(*view.rows()[2], QStringLiteral("appIcons")), nullptr);
}

TEST_F(PopoverTest, TheRowEditButtonOpensTheEditor)
{
    oneDisplay(2);
    MenuPopoverView& view = open();
    enter(*view.rows()[1]);
    child<QAbstractButton>(*view.rows()[1], QStringLiteral("editButton"))->click();
    ASSERT_EQ(popover.model().page().kind, PopoverPage::Kind::edit);
    EXPECT_EQ(popover.model().page().desktop->id(), 12u);
    ASSERT_NE(view.editor(), nullptr);
}

// --- awkward input ---

TEST_F(PopoverTest, HugeAndStrangeNamesKeepThePopoverWidthAndShowOnOneLine)
{
    // Very long, right-to-left, joined-emoji and other awkward names, one per desktop.
    const QStringList names = QStringList{QString(10000, u'W'), QStringLiteral("שולחן עבודה ראשי"),
                                          QStringLiteral("👩‍👩‍👧‍👦🏳️‍🌈 party")}
                              + awkwardNames() + QStringList{longName()};
    oneDisplay(names.size());
    for (int i = 0; i < names.size(); ++i)
        name(11 + i, names[i]);
    MenuPopoverView& view = open();
    EXPECT_EQ(view.listPage()->width(), MenuPopoverView::popoverWidth);
    for (PopoverSpaceRow* row : view.rows())
        EXPECT_LE(row->width(), MenuPopoverView::popoverWidth);
    // Each name is looked up among its own row's drawn texts and must fit on one line.
    EXPECT_TRUE(eachShowsOnOneLine([&](const QString& one) { return drawnTexts(*view.rows()[names.indexOf(one)]); },
                                   names));
    // The last tile's tooltip must stay on the screen.
    EXPECT_TRUE(tipStaysOnTheScreen(*view.strip()->tile(names.size() - 1)));
    savePicture(render(view), QStringLiteral("popover-names.png"));
}

TEST_F(PopoverTest, FortyDesktopsOnADisplayAllBecomeRows)
{
    oneDisplay(40);
    MenuPopoverView& view = open();
    // Forty desktops give forty rows and forty tiles, while the list height stays at 364.
    EXPECT_EQ(view.rows().size(), 40);
    EXPECT_EQ(view.strip()->tileCount(), 40);
    EXPECT_EQ(view.listHeight(), 364);
}

TEST_F(PopoverTest, AnAppIconSwitchesThereAndBringsTheAppForward)
{
    oneDisplay(2);
    // Desktop 12 gets one sample app, Mail, with pid 501.
    engine().setSampleApps(SpaceEngine::AppsMap{
        {12, {SpaceApp{501, QStringLiteral("Mail"), QImage(16, 16, QImage::Format_ARGB32), {}}}}});
    MenuPopoverView& view = open();
    auto* icons = child<AppIconsRow>(*view.rows()[1], QStringLiteral("appIcons"));
    ASSERT_NE(icons, nullptr);
    // A press and then a release at the first icon's centre switch to desktop 12 and name app 501
    // in the same command.
    const QPointF point = icons->itemRect(0).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, point, icons->mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(icons, &event);
    }
    EXPECT_EQ(commands.calls, QStringList{QStringLiteral("switchTo:12:app:501")});
}
