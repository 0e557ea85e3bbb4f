/*
 * Tests MissionControlOverlay against a simulated Mission Control host: how it reads the host's
 * accessibility tree, how it places desktop pills on one OverlayPanel per display, and its press
 * route, which opens Mission Control and presses a desktop's button. The fixture builds one
 * display with three desktops, then makes and starts an overlay whose callbacks record each open
 * change and each close without access. Time moves only through advance(). State is read back
 * through lastPills (keyed by display uuid), changes (short notes), panels and the log report
 * written when a session closes.
 */
#include "MissionControlTest.h"

#include "missioncontrol/OverlayPanel.h"
#include "missioncontrol/PillsView.h"
#include "platform/sim/SessionHooks.h"
#include "support/Literals.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

// Display names of the pills, in their order.
QStringList names(const QList<Pill>& pills)
{
    QStringList result;
    for (const auto& pill : pills)
        result.append(pill.desktop.displayName());
    return result;
}

} // namespace

class OverlayTest : public MissionControlTest {
protected:
    OverlayTest()
    {
        // One display holding three desktops.
        addDisplays({3});
        remake();
    }

    void remake()
    {
        // The old overlay is destroyed before the new one is made, so two are never alive
        // together.
        overlay.reset();
        overlay = makeOverlay();
        // Callbacks are set before start so that no event goes unrecorded.
        overlay->onOpenChange = [this](bool open) { openChanges.append(open); };
        overlay->onClosedWithoutAccess = [this] { ++closedWithoutAccess; };
        overlay->start();
    }

    // Gives an empty list when the display has no pill entry; defaults to D1.
    QList<Pill> shown(const QString& uuid = s("D1")) const
    {
        auto it = overlay->lastPills().find(uuid);
        return it == overlay->lastPills().end() ? QList<Pill>{} : it->second;
    }

    std::unique_ptr<MissionControlOverlay> overlay;
    QList<bool> openChanges;
    // Counts the calls to onClosedWithoutAccess.
    int closedWithoutAccess = 0;
};

// --- sessions and their report ------------------------------------------------------

TEST_F(OverlayTest, SessionWithoutAccessLogsFalseAndNoDataAndCallsTheNotice)
{
    setTrusted(false);
    // Rebuilt after the trust change so the new overlay starts under it.
    remake();
    mc().open();
    advance(0.25);
    EXPECT_TRUE(overlay->isOpen());
    mc().close();
    advance(0.5);
    EXPECT_EQ(openChanges, (QList<bool>{true, false}));
    const QString text = log();
    EXPECT_TRUE(text.contains(s("] opened (noticed by poll)\n"))) << text.toStdString();
    // Without access, the report shows no passes and no data.
    EXPECT_TRUE(text.contains(s("closed (ax=false); 0 passes, 0.0 ms each; open +0.")));
    EXPECT_TRUE(text.contains(s(", row expanded never, layout: none, dock notifications at none; last pass:\n"
                                "(no accessibility data)\n")))
        << text.toStdString();
    EXPECT_EQ(closedWithoutAccess, 1);
    EXPECT_TRUE(overlay->panels().empty());

    // With labels turned off, a second session without access does not call the notice again, so
    // the count stays at 1.
    settings().setMcLabelsEnabled(false);
    mc().open();
    advance(0.25);
    mc().close();
    advance(0.5);
    EXPECT_EQ(closedWithoutAccess, 1);
}

TEST_F(OverlayTest, CollapsedLabelsThenThumbnailsThenTheBarLeavesWithNotesInTheReport)
{
    mc().open();
    advance(0.25);
    ASSERT_EQ(shown().size(), 3);
    // A collapsed row anchors each pill on the desktop's label, and that label's width is recorded
    // under desktop number 1.
    EXPECT_TRUE(shown()[0].isLabelAnchor());
    EXPECT_EQ(overlay->labelWidths().value(1), shown()[0].anchor.width());
    ASSERT_EQ(overlay->changes().size(), 1);
    EXPECT_TRUE(overlay->changes()[0].startsWith(s("collapsed+0.")));
    OverlayPanel* panel = overlay->panels().at(s("D1"));
    EXPECT_TRUE(panel->isVisible());
    // The panel sits at the overlay window level and lets mouse events through; it holds one layer
    // per pill.
    EXPECT_EQ(panel->level(), WindowLevel::missionControlOverlay);
    EXPECT_TRUE(panel->ignoresMouseEvents());
    EXPECT_EQ(panel->pills().layers().size(), 3u);

    // 0.65 s after opening, the row has expanded and the pills move over the thumbnails.
    advance(0.4);
    ASSERT_TRUE(overlay->expandedAt());
    EXPECT_FALSE(shown()[0].isLabelAnchor());
    // Over the thumbnails the pills keep the width of the label they replace.
    EXPECT_EQ(shown()[0].labelWidth, overlay->labelWidths().value(1));
    EXPECT_TRUE(overlay->changes().last().startsWith(s("expanded+0.")));

    mc().close();
    advance(0.5);
    const QString text = log();
    EXPECT_TRUE(text.contains(s("closed (ax=true); "))) << text.toStdString();
    EXPECT_TRUE(text.contains(s(", row expanded +0.")));
    EXPECT_TRUE(text.contains(s(" bar left+0."))) << text.toStdString();
    // The report lists the host notifications with their times since opening, then the last pass
    // with the bar geometry and the item and desktop counts.
    EXPECT_TRUE(text.contains(s("dock notifications at AXSelectedChildrenChanged +0.40s AXUIElementDestroyed +0.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(s("; last pass:\ndisplay 1 bar={{0, -170}, {1512, 150}} items=3 desktops=3\n"
                                "  'Desktop 1' -> ")))
        << text.toStdString();
    // After closing, the panel is hidden.
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(OverlayTest, NotesStopAtTwentyFour)
{
    mc().open();
    advance(0.1);
    // Thirty clicks far outside any bar, 0.6 s apart; notes stop growing at 24.
    for (int i = 0; i < 30; ++i) {
        overlay->handleClick(QPointF(5000, 5000));
        advance(0.6);
    }
    EXPECT_EQ(overlay->changes().size(), 24);
}

TEST_F(OverlayTest, SameGeometryDrawsNothingAndTheTimerSlowsDown)
{
    // The same expandDelay of -1 is set in every test here that checks the collapsed row or the
    // panel's mask after opening.
    mc().setBehavior({.expandDelay = -1});
    mc().open();
    advance(0.1);
    EXPECT_EQ(overlay->geometryInterval(), MissionControlOverlay::fastInterval);
    const auto changes = overlay->changes().size();
    // A second with unchanged geometry adds no note and slows the timer from the fast interval to
    // 0.1 s.
    advance(1.0);
    EXPECT_EQ(overlay->changes().size(), changes);
    EXPECT_DOUBLE_EQ(*overlay->geometryInterval(), 0.1);
    // A host notification speeds it up again for a while.
    mc().postNotification(s("AXFocusedUIElementChanged"));
    advance(0.05);
    EXPECT_EQ(overlay->geometryInterval(), MissionControlOverlay::fastInterval);
}

TEST_F(OverlayTest, StopWhileOpenWritesTheReportAndDropsThePills)
{
    mc().open();
    advance(0.25);
    ASSERT_FALSE(shown().isEmpty());
    // Stopping while open counts as a close: the report is written, the pills and layers are
    // cleared, the panel is hidden and the click tap is off.
    overlay->stop();
    EXPECT_EQ(openChanges, (QList<bool>{true, false}));
    EXPECT_TRUE(log().contains(s("closed (ax=true)")));
    EXPECT_TRUE(overlay->lastPills().empty());
    EXPECT_TRUE(overlay->panels().at(s("D1"))->pills().layers().empty());
    EXPECT_FALSE(overlay->panels().at(s("D1"))->isVisible());
    EXPECT_FALSE(overlay->isClickTapEnabled());
}

TEST_F(OverlayTest, WithoutCompositingThePanelShowsNothingButItsPillsWhereverTheyAre)
{
    // Without a compositor, the panel is cut to its pills by a mask.
    platform::sim::setWindowCompositing(false);
    mc().setBehavior({.expandDelay = -1});
    mc().open();
    advance(0.25);
    OverlayPanel* panel = overlay->panels().at(s("D1"));
    ASSERT_TRUE(panel->isVisible());
    const QRegion sliding = panel->mask();
    // The mask is taken again once the pills finish sliding; it differs from the one taken
    // mid-slide.
    advance(PillsView::moveDuration);
    const QRegion settled = panel->mask();
    EXPECT_NE(sliding, settled) << "the window follows the pills as they slide in";

    QList<QPoint> centres;
    for (const auto& [id, layer] : panel->pills().layers())
        centres.append(QPointF(layer->position().x(), panel->height() - layer->position().y()).toPoint());
    ASSERT_EQ(centres.size(), 3);
    for (const QPoint& centre : centres)
        EXPECT_TRUE(settled.contains(centre));
    // The point midway between the first two pills lies outside the mask.
    EXPECT_FALSE(settled.contains((centres[0] + centres[1]) / 2)) << "nothing between two pills";
    EXPECT_FALSE(settled.contains(QPoint(0, 0)));
    EXPECT_FALSE(settled.contains(QPoint(panel->width() / 2, panel->height() / 2)));
    EXPECT_LT(settled.boundingRect().height(), 40) << "a band of pills, not a screen";

    mc().close();
    advance(0.5);
    EXPECT_FALSE(panel->isVisible());
    // Once no pills remain, the mask's bounding box lies wholly outside the panel.
    EXPECT_FALSE(panel->mask().boundingRect().intersects(panel->rect())) << "no pills, no window";
}

TEST_F(OverlayTest, WhereWindowsBlendThePillsKeepTheirWholeShadowsAndTheCutFollowsTheCompositor)
{
    mc().setBehavior({.expandDelay = -1});
    mc().open();
    advance(0.25 + PillsView::moveDuration);
    OverlayPanel* panel = overlay->panels().at(s("D1"));
    ASSERT_TRUE(panel->isVisible());
    // With compositing on, the mask stays empty.
    EXPECT_TRUE(panel->mask().isEmpty()) << "a blended window needs no cut";

    // Switching compositing off and back on changes the mask at once, without advancing time.
    platform::sim::setWindowCompositing(false);
    const QRegion cut = panel->mask();
    EXPECT_FALSE(cut.isEmpty());
    EXPECT_LT(cut.boundingRect().height(), 40) << "the compositor went: cut to the pills at once";

    platform::sim::setWindowCompositing(true);
    EXPECT_TRUE(panel->mask().isEmpty());
}

// --- clicks ---------------------------------------------------------------------------

TEST_F(OverlayTest, AClickOnAThumbnailHidesThePillsForHalfASecond)
{
    // With expandDelay 0.1 the row has expanded by 0.3 s, when the click tap is on.
    mc().setBehavior({.expandDelay = 0.1});
    mc().open();
    advance(0.3);
    ASSERT_TRUE(overlay->isClickTapEnabled());
    const QPointF centre = *mc().buttonCentre(2);
    mc().mouseDown(centre);
    // A 2-point move between press and release still counts as a click on the thumbnail.
    mc().mouseUp(centre + QPointF(2, 0));
    EXPECT_TRUE(overlay->lastPills().empty());
    EXPECT_TRUE(overlay->changes().last().startsWith(s("click+")));
    // The pills stay hidden at 0.3 s after the click and are back by 0.7 s.
    advance(0.3);
    EXPECT_TRUE(overlay->lastPills().empty());
    advance(0.4);
    EXPECT_EQ(shown().size(), 3);
}

TEST_F(OverlayTest, ClicksOnTheEmptyBarAndDragsChangeNothing)
{
    mc().open();
    advance(0.6);
    const auto before = overlay->changes().size();
    // A click on empty bar space and a 10-point drag both add no note and leave the pills in
    // place.
    mc().click(QPointF(3, 3));
    const QPointF centre = *mc().buttonCentre(1);
    mc().mouseDown(centre);
    mc().mouseUp(centre + QPointF(10, 0));
    EXPECT_EQ(overlay->changes().size(), before);
    EXPECT_EQ(shown().size(), 3);
}

TEST_F(OverlayTest, TapTurnedOffBySystemIsTurnedOnAgainWhileOpen)
{
    mc().open();
    advance(0.1);
    // While open, a tap the system turned off is turned on again.
    mc().disableTapsByTimeout();
    EXPECT_TRUE(overlay->isClickTapEnabled());
    mc().close();
    advance(0.5);
    EXPECT_FALSE(overlay->isClickTapEnabled());
    // After closing, a timeout leaves the tap off.
    mc().disableTapsByTimeout();
    EXPECT_FALSE(overlay->isClickTapEnabled());
}

TEST_F(OverlayTest, RefusedTapLeavesThePillsWorkingAndIsTriedAgainNextTime)
{
    mc().refuseEventTaps(true);
    mc().open();
    advance(0.25);
    // With the tap refused, there is no tap but the pills still show.
    EXPECT_FALSE(overlay->hasClickTap());
    EXPECT_EQ(shown().size(), 3);
    mc().close();
    advance(0.5);
    // The next session asks for the tap again and gets it.
    mc().refuseEventTaps(false);
    mc().open();
    advance(0.25);
    EXPECT_TRUE(overlay->isClickTapEnabled());
}

// --- the press route ------------------------------------------------------------------

TEST_F(OverlayTest, PressRouteOpensMissionControlPressesAfterTheDelayAndConfirms)
{
    std::optional<bool> result;
    // Opens Mission Control at once; the press comes between 0.30 s and 0.34 s.
    overlay->switchTo(3, [&](bool pressed) { result = pressed; });
    EXPECT_TRUE(mc().isOpen());
    advance(0.3);
    EXPECT_EQ(mc().pressCount(), 0);
    advance(0.04);
    EXPECT_EQ(mc().pressCount(), 1);
    // The press switched D1 to desktop 3, but the result arrives only about 0.35 s later.
    EXPECT_EQ(world().currentSpace(s("D1")), 3u);
    EXPECT_FALSE(result);
    advance(0.35);
    EXPECT_EQ(result, true);
    // No pills were drawn while the switch ran.
    EXPECT_TRUE(overlay->changes().isEmpty());
}

TEST_F(OverlayTest, WithMissionControlShowingThePressRouteAndAUsersClickBothPressItsButton)
{
    // With windows shown, the press removes them and still confirms.
    mc().setShowsWindows(true);
    std::optional<bool> result;
    overlay->switchTo(3, [&](bool pressed) { result = pressed; });
    EXPECT_EQ(mc().windows().size(), 1);
    advance(0.34);
    EXPECT_EQ(mc().pressCount(), 1);
    EXPECT_TRUE(mc().windows().isEmpty());
    advance(0.35);
    EXPECT_EQ(result, true);
    EXPECT_EQ(world().currentSpace(s("D1")), 3u);

    // The user opens it and clicks the second desktop's preview.
    mc().open();
    advance(0.6);
    QWidget* window = mc().windows().value(0);
    ASSERT_NE(window, nullptr);
    const QPointF centre = *mc().buttonCentre(2);
    // The user's press and release go straight to Mission Control's window at the second button's
    // centre.
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, centre, centre, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
        QApplication::sendEvent(window, &event);
    }
    EXPECT_EQ(mc().pressCount(), 2);
    EXPECT_EQ(world().currentSpace(s("D1")), 2u);
    // The same press both switched the desktop and shows in the overlay's notes as a click.
    EXPECT_TRUE(overlay->changes().last().startsWith(s("click+"))) << "the overlay saw the click";
    advance(0.5);
    EXPECT_FALSE(overlay->isOpen());
}

TEST_F(OverlayTest, PressThatDoesNotTakeIsPressedOnceMore)
{
    // The first press does not take, so a second one comes about 0.36 s later, and the route still
    // answers true.
    mc().setBehavior({.pressWorks = false});
    std::optional<bool> result;
    overlay->switchTo(2, [&](bool pressed) { result = pressed; });
    advance(0.34);
    EXPECT_EQ(mc().pressCount(), 1);
    advance(0.36);
    EXPECT_EQ(mc().pressCount(), 2);
    EXPECT_EQ(result, true);
}

TEST_F(OverlayTest, PressRouteGivesUpOnAMissingButtonAndClosesMissionControl)
{
    std::optional<bool> result;
    // No desktop 9 exists. The answer false comes between 1.4 s and 1.6 s, Mission Control is
    // closed by 1.9 s, and the desktop stays 1.
    overlay->switchTo(9, [&](bool pressed) { result = pressed; });
    advance(1.4);
    EXPECT_FALSE(result);
    advance(0.2);
    EXPECT_EQ(result, false);
    advance(0.3);
    EXPECT_FALSE(mc().isOpen());
    EXPECT_EQ(world().currentSpace(s("D1")), 1u);
}

TEST_F(OverlayTest, PressRouteWithoutAccessAnswersFalseAtOnce)
{
    setTrusted(false);
    std::optional<bool> result;
    overlay->switchTo(2, [&](bool pressed) { result = pressed; });
    // Without access the callback runs before switchTo returns, and Mission Control is never
    // opened.
    EXPECT_EQ(result, false);
    EXPECT_FALSE(mc().isOpen());
}

TEST_F(OverlayTest, PressRouteOfAGoneOverlayNeverAnswers)
{
    int calls = 0;
    overlay->switchTo(2, [&](bool) { ++calls; });
    // Destroying the overlay before the route ends means the callback never runs.
    overlay.reset();
    advance(2);
    EXPECT_EQ(calls, 0);
}

TEST_F(OverlayTest, HostDyingDuringTheRouteEndsInFalseWithoutAPress)
{
    std::optional<bool> result;
    overlay->switchTo(2, [&](bool pressed) { result = pressed; });
    // A host that dies mid-route gives false, and no press is made.
    mc().killHost();
    advance(2);
    EXPECT_EQ(result, false);
    EXPECT_EQ(mc().pressCount(), 0);
}

// --- what goes on which desktop -------------------------------------------------------

class TwoDisplayOverlayTest : public MissionControlTest {
protected:
    // Two displays with 2 and 3 desktops. The overlay is started and Mission Control opened, and
    // the caller owns the returned overlay.
    std::unique_ptr<MissionControlOverlay> open(platform::sim::MissionControl::Numbering numbering)
    {
        addDisplays({2, 3});
        mc().setBehavior({.numbering = numbering, .expandDelay = -1});
        auto overlay = makeOverlay();
        overlay->start();
        mc().open();
        advance(0.25);
        return overlay;
    }
};

// D1 shows desktops 1 and 2; D2's labels 1, 2 and 3 map to desktops 3 to 5.
TEST_F(TwoDisplayOverlayTest, PerDisplayLabelsMapByPositionOnTheirOwnDisplay)
{
    const auto overlay = open(platform::sim::MissionControl::Numbering::perDisplay);
    const auto& pills = overlay->lastPills();
    ASSERT_EQ(pills.size(), 2u);
    EXPECT_EQ(names(pills.at(s("D1"))), (QStringList{s("Desktop 1"), s("Desktop 2")}));
    // Labels 1, 2, 3 on the second display are its desktops 3, 4 and 5.
    EXPECT_EQ(names(pills.at(s("D2"))), (QStringList{s("Desktop 3"), s("Desktop 4"), s("Desktop 5")}));
    // Its panel covers the second screen, so the pills sit in its coordinates.
    EXPECT_EQ(overlay->panels().at(s("D2"))->frame(), QRectF(1512, 0, 1512, 982));
    // One pill layer for each of D2's three desktops.
    EXPECT_EQ(overlay->panels().at(s("D2"))->pills().layers().size(), 3u);
}

TEST_F(TwoDisplayOverlayTest, GlobalLabelsMapByNumber)
{
    // With global numbering, D2's labels already carry numbers 3 to 5.
    const auto overlay = open(platform::sim::MissionControl::Numbering::global);
    EXPECT_EQ(names(overlay->lastPills().at(s("D2"))), (QStringList{s("Desktop 3"), s("Desktop 4"), s("Desktop 5")}));
}

TEST_F(TwoDisplayOverlayTest, ADisplayThatLeavesTheRowsFadesItsPanelOut)
{
    const auto overlay = open(platform::sim::MissionControl::Numbering::global);
    OverlayPanel* second = overlay->panels().at(s("D2"));
    ASSERT_TRUE(second->isVisible());
    // After the display is removed, the world change is delivered, the engine refreshed and
    // Mission Control's tree rebuilt.
    world().removeDisplay(s("D2"));
    clock().runPending();
    engine().refresh(false);
    mc().rebuild();
    advance(0.05);
    // D2's pills are gone within 0.05 s, while its panel is still fading.
    EXPECT_EQ(overlay->lastPills().count(s("D2")), 0u);
    advance(0.3);
    // The panel is hidden by 0.35 s.
    EXPECT_FALSE(second->isVisible());
}

TEST_F(OverlayTest, UnnamedDesktopsGetPillsOnlyWhenAskedFor)
{
    name(2, s("Mail"));
    // With unnamed desktops hidden, only the named desktop 2 gets a pill.
    settings().setMcShowUnnamed(false);
    mc().open();
    advance(0.25);
    EXPECT_EQ(names(shown()), QStringList{s("Mail")});
    mc().close();
    advance(0.5);
    settings().setMcShowUnnamed(true);
    mc().open();
    advance(0.25);
    EXPECT_EQ(names(shown()), (QStringList{s("Desktop 1"), s("Mail"), s("Desktop 3")}));
}

TEST_F(OverlayTest, PresentationModeWhileOpenRedrawsWithTheNumbersOnly)
{
    name(1, s("Secret plans"));
    mc().setBehavior({.expandDelay = -1});
    mc().open();
    advance(0.25);
    const PillsView& view = overlay->panels().at(s("D1"))->pills();
    ASSERT_EQ(view.measured().size(), 3u);
    EXPECT_EQ(view.measured().begin()->second.text.written(), s("Secret plans"));
    // Turning presentation on while open redraws the label within 0.2 s, showing the number
    // instead of the name and adding a "collapsed" note.
    settings().setPresenting(true);
    advance(0.2);
    EXPECT_EQ(view.measured().begin()->second.text.written(), s("Desktop 1"));
    EXPECT_TRUE(overlay->changes().last().startsWith(s("collapsed")));
}

TEST_F(OverlayTest, LabelsWithoutNumbersMapByPositionOnlyWhenTheCountsAgree)
{
    // A hand-made host tree: labels in words.
    const auto pid = mc().hostPID();
    // Root tagged with display id 1; a spaces group holds the list that holds the buttons.
    const auto root = world().addElement(pid, {}, {{s("AXIdentifier"), s("mc")}, {s("AXDisplayID"), 1}});
    const auto list = world().addElement(
        pid, world().addElement(pid, root, {{s("AXIdentifier"), s("mc.spaces")}}),
        {{s("AXIdentifier"), s("mc.spaces.list")}, {s("AXPosition"), QPointF(0, 0)}, {s("AXSize"), QSizeF(1512, 40)}});
    QList<platform::AX::Element> buttons;
    // Three buttons labelled with a word and no number, 120 points apart.
    for (int i = 0; i < 3; ++i)
        buttons.append(world().addElement(pid, list,
                                          {{s("AXRole"), s("AXButton")},
                                           {s("AXDescription"), s("Bureau")},
                                           {s("AXPosition"), QPointF(100 + 120 * i, 9)},
                                           {s("AXSize"), QSizeF(90, 22)}}));
    mc().open();
    mc().rebuild();
    // The simulated host's own tree is removed, so only the hand-made one is read.
    world().removeElement(mc().rootElement());
    advance(0.25);
    // Three buttons for three desktops: mapped by position.
    EXPECT_EQ(names(shown()), (QStringList{s("Desktop 1"), s("Desktop 2"), s("Desktop 3")}));
    // A fourth button makes the counts disagree, so no pill is shown at all.
    world().addElement(pid, list,
                       {{s("AXRole"), s("AXButton")},
                        {s("AXDescription"), s("Bureau")},
                        {s("AXPosition"), QPointF(500, 9)},
                        {s("AXSize"), QSizeF(90, 22)}});
    advance(0.2);
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(OverlayTest, AButtonAboveItsBarIsMovedDownByTheBarHeight)
{
    const auto pid = mc().hostPID();
    const auto root = world().addElement(pid, {}, {{s("AXIdentifier"), s("mc")}, {s("AXDisplayID"), 1}});
    const auto list = world().addElement(
        pid, world().addElement(pid, root, {{s("AXIdentifier"), s("mc.spaces")}}),
        {{s("AXIdentifier"), s("mc.spaces.list")}, {s("AXPosition"), QPointF(0, 50)}, {s("AXSize"), QSizeF(1512, 40)}});
    // The button's y of 20 lies above the list's top at 50, so it is moved down by the list's
    // height of 40.
    world().addElement(pid, list,
                       {{s("AXRole"), s("AXButton")},
                        {s("AXDescription"), s("Desktop 2")},
                        {s("AXPosition"), QPointF(100, 20)},
                        {s("AXSize"), QSizeF(90, 22)}});
    mc().setBehavior({.expandDelay = -1});
    mc().open();
    world().removeElement(mc().rootElement());
    advance(0.25);
    ASSERT_EQ(shown().size(), 1);
    // Moved from y 20 to 60 (accessibility), so its bottom is 982 - 82 = 900.
    EXPECT_EQ(shown()[0].anchor, QRectF(100, 900, 90, 22));
    // The number read from the label decides which desktop the pill belongs to.
    EXPECT_EQ(shown()[0].desktop.number, 2);
}

TEST_F(OverlayTest, BadLabelsNeverPutAPillOnAnotherDesktop)
{
    const auto pid = mc().hostPID();
    const auto root = world().addElement(pid, {}, {{s("AXIdentifier"), s("mc")}, {s("AXDisplayID"), 1}});
    const auto list = world().addElement(pid, world().addElement(pid, root, {{s("AXIdentifier"), s("mc.spaces")}}),
                                         {{s("AXIdentifier"), s("mc.spaces.list")}});
    // A label with a digit from another script, a zero, a number too big to read, and a valid
    // "Desktop 3".
    const QStringList labels{s("Desktop \u0663"), s("Desktop 0"), s("Desktop 99999999999999999999"),
                             s("Desktop 3")};
    for (int i = 0; i < labels.size(); ++i)
        world().addElement(pid, list,
                           {{s("AXRole"), s("AXButton")},
                            {s("AXDescription"), labels[i]},
                            {s("AXPosition"), QPointF(100 + 100 * i, 9)},
                            {s("AXSize"), QSizeF(90, 22)}});
    mc().setBehavior({.expandDelay = -1});
    mc().open();
    world().removeElement(mc().rootElement());
    advance(0.25);
    EXPECT_EQ(names(shown()), QStringList{s("Desktop 3")});
    // Only the fourth button maps, and its x is 100 + 100 * 3 = 400.
    EXPECT_EQ(shown()[0].anchor.x(), 400);
    // The report still counts all 4 items against the 3 desktops.
    EXPECT_TRUE(overlay->lastReport().contains(s("items=4 desktops=3")));
}

TEST_F(MissionControlTest, WindowManagerHostKeepsTheFastTimerAndGetsLabelBoxPills)
{
    // With major version 27, the settled interval is 1/30 s rather than the slower one.
    world().setOperatingSystemMajorVersion(27);
    addDisplays({2});
    EXPECT_DOUBLE_EQ(MissionControlOverlay::settledInterval(), 1.0 / 30);
    auto overlay = makeOverlay();
    overlay->start();
    mc().setBehavior({.expandDelay = -1});
    mc().open();
    advance(1.0);
    // After a second the timer has still not slowed below 1/30 s.
    EXPECT_DOUBLE_EQ(*overlay->geometryInterval(), 1.0 / 30);
    const auto& pills = overlay->lastPills().at(s("D1"));
    ASSERT_EQ(pills.size(), 2);
    // Pills are anchored on the label box, 23 points tall.
    EXPECT_EQ(pills[0].anchor.height(), 23);
    const PillsView& view = overlay->panels().at(s("D1"))->pills();
    EXPECT_EQ(view.measured().begin()->second.metrics.height, 23);
    // The measured pill is as tall as the box and 2 points wider than the label width.
    EXPECT_EQ(view.measured().begin()->second.metrics.width, pills[0].labelWidth + 2);
}
