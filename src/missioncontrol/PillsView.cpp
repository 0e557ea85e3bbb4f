/*
 * Shows one layer per desktop id and animates them between layout passes. `setPills` reads the
 * settings once, measures each pill, gets its picture from the painter, records the measurements
 * and places the layer. It does all of this inside one outer transaction, and layers whose ids
 * were not passed are removed at once. `fadeOut` takes every layer, lifts it and fades it, and
 * removes it when the animation completes. `keepPainting` repaints and then, while the root layer
 * is animating, schedules further repaints at about 60 a second. `paintEvent` and `shape` both
 * sample the layers on the scheduler's clock, so what is painted and what is reported as occupied
 * agree.
 */
#include "missioncontrol/PillsView.h"

#include "missioncontrol/DockAccess.h"
#include "missioncontrol/MissionControlHost.h"
#include "platform/OneLineText.h"
#include "platform/Scheduler.h"
#include "platform/Transaction.h"
#include "store/Settings.h"
#include "store/Timers.h"
#include "ui/Glyph.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>
#include <set>

namespace {

using platform::Transaction;

// Repaints while layers move, about 60 times a second.
constexpr double frameInterval = 1.0 / 60;

} // namespace

// Static because the value depends only on the host, not on any view.
double PillsView::labelOverhang()
{
    return MissionControlHost::isWindowManager() ? 2 : 10;
}

double PillsView::minLabelHeight()
{
    return MissionControlHost::isWindowManager() ? DockAccess::labelBoxHeight : 0;
}

// The widget is transparent to the mouse, so clicks pass through the pills to whatever lies under
// them.
PillsView::PillsView(Settings& settings, QWidget* parent)
    : QWidget(parent)
    , settings_(settings)
    , root_(platform::Layer::make())
{
    setObjectName(QStringLiteral("pillsView"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Pills may reach past the view's edge.
    root_->setMasksToBounds(false);
    root_->setAnchorPoint(QPointF(0, 0));
}

void PillsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The root layer's bounds follow the widget, so layer positions use the widget's size.
    root_->setBounds(QRectF(0, 0, width(), height()));
}

void PillsView::setPills(const QList<Pill>& pills, bool animated)
{
    const double backing = backingScale();
    const double scale = settings_.mcScale();
    const bool showNumber = settings_.mcShowNumber();
    const PillPlacement placement = settings_.mcPlacement();
    const double offsetY = settings_.mcOffsetY();
    const QFont font = Theme::font(fontSize * scale, QFont::DemiBold);
    const QFontMetricsF measure(font);

    // Without animation, actions are turned off so every change in this pass takes effect at once.
    Transaction::begin();
    Transaction::setAnimationDuration(animated ? moveDuration : 0);
    Transaction::setAnimationTimingFunction(platform::TimingFunction::easeInEaseOut);
    if (!animated)
        Transaction::setDisableActions(true);
    // Ids passed in this call; after the loop, any layer whose id is not here is removed.
    std::set<quint64> shown;
    for (const Pill& pill : pills) {
        const Desktop& desktop = pill.desktop;
        shown.insert(desktop.id());
        const bool label = pill.isLabelAnchor();
        // Labels and pills below a preview are at least as wide as the label plus the overhang: a
        // label 100 wide on a host other than the WindowManager gives 110.
        const double smallest =
            (label || placement == PillPlacement::belowPreview) ? pill.labelWidth + labelOverhang() : 0;
        // A label allows 260 pt of text; a thumbnail pill allows its anchor's width less 16, but
        // never under 60, so an anchor 50 wide still allows 60.
        const double textLimit =
            label ? labelTextLimit : std::max(pill.anchor.width() - thumbnailInset, thumbnailTextFloor);
        const double height = std::max(baseHeight * scale, label ? minLabelHeight() : 0.0);
        const platform::OneLineText::Quote text{showNumber ? QString::number(desktop.number) + QStringLiteral("  ") : QString(),
                                                desktop.displayName(), QString()};
        // The text is measured as shown and clamped to the limit; draw later elides it to this
        // same width.
        const double textWidth = std::min(platform::OneLineText::width(platform::OneLineText::shown(text), measure), textLimit);
        GlyphImagePtr glyph;
        const SpaceIcon icon = desktop.icon();
        if (!icon.isNone())
            glyph = Glyph::iconImage(icon, glyphSize * scale, Theme::pillText());
        const double glyphWidth = glyph ? glyphSize * scale + glyphGap * scale : 0;
        // At scale 1 with 70 pt of text and an icon: 9 + 70 + 9 + 18 = 106, widened to the
        // smallest width when that is larger.
        const double contentWidth = padding * scale + textWidth + padding * scale + glyphWidth;
        PillMetrics metrics;
        metrics.width = std::max(contentWidth, smallest);
        metrics.height = height;
        metrics.scale = scale;
        metrics.contentWidth = contentWidth;
        metrics.padding = padding * scale;
        metrics.glyphSize = glyphSize * scale;
        metrics.gap = glyphGap * scale;
        metrics.textWidth = textWidth;
        const PillPainter::Picture picture = painter_.image(desktop, text, font, glyph, metrics, backing, showNumber);
        measured_[desktop.id()] = {metrics, text, bool(glyph)};

        double x = pill.anchor.center().x();
        double y = pill.anchor.center().y();
        // Label anchors use their centre. Inside a preview the pill sits at top + height/2 +
        // 6·scale, so a top of 100 at scale 1 gives 116.5; otherwise it sits midway between the
        // anchor's top and the bar's top.
        if (!label) {
            y = placement == PillPlacement::insidePreview
                ? pill.anchor.top() + height / 2 + insideLift * scale
                : (pill.anchor.top() + pill.bar.top()) / 2;
        }
        // y up: the rectangle's top() is its smallest y.
        y += offsetY;
        const QRectF bounds(QPointF(0, 0), picture.size);

        auto it = layers_.find(desktop.id());
        // A new layer is placed with actions disabled, bar.height higher and transparent, and
        // committed; setting its final position and full opacity afterwards then animates it in
        // under the outer transaction.
        if (it == layers_.end()) {
            auto layer = platform::Layer::make();
            layer->setContentsScale(backing);
            layer->setContents(picture.image);
            Transaction::begin();
            Transaction::setDisableActions(true);
            layer->setBounds(bounds);
            layer->setPosition(QPointF(x, y + pill.bar.height()));
            layer->setOpacity(0);
            root_->addSublayer(layer);
            Transaction::commit();
            layer->setPosition(QPointF(x, y));
            layer->setOpacity(1);
            layers_.emplace(desktop.id(), layer);
        } else {
            const auto& layer = it->second;
            const QPointF from = layer->position();
            // Measured from the layer's model position: a 10 pt move is a linear 0.06 s nudge, a
            // 30 pt move eases over 0.28 s.
            const double distance = std::hypot(from.x() - x, from.y() - y);
            const bool nudge = distance < nudgeDistance;
            Transaction::begin();
            Transaction::setAnimationDuration(animated ? (nudge ? nudgeDuration : moveDuration) : 0);
            Transaction::setAnimationTimingFunction(nudge ? platform::TimingFunction::linear
                                                          : platform::TimingFunction::easeInEaseOut);
            layer->setContents(picture.image);
            layer->setBounds(bounds);
            layer->setPosition(QPointF(x, y));
            layer->setOpacity(1);
            Transaction::commit();
        }
    }
    // Layers of pills no longer passed disappear at once, without a fade, and their measurements
    // go with them.
    for (auto it = layers_.begin(); it != layers_.end();) {
        if (shown.count(it->first)) {
            ++it;
            continue;
        }
        it->second->removeFromSuperlayer();
        measured_.erase(it->first);
        it = layers_.erase(it);
    }
    Transaction::commit();
    // Called after the commit so the check for running animations already sees the ones just
    // started.
    keepPainting();
}

void PillsView::fadeOut(bool animated, std::function<void()> completion)
{
    // With nothing shown, the completion runs at once.
    if (layers_.empty()) {
        if (completion)
            completion();
        return;
    }
    // Both maps are emptied before the fade, so a setPills call during the fade builds fresh
    // layers while the captured ones finish fading.
    std::vector<platform::Layer::Ptr> taken;
    for (auto& [id, layer] : layers_)
        taken.push_back(layer);
    layers_.clear();
    measured_.clear();
    if (!animated) {
        for (const auto& layer : taken)
            layer->removeFromSuperlayer();
        presentationMoved();
        if (completion)
            completion();
        return;
    }
    // If the view is destroyed before the fade ends, the layers are still removed and the
    // completion still runs; only the repaint is skipped.
    QPointer<PillsView> self(this);
    Transaction::begin();
    Transaction::setAnimationDuration(fadeDuration);
    Transaction::setAnimationTimingFunction(platform::TimingFunction::easeIn);
    Transaction::setCompletionBlock([self, taken, completion] {
        for (const auto& layer : taken)
            layer->removeFromSuperlayer();
        if (self)
            self->presentationMoved();
        if (completion)
            completion();
    });
    for (const auto& layer : taken) {
        layer->setPosition(layer->position() + QPointF(0, fadeRise));
        layer->setOpacity(0);
    }
    Transaction::commit();
    keepPainting();
}

void PillsView::presentationMoved()
{
    update();
    emit presentationChanged();
}

// Always repaints once; framePending_ keeps a single timer chain alive, and the chain stops at the
// first frame on which the root layer is no longer animating.
void PillsView::keepPainting()
{
    presentationMoved();
    if (framePending_ || !root_->isAnimating(platform::now()))
        return;
    framePending_ = true;
    QPointer<PillsView> self(this);
    runAfter(frameInterval, [self] {
        if (!self)
            return;
        self->framePending_ = false;
        self->keepPainting();
    });
}

// Only layers with opacity above 0 at time t count, and the corner radius follows the current
// scale setting rather than the one the picture was drawn at.
QRegion PillsView::shape(double t) const
{
    QRegion region;
    const double radius = PillPainter::cornerRadius * settings_.mcScale();
    for (const auto& layer : root_->sublayers()) {
        if (!(layer->presentedOpacity(t) > 0))
            continue;
        const QRectF box = layer->presentedBounds(t);
        const QPointF position = layer->presentedPosition(t);
        const QPointF anchor = layer->anchorPoint();
        // y up in the layer tree, y down here.
        const QRectF picture(position.x() - anchor.x() * box.width(),
                             height() - (position.y() + (1 - anchor.y()) * box.height()), box.width(), box.height());
        // Removing the 12 pt margin on each side leaves only the pill, without its shadow.
        const QRectF pill = picture.adjusted(PillPainter::margin, PillPainter::margin, -PillPainter::margin,
                                             -PillPainter::margin);
        if (pill.isEmpty())
            continue;
        QPainterPath path;
        path.addRoundedRect(pill, radius, radius);
        region += QRegion(path.toFillPolygon().toPolygon());
    }
    return region;
}

void PillsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The height lets the layer tree turn its y-up geometry into this widget's y-down coordinates.
    root_->renderSublayers(painter, height(), platform::now());
}
