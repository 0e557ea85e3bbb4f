/*
 * Tests of StatusBarController, the menu bar tile, covering the button's title, image and tooltip
 * and the item's length under each menu bar style, the skipping of unchanged redraws, and redraws
 * driven by the engine's notifications. They also cover stepping aside for the notch label,
 * padding the image, cutting awkward names and the tray's icon form. The fixture builds one
 * display and a controller on the shared commands, and counts tileChanged notifications. Each test
 * changes settings, store or world state, then calls render() or refresh() and inspects the button
 * and status item.
 */
#include "MenuBarTest.h"

#include "menubar/StatusBarController.h"
#include "platform/Graphemes.h"
#include "platform/NotificationCenter.h"
#include "platform/OneLineText.h"
#include "store/Palette.h"
#include "store/SpaceStore.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Starts on display D1 with desktops 11, 12 and 13, where 11 is current and named "Mail"; unnamed
// desktops show as "Desktop N".
class TileTest : public MenuBarTest {
protected:
    TileTest()
    {
        addDisplay(QStringLiteral("D1"), {11, 12, 13}, 11);
        name(11, QStringLiteral("Mail"));
    }

    platform::StatusBarButton& button() { return *tile->button(); }
    // Number of tileChanged notifications posted since the fixture was built, used to check that
    // stepping aside and coming back each post exactly one.
    int tileChangedCount() const { return *tileChanges; }

    // Members are destroyed in reverse order, so the subscription ends before the counter and the
    // tile go. The lambda holds its own copy of the shared_ptr, so the count it bumps stays alive
    // while it can still be called.
    std::unique_ptr<StatusBarController> tile = std::make_unique<StatusBarController>(commands);
    std::shared_ptr<int> tileChanges = std::make_shared<int>(0);
    platform::NotificationCenter::Subscription tileChangedWatch = platform::NotificationCenter::defaultCenter().observe(
        MenuBarNotifications::tileChanged(), [count = tileChanges] { ++*count; });
};

} // namespace

// --- drawing by style ---

TEST_F(TileTest, ShowsTheTileImageAndTheNameWithADesktopTooltip)
{
    tile->render();
    // Snapshot at scale 4, saved for visual inspection only; nothing here asserts on it.
    savePicture(button().snapshot(4), QStringLiteral("tile.png"));
    // The leading space keeps the name off the image in the default style.
    EXPECT_EQ(button().title(), QStringLiteral(" Mail"));
    ASSERT_FALSE(button().image().isNull());
    EXPECT_EQ(button().image().devicePixelRatio(), 2);
    // 34×34 pixels at ratio 2 is a 17×17 point tile.
    EXPECT_EQ(button().image().size(), QSize(34, 34));
    EXPECT_EQ(button().toolTip(), QStringLiteral("Mail · Desktop 1"));
    EXPECT_EQ(tile->item().length(), platform::StatusItem::variableLength);
    EXPECT_EQ(tile->item().autosaveName(), QStringLiteral("Tessaroom"));
    EXPECT_EQ(MenuBarNotifications::tileChanged(), QStringLiteral("app.menuBarTileChanged"));
}

TEST_F(TileTest, NameOnlyStyleSpellsOutTheBadgesWaitingElsewhere)
{
    settings().setMenuBarStyle(MenuBarStyle::nameOnly);
    // A badge "3" on an app in desktop 12, which is not current, counts as waiting elsewhere;
    // nameOnly spells it in the title and the tooltip instead of drawing an image.
    SpaceApp mail{501, QStringLiteral("Mail"), {}, QStringLiteral("3")};
    engine().setSampleApps(SpaceEngine::AppsMap{{12, {mail}}});
    tile->render();
    EXPECT_EQ(button().title(), QStringLiteral("Mail · 3"));
    EXPECT_TRUE(button().image().isNull());
    EXPECT_EQ(button().toolTip(), QStringLiteral("Mail · Desktop 1 · 3 waiting on another desktop"));
}

TEST_F(TileTest, IconOnlyStyleHasNoTitleAndNoWidthCap)
{
    settings().setMenuBarStyle(MenuBarStyle::iconOnly);
    // A cap of 10 would cut any title, but iconOnly has no title, so the length stays variable.
    settings().setMenuBarMaxWidth(10);
    tile->render();
    EXPECT_EQ(button().title(), QString());
    EXPECT_FALSE(button().image().isNull());
    EXPECT_EQ(tile->item().length(), platform::StatusItem::variableLength);
}

TEST_F(TileTest, NumberAndNameStyleDrawsTheNumberTileEvenForAnIconDesktop)
{
    SpaceStore::shared().change(11, [](SpaceMeta& meta) { meta.icon = SpaceIcon::emoji(QStringLiteral("🚀")); });
    tile->render();
    // Kept so the number tile drawn under numberAndName can be shown to differ from the emoji
    // drawn under the default style.
    const QImage withIcon = button().image();
    settings().setMenuBarStyle(MenuBarStyle::numberAndName);
    tile->render();
    EXPECT_EQ(button().title(), QStringLiteral(" Mail"));
    EXPECT_NE(button().image(), withIcon);
}

TEST_F(TileTest, ANameWiderThanTheCapFixesTheLengthAndCutsTheTitle)
{
    name(11, QStringLiteral("A rather long desktop name that does not fit in the menu bar at all"));
    tile->render();
    // 220 is the cap; once the name is too wide the item gets a fixed length and the title ends in
    // an ellipsis (U+2026). Compact drops the title and releases the length.
    EXPECT_EQ(tile->item().length(), 220);
    EXPECT_TRUE(button().displayedTitle().endsWith(QChar(0x2026)));
    tile->setCompact(true);
    tile->render();
    EXPECT_EQ(tile->item().length(), platform::StatusItem::variableLength);
    EXPECT_EQ(button().title(), QString());
}

// --- redrawing ---

TEST_F(TileTest, ASecondRenderWithNothingChangedTouchesNothing)
{
    tile->render();
    // Writes a marker behind the controller's back; if the second render redrew anything, the
    // marker would be overwritten.
    button().setTitle(QStringLiteral("marker"));
    tile->render();
    EXPECT_EQ(button().title(), QStringLiteral("marker"));
}

TEST_F(TileTest, RedrawsOnTheEnginesNotifications)
{
    tile->render();
    world().setCurrentSpace(QStringLiteral("D1"), 12);
    // No render() follows, so the new title and tooltip show the controller redraws on the
    // notifications by itself.
    refresh(); // posts the engine's notifications
    EXPECT_EQ(button().title(), QStringLiteral(" Desktop 2"));
    EXPECT_EQ(button().toolTip(), QStringLiteral("Desktop 2 · Desktop 2"));
}

TEST_F(TileTest, WithoutADesktopShowsSpacesAndDrawsTheSameDesktopAgainWhenItReturns)
{
    tile->render();
    // A full-screen space is current: no ordinary desktop is active.
    world().addSpace(QStringLiteral("D1"), {14, 14, 4, {}});
    world().setCurrentSpace(QStringLiteral("D1"), 14);
    refresh();
    ASSERT_FALSE(engine().activeDesktop());
    // With no active desktop the tile falls back to "Spaces" and reports rendered() false.
    // Returning to desktop 11 must then draw it in full again, although 11 was also the last
    // desktop drawn before the full-screen space.
    tile->render();
    EXPECT_EQ(button().title(), QStringLiteral("Spaces"));
    EXPECT_TRUE(button().image().isNull());
    EXPECT_FALSE(tile->rendered());

    world().setCurrentSpace(QStringLiteral("D1"), 11);
    refresh();
    tile->render();
    EXPECT_EQ(button().title(), QStringLiteral(" Mail"));
    EXPECT_FALSE(button().image().isNull());
}

TEST_F(TileTest, ADesktopRemovedBeforeTheCurrentOneRenumbersTheTile)
{
    world().setCurrentSpace(QStringLiteral("D1"), 12);
    name(12, QStringLiteral("Work"));
    refresh();
    tile->render();
    EXPECT_EQ(button().toolTip(), QStringLiteral("Work · Desktop 2"));
    const QImage before = button().image();

    // Removing 11 makes 12 the first desktop, so the tooltip number drops to 1 and the drawn
    // number changes the image.
    world().removeSpace(11);
    refresh();
    tile->render();
    EXPECT_EQ(button().toolTip(), QStringLiteral("Work · Desktop 1"));
    EXPECT_NE(button().image(), before);
}

TEST_F(TileTest, AStyleChangeEndsCompactAndShowsTheFullTile)
{
    tile->setCompact(true);
    tile->render();
    EXPECT_EQ(button().title(), QString());
    // Changing the style alone clears compact and brings the title back.
    settings().setMenuBarStyle(MenuBarStyle::nameOnly);
    tile->render();
    EXPECT_FALSE(tile->compact());
    EXPECT_EQ(button().title(), QStringLiteral("Mail"));
}

// --- stepping aside for the notch label ---

TEST_F(TileTest, StepsAsideOnceForAShowingNotchLabelAndComesBack)
{
    bool labelShowing = true;
    // The hook reports whether the notch label is showing; the tile only steps aside when it is
    // set and the label shows.
    tile->setNotchLabelVisible([&] { return labelShowing; });
    settings().setNotchEnabled(true);
    settings().setTileHiddenBesideNotch(true);
    tile->render();
    // Two renders in the same state must step aside only once: one notification and one log line.
    tile->render();
    EXPECT_FALSE(tile->item().isVisible());
    EXPECT_EQ(tile->presence(), TilePresence::steppedAside);
    EXPECT_EQ(tileChangedCount(), 1);
    EXPECT_EQ(switchLog().count(QStringLiteral("menu bar tile steps aside for the notch label")), 1);

    // Turning the setting off restores the tile and posts a second notification.
    settings().setTileHiddenBesideNotch(false);
    tile->render();
    EXPECT_TRUE(tile->item().isVisible());
    EXPECT_EQ(tileChangedCount(), 2);
    EXPECT_TRUE(switchLog().contains(QStringLiteral("menu bar tile is back")));
    EXPECT_EQ(tile->presence(), TilePresence::inBar);
}

TEST_F(TileTest, WithoutTheHookTheTileNeverStepsAside)
{
    // Both settings are on, but with no hook set the tile stays visible and posts nothing.
    settings().setNotchEnabled(true);
    settings().setTileHiddenBesideNotch(true);
    tile->render();
    EXPECT_TRUE(tile->item().isVisible());
    EXPECT_EQ(tileChangedCount(), 0);
}

// --- placing the image ---

TEST_F(TileTest, PaddingAddsOneEmptyPointBelowTheTileFromVersion27On)
{
    // The margin is in points: bottomMargin(26) is 0 and bottomMargin(27) is 1.
    EXPECT_EQ(StatusBarController::bottomMargin(26), 0);
    EXPECT_EQ(StatusBarController::bottomMargin(27), 1);
    QImage tileImage(34, 34, QImage::Format_ARGB32_Premultiplied);
    tileImage.setDevicePixelRatio(2);
    tileImage.fill(Qt::red);
    // A zero margin hands back an image equal to the input.
    EXPECT_EQ(StatusBarController::padded(tileImage, 0), tileImage);
    const QImage padded = StatusBarController::padded(tileImage, 1);
    // One point at ratio 2 is two pixel rows: 34 + 2 = 36. Rows 0 to 33 keep the tile and the new
    // rows at the bottom stay transparent.
    EXPECT_EQ(padded.size(), QSize(34, 36));
    EXPECT_EQ(padded.devicePixelRatio(), 2);
    EXPECT_EQ(padded.pixelColor(5, 0), QColor(Qt::red));
    EXPECT_EQ(padded.pixelColor(5, 33), QColor(Qt::red));
    EXPECT_EQ(padded.pixelColor(5, 35).alpha(), 0);
}

// --- awkward names ---

TEST_F(TileTest, HugeMultilineRightToLeftAndEmojiNamesStayWithinTheCap)
{
    // Each name with its one line as shown.
    const QString family = QStringLiteral("👩‍👩‍👧‍👦");
    const QString flags = QStringLiteral("🇩🇪").repeated(30);
    const std::vector<std::pair<QString, QString>> names = {
        {QString(10000, u'W'), QString(10000, u'W')},
        {QStringLiteral("first line\nsecond line\r\nthird"), QStringLiteral("first line second line third")},
        {QStringLiteral("a\ttab\u009Cand\u2028more"), QStringLiteral("a tab and more")},
        {QStringLiteral("שולחן עבודה ראשי עם שם ארוך מאוד באמת"), QStringLiteral("שולחן עבודה ראשי עם שם ארוך מאוד באמת")},
        {QStringLiteral("👩‍👩‍👧‍👦🏳️‍🌈🇩🇪 family flags and more words here"),
         QStringLiteral("👩‍👩‍👧‍👦🏳️‍🌈🇩🇪 family flags and more words here")},
        {family + flags, family + flags}};
    // For every name, the item must fit the 220 point cap on one line. A scale 2 snapshot is 48
    // pixels high (24 points) and at most 440 pixels (220 points) wide.
    for (const auto& [text, line] : names) {
        name(11, text);
        tile->render();
        EXPECT_LE(tile->item().width(), 220) << text.left(20).toStdString();
        EXPECT_FALSE(button().displayedTitle().contains(u'\n'));
        const QImage drawn = button().snapshot(2);
        EXPECT_EQ(drawn.height(), 48);
        EXPECT_LE(drawn.width(), 440);
        // The tooltip cuts the name as the other surfaces do.
        const QString tip = button().toolTip();
        ASSERT_TRUE(tip.endsWith(QStringLiteral(" · Desktop 1"))) << tip.left(20).toStdString();
        // " · Desktop 1" is 12 characters, so what remains is the name as the tooltip shows it.
        QString shown = tip.chopped(12);
        // The extra point allows for rounding in the measured width.
        EXPECT_LE(QFontMetricsF(QToolTip::font()).horizontalAdvance(shown), StatusBarController::toolTipNameWidth + 1);
        // A right-to-left name comes marked to keep its direction.
        if (platform::OneLineText::isRightToLeft(text)) {
            // The name is wrapped as LRM + RLE ... PDF + LRM, two characters on each side, which
            // are stripped before comparing.
            ASSERT_TRUE(shown.startsWith(QStringLiteral("\u200E\u202B")) && shown.endsWith(QStringLiteral("\u202C\u200E")));
            shown = shown.mid(2).chopped(2);
        }
        // Either the whole one-line form shows, or a prefix of it cut at a grapheme boundary plus
        // "…", so no emoji sequence or flag is split.
        EXPECT_TRUE(shown == line
                    || (shown.endsWith(QStringLiteral("…")) && line.startsWith(shown.chopped(1))
                        && platform::Graphemes::isBoundary(line, shown.size() - 1)))
            << shown.toStdString();
        // Only the 10000-character name is sure to be too wide, so only it must end cut.
        EXPECT_TRUE(text.size() < 10000 || shown.endsWith(QStringLiteral("…")));
    }
    savePicture(button().snapshot(2), QStringLiteral("tile-emoji.png"));
}

// --- the tray's icon form ---

namespace {

bool isRed(const QColor& color)
{
    // Loose thresholds accept the antialiased edges of the red badge.
    return color.alpha() > 200 && color.red() > 200 && color.green() < 110 && color.blue() < 110;
}

bool isWhite(const QColor& color)
{
    return color.alpha() > 200 && std::min({color.red(), color.green(), color.blue()}) > 220;
}

// Pixels of the kind inside a rectangle given in points.
int count(const QImage& image, const QRectF& points, bool (*kind)(const QColor&))
{
    // Point edges are scaled by the device pixel ratio; right and bottom take off one because
    // QRect's corners are inclusive. QRectF(0, 0, 10, 10) at ratio 2 covers pixels 0 to 19 on each
    // axis.
    const double scale = image.devicePixelRatio();
    const QRect pixels(QPoint(int(points.left() * scale), int(points.top() * scale)),
                       QPoint(int(points.right() * scale) - 1, int(points.bottom() * scale) - 1));
    int found = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            found += kind(image.pixelColor(x, y)) ? 1 : 0;
    }
    return found;
}

} // namespace

TEST_F(TileTest, EveryStyleShowsTheTrayTheTileOnItsColourAndKeepsTheNameInTheTooltip)
{
    // The tray image is side × side points at ratio 2, hence its pixel size of twice side.
    constexpr double side = StatusBarController::iconFormSize;
    for (const MenuBarStyle style :
         {MenuBarStyle::iconAndName, MenuBarStyle::nameOnly, MenuBarStyle::iconOnly, MenuBarStyle::numberAndName}) {
        SCOPED_TRACE(int(style));
        settings().setMenuBarStyle(style);
        tile->render();
        const QImage tray = platform::sim::trayImage(tile->item());
        ASSERT_EQ(tray.size(), QSize(int(side * 2), int(side * 2)));
        EXPECT_EQ(tray.devicePixelRatio(), 2);
        // Below the number the tile's own colour, whatever the tray's.
        const QColor below = tray.pixelColor(int(side), int(side * 2 - 6));
        EXPECT_TRUE(sameColor(below, Palette::color(0), 6)) << below.name().toStdString();
        // The number, in white, in the middle.
        EXPECT_GT(count(tray, QRectF(side * 0.3, side * 0.25, side * 0.4, side * 0.5), isWhite), 20);
        EXPECT_EQ(button().toolTip(), QStringLiteral("Mail · Desktop 1"));
    }
}

TEST_F(TileTest, TheTraysBadgeSitsInTheTopRightCornerClearOfTheNumber)
{
    constexpr double side = StatusBarController::iconFormSize;
    // Badge "15" on an app in desktop 12; only the two styles listed are checked here.
    SpaceApp mail{501, QStringLiteral("Mail"), {}, QStringLiteral("15")};
    engine().setSampleApps(SpaceEngine::AppsMap{{12, {mail}}});
    for (const MenuBarStyle style : {MenuBarStyle::iconAndName, MenuBarStyle::nameOnly}) {
        SCOPED_TRACE(int(style));
        settings().setMenuBarStyle(style);
        tile->render();
        const QImage tray = platform::sim::trayImage(tile->item());
        ASSERT_EQ(tray.size(), QSize(int(side * 2), int(side * 2)));
        // The badge: red in the top right corner and nowhere below it.
        EXPECT_GT(count(tray, QRectF(side / 2, 0, side / 2, side * 0.4), isRed), 30);
        EXPECT_EQ(count(tray, QRectF(0, side * 0.4, side, side * 0.6), isRed), 0);
        EXPECT_EQ(count(tray, QRectF(0, 0, side * 0.3, side), isRed), 0);
        // The number is all there below it.
        EXPECT_GT(count(tray, QRectF(0, side * 0.4, side * 0.8, side * 0.6), isWhite), 20);
        EXPECT_EQ(button().toolTip(), QStringLiteral("Mail · Desktop 1 · 15 waiting on another desktop"));
    }
}

TEST_F(TileTest, ATransparentDesktopShowsTheTrayItsMarkOnTheSwatchGrey)
{
    SpaceStore::shared().change(11, [](SpaceMeta& meta) { meta.color = TileColor::transparent(); });
    settings().setMenuBarStyle(MenuBarStyle::nameOnly);
    tile->render();
    constexpr double side = StatusBarController::iconFormSize;
    const QImage tray = platform::sim::trayImage(tile->item());
    // A transparent desktop has no colour of its own, so the tray swatch falls back to the neutral
    // grey, checked at the same spot with the same tolerance of 6.
    EXPECT_TRUE(sameColor(tray.pixelColor(int(side), int(side * 2 - 6)), Palette::neutral(), 6));
}
