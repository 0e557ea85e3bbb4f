/*
 * Tests the notch label at three levels. NotchGeometry finds the notch between a screen's two top
 * areas, or a fallback frame. NotchPanel is checked for size by side and content, its shape, its
 * clicks and its door tooltip. NotchName is checked for its show rule and, as a controller over
 * two simulated notched displays, for one panel per display, showing for a dropped tile, hiding,
 * ghosting during swipes and the preview. Its fixture feeds tile presence from a field, counts
 * change announcements, and sets every event clock to 60 s, so only events the test makes count.
 */
#include "surfaces/NotchName.h"

#include "SwitcherWorld.h"
#include "platform/EventSource.h"
#include "platform/NotificationCenter.h"
#include "platform/sim/Input.h"
#include "store/LogFile.h"
#include "store/Settings.h"
#include "support/ShownText.h"
#include "surfaces/NotchGeometry.h"
#include "surfaces/NotchLabelShape.h"
#include "surfaces/NotchPanel.h"
#include "surfaces/StandInNotchPanel.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

namespace sim = platform::sim;
namespace EventType = platform::EventSource::EventType;
using Tile = NotchName::Tile;

// The visible frame loses 37 points of height for the menu bar. The areas are passed through as
// given, screen-local or not.
platform::Screen screenWith(QRectF frame, std::optional<QRectF> left, std::optional<QRectF> right)
{
    platform::Screen screen;
    screen.frame = frame;
    screen.visibleFrame = frame.adjusted(0, 0, 0, -37);
    screen.auxiliaryTopLeftArea = left;
    screen.auxiliaryTopRightArea = right;
    return screen;
}

// --- notch geometry ---------------------------------------------------------------

TEST(NotchGeometryTest, PrimaryScreenNotchLiesBetweenTheAreas)
{
    // The notch is the gap between the left area's right edge (662) and the right area's left edge
    // (850): 188 wide, with the areas' y and height.
    const auto notch = NotchGeometry::notchRect(
        screenWith({0, 0, 1512, 982}, QRectF(0, 944, 662, 38), QRectF(850, 944, 662, 38)));
    ASSERT_TRUE(notch);
    EXPECT_EQ(*notch, QRectF(662, 944, 188, 38));
}

TEST(NotchGeometryTest, ScreenLocalAreasOfASecondaryScreenAreMovedByItsOrigin)
{
    // The screen's origin (1512, 200) is added to both screen-local areas.
    const auto notch = NotchGeometry::notchRect(
        screenWith({1512, 200, 1512, 982}, QRectF(0, 944, 662, 38), QRectF(850, 944, 662, 38)));
    ASSERT_TRUE(notch);
    EXPECT_EQ(*notch, QRectF(1512 + 662, 200 + 944, 188, 38));
}

TEST(NotchGeometryTest, BadAreasGiveNoNotch)
{
    const QRectF frame(0, 0, 1512, 982);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // touching, overlapping, zero height, one missing
    EXPECT_FALSE(NotchGeometry::notchRect(screenWith(frame, QRectF(0, 944, 700, 38), QRectF(700, 944, 812, 38))));
    EXPECT_FALSE(NotchGeometry::notchRect(screenWith(frame, QRectF(0, 944, 900, 38), QRectF(700, 944, 812, 38))));
    EXPECT_FALSE(NotchGeometry::notchRect(screenWith(frame, QRectF(0, 982, 662, 0), QRectF(850, 982, 662, 0))));
    EXPECT_FALSE(NotchGeometry::notchRect(screenWith(frame, QRectF(0, 944, 662, 38), std::nullopt)));
    // NaN and negative sizes
    EXPECT_FALSE(NotchGeometry::notchRect(screenWith(frame, QRectF(0, 944, nan, 38), QRectF(850, 944, 662, 38))));
    EXPECT_FALSE(NotchGeometry::notchRect(screenWith(frame, QRectF(0, 944, 662, -38), QRectF(850, 944, 662, 38))));
    EXPECT_FALSE(NotchGeometry::notchRect(screenWith(frame, QRectF(0, 944, 662, 38), QRectF(850, 944, -662, 38))));
    // Still off the screen after the move: a label there would sit over
    // another screen.
    EXPECT_FALSE(NotchGeometry::notchRect(
        screenWith(frame, QRectF(5000, 944, 662, 38), QRectF(5850, 944, 662, 38))));
    // Taller than the screen.
    EXPECT_FALSE(NotchGeometry::notchRect(screenWith({0, 0, 1512, 30}, QRectF(0, 0, 662, 38), QRectF(850, 0, 662, 38))));
}

TEST(NotchGeometryTest, StandInFrameIsCentredAndAtLeast24High)
{
    // (1000 − 196) / 2 = 402, and the height is 800 − 763 = 37. On the 1001-wide screen, 402.5
    // rounds to 403. A 10-point bar there is raised to 24, so y = 800 − 24 = 776.
    EXPECT_EQ(NotchGeometry::standInFrame({0, 0, 1000, 800}, {0, 0, 1000, 763}), QRectF(402, 763, 196, 37));
    EXPECT_EQ(NotchGeometry::standInFrame({0, 0, 1001, 800}, {0, 0, 1001, 790}), QRectF(403, 776, 196, 24));
}

// --- panels and label -------------------------------------------------------------

class NotchPanelTest : public SwitcherWorld {
protected:
    NotchPanelTest() { makeDesktops(3); }
    // The primary screen's notch from the geometry tests.
    const QRectF notch{662, 944, 188, 38};
};

TEST_F(NotchPanelTest, FrameBySide)
{
    // A 100-wide content plus 40 gives 140. On the left the label starts 100 before the notch
    // (562) and reaches 40 into it; on the right it starts 40 inside the notch (810).
    EXPECT_EQ(NotchPanel::frame(notch, NotchSide::left, 100, 40), QRectF(562, 944, 140, 38));
    EXPECT_EQ(NotchPanel::frame(notch, NotchSide::right, 100, 40), QRectF(810, 944, 140, 38));
}

TEST_F(NotchPanelTest, IconOnlyIsEightyWideAndANameOnlyLabelHasNoIcon)
{
    NotchPanel panel(false);
    panel.show(notch, desktopNumber(1), NotchSide::left, NotchContent::iconOnly);
    // 40 points beside the notch plus 40 under it.
    EXPECT_EQ(panel.frame(), QRectF(662 - 40, 944, 80, 38));
    EXPECT_TRUE(panel.isOnScreen());
    EXPECT_EQ(panel.level(), WindowLevel::notchLabel);
    panel.show(notch, desktopNumber(1), NotchSide::right, NotchContent::nameOnly);
    const double nameOnly = panel.frame().width();
    panel.show(notch, desktopNumber(1), NotchSide::right, NotchContent::iconAndName);
    // Adding the icon adds exactly the icon's size and one spacing.
    EXPECT_EQ(panel.frame().width() - nameOnly, NotchLabel::iconSize + NotchLabel::spacing);
    EXPECT_EQ(panel.frame().x(), 850 - 40);
}

TEST_F(NotchPanelTest, HugeNameIsCappedAtThreeHundredAndEveryNameShowsOnOneLineWithATipOnTheScreen)
{
    name(1, QString(10000, QLatin1Char('W')));
    NotchPanel panel(false);
    panel.show(notch, desktopNumber(1), NotchSide::left, NotchContent::iconAndName);
    // The width is capped at 300 and the label still ends 40 into the notch, at 702, so x = 402.
    EXPECT_EQ(panel.frame(), QRectF(662 + 40 - 300, 944, 300, 38));
    keepRender(render(*panel.host(), Qt::white, 2), QStringLiteral("notch-long-name"));
    // Door mode gives the label a tooltip, which the tooltip check below needs.
    panel.setDoor(true);
    EXPECT_TRUE(eachShowsOnOneLine([&](const QString& pasted) {
        name(1, pasted);
        panel.show(notch, desktopNumber(1), NotchSide::left, NotchContent::iconAndName);
        return drawnTexts(*panel.host());
    }));
    EXPECT_TRUE(tipStaysOnTheScreen(*panel.host()));
}

TEST_F(NotchPanelTest, LabelIsBlackWithOnlyTheOuterBottomCornerRounded)
{
    name(2, QStringLiteral("Writing"));
    NotchPanel panel(false);
    panel.show(notch, desktopNumber(2), NotchSide::left, NotchContent::iconAndName);
    // At scale 1, image pixels match label points.
    const QImage image = render(*panel.host(), Qt::white, 1);
    keepRender(render(*panel.host(), Qt::white, 2), QStringLiteral("notch-label-left"));
    const double w = image.width();
    EXPECT_TRUE(sameColor(at(image, {w - 1, 37}), Qt::black));   // under the notch: square
    EXPECT_TRUE(sameColor(at(image, {0.5, 0.5}), Qt::black));     // top corner: square
    // On a left-side label the outer corner is the bottom-left, so the white canvas shows through
    // there.
    EXPECT_TRUE(sameColor(at(image, {0.5, 37.5}), Qt::white));    // outer bottom corner: rounded
}

TEST(NotchLabelShapeTest, RadiusShrinksToHalfTheHeight)
{
    // A 16-high label caps the radius at 8.
    const QPainterPath path = NotchLabelShape{.outerSide = NotchSide::right, .radius = 10}.path({0, 0, 100, 16});
    // With r = 8 the bottom-right corner cuts in; (99.9, 8.5) lies on the
    // straight edge above the arc only when r is 8 rather than 10.
    EXPECT_TRUE(path.contains(QPointF(99.5, 7.5)));
    EXPECT_FALSE(path.contains(QPointF(99.5, 15.5)));
    // The bottom-left corner is not on the outer side, so it stays square.
    EXPECT_TRUE(path.contains(QPointF(0.5, 15.5)));
}

// --- clicks and doors -----------------------------------------------------------------

TEST_F(NotchPanelTest, ReleaseTriggersAndControlClickCountsAsRight)
{
    NotchPanel panel(false);
    panel.show(notch, desktopNumber(1), NotchSide::left, NotchContent::iconAndName);
    QList<bool> clicks;
    QWidget* seenView = nullptr;
    panel.setOnClick([&](QWidget* view, bool right) {
        seenView = view;
        clicks.append(right);
    });
    NotchLabelView& view = *panel.host();
    // A press alone does nothing; only the release clicks.
    press(view, {10, 10});
    EXPECT_TRUE(clicks.isEmpty());
    release(view, {10, 10});
    mouse(view, QEvent::MouseButtonRelease, {10, 10}, Qt::RightButton);
    // Control held with a left release counts as a right click.
    QMouseEvent control(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::NoButton,
                        Qt::ControlModifier);
    QCoreApplication::sendEvent(&view, &control);
    // A left release, a right release and a control-left release give left, right and right.
    EXPECT_EQ(clicks, (QList<bool>{false, true, true}));
    EXPECT_EQ(seenView, &view);
}

TEST_F(NotchPanelTest, DoorTakesClicksAndTooltipFollowsRenames)
{
    NotchPanel panel(false);
    panel.show(notch, desktopNumber(1), NotchSide::left, NotchContent::iconAndName);
    // Until it is a door, the label lets clicks through and has no tooltip.
    EXPECT_TRUE(panel.ignoresMouseEvents());
    EXPECT_TRUE(panel.host()->toolTip().isEmpty());
    panel.setDoor(true);
    EXPECT_FALSE(panel.ignoresMouseEvents());
    // Desktop 1 has no name of its own, so "Desktop 1" shows both as the name and as the number.
    EXPECT_EQ(panel.host()->toolTip(),
              QStringLiteral("Desktop 1 \u00B7 Desktop 1 \u00B7 click for your desktops, right-click for the menu"));
    // Same desktop, new name: the tooltip must not keep the old one.
    name(1, QStringLiteral("Mail"));
    panel.show(notch, desktopNumber(1), NotchSide::left, NotchContent::iconAndName);
    EXPECT_TRUE(panel.host()->toolTip().startsWith(QStringLiteral("Mail \u00B7 Desktop 1")));
    Settings::shared().setPresenting(true);
    panel.show(notch, desktopNumber(1), NotchSide::left, NotchContent::iconAndName);
    // While presenting, the desktop's name is left out of the tooltip.
    EXPECT_TRUE(panel.host()->toolTip().startsWith(QStringLiteral("Desktop 1 \u00B7")));
    Settings::shared().setPresenting(false);
    panel.setDoor(false);
    EXPECT_TRUE(panel.host()->toolTip().isEmpty());
    EXPECT_TRUE(panel.ignoresMouseEvents());
}

TEST(NotchNameRuleTest, ShouldShowTruthTable)
{
    for (const Tile tile : {Tile::inBar, Tile::steppedAside, Tile::dropped}) {
        for (const bool enabled : {false, true}) {
            for (const bool standsIn : {false, true}) {
                // The rule shown when the last argument is false: for example, disabled but
                // standing in with a dropped tile gives true. When it is true, nothing shows.
                const bool expected = enabled || (standsIn && tile == Tile::dropped);
                EXPECT_EQ(NotchName::shouldShow(enabled, standsIn, tile, false), expected);
                EXPECT_FALSE(NotchName::shouldShow(enabled, standsIn, tile, true));
            }
        }
    }
}

// --- the controller -----------------------------------------------------------------

// Two screens: a notched built-in (id 1, "DISPLAY-A") and a notched secondary
// whose areas are screen-local (id 2, "DISPLAY-B").
class NotchNameTest : public SwitcherWorld {
protected:
    NotchNameTest()
    {
        sim::DisplaySpec a;
        a.uuid = QStringLiteral("DISPLAY-A");
        a.displayID = 1;
        a.frame = QRectF(0, 0, 1512, 982);
        a.notchLeft = QRectF(0, 944, 662, 38);
        a.notchRight = QRectF(850, 944, 662, 38);
        a.spaces = {{1, 1001, 0, {}}, {2, 1002, 0, {}}};
        a.currentSpaceID = 1;
        world().addDisplay(a);
        // B copies A's screen-local areas, so its notch is found only after they are moved by its
        // origin of 1512.
        sim::DisplaySpec b = a;
        b.uuid = QStringLiteral("DISPLAY-B");
        b.displayID = 2;
        b.frame = QRectF(1512, 0, 1512, 982);
        b.spaces = {{3, 1003, 0, {}}};
        b.currentSpaceID = 3;
        world().addDisplay(b);
        engine().refresh(false);
        Settings::shared().setNotchEnabled(true);
        Settings::shared().setNotchStandsIn(true);
        // Cleared so that lines() counts only what this test writes.
        LogFile::switches().clear();
        // Read on each update, so a test changes the tile between updates.
        notch.tilePresence = [this] { return tile; };
        subscription = platform::NotificationCenter::defaultCenter().observe(NotchName::changedNotification(),
                                                                             [this] { ++announced; });
        // An hour-old-looking quiet, so nothing counts as a recent gesture or pointer move until a
        // test says so.
        for (const quint32 type : {EventType::gesture, EventType::scrollWheel, EventType::magnify, EventType::rotate,
                                   EventType::mouseMoved, EventType::keyDown})
            world().setSecondsSinceLastEvent(type, 60);
    }

    // Counts occurrences of text in the last 100000 characters of the switch log.
    int lines(const QString& text) { return int(LogFile::switches().tail(100000).count(text)); }

    // Gesture events every frame for the given time, the pointer at rest.
    void swipe(double seconds)
    {
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            // The gesture clock is reset every frame, so the swipe looks continuous for its whole
            // length.
            world().setSecondsSinceLastEvent(EventType::gesture, 0);
            advance(1.0 / 60);
        }
    }

    // Gives nullptr for a display with no panel.
    NotchPanel* panel(const char* uuid) { return notch.panels().value(QString::fromLatin1(uuid)); }

    Tile tile = Tile::inBar;
    int announced = 0;
    // Declared after tile and announced, which the lambdas set in the constructor use.
    NotchName notch{engine(), Settings::shared()};
    platform::NotificationCenter::Subscription subscription;
};

TEST_F(NotchNameTest, OneLabelPerNotchedScreenKeyedByDisplay)
{
    notch.start();
    ASSERT_TRUE(panel("DISPLAY-A") && panel("DISPLAY-B"));
    // A right edge 40 points into each notch; B's is moved by its origin.
    EXPECT_EQ(panel("DISPLAY-A")->frame().right(), 662 + 40);
    EXPECT_EQ(panel("DISPLAY-B")->frame().right(), 1512 + 662 + 40);
    EXPECT_EQ(panel("DISPLAY-B")->state().desktop->id(), 3u);
    EXPECT_TRUE(notch.isShowing());
    EXPECT_EQ(announced, 1);
    // Gestures are polled only while a label shows.
    EXPECT_TRUE(notch.gestures().pollInterval());

    world().removeDisplay(QStringLiteral("DISPLAY-B"));
    engine().refresh(false);
    notch.update();
    ASSERT_TRUE(panel("DISPLAY-B"));
    // The panel of a removed display is kept but taken off the screen.
    EXPECT_FALSE(panel("DISPLAY-B")->isOnScreen());
    EXPECT_TRUE(panel("DISPLAY-A")->isOnScreen());
}

TEST_F(NotchNameTest, StandsInForADroppedTileAndStepsBackOnce)
{
    Settings::shared().setNotchEnabled(false);
    tile = Tile::steppedAside;
    notch.start();
    EXPECT_FALSE(notch.isShowing());
    tile = Tile::dropped;
    notch.update();
    // The second update must not log again.
    notch.update();
    EXPECT_TRUE(notch.isShowing());
    EXPECT_TRUE(notch.isStandingIn());
    EXPECT_TRUE(panel("DISPLAY-A")->isDoor());
    EXPECT_FALSE(panel("DISPLAY-A")->host()->toolTip().isEmpty());
    EXPECT_EQ(notch.visibleLabelView(), panel("DISPLAY-A")->host());
    EXPECT_EQ(lines(QStringLiteral("notch label stands in for the tile the bar dropped")), 1);
    tile = Tile::inBar;
    notch.update();
    notch.update();
    EXPECT_FALSE(notch.isShowing());
    EXPECT_EQ(lines(QStringLiteral("notch label steps back; the tile is on the bar again")), 1);
    EXPECT_EQ(notch.visibleLabelView(), nullptr);
    // Once nothing shows, gesture polling stops.
    EXPECT_FALSE(notch.gestures().pollInterval());
}

TEST_F(NotchNameTest, EnabledWithDroppedTileIsADoorButNotStandingIn)
{
    tile = Tile::dropped;
    notch.start();
    EXPECT_TRUE(panel("DISPLAY-A")->isDoor());
    EXPECT_FALSE(notch.isStandingIn());
    // Enabled already shows the label, so this is not standing in and nothing is logged about it.
    EXPECT_EQ(lines(QStringLiteral("notch label")), 0);
}

TEST_F(NotchNameTest, MissionControlHidesTheLabels)
{
    notch.start();
    EXPECT_EQ(announced, 1);
    notch.setMissionControlOpen(true);
    EXPECT_FALSE(notch.isShowing());
    EXPECT_EQ(announced, 2);
    notch.setMissionControlOpen(false);
    EXPECT_TRUE(notch.isShowing());
    // Each opening and closing announces once: 1, then 2, then 3.
    EXPECT_EQ(announced, 3);
}

TEST_F(NotchNameTest, SwipeGhostsAndSettlesASecondAfterTheLastGesture)
{
    notch.start();
    swipe(2.0);
    ASSERT_TRUE(notch.isGhosted());
    advance(0.1);
    EXPECT_EQ(panel("DISPLAY-A")->alphaValue(), 0);
    // The watch reports the end once the gesture clock passes its limit.
    advance(0.3);
    EXPECT_FALSE(notch.gestures().swiping());
    // Still away 0.9 s after the last gesture event, back after 1.0 s.
    advance(0.5);
    EXPECT_TRUE(notch.isGhosted());
    advance(0.2);
    EXPECT_FALSE(notch.isGhosted());
    advance(0.2);
    advance(0.2);
    EXPECT_EQ(panel("DISPLAY-A")->alphaValue(), 1);
    const QString log = LogFile::switches().tail(10000);
    EXPECT_EQ(log.count(QStringLiteral("notch label ghosted for a swipe, back (settled) after ")), 1);
    // The settle line gives the gesture clock with two decimals, a little over one second.
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral("after \\d+ ms; clocks: gesture 1\\.\\d\\d pointer"))));
}

TEST_F(NotchNameTest, PointerMovedAfterSwipeReturnsAtOnceAndLandedReturns)
{
    notch.start();
    swipe(2.0);
    ASSERT_TRUE(notch.isGhosted());
    // A pointer move right after a swipe brings the label back within 0.2 s, without waiting the
    // full second.
    world().setSecondsSinceLastEvent(EventType::mouseMoved, 0);
    advance(0.2);
    EXPECT_FALSE(notch.isGhosted());

    swipe(2.0);
    ASSERT_TRUE(notch.isGhosted());
    world().setSecondsSinceLastEvent(EventType::mouseMoved, 0);
    advance(0.05);
    world().setCurrentSpace(QStringLiteral("DISPLAY-A"), 2);
    engine().refresh(false);
    // landed() brings the label back at once and shows the display's new current desktop.
    notch.landed();
    EXPECT_FALSE(notch.isGhosted());
    EXPECT_EQ(panel("DISPLAY-A")->state().desktop->id(), 2u);
}

TEST_F(NotchNameTest, ScreenRemovedDuringAGhostLeavesNoLabelBehind)
{
    notch.start();
    swipe(2.0);
    ASSERT_TRUE(notch.isGhosted());
    world().removeDisplay(QStringLiteral("DISPLAY-B"));
    engine().refresh(false);
    notch.update();
    // Two seconds is well past the one-second settle.
    advance(2);
    EXPECT_FALSE(notch.isGhosted());
    EXPECT_FALSE(panel("DISPLAY-B")->isOnScreen());
    EXPECT_TRUE(panel("DISPLAY-A")->isOnScreen());
}

TEST_F(NotchNameTest, AScreenWithoutANumberGetsNoLabelAndTheOthersKeepTheirs)
{
    world().removeDisplay(QStringLiteral("DISPLAY-B"));
    sim::DisplaySpec c;
    c.uuid = QStringLiteral("DISPLAY-C");
    c.displayID = 3;
    c.frame = QRectF(1512, 0, 1512, 982);
    c.notchLeft = QRectF(0, 944, 662, 38);
    c.notchRight = QRectF(850, 944, 662, 38);
    c.spaces = {{4, 1004, 0, {}}};
    c.currentSpaceID = 4;
    // Without a screen number, C is skipped; A keeps its label and is the only one in panels().
    c.hasScreenNumber = false;
    world().addDisplay(c);
    engine().refresh(false);
    notch.start();
    EXPECT_TRUE(panel("DISPLAY-A") && panel("DISPLAY-A")->isOnScreen());
    EXPECT_FALSE(panel("DISPLAY-C"));
    EXPECT_EQ(notch.panels().size(), 1);
}

TEST_F(NotchNameTest, PreviewDrawsANotchWhereThereIsNone)
{
    world().clear();
    makeDesktops(2);
    // The pointer's place is set before the preview shows.
    sim::movePointer({500, 400});
    notch.showPreview();
    const QList<FloatingPanel*> panels = notch.previewPanels();
    ASSERT_EQ(panels.size(), 2);
    // The same frame standInFrame gives for a 1000 by 800 screen with a 37-point bar.
    EXPECT_EQ(panels[0]->frame(), QRectF(402, 763, 196, 37));
    EXPECT_TRUE(panels[0]->isOnScreen());
    EXPECT_TRUE(notch.isShowing());
    keepRender(render(*panels[0], Qt::white, 2), QStringLiteral("notch-stand-in"));
    advance(3);
    // Showing the preview again 3 s later keeps it up for at least another 1.5 s, then it goes
    // after a further 3 s.
    notch.showPreview();
    advance(1.5);
    EXPECT_TRUE(notch.isShowing());
    advance(3);
    EXPECT_FALSE(notch.isShowing());
    EXPECT_TRUE(notch.previewPanels().isEmpty());
    EXPECT_EQ(announced, 4);
}

} // namespace
