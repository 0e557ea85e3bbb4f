/*
 * Checks the basic pieces of the UI kit: theme colors, the tint palette's gradient, view
 * environment lookup and change events, Transition timing, the shape paths and tooltip layout.
 * Each test uses helpers from UiTest, such as advance() to move the clock, clock() to count
 * pending frames, over() to blend colors, sameColor() to compare pixels and shownToolTip() to show
 * a tip. The Transition tests call animateTo or jumpTo and then move time with advance() before
 * they read value(). The environment tests set a value on an ancestor and then read it back from a
 * descendant or count the change events that reach it.
 */
#include "UiTest.h"

#include "support/ShownText.h"
#include "ui/KitShapes.h"
#include "ui/Theme.h"
#include "ui/TintPalette.h"
#include "ui/ToolTips.h"
#include "ui/Transition.h"
#include "ui/ViewEnvironment.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace {

class KitBasicsTest : public UiTest {};

// Counts the environment-change events a widget receives.
class EnvironmentWatcher : public QWidget {
public:
    using QWidget::QWidget;
    // Goes up by one for each environment-change event, so the tests can check that each setter
    // sends exactly one event to each widget.
    int changes = 0;

protected:
    bool event(QEvent* event) override
    {
        // changeEvent() gives the custom event type; all other events pass through uncounted.
        if (event->type() == ViewEnvironment::changeEvent())
            ++changes;
        return QWidget::event(event);
    }
};

// Differs from the blue default, so a descendant's lookup shows which ancestor supplied the value.
TintPalette redPalette()
{
    return {Qt::red, {Qt::red, Qt::darkRed}, QColor(255, 0, 0, 40), Qt::white};
}

TEST_F(KitBasicsTest, SurfacesGrowLighterAndSecondaryTextIsTranslucentText)
{
    const QList<QColor> surfaces = {Theme::canvas(), Theme::surface(), Theme::raised(), Theme::elevated()};
    // Listed from back to front; each surface must be lighter than the one before it, so the loop
    // starts at index 1.
    for (qsizetype i = 1; i < surfaces.size(); ++i)
        EXPECT_GT(surfaces[i].lightnessF(), surfaces[i - 1].lightnessF());
    EXPECT_EQ(Theme::windowBackground(), Theme::canvas());

    // Over another background the secondary text picks that background up.
    const QColor overRaised = over(Theme::textSecondary(), Theme::raised());
    const QColor overRed = over(Theme::textSecondary(), Qt::red);
    EXPECT_NE(overRaised, overRed);
    // Secondary text shares the text color's rgb and differs from it only in alpha.
    EXPECT_EQ(Theme::textSecondary().rgb(), Theme::text().rgb());
    EXPECT_NEAR(Theme::textSecondary().alphaF(), 0.6, 0.01);
    EXPECT_NEAR(Theme::textTertiary().alphaF(), 0.38, 0.01);
}

TEST_F(KitBasicsTest, BluePaletteRunsFromBlueToLilacAcrossTheShape)
{
    const TintPalette& blue = TintPalette::blue();
    EXPECT_EQ(blue.color, Theme::blue());
    // The gradient runs along the diagonal: for (10, 20, 100, 40) it starts at the top-left (10,
    // 20) and ends at the bottom-right (110, 60).
    const QLinearGradient gradient = blue.gradient.over(QRectF(10, 20, 100, 40));
    EXPECT_EQ(gradient.start(), QPointF(10, 20));
    EXPECT_EQ(gradient.finalStop(), QPointF(110, 60));
    EXPECT_EQ(gradient.stops().first().second, Theme::blue());
    EXPECT_EQ(gradient.stops().last().second, Theme::lilac());
}

TEST_F(KitBasicsTest, EnvironmentComesFromTheNearestAncestorOrTheDefault)
{
    QWidget root;
    auto* middle = new QWidget(&root);
    auto* leaf = new QWidget(middle);
    // With nothing set on any ancestor, the defaults apply: the blue palette and not flat.
    EXPECT_EQ(ViewEnvironment::tintPalette(leaf), TintPalette::blue());
    EXPECT_FALSE(ViewEnvironment::rendersFlat(leaf));

    ViewEnvironment::setTintPalette(&root, redPalette());
    ViewEnvironment::setRendersFlat(&root, true);
    EXPECT_EQ(ViewEnvironment::tintPalette(leaf), redPalette());
    EXPECT_TRUE(ViewEnvironment::rendersFlat(leaf));

    // A value set on middle hides root's value from leaf, while root keeps its own value.
    ViewEnvironment::setTintPalette(middle, TintPalette::blue());
    ViewEnvironment::setRendersFlat(middle, false);
    EXPECT_EQ(ViewEnvironment::tintPalette(leaf), TintPalette::blue());
    EXPECT_FALSE(ViewEnvironment::rendersFlat(leaf));
    EXPECT_EQ(ViewEnvironment::tintPalette(&root), redPalette());
}

TEST_F(KitBasicsTest, ChangingTheEnvironmentTellsTheWholeSubtree)
{
    QWidget root;
    auto* child = new EnvironmentWatcher(&root);
    auto* grandchild = new EnvironmentWatcher(child);
    QWidget unrelated;
    ViewEnvironment::setRendersFlat(&root, true);
    EXPECT_EQ(child->changes, 1);
    EXPECT_EQ(grandchild->changes, 1);
    // Setting on child itself also reaches child, so both counts rise to 2.
    ViewEnvironment::setTintPalette(child, redPalette());
    EXPECT_EQ(child->changes, 2);
    EXPECT_EQ(grandchild->changes, 2);
}

TEST_F(KitBasicsTest, TransitionEasesOutOnTheSchedulerClock)
{
    int frames = 0;
    Transition transition(0, [&] { ++frames; });
    // animateTo leaves the value where it is until the clock moves.
    transition.animateTo(1, 0.2);
    EXPECT_EQ(transition.value(), 0);
    EXPECT_TRUE(transition.isRunning());

    advance(0.1);
    // Ease-out: more than half-way at half the time, not yet there.
    EXPECT_GT(transition.value(), 0.5);
    EXPECT_LT(transition.value(), 1);
    // The frame callback runs on each clock tick while the transition runs, so several frames
    // arrive within 0.1.
    EXPECT_GT(frames, 3);

    // The total time of 0.25 passes the 0.2 duration, so the value lands exactly on 1 and the
    // frames stop.
    advance(0.15);
    EXPECT_EQ(transition.value(), 1);
    EXPECT_FALSE(transition.isRunning());
    const int settled = frames;
    advance(1);
    EXPECT_EQ(frames, settled);
}

TEST_F(KitBasicsTest, TransitionRetargetsFromWhereItIsAndJumpsOnRequest)
{
    Transition transition(0, {});
    transition.animateTo(1, 0.2);
    advance(0.1);
    const double midway = transition.value();
    // A new target starts from the current value, with no jump.
    transition.animateTo(0, 0.2);
    EXPECT_DOUBLE_EQ(transition.value(), midway);
    advance(0.2);
    EXPECT_EQ(transition.value(), 0);

    transition.animateTo(1, 0.2);
    // jumpTo stops the running animation and sets the value at once.
    transition.jumpTo(0.5);
    EXPECT_EQ(transition.value(), 0.5);
    EXPECT_FALSE(transition.isRunning());
}

TEST_F(KitBasicsTest, DestroyedTransitionLeavesNoFrameBehind)
{
    int frames = 0;
    {
        Transition transition(0, [&] { ++frames; });
        // The transition is destroyed while it runs, so it must cancel its scheduled frame;
        // pendingCount checks that none is left.
        transition.animateTo(1, 0.5);
    }
    advance(1);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(clock().pendingCount(), 0u);
}

TEST_F(KitBasicsTest, ContinuousCornersStayInsideTheRectangleAndCutTheCorner)
{
    const QRectF rect(0, 0, 100, 60);
    const QPainterPath shape = KitShapes::roundedRect(rect, 14);
    EXPECT_TRUE(rect.contains(shape.boundingRect()));
    EXPECT_TRUE(shape.contains(QPointF(50, 30)));
    EXPECT_TRUE(shape.contains(QPointF(50, 0.5)));
    EXPECT_FALSE(shape.contains(QPointF(1, 1)));
    // A continuous corner leaves the edge earlier than a circular one
    // (which is 0.31 deep at x = 11.08) and eases into the curve.
    EXPECT_FALSE(shape.contains(QPointF(11.08, 0.45)));
    EXPECT_TRUE(shape.contains(QPointF(11.08, 0.8)));
    // Near the top edge the curve ends between x = 15 and x = 19, past the radius of 14 where a
    // circular corner would meet the edge.
    EXPECT_FALSE(shape.contains(QPointF(15, 0.05)));
    EXPECT_TRUE(shape.contains(QPointF(19, 0.05)));
    // Its middle meets the circular arc's middle.
    const double arc = 14 * (1 - 0.7071);
    EXPECT_TRUE(shape.contains(QPointF(arc + 0.4, arc + 0.4)));
    EXPECT_FALSE(shape.contains(QPointF(arc - 0.4, arc - 0.4)));
}

TEST_F(KitBasicsTest, CapsuleOfASquareIsRound)
{
    // A square's capsule is a circle of radius 5 centred at (5, 5): (1, 1) lies about 5.66 away
    // and falls outside, while (1.8, 1.8) lies about 4.53 away and falls inside.
    const QPainterPath circle = KitShapes::capsule(QRectF(0, 0, 10, 10));
    EXPECT_TRUE(circle.contains(QPointF(5, 0.3)));
    EXPECT_FALSE(circle.contains(QPointF(1, 1)));
    EXPECT_TRUE(circle.contains(QPointF(1.8, 1.8)));
}

TEST_F(KitBasicsTest, BorderIsDrawnInsideTheEdge)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    // A stroke of width 2 on the edge at y = 10 must fill rows 10 and 11 only, inside the
    // rectangle, and leave rows 9 and 12 black.
    KitShapes::strokeBorder(painter, QRectF(10, 10, 20, 20), 0, Qt::white, 2);
    painter.end();
    EXPECT_TRUE(sameColor(image.pixelColor(20, 10), Qt::white));
    EXPECT_TRUE(sameColor(image.pixelColor(20, 11), Qt::white));
    EXPECT_TRUE(sameColor(image.pixelColor(20, 9), Qt::black));
    EXPECT_TRUE(sameColor(image.pixelColor(20, 12), Qt::black));
}

// --- tooltips ---

TEST_F(KitBasicsTest, ATipShowsInWholeLinesInsideTheScreenWhereverThePointerRestsAndMarkupAsTyped)
{
    QWidget widget;
    widget.resize(40, 20);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The tip of text with the widget at corner, which lies inside the area.
    const auto tipAt = [&](const QString& text, QPoint corner) {
        ToolTips::set(widget, text);
        widget.move(corner);
        const QLabel* tip = shownToolTip(widget, QPoint(30, 10));
        EXPECT_TRUE(tip && area.contains(tip->frameGeometry())) << corner.x() << "," << corner.y();
        return tip;
    };
    // The 40 x 20 widget is placed flush against each corner; right() and bottom() are inclusive,
    // so the offsets are 39 and 19.
    for (const QPoint corner : {area.topLeft(), area.topRight() - QPoint(39, 0), area.bottomRight() - QPoint(39, 19),
                                area.bottomLeft() - QPoint(0, 19)}) {
        const QLabel* tip = tipAt(longName() + QStringLiteral("\n\tend"), corner);
        ASSERT_NE(tip, nullptr);
        // The stored tooltip turns the newline and tab into a single space.
        EXPECT_EQ(widget.toolTip(), longName() + QStringLiteral(" end"));
        // In lines that fit the tip, nothing lost.
        EXPECT_EQ(QString(tip->text()).remove(u'\n').remove(u' '),
                  QString(longName() + QStringLiteral("end")).remove(u' '));
        for (const QString& line : tip->text().split(u'\n'))
            EXPECT_LE(QFontMetricsF(QToolTip::font()).horizontalAdvance(line), tip->contentsRect().width());
    }
    // Too long for the screen in lines: cut.
    const QLabel* tip = tipAt(QStringLiteral("word ").repeated(100000) + QStringLiteral("end"), area.topLeft());
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->text().endsWith(u'\u2026')) << tip->text().right(20).toStdString();
    const QString markup = QStringLiteral("<b>Bold</b> &amp; plan · click to edit");
    tip = tipAt(markup, area.topLeft());
    ASSERT_NE(tip, nullptr);
    QTextDocument shown;
    // Read back as HTML, the tip gives the literal markup, so tags and entities are shown as
    // typed, and the tip stays shorter than two lines.
    shown.setHtml(tip->text());
    EXPECT_EQ(shown.toPlainText(), markup);
    EXPECT_LT(tip->contentsRect().height(), 2 * QFontMetricsF(tip->font()).lineSpacing());
}

} // namespace
