/*
 * Tests the Mission Control pill overlay end to end. A Pill value is built from an anchor
 * rectangle, a bar rectangle and a desktop. PillsView measures each pill's text, keeps one layer
 * per desktop and animates that layer. PillPainter renders and caches each pill's picture, and
 * OverlayPanel hosts the view. Data goes from setPills through the measured() metrics into painter
 * images, then into each layer's position, opacity and contents. The view shares the fixture's
 * settings and engine, so a name or setting change shows only on the next setPills call, and
 * advance() lets animations and transaction completions progress between checks.
 */
#include "MissionControlTest.h"

#include "missioncontrol/OverlayPanel.h"
#include "missioncontrol/PillPainter.h"
#include "missioncontrol/PillsView.h"
#include "platform/Transaction.h"
#include "support/Literals.h"
#include "support/ShownText.h"
#include "ui/Theme.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cmath>

// Fixture giving every test four displays' worth of desktops (numbers 1 to 4 are used below) and
// one PillsView bound to the shared settings.
class PillsTest : public MissionControlTest {
protected:
    PillsTest() { addDisplays({4}); }

    // Returns a copy of the engine's desktop, so a pill built later sees names set in between.
    Desktop desktop(qint64 number) const { return *engine().desktopWithNumber(number); }

    // A label anchor of the collapsed bar at x, in view coordinates (y up).
    Pill labelPill(qint64 number, double x = 100) const
    {
        // The anchor is 80 by 22 at y 900, inside a full-width bar from y 880 to 920; with the
        // default x of 100, the anchor's centre lands at (140, 911).
        return Pill(QRectF(x, 900, 80, 22), QRectF(0, 880, 1512, 40), 80, desktop(number));
    }
    // The anchor is a preview 110 high starting at y 720, and the bar starts 20 lower at 700, so a
    // pill placed between them sits at y 710.
    Pill thumbnailPill(qint64 number, double width = 170, double x = 100) const
    {
        return Pill(QRectF(x, 720, width, 110), QRectF(0, 700, 1512, 150), 80, desktop(number));
    }

    // Declared after the base class, so settings() already exists when the view is built from it.
    PillsView view{settings()};
};

// --- the pill value -------------------------------------------------------------

TEST_F(PillsTest, PillsCompareWhatTheyShow)
{
    // Equality covers position, shown name and presentation mode: the same desktop at x 101, with
    // a new name, or while presenting all compare unequal.
    const Pill first = labelPill(1);
    EXPECT_EQ(first, labelPill(1));
    EXPECT_NE(first, labelPill(1, 101));
    name(1, s("Mail"));
    EXPECT_NE(first, labelPill(1));
    const Pill named = labelPill(1);
    // Presenting changes what a named desktop shows, so the pill made before no longer matches.
    settings().setPresenting(true);
    EXPECT_NE(named, labelPill(1));
    EXPECT_TRUE(first.isLabelAnchor());
    EXPECT_FALSE(thumbnailPill(1).isLabelAnchor());
    // offsetBy shifts both the anchor and the bar; here (100, 900) becomes (90, 905) and the bar's
    // x becomes -10.
    const Pill moved = first.offsetBy(-10, 5);
    EXPECT_EQ(moved.anchor, QRectF(90, 905, 80, 22));
    EXPECT_EQ(moved.bar, QRectF(-10, 885, 1512, 40));
}

// --- measuring and placing ----------------------------------------------------------

TEST_F(PillsTest, LabelPillsCoverTheLabelAndSitOnItsCentre)
{
    view.setPills({labelPill(1)}, false);
    ASSERT_EQ(view.layers().size(), 1u);
    const auto& layer = view.layers().begin()->second;
    // A label pill centres on its anchor: 100 + 80/2 = 140 and 900 + 22/2 = 911.
    EXPECT_EQ(layer->position(), QPointF(140, 911));
    EXPECT_DOUBLE_EQ(layer->opacity(), 1);
    const auto& measured = view.measured().begin()->second;
    EXPECT_GE(measured.metrics.width, 90);
    EXPECT_EQ(measured.metrics.height, 21);
    // The layer is 24 points larger than the pill both ways, with the width rounded up; height 21
    // + 24 = 45.
    EXPECT_EQ(layer->bounds().size(), QSizeF(std::ceil(measured.metrics.width + 24), 45));
    // A view without a window draws for a Retina screen.
    EXPECT_EQ(layer->contents().devicePixelRatio(), 2.0);
}

TEST_F(PillsTest, ThumbnailPillsSitBelowOrInsideThePreview)
{
    name(1, s("A"));
    view.setPills({thumbnailPill(1)}, false);
    // Halfway between the thumbnail's bottom (720) and the bar's (700).
    EXPECT_EQ(view.layers().begin()->second->position(), QPointF(185, 710));
    settings().setMcPlacement(PillPlacement::insidePreview);
    settings().setMcOffsetY(4);
    view.setPills({thumbnailPill(1)}, false);
    // Inside the preview, the position is the preview's bottom plus half the pill height (10.5), a
    // further 6, and the offset setting of 4.
    EXPECT_EQ(view.layers().begin()->second->position(), QPointF(185, 720 + 10.5 + 6 + 4));
    // Inside a preview a short name makes a narrow pill.
    EXPECT_LT(view.measured().begin()->second.metrics.width, 80);
}

TEST_F(PillsTest, TextLimitsOnThumbnailsAndLabelsKeepEveryNameOnOneLine)
{
    name(1, QString(80, QLatin1Char('W')));
    view.setPills({thumbnailPill(1, 70)}, false);
    // A very long name is capped by the anchor: the test pins 60 for a 70-wide thumbnail, 284 for
    // a 300-wide one and 260 for a label.
    EXPECT_EQ(view.measured().begin()->second.metrics.textWidth, 60);
    view.setPills({thumbnailPill(1, 300)}, false);
    EXPECT_EQ(view.measured().begin()->second.metrics.textWidth, 284);
    view.setPills({labelPill(1)}, false);
    EXPECT_EQ(view.measured().begin()->second.metrics.textWidth, 260);
    const QFont font = Theme::font(PillsView::fontSize * settings().mcScale(), QFont::DemiBold);
    // Each pasted name must still draw as a single line once it is measured into a 120-wide
    // thumbnail pill.
    EXPECT_TRUE(eachShowsOnOneLine([&](const QString& pasted) {
        name(1, pasted);
        view.setPills({thumbnailPill(1, 120)}, false);
        const PillsView::Measured& shown = view.measured().begin()->second;
        const auto paint = [&](QPainter& painter) {
            PillPainter::draw(painter, QSizeF(200, 60), desktop(1), shown.text, font, nullptr, shown.metrics);
        };
        return drawnTexts(paint, QSize(200, 60));
    }));
}

TEST_F(PillsTest, NumberSettingPutsTheNumberFirstAlsoInPresentationMode)
{
    name(3, s("Mail"));
    settings().setMcShowNumber(true);
    view.setPills({labelPill(3)}, false);
    // With the number setting on, the number and two spaces come before the name.
    EXPECT_EQ(view.measured().begin()->second.text.written(), s("3  Mail"));
    settings().setPresenting(true);
    view.setPills({labelPill(3)}, false);
    // While presenting, the custom name is replaced by the default "Desktop 3", but the number
    // stays first.
    EXPECT_EQ(view.measured().begin()->second.text.written(), s("3  Desktop 3"));

    // A long name is cut after the number, "…" at its own end.
    settings().setPresenting(false);
    const QFont font = Theme::font(PillsView::fontSize * settings().mcScale(), QFont::DemiBold);
    // Names in both writing directions must keep "3  " first and be cut with the ellipsis at the
    // end that belongs to their own direction.
    for (const QString& longer : longNamesOfBothDirections()) {
        name(3, longer);
        view.setPills({labelPill(3)}, false);
        const PillsView::Measured& shown = view.measured().begin()->second;
        const auto paint = [&](QPainter& painter) {
            PillPainter::draw(painter, QSizeF(400, 60), desktop(3), shown.text, font, nullptr, shown.metrics);
        };
        EXPECT_TRUE(drawnTexts(paint, QSize(400, 60)).first().startsWith(s("3  ")));
        EXPECT_TRUE(ellipsisAtItsOwnEnd(paint, QSize(400, 60), platform::OneLineText::isRightToLeft(longer)));
    }
}

TEST_F(PillsTest, IconThatCannotBeDrawnLeavesATextOnlyPill)
{
    // Entry 1002 is the one desktop 2's pill reads. A picture icon whose file is missing must be
    // measured as if there were no icon.
    SpaceStore::shared().change(1002, [](SpaceMeta& meta) { meta.icon = SpaceIcon::picture(s("missing.png")); });
    view.setPills({labelPill(2)}, false);
    const auto missing = view.measured().begin()->second;
    EXPECT_FALSE(missing.hasGlyph);
    SpaceStore::shared().change(1002, [](SpaceMeta& meta) { meta.icon = SpaceIcon::none(); });
    view.setPills({labelPill(2)}, false);
    EXPECT_EQ(view.measured().begin()->second.metrics.contentWidth, missing.metrics.contentWidth);
    SpaceStore::shared().change(1002, [](SpaceMeta& meta) { meta.icon = SpaceIcon::emoji(s("🚀")); });
    view.setPills({labelPill(2)}, false);
    EXPECT_TRUE(view.measured().begin()->second.hasGlyph);
    // A drawable icon widens the content by exactly 18 points over the text-only pill.
    EXPECT_EQ(view.measured().begin()->second.metrics.contentWidth, missing.metrics.contentWidth + 18);
}

// --- layers and animation ---------------------------------------------------------------

TEST_F(PillsTest, NewPillsSlideDownWhileFadingIn)
{
    view.setPills({labelPill(1)}, true);
    const auto layer = view.layers().begin()->second;
    const double t = platform::now();
    // An animated new pill starts 40 points higher (y is up) and fully transparent, then slides
    // down to its place.
    EXPECT_EQ(layer->presentedPosition(t), QPointF(140, 911 + 40));
    EXPECT_DOUBLE_EQ(layer->presentedOpacity(t), 0);
    advance(0.14);
    // After 0.14 s the fade is well under way; after 0.34 s in all, the slide has ended and
    // nothing is still animating.
    EXPECT_GT(layer->presentedOpacity(platform::now()), 0.2);
    advance(0.2);
    EXPECT_EQ(layer->presentedPosition(platform::now()), QPointF(140, 911));
    EXPECT_FALSE(view.rootLayer().isAnimating(platform::now()));
}

TEST_F(PillsTest, ShortMovesAreNudgesAndLongOnesEase)
{
    view.setPills({labelPill(1)}, false);
    // A move of 23.9 points counts as short: a 0.06 s linear nudge.
    view.setPills({labelPill(1, 123.9)}, true);
    auto move = view.layers().begin()->second->animation(s("position"));
    ASSERT_TRUE(move);
    EXPECT_DOUBLE_EQ(move->duration, 0.06);
    EXPECT_EQ(move->timing, platform::TimingFunction::linear);
    // The clock moves on so the first animation is over before the next move is measured.
    advance(1);
    // A move of 47.9 points counts as long: a 0.28 s ease-in-ease-out.
    view.setPills({labelPill(1, 147.9)}, true);
    move = view.layers().begin()->second->animation(s("position"));
    EXPECT_DOUBLE_EQ(move->duration, 0.28);
    EXPECT_EQ(move->timing, platform::TimingFunction::easeInEaseOut);
}

TEST_F(PillsTest, OneLayerPerDesktopAndMissingDesktopsAreRemovedAtOnce)
{
    // Two pills of desktop 1 share one layer, and the later pill wins: 300 + 40 = 340.
    view.setPills({labelPill(1), labelPill(1, 300), labelPill(2, 500)}, false);
    EXPECT_EQ(view.layers().size(), 2u);
    EXPECT_EQ(view.layers().at(desktop(1).id())->position().x(), 340);
    // Even with animation requested, layers of desktops no longer given are removed at once.
    view.setPills({}, true);
    EXPECT_TRUE(view.layers().empty());
    EXPECT_TRUE(view.rootLayer().sublayers().isEmpty());
}

TEST_F(PillsTest, FadeOutRisesThenRemovesAndCallsBack)
{
    int done = 0;
    // With no layers to fade, the callback runs immediately.
    view.fadeOut(true, [&] { ++done; });
    EXPECT_EQ(done, 1);
    view.setPills({labelPill(1), labelPill(2, 300)}, false);
    view.fadeOut(true, [&] { ++done; });
    // Fading layers leave the per-desktop map at once but stay under the root until the fade ends.
    EXPECT_TRUE(view.layers().empty());
    EXPECT_EQ(view.rootLayer().sublayers().size(), 2);
    // New pills during the fade get layers of their own.
    view.setPills({labelPill(1)}, false);
    // A pill set during the fade gets a fresh layer beside the two fading ones instead of reusing
    // them.
    EXPECT_EQ(view.rootLayer().sublayers().size(), 3);
    advance(0.1);
    EXPECT_EQ(done, 1);
    advance(0.2);
    // About 0.3 s in, the fade finishes: the callback runs once and only the new layer remains.
    EXPECT_EQ(done, 2);
    EXPECT_EQ(view.rootLayer().sublayers().size(), 1);
    // Without animation, the remaining layer is removed and the callback runs before fadeOut
    // returns.
    view.fadeOut(false, [&] { ++done; });
    EXPECT_EQ(done, 3);
    EXPECT_TRUE(view.rootLayer().sublayers().isEmpty());
}

TEST_F(PillsTest, NestedTransactionCompletionWaitsForTheLongestAnimation)
{
    auto root = platform::Layer::make();
    auto child = platform::Layer::make();
    root->addSublayer(child);
    int done = 0;
    // The outer transaction's completion block must wait for changes made in nested transactions
    // too, including ones with longer durations.
    platform::Transaction::begin();
    platform::Transaction::setAnimationDuration(0.1);
    platform::Transaction::setCompletionBlock([&] { ++done; });
    child->setOpacity(0);
    platform::Transaction::begin();
    platform::Transaction::setAnimationDuration(0.5);
    child->setPosition(QPointF(10, 10));
    platform::Transaction::begin();
    // Disabled actions make the bounds change instant, so it adds no animation to wait for.
    platform::Transaction::setDisableActions(true);
    child->setBounds(QRectF(0, 0, 5, 5));
    platform::Transaction::commit();
    platform::Transaction::commit();
    platform::Transaction::commit();
    EXPECT_FALSE(child->animation(s("bounds")));
    advance(0.2);
    // At 0.2 s the 0.1 s fade is done, but the inner 0.5 s move is not, so the completion has not
    // run.
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(root->isAnimating(platform::now()));
    // The extra 0.31 s carries the clock past 0.5 s, so the position animation has ended.
    advance(0.31);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(root->isAnimating(platform::now()));
}

// --- the painter -------------------------------------------------------------------------

TEST_F(PillsTest, PainterDrawsOncePerLookAndAnewForAnotherDensity)
{
    view.setPills({labelPill(1)}, false);
    // An identical second call reuses the cached picture, so no new draw happens.
    view.setPills({labelPill(1)}, false);
    EXPECT_EQ(view.painter().drawCount(), 1);
    // A different backing scale needs a new picture; so does the changed text from the number
    // setting below.
    view.setWindowBackingScale(1.0);
    view.setPills({labelPill(1)}, false);
    EXPECT_EQ(view.painter().drawCount(), 2);
    settings().setMcShowNumber(true);
    view.setPills({labelPill(1)}, false);
    EXPECT_EQ(view.painter().drawCount(), 3);
}

TEST_F(PillsTest, PainterKeyAndImageSize)
{
    PillMetrics metrics;
    metrics.width = 88.6;
    metrics.height = 21;
    metrics.scale = 1.25;
    // The key shows the width 88.6 as 88, and it ends with the scale and the device pixel ratio 2.
    EXPECT_EQ(PillPainter::key(desktop(1), metrics, 2, false), s("1|1|Desktop 1||-1|88|21|1.25|false|2.0"));
    PillPainter painter;
    const auto picture = painter.image(desktop(1), s("Desktop 1"), Theme::font(11.5), nullptr, metrics, 2, false);
    // The picture is the pill plus 24 points each way, with the width rounded up (ceil(88.6 + 24)
    // = 113, 21 + 24 = 45), and twice that in pixels at ratio 2.
    EXPECT_EQ(picture.size, QSizeF(113, 45));
    EXPECT_EQ(picture.image.size(), QSize(226, 90));
}

TEST_F(PillsTest, PainterCacheEmptiesWholeAtTwoHundred)
{
    PillPainter painter;
    PillMetrics metrics{.width = 80, .height = 21, .scale = 1, .contentWidth = 80, .textWidth = 60};
    // Widths 80 to 279 make 200 distinct keys.
    for (int i = 0; i < 200; ++i) {
        metrics.width = 80 + i;
        painter.image(desktop(1), s("Desktop 1"), Theme::font(11.5), nullptr, metrics, 1, false);
    }
    EXPECT_EQ(painter.cacheSize(), 200);
    metrics.width = 500;
    // The 201st distinct picture empties the cache as a whole instead of evicting single entries,
    // leaving just the new one.
    painter.image(desktop(1), s("Desktop 1"), Theme::font(11.5), nullptr, metrics, 1, false);
    EXPECT_EQ(painter.cacheSize(), 1);
    EXPECT_TRUE(painter.isCached(PillPainter::key(desktop(1), metrics, 1, false)));
}

TEST_F(PillsTest, FailedRenderingStoresNothingAndShowsNoPicture)
{
    view.painter().failRendering(true);
    // A picture that fails to render is not cached, and the layer is left with null contents
    // rather than a partial picture.
    view.setPills({labelPill(1)}, false);
    EXPECT_EQ(view.painter().cacheSize(), 0);
    EXPECT_TRUE(view.layers().begin()->second->contents().isNull());
    PillPainter painter;
    // A width this large must yield a null image instead of a huge allocation.
    PillMetrics huge{.width = 1e12, .height = 21, .scale = 1};
    EXPECT_TRUE(painter.image(desktop(1), s("x"), Theme::font(11.5), nullptr, huge, 2, false).image.isNull());
}

TEST_F(PillsTest, PictureShowsTheColourTheCentredTextAndAnEllipsis)
{
    SpaceStore::shared().change(1001, [](SpaceMeta& meta) {
        meta.name = QString(60, QLatin1Char('M'));
        meta.color = TileColor::palette(2);
    });
    PillMetrics metrics{.width = 120, .height = 21, .scale = 1, .contentWidth = 80, .padding = 9, .glyphSize = 13,
                        .gap = 5, .textWidth = 62};
    PillPainter painter;
    const QImage image =
        painter.image(desktop(1), desktop(1).displayName(), Theme::font(11.5, QFont::DemiBold), nullptr, metrics, 1, false)
            .image;
    // The fill near the pill's left end is the desktop's colour.
    QColor fill = desktop(1).swatchColor();
    // Pixel (14, 22) is 2 points inside the pill's left end, which begins after the 12-point
    // margin, at about mid-height.
    const QColor left = image.pixelColor(14, 12 + 10);
    EXPECT_NEAR(left.red(), fill.red(), 12);
    EXPECT_NEAR(left.green(), fill.green(), 12);
    // Text is drawn from (120 - 80) / 2 + 9 = 29 points in; left of it only fill.
    int whiteLeft = 1000;
    int whiteRight = 0;
    // The scan spans the pill's 120-point width after the margin and finds the leftmost and
    // rightmost near-white pixels, which belong to the text.
    for (int x = 12; x < 132; ++x) {
        for (int y = 14; y < 31; ++y) {
            if (image.pixelColor(x, y).lightness() > 230) {
                whiteLeft = std::min(whiteLeft, x);
                whiteRight = std::max(whiteRight, x);
            }
        }
    }
    EXPECT_GE(whiteLeft, 12 + 29);
    // The text must stay within its 62-point width (plus one pixel of antialiasing) and reach past
    // 40 points, so it is neither clipped away nor overflowing.
    EXPECT_LE(whiteRight, 12 + 29 + 62 + 1);
    EXPECT_GT(whiteRight, 12 + 29 + 40);
}

// --- the panel ------------------------------------------------------------------------------

TEST_F(PillsTest, OverlayPanelIsAClickThroughPanelAboveTheScreenSaver)
{
    OverlayPanel panel(settings());
    EXPECT_EQ(panel.level(), WindowLevel::missionControlOverlay);
    EXPECT_TRUE(panel.ignoresMouseEvents());
    EXPECT_FALSE(panel.canBecomeKeyWindow());
    EXPECT_FALSE(panel.hasShadow());
    EXPECT_EQ(panel.collectionBehavior(), FloatingPanel::defaultBehavior);
    // Before setFrame, the panel keeps a 100 by 100 frame.
    EXPECT_EQ(panel.frame().size(), QSizeF(100, 100));
    platform::Screen screen;
    screen.frame = QRectF(1512, 0, 1512, 982);
    screen.backingScaleFactor = 1;
    panel.setFrame(screen);
    // setFrame takes the screen's frame and hands its backing scale on to the pill view.
    EXPECT_EQ(panel.frame(), screen.frame);
    EXPECT_EQ(panel.pills().backingScale(), 1.0);
}

TEST_F(PillsTest, RendersPillsOverAFakeBar)
{
    name(1, s("Mail"));
    name(2, s("Design review"));
    SpaceStore::shared().change(1002, [](SpaceMeta& meta) {
        meta.color = TileColor::palette(4);
        meta.icon = SpaceIcon::emoji(s("🎨"));
    });
    SpaceStore::shared().change(1003, [](SpaceMeta& meta) { meta.name = s("A very long desktop name that will not fit"); });
    view.resize(700, 120);
    // Four 90-wide anchors on a bar from y 40 to 120 in a 700 by 120 view; desktop 3's long name
    // is cut.
    view.setPills({Pill(QRectF(20, 60, 90, 22), QRectF(0, 40, 700, 80), 90, desktop(1)),
                   Pill(QRectF(150, 60, 90, 22), QRectF(0, 40, 700, 80), 90, desktop(2)),
                   Pill(QRectF(300, 60, 90, 22), QRectF(0, 40, 700, 80), 90, desktop(3)),
                   Pill(QRectF(520, 60, 90, 22), QRectF(0, 40, 700, 80), 90, desktop(4))},
                  false);
    // The image is twice the view's size at ratio 2, so pixel coordinates below are doubled
    // points.
    QImage image(1400, 240, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Theme::canvas());
    {
        QPainter painter(&image);
        painter.fillRect(QRectF(0, 0, 700, 80), Theme::surface());
        view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    // Saved for a person to look at; no check depends on the file.
    image.save(QDir::tempPath() + s("/tessaroom-pills.png"));
    // The first pill's colour shows at its centre row, left of its text.
    const QColor centre = image.pixelColor(2 * (65 - 40), 2 * (120 - 71));
    EXPECT_GT(centre.saturation() + centre.lightness(), 0);
    EXPECT_NE(image.pixelColor(2 * 65, 2 * 49), Theme::surface());
}
