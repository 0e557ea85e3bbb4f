/*
 * Exercises the switch HUD, which puts up a timed card per display key, plus toast and preview
 * cards under their own keys, on panels it creates on demand. Each test drives the HUD through
 * show, toast, preview or hideAll, then uses the platform test clock: runPending runs the deferred
 * spring, and advance moves time so timed hides and order-outs fire. Assertions read each
 * HUDPanel's state, frame and window flags. Layout is checked through HUDContent's lines and
 * fitting size, and pixels through renderPanel. The simulated World supplies displays and spaces,
 * and can be resized or cleared per test.
 */
#include "engine/SpaceEngine.h"
#include "platform/Screens.h"
#include "platform/sim/World.h"
#include "store/Settings.h"
#include "store/SpaceStore.h"
#include "support/PlatformTest.h"
#include "support/ShownText.h"
#include "surfaces/HUDContent.h"
#include "surfaces/HUDPanel.h"
#include "surfaces/SwitchHUD.h"
#include "ui/KitFonts.h"
#include "ui/Theme.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

using platform::sim::World;

// Fixture shared by every test: the HUD under test is built on the shared engine and settings, so
// settings changed through the member below reach it directly.
class SwitchHUDTest : public PlatformTest {
protected:
    SwitchHUDTest()
    {
        // Fonts are installed before any card measures text, so line breaking and widths here
        // depend on the kit fonts.
        KitFonts::install();
        // The first simulated display is the primary one; tags shown under this key are placed on
        // it.
        primaryUUID = World::shared().displays().first().uuid;
    }

    // Gives desktop `number` a name and returns it. The name is written to SpaceStore under the
    // desktop's managed ID, not into the returned value; the card's name line reads it from there.
    Desktop named(qint64 number, const QString& name)
    {
        std::optional<Desktop> desktop = SpaceEngine::shared().desktopWithNumber(number);
        EXPECT_TRUE(desktop);
        SpaceStore::shared().change(desktop->managedID(), [&](SpaceMeta& meta) { meta.name = name; });
        return *desktop;
    }

    // Leaves the desktop unnamed, so its card shows the "Desktop N" title with no separate number
    // line.
    Desktop unnamed(qint64 number) { return *SpaceEngine::shared().desktopWithNumber(number); }

    // A second display to the right of the first.
    QString addSecondDisplay()
    {
        // The new display begins at x 1512, where the primary one ends; the toast-and-tag test
        // uses that x as the boundary between the two screens.
        platform::sim::DisplaySpec second;
        second.uuid = QStringLiteral("SECOND-DISPLAY");
        second.frame = QRectF(1512, 0, 1920, 1080);
        platform::sim::SpaceSpec space;
        // One space with matching id and managed ID, so the display has a desktop of its own.
        space.id = 90;
        space.managedID = 90;
        second.spaces = {space};
        World::shared().addDisplay(second);
        return second.uuid;
    }

    Settings& settings = Settings::shared();
    SwitchHUD hud{SpaceEngine::shared(), Settings::shared()};
    QString primaryUUID;
};

// Draws a panel's content into an image of ceil(width × scale) by ceil(height × scale) device
// pixels; for example, 200.5 points at scale 2 gives 401 pixels. The device pixel ratio keeps
// painting in points, so callers multiply point coordinates by `scale` when reading pixels. The
// black fill makes anything left transparent read as pure black and lets a translucent fill be
// checked as premultiplied over black.
QImage renderPanel(HUDPanel& panel, double scale)
{
    QImage image(QSize(int(std::ceil(panel.width() * scale)), int(std::ceil(panel.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::black);
    // The content widget is resized to the panel first, so it lays out at the panel's current
    // size.
    panel.content().resize(panel.size());
    panel.content().render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// --- presenting and hiding ---------------------------------------------------

TEST_F(SwitchHUDTest, ATagSpringsInOnTheNextTurnAndIsOrderedOutAfterItsFade)
{
    // show orders the panel front at once; its visibility is switched on only when the clock next
    // runs pending work.
    hud.show(named(2, QStringLiteral("Mail")), primaryUUID);
    HUDPanel* panel = hud.panel(primaryUUID);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isOnScreen());
    // Ordered front, but the spring has not run yet.
    EXPECT_FALSE(panel->state().visible());
    EXPECT_FALSE(hud.isShowing());

    clock().runPending();
    EXPECT_TRUE(panel->state().visible());
    EXPECT_TRUE(hud.isShowing());
    // One second lets the spring settle, so the shown amount is close to 1.
    advance(1.0);
    EXPECT_NEAR(panel->state().shownAmount(), 1.0, 0.01);

    advance(0.21); // 1.21 s: past the default 1.2 s duration
    EXPECT_FALSE(panel->state().visible());
    EXPECT_TRUE(panel->isOnScreen());
    advance(0.2); // 1.41 s: the fade is over, the panel not yet ordered out
    EXPECT_DOUBLE_EQ(panel->state().shownAmount(), 0.0);
    EXPECT_TRUE(panel->isOnScreen());
    advance(0.05); // 1.46 s > 1.2 + 0.24
    EXPECT_FALSE(panel->isOnScreen());
    EXPECT_FALSE(hud.isShowing());
}

// The first show's hide stays scheduled for 1.2 s. The second show at 0.5 s moves the real hide to
// 1.7 s and the order-out to 1.94 s.
TEST_F(SwitchHUDTest, ASecondSwitchRestartsTheDurationAndTheFirstHideDoesNothing)
{
    hud.show(named(1, QStringLiteral("Code")), primaryUUID);
    clock().runPending();
    advance(0.5);
    hud.show(named(2, QStringLiteral("Mail")), primaryUUID);
    HUDPanel* panel = hud.panel(primaryUUID);
    // Still shown: the content changes in place.
    EXPECT_TRUE(panel->state().visible());
    EXPECT_EQ(panel->state().desktop()->displayName(), QStringLiteral("Mail"));
    // The second show may queue its own spring, so pending work runs again before time moves on.
    clock().runPending();

    advance(0.75); // 1.25 s: the first showing's hide is due and must not act
    EXPECT_TRUE(panel->state().visible());
    EXPECT_TRUE(panel->isOnScreen());
    advance(0.5); // 1.75 s = 0.5 + 1.2 + 0.05
    EXPECT_FALSE(panel->state().visible());
    advance(0.2); // 1.95 s, past 1.7 + 0.24
    EXPECT_FALSE(panel->isOnScreen());
}

TEST_F(SwitchHUDTest, ToastsAndTagsUseTheirOwnPanelsAndShowTogether)
{
    // The tag is keyed by the second display's UUID; the toast always uses SwitchHUD::toastKey,
    // whatever display is named.
    const QString second = addSecondDisplay();
    hud.show(unnamed(1), second);
    hud.toast(QStringLiteral("Moved Mail to Desktop 2"), QStringLiteral("link"), 2.0);
    clock().runPending();
    HUDPanel* tag = hud.panel(second);
    HUDPanel* toast = hud.panel(SwitchHUD::toastKey);
    ASSERT_TRUE(tag && toast);
    EXPECT_TRUE(tag->state().visible());
    EXPECT_TRUE(toast->state().visible());
    EXPECT_FALSE(toast->state().desktop());
    EXPECT_EQ(toast->state().toast()->symbol, QStringLiteral("link"));
    // The tag sits on its display, the toast on the main screen.
    EXPECT_GE(tag->frame().left(), 1512);
    EXPECT_LT(toast->frame().right(), 1512);

    // The toast's own duration, not the tag's.
    advance(2.05);
    EXPECT_FALSE(toast->state().visible());
    EXPECT_FALSE(tag->state().visible());
}

// hideAll orders both panels out at once. The five-second advance checks that no hide or order-out
// still queued puts anything back on screen.
TEST_F(SwitchHUDTest, HideAllTakesEveryCardAwayAndCancelsTheTimedSteps)
{
    hud.show(unnamed(1), primaryUUID);
    hud.toast(QStringLiteral("Hello"), QStringLiteral("link"));
    clock().runPending();
    hud.hideAll();
    EXPECT_FALSE(hud.isShowing());
    EXPECT_FALSE(hud.panel(primaryUUID)->isOnScreen());
    EXPECT_FALSE(hud.panel(SwitchHUD::toastKey)->isOnScreen());
    advance(5);
    EXPECT_FALSE(hud.panel(primaryUUID)->isOnScreen());
    EXPECT_FALSE(hud.isShowing());
}

// Here hideAll runs while the spring is still pending; that spring must not make the card visible
// afterwards.
TEST_F(SwitchHUDTest, HideAllBeforeTheSpringKeepsTheCardHidden)
{
    hud.show(unnamed(1), primaryUUID);
    hud.hideAll();
    clock().runPending();
    EXPECT_FALSE(hud.panel(primaryUUID)->state().visible());
    EXPECT_FALSE(hud.isShowing());
}

// --- what counts as a switch tag --------------------------------------------

TEST_F(SwitchHUDTest, AToastAloneIsNoSwitchTagShowing)
{
    // A toast alone on screen, with a five-second duration; isShowing reports only switch tags.
    hud.toast(QStringLiteral("Turned on macOS shortcuts"), QStringLiteral("keyboard"), 5.0);
    clock().runPending();
    ASSERT_TRUE(hud.panel(SwitchHUD::toastKey)->state().visible());
    EXPECT_FALSE(hud.isShowing());

    // A tag beside the toast shows; once it hid, the toast still up does not count.
    hud.show(unnamed(1), primaryUUID);
    clock().runPending();
    EXPECT_TRUE(hud.isShowing());
    // At 1.5 s the tag is past its 1.2 s, while the toast has until 5 s.
    advance(1.5);
    EXPECT_TRUE(hud.panel(SwitchHUD::toastKey)->state().visible());
    EXPECT_FALSE(hud.isShowing());
}

TEST_F(SwitchHUDTest, ThePreviewIsASwitchTag)
{
    hud.preview();
    clock().runPending();
    EXPECT_TRUE(hud.isShowing());
}

// --- screens and placement ---------------------------------------------------

TEST_F(SwitchHUDTest, AnUnknownDisplayShowsOnTheMainScreenButKeepsItsKey)
{
    // With no display of this UUID, the card is placed on the main screen but is still stored and
    // found under the key it was given.
    hud.show(unnamed(1), QStringLiteral("NO-SUCH-DISPLAY"));
    HUDPanel* panel = hud.panel(QStringLiteral("NO-SUCH-DISPLAY"));
    ASSERT_TRUE(panel);
    const platform::Screen main = *platform::Screens::mainScreen();
    EXPECT_TRUE(main.frame.contains(panel->frame()));
}

TEST_F(SwitchHUDTest, WithoutScreensNothingIsShown)
{
    // With every display removed, neither show nor toast creates a panel, so both lookups return
    // null.
    World::shared().clear();
    hud.show(unnamed(1), primaryUUID);
    hud.toast(QStringLiteral("x"), QStringLiteral("link"));
    EXPECT_FALSE(hud.panel(primaryUUID));
    EXPECT_FALSE(hud.panel(SwitchHUD::toastKey));
}

TEST_F(SwitchHUDTest, PositionsFollowTheVisibleFrame)
{
    // Placement is measured against the visible frame, not the full frame.
    const platform::Screen screen = *platform::Screens::mainScreen();
    const QRectF visible = screen.visibleFrame;

    hud.show(unnamed(1), primaryUUID);
    QRectF frame = hud.panel(primaryUUID)->frame();
    EXPECT_NEAR(frame.center().x(), visible.center().x(), 1);
    EXPECT_NEAR(frame.center().y(), visible.center().y(), 1);

    // Each show applies the current position setting again, so the same desktop is shown after
    // every change.
    settings.setHudPosition(HUDPosition::top);
    hud.show(unnamed(1), primaryUUID);
    frame = hud.panel(primaryUUID)->frame();
    // y grows upwards: the panel's top edge is 24 points below the visible top.
    EXPECT_NEAR(visible.y() + visible.height() - (frame.y() + frame.height()), HUDPanel::topInset, 1);

    settings.setHudPosition(HUDPosition::bottom);
    hud.show(unnamed(1), primaryUUID);
    frame = hud.panel(primaryUUID)->frame();
    // With y growing upwards, frame.y − visible.y is the gap between the card and the bottom of
    // the visible area.
    EXPECT_NEAR(frame.y() - visible.y(), HUDPanel::bottomInset, 1);
}

TEST_F(SwitchHUDTest, AWideCardIsCutToTheScreenWidthButNeverInHeight)
{
    // A 400 × 300 display with a 400 × 280 visible frame, far narrower than a card for a
    // 200-character name.
    World::shared().setDisplayFrame(primaryUUID, QRectF(0, 0, 400, 300), QRectF(0, 0, 400, 280));
    hud.show(named(1, QString(200, QLatin1Char('W'))), primaryUUID);
    HUDPanel* panel = hud.panel(primaryUUID);
    // A fresh HUDContent on the panel's state gives the uncut size. The width is capped at the
    // 400-point screen, while the height stays the fitting height plus the panel padding.
    const QSizeF fitting = HUDContent(panel->state(), true).fittingSize();
    EXPECT_NEAR(panel->frame().width(), 400, 1);
    EXPECT_NEAR(panel->frame().height(), fitting.height() + HUDPanel::padding, 1);
    // The name is cut on one line to fit, and so is every other.
    const HUDContent::Lines lines = panel->content().lines(400);
    EXPECT_TRUE(lines.name.endsWith(QStringLiteral("\u2026")));
    // For each name the helper passes in, the lambda shows it, lets the card settle, resizes the
    // content and returns the texts actually drawn.
    EXPECT_TRUE(eachShowsOnOneLine([&](const QString& name) {
        hud.show(named(1, name), primaryUUID);
        advance(1);
        panel->content().resize(panel->size());
        return drawnTexts(panel->content());
    }));
}

TEST_F(SwitchHUDTest, PreviewShowsTheActiveDesktopUnderItsOwnKey)
{
    // The preview shows the engine's active desktop under SwitchHUD::previewKey and creates no
    // panel under the primary display's key.
    const Desktop active = *SpaceEngine::shared().activeDesktop();
    hud.preview();
    HUDPanel* panel = hud.panel(SwitchHUD::previewKey);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->state().desktop()->id(), active.id());
    EXPECT_FALSE(hud.panel(primaryUUID));
}

TEST_F(SwitchHUDTest, ThePanelIsAClickThroughPanelAboveEverything)
{
    hud.show(unnamed(1), primaryUUID);
    HUDPanel* panel = hud.panel(primaryUUID);
    // Screen-saver level puts the card above ordinary windows; ignoring the mouse lets clicks pass
    // through to whatever lies below.
    EXPECT_EQ(panel->level(), WindowLevel::screenSaver);
    EXPECT_TRUE(panel->ignoresMouseEvents());
    EXPECT_FALSE(panel->canBecomeKeyWindow());
    EXPECT_FALSE(panel->hasShadow());
    EXPECT_TRUE(panel->joinsAllSpaces());
}

// --- the card ----------------------------------------------------------------------

TEST_F(SwitchHUDTest, TheNumberLineAppearsOnlyForANamedDesktopWhenAsked)
{
    // The content reads the state it was built on, so later changes to `state` show up in the next
    // lines() call.
    HUDState state;
    HUDContent content(state, true);
    state.setDesktop(unnamed(3));
    EXPECT_EQ(content.lines(800).name, QStringLiteral("Desktop 3"));
    EXPECT_FALSE(content.lines(800).number);

    // Once named, the title is the name and "Desktop 3" moves to the number line.
    state.setDesktop(named(3, QStringLiteral("Music")));
    EXPECT_EQ(content.lines(800).name, QStringLiteral("Music"));
    EXPECT_EQ(content.lines(800).number, QStringLiteral("Desktop 3"));

    state.setShowNumber(false);
    EXPECT_FALSE(content.lines(800).number);
}

TEST_F(SwitchHUDTest, PresentationModeShowsOnlyTheNumber)
{
    HUDState state;
    HUDContent content(state, true);
    const Desktop desktop = named(2, QStringLiteral("Secret"));
    // With presenting on, a custom name is hidden: the title falls back to "Desktop 2" and no
    // number line is drawn.
    settings.setPresenting(true);
    state.setDesktop(desktop);
    EXPECT_EQ(content.lines(800).name, QStringLiteral("Desktop 2"));
    EXPECT_FALSE(content.lines(800).number);
}

// The toast's lines as its panel draws them, joined again.
QString shownText(HUDPanel& panel)
{
    return panel.content().lines(panel.width()).toast.join(QLatin1Char(' '));
}

TEST_F(SwitchHUDTest, ALongToastGrowsWiderToShowItsWholeTextOnTwoLines)
{
    const QString text = QStringLiteral("Turned on macOS shortcuts \u23031\u2013\u23034 so switching is instant (the Dock "
                                        "restarted to load them). Change any time in System Settings \u2192 Keyboard.");
    hud.toast(text, QStringLiteral("keyboard"), 5.0);
    clock().runPending();
    HUDPanel* panel = hud.panel(SwitchHUD::toastKey);
    ASSERT_TRUE(panel);
    const HUDContent::Lines lines = panel->content().lines(panel->width());
    EXPECT_EQ(lines.toast.size(), 2);
    EXPECT_EQ(shownText(*panel), text);
    EXPECT_FALSE(shownText(*panel).contains(QStringLiteral("\u2026")));
    // Wider than the usual 380 points of text, within the screen.
    const double usual = 380 + 2 * 18 + 18 + 12 + 2 * HUDContent::outerPadding + HUDPanel::padding;
    EXPECT_GT(panel->frame().width(), usual);
    EXPECT_LE(panel->frame().width(), platform::Screens::mainScreen()->frame.width());

    // A short one keeps its natural width, on one line: a pasted break is a blank.
    hud.toast(QStringLiteral("Short"), QStringLiteral("link"));
    // 300 points under the usual width shows that a short toast is not widened to match the long
    // one.
    EXPECT_LT(panel->frame().width(), usual - 300);
    // The newline and tab each become a single blank, giving one line.
    hud.toast(QStringLiteral("Short\nand\tsweet"), QStringLiteral("link"));
    EXPECT_EQ(panel->content().lines(panel->width()).toast, QStringList{QStringLiteral("Short and sweet")});
}

TEST_F(SwitchHUDTest, AToastTooLongForTheScreenTakesMoreLinesAndOnlyANameItQuotesIsCut)
{
    // At 700 points wide, sixty words cannot fit on two lines even at full screen width, so the
    // toast wraps to more lines.
    World::shared().setDisplayFrame(primaryUUID, QRectF(0, 0, 700, 500), QRectF(0, 0, 700, 480));
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words << QStringLiteral("word") + QString::number(i);
    const QString text = words.join(QLatin1Char(' '));
    hud.toast(text, QStringLiteral("link"));
    HUDPanel* panel = hud.panel(SwitchHUD::toastKey);
    ASSERT_TRUE(panel);
    EXPECT_NEAR(panel->frame().width(), 700, 1);
    EXPECT_GT(panel->content().lines(panel->width()).toast.size(), 2);
    EXPECT_EQ(shownText(*panel), text);
    // Every line is drawn inside the card.
    const QRectF card = panel->content().cardRect();
    EXPECT_GE(card.left(), 0);
    EXPECT_LE(card.right(), panel->width());

    // A name it quotes is cut to two lines of the usual width, its words
    // whole, "…" drawn at the name's own end; a line that starts inside a
    // right-to-left name reads right to left as the name does.
    for (const QString& name : longNamesOfBothDirections()) {
        hud.toast({QStringLiteral("Moved Mail to "), name, QString()}, QStringLiteral("link"));
        const QStringList lines = panel->content().lines(panel->width()).toast;
        ASSERT_EQ(lines.size(), 2) << name.toStdString();
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Moved Mail to ")));
        // The card keeps the usual width, allowing one point of slack, instead of widening for the
        // long name.
        EXPECT_LE(panel->content().cardRect().width(), 380 + 2 * 18 + 18 + 12 + 1);
        advance(1);
        panel->content().resize(panel->size());
        const QStringList drawn = drawnTexts(panel->content());
        EXPECT_FALSE(drawn.filter(QStringLiteral("Moved Mail to ")).isEmpty());
        // The last line is checked for "…" at the end the name reads from, using the 14-point
        // medium font the toast is measured with.
        EXPECT_TRUE(ellipsisAtItsOwnEnd(lines.last(), platform::OneLineText::isRightToLeft(name), Theme::font(14, QFont::Medium)));
    }
}

TEST_F(SwitchHUDTest, TheLargeSizeScalesTheCardButNotTheOuterPadding)
{
    HUDState state;
    HUDContent content(state, true);
    state.setToast(HUDState::Toast{QStringLiteral("Hi"), QStringLiteral("link")});
    // Outer padding is taken off both sides because it does not scale; if the regular card were 50
    // points tall, the large one would be about 65.
    const double regular = content.fittingSize().height() - 2 * HUDContent::outerPadding;
    state.setSize(HUDSize::large);
    const double large = content.fittingSize().height() - 2 * HUDContent::outerPadding;
    EXPECT_NEAR(large / regular, 1.3, 0.02);
}

TEST_F(SwitchHUDTest, AnEmptyStateDrawsNothing)
{
    hud.show(unnamed(1), primaryUUID);
    HUDPanel* panel = hud.panel(primaryUUID);
    clock().runPending();
    advance(1);
    // Clearing the desktop after the card is fully shown leaves a state with neither desktop nor
    // toast. Every seventh pixel must still be black.
    panel->state().setDesktop(std::nullopt);
    const QImage image = renderPanel(*panel, 1);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::black));
}

// Rendered at scale 2, so each point coordinate is doubled when sampling.
TEST_F(SwitchHUDTest, TheShownCardIsDrawnOnItsFillAndRenders)
{
    hud.show(named(2, QStringLiteral("Mail")), primaryUUID);
    HUDPanel* panel = hud.panel(primaryUUID);
    clock().runPending();
    advance(1);
    const QImage tag = renderPanel(*panel, 2);
    // The image is only saved for viewing; nothing is asserted about the file.
    tag.save(QStringLiteral("/tmp/tessaroom-switch-tag.png"));
    const QRectF card = panel->content().cardRect();
    // Just inside the card's right edge, away from text: the fill over black.
    const QPointF inside(card.right() - 6, card.center().y());
    const QColor fill = Theme::tagFill();
    const QColor seen = tag.pixelColor(int(inside.x() * 2), int(inside.y() * 2));
    // Over black, a premultiplied fill reads as colour × alpha; a red of 0.4 at alpha 0.5 would
    // read 0.2.
    EXPECT_NEAR(seen.redF(), fill.redF() * fill.alphaF(), 0.03);
    EXPECT_NEAR(seen.blueF(), fill.blueF() * fill.alphaF(), 0.03);

    hud.toast(QStringLiteral("Tessaroom doesn't know the link tessaroom://nowhere"), QStringLiteral("link"));
    clock().runPending();
    advance(1);
    renderPanel(*hud.panel(SwitchHUD::toastKey), 2).save(QStringLiteral("/tmp/tessaroom-toast.png"));
}

TEST_F(SwitchHUDTest, AHiddenCardIsTransparent)
{
    hud.show(named(2, QStringLiteral("Mail")), primaryUUID);
    HUDPanel* panel = hud.panel(primaryUUID);
    // Rendered before the spring runs, so the card is still hidden and its centre stays black.
    const QImage image = renderPanel(*panel, 1);
    const QPointF centre = panel->content().cardRect().center();
    EXPECT_EQ(image.pixelColor(centre.toPoint()), QColor(Qt::black));
}

} // namespace
