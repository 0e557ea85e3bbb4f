/*
 * Tests the hover strip's tiles, view and panel. HoverStripItem is checked for its first five app
 * icons, badge border and glow, hover growth and tooltips. HoverStripView is checked for a tile on
 * every desktop of every display and for following the engine's refreshes. HoverPanel is checked
 * for its place and width under the menu bar. The fixture makes SpaceApp values and sends
 * synthetic enter and leave events; advance() moves animations on, and the rendering tests read
 * pixels from images drawn at scale 2.
 */
#include "surfaces/HoverStripView.h"

#include "SwitcherWorld.h"
#include "platform/Screens.h"
#include "platform/WindowFrame.h"
#include "surfaces/HoverPanel.h"
#include "surfaces/HoverStripAppIcon.h"
#include "surfaces/HoverStripItem.h"
#include "store/SpaceStore.h"
#include "support/ShownText.h"
#include "ui/Theme.h"

#include <QCoreApplication>
#include <QEnterEvent>

namespace {

class HoverStripViewTest : public SwitcherWorld {
protected:
    // Each app is named "App <pid>". withIcon false leaves the icon empty, which is how tests make
    // apps without an icon; a badge is set only when one is given.
    static SpaceApp app(qint32 pid, bool withIcon = true, std::optional<QString> badge = std::nullopt)
    {
        SpaceApp made;
        made.pid = pid;
        made.name = QStringLiteral("App ") + QString::number(pid);
        if (withIcon) {
            made.icon = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
            made.icon.fill(Qt::green);
        }
        made.badge = badge;
        return made;
    }

    // Animations move in frames of 1/60 s.
    static constexpr double frameTime = 1.0 / 60;

    // sendEvent delivers the event at once, so hover handlers have run before the next line
    // without an event loop.
    static void enter(QWidget* widget)
    {
        QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(widget, &event);
    }

    static void leave(QWidget* widget)
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    }
};

// --- app icons ---

TEST_F(HoverStripViewTest, ADesktopShowsTheIconsOfItsFirstFiveAppsAtTheTilesCorner)
{
    // Seven apps with pids 1 to 7, so the cap of five drops pids 6 and 7.
    const Desktop shown = desktop(1);
    QList<SpaceApp> apps;
    for (int pid = 1; pid <= 7; ++pid)
        apps.append(app(pid));
    HoverStripItem tile(shown, apps, {}, {});
    ASSERT_EQ(tile.appIcons().size(), 5);
    EXPECT_EQ(tile.appIcons()[0]->app().pid, 1);
    EXPECT_EQ(tile.appIcons()[4]->app().pid, 5);
    // The last icon's backing ends 3 points inside the tile's bottom right.
    const QRectF backing = HoverStripAppIcon::backingRect().translated(tile.appIcons()[4]->pos());
    EXPECT_NEAR(backing.right(), tile.tileRect().right() - 3, 1);
    EXPECT_NEAR(backing.bottom(), tile.tileRect().bottom() - 3, 1);
    // Each icon overlaps the one before by 5 points.
    EXPECT_EQ(tile.appIcons()[1]->x() - tile.appIcons()[0]->x(), 10);
}

TEST_F(HoverStripViewTest, AppsWithoutAnIconTakeNoPlace)
{
    // Only app 2 has an icon, so it is the only one shown.
    HoverStripItem mixed(desktop(1), {app(1, false), app(2), app(3, false)}, {}, {});
    ASSERT_EQ(mixed.appIcons().size(), 1);
    EXPECT_EQ(mixed.appIcons()[0]->app().pid, 2);
    HoverStripItem bare(desktop(2), {app(4, false), app(5, false)}, {}, {});
    EXPECT_TRUE(bare.appIcons().isEmpty());
    // Icon-less apps still count toward the five.
    HoverStripItem late(desktop(3), {app(1, false), app(2, false), app(3, false), app(4, false), app(5, false), app(6)},
                        {}, {});
    // The first five are all icon-less, so app 6, the sixth, never gets in.
    EXPECT_TRUE(late.appIcons().isEmpty());
}

// --- borders and glow ---

TEST_F(HoverStripViewTest, ABadgedAppMarksAnotherDesktopRedButNotTheCurrentOne)
{
    Desktop other = desktop(2);
    HoverStripItem badged(other, {app(1, true, QStringLiteral("3"))}, {}, {});
    ASSERT_TRUE(badged.borderColor());
    // A badge on another desktop means a red border at 0.95 opacity, with a glow.
    EXPECT_TRUE(sameColor(badged.borderColor()->toRgb(), QColor::fromRgbF(Theme::red().redF(), Theme::red().greenF(),
                                                                          Theme::red().blueF(), 0.95f)));
    EXPECT_TRUE(badged.hasGlow());

    Desktop current = desktop(1);
    current.isCurrent = true;
    HoverStripItem mine(current, {app(1, true, QStringLiteral("3"))}, {}, {});
    // Being the current desktop outweighs the badge: it gets the current border and no glow.
    EXPECT_TRUE(sameColor(*mine.borderColor(), Theme::stripCurrentBorder()));
    EXPECT_FALSE(mine.hasGlow());

    HoverStripItem plain(other, {app(1)}, {}, {});
    // Without a badge and not current, there is no border at all.
    EXPECT_FALSE(plain.borderColor());
    EXPECT_FALSE(plain.hasGlow());
}

TEST_F(HoverStripViewTest, RendersTheBadgedTileWithARedBorder)
{
    HoverStripItem badged(desktop(2, SpaceIcon::none(), TileColor::palette(3)), {app(1, true, QStringLiteral("1"))},
                          {}, {});
    const QImage image = render(badged, Theme::canvas(), 2);
    const QRectF tile = badged.tileRect();
    // 0.6 points below the top edge, in the middle, lands on the border line rather than the fill.
    const QColor edge = at(image, QPointF(tile.center().x(), tile.top() + 0.6));
    EXPECT_GT(edge.red(), 200);
    EXPECT_LT(edge.green(), 120);
}

// --- hovering ---

TEST_F(HoverStripViewTest, HoveringGrowsTheTileAndAnIconOverItsNeighbours)
{
    HoverStripItem tile(desktop(2), {app(1), app(2)}, {}, {});
    enter(&tile);
    // The hover border appears at once; the scale follows through the animation.
    EXPECT_TRUE(sameColor(*tile.borderColor(), Theme::stripHoverBorder()));
    // 0.12 s plus one frame lets the animation take its last step, so the scale should sit exactly
    // at 1.05.
    advance(0.12 + frameTime);
    EXPECT_NEAR(tile.tileScale(), 1.05, 1e-6);
    leave(&tile);
    advance(0.12 + frameTime);
    EXPECT_NEAR(tile.tileScale(), 1.0, 1e-6);
    // After leaving, this desktop is neither current nor badged, so the border goes away.
    EXPECT_FALSE(tile.borderColor());

    HoverStripAppIcon* first = tile.appIcons()[0];
    enter(first);
    advance(0.12 + frameTime);
    // A hovered icon grows to 1.5 times its size.
    EXPECT_NEAR(first->scale(), 1.5, 1e-6);
    // Raised: now the last child, drawn above the second icon.
    EXPECT_EQ(tile.children().last(), first);
}

TEST_F(HoverStripViewTest, TooltipsNameTheDesktopAndTheAppAndEveryNameShowsOnOneLine)
{
    HoverStripItem tile(desktop(4, SpaceIcon::none(), TileColor::automatic(), QStringLiteral("Design")), {app(7)}, {},
                        {});
    EXPECT_EQ(tile.toolTip(), QStringLiteral("Design · Desktop 4"));
    EXPECT_EQ(tile.appIcons()[0]->toolTip(), QStringLiteral("Open App 7 here"));
    // Each sample name is drawn in a fresh tile, and the texts it draws are checked.
    EXPECT_TRUE(eachShowsOnOneLine([&](const QString& name) {
        HoverStripItem named(desktop(4, SpaceIcon::none(), TileColor::automatic(), name), {}, {}, {});
        return drawnTexts(named);
    }));
    HoverStripItem longOne(desktop(4, SpaceIcon::none(), TileColor::automatic(), longName()), {}, {}, {});
    EXPECT_TRUE(tipStaysOnTheScreen(longOne));

    // A name too long for any tip is cut, never the words after it, and
    // "…" ends the name in its own direction.
    for (const QString& name : longNamesOfBothDirections()) {
        // Twenty copies make the name longer than any tooltip can hold.
        HoverStripItem huge(desktop(4, SpaceIcon::none(), TileColor::automatic(), name.repeated(20)), {}, {}, {});
        const QLabel* tip = shownToolTip(huge, huge.rect().center());
        ASSERT_TRUE(tip);
        const QStringList lines = tip->text().split(u'\n');
        // The lines are joined with spaces so that " · Desktop 4" is found even when the tip
        // wraps.
        EXPECT_TRUE(lines.join(u' ').endsWith(QStringLiteral(" · Desktop 4"))) << lines.last().toStdString();
        const QStringList cut = lines.filter(QStringLiteral("\u2026"));
        // Exactly one line may carry the ellipsis: the one where the name is cut.
        ASSERT_EQ(cut.size(), 1) << name.toStdString();
        EXPECT_TRUE(ellipsisAtItsOwnEnd(cut.first(), platform::OneLineText::isRightToLeft(name), tip->font()));
    }
}

// --- the strip and its panel ---

TEST_F(HoverStripViewTest, TheStripHasATileForEveryDesktopOfEveryDisplay)
{
    // The second display adds two desktops, 7 and 8, with 8 current.
    makeDesktops(2, 1);
    platform::sim::DisplaySpec second;
    second.uuid = QStringLiteral("DISPLAY-B");
    second.displayID = 2;
    second.frame = QRectF(1000, 0, 800, 600);
    second.spaces = {{7, 1007, 0, {}}, {8, 1008, 0, {}}};
    second.currentSpaceID = 8;
    world().addDisplay(second);
    // The engine must see the new display before the strip is built from it.
    engine().refresh(false);
    HoverStripView strip(engine(), {}, {});
    ASSERT_EQ(strip.items().size(), 4);
    int current = 0;
    for (HoverStripItem* item : strip.items())
        current += item->desktop().isCurrent ? 1 : 0;
    // One desktop is current on each display, so two in total.
    EXPECT_EQ(current, 2) << "the current desktop of each display";
    // 4 items of 70, 3 gaps of 6, 10 padding either side.
    EXPECT_EQ(strip.sizeHint().width(), 4 * 70 + 3 * 6 + 20);
}

TEST_F(HoverStripViewTest, ThePanelSitsCentredSixPointsBelowTheMenuBar)
{
    makeDesktops(3);
    HoverPanel panel(engine(), {}, {});
    // The panel takes mouse events and has a shadow.
    EXPECT_EQ(panel.level(), WindowLevel::popUpMenu);
    EXPECT_FALSE(panel.ignoresMouseEvents());
    EXPECT_TRUE(panel.hasShadow());
    panel.layout(*platform::Screens::mainScreen());
    const QRectF frame = platform::WindowFrame::frame(&panel);
    // y + height is the edge nearer the menu bar: 800 − 37 − 6 = 757.
    EXPECT_DOUBLE_EQ(frame.center().x(), 500);
    EXPECT_DOUBLE_EQ(frame.y() + frame.height(), 800 - 37 - 6);
    EXPECT_DOUBLE_EQ(frame.width(), panel.strip()->sizeHint().width());
}

TEST_F(HoverStripViewTest, OnANarrowScreenManyDesktopsGiveAPanelFortyPointsNarrower)
{
    // Sixteen tiles need 16 × 70 + 15 × 6 + 20 = 1230 points, more than the 800-point screen. The
    // panel becomes 800 − 40 = 760 wide, at x 20.
    makeDesktops(16, 1, QRectF(0, 0, 800, 600));
    HoverPanel panel(engine(), {}, {});
    panel.layout(*platform::Screens::mainScreen());
    const QRectF frame = platform::WindowFrame::frame(&panel);
    EXPECT_DOUBLE_EQ(frame.width(), 760);
    EXPECT_DOUBLE_EQ(frame.x(), 20);
    // The strip keeps its size, centred and cut at both ends.
    EXPECT_GT(panel.strip()->width(), 760);
    EXPECT_LT(panel.strip()->x(), 0);
}

} // namespace

namespace {

TEST_F(HoverStripViewTest, RendersTheStripOnItsCard)
{
    makeDesktops(4, 2);
    name(1, QStringLiteral("Mail"));
    name(3, QStringLiteral("A rather long desktop name"));
    // Desktop 1004 gets an emoji icon and a palette colour, so the render shows both kinds of
    // tile.
    SpaceStore::shared().change(1004, [](SpaceMeta& meta) {
        meta.icon = SpaceIcon::emoji(QStringLiteral("🎧"));
        meta.color = TileColor::palette(5);
    });
    // Safari is on desktops 1 and 3, and Mail on desktop 1 only.
    addApp(501, QStringLiteral("Safari"), {1, 3});
    addApp(502, QStringLiteral("Mail"), {1});
    engine().appsByDesktop(true);
    HoverPanel panel(engine(), {}, {});
    panel.layout(*platform::Screens::mainScreen());
    const QImage image = render(panel, Theme::canvas(), 2);
    keepRender(image, QStringLiteral("hover-strip"));
    // The card's colour in its padding, left of the first tile.
    EXPECT_TRUE(sameColor(at(image, {5, 30}), Theme::canvas(), 6));
    // The current desktop (2) has a white border.
    HoverStripItem* current = panel.strip()->items()[1];
    // 20 points in from the tile's top-left and 0.6 points down lies on its top border; mapTo
    // turns that into panel coordinates for the rendered image.
    const QPointF border = current->mapTo(&panel, current->tileRect().topLeft() + QPointF(20, 0.6));
    EXPECT_GT(at(image, border).lightness(), 200);
}

} // namespace

namespace {

TEST_F(HoverStripViewTest, TheStripFollowsTheEnginesDesktops)
{
    makeDesktops(3);
    HoverStripView strip(engine(), {}, {});
    ASSERT_EQ(strip.items().size(), 3);
    // The engine refresh alone must add the tile; the strip is not rebuilt.
    world().addSpace(QString::fromLatin1(displayUUID), {9, 1009, 0, {}});
    engine().refresh(false);
    EXPECT_EQ(strip.items().size(), 4);
    EXPECT_EQ(strip.items().last()->desktop().number, 4);
}

} // namespace
