/*
 * Builds a frameless, non-activating tool window whose options are kept as given and turned into
 * Qt window flags and widget attributes in the constructor. Opacity goes through a tween whose
 * callback writes the window's opacity, so the alpha methods only drive the tween. When the window
 * system cannot blend, setCardShape makes the panel mask its window to the card path and fill that
 * path opaque on each paint, and it re-checks whenever compositing changes. Frame conversions
 * between screen coordinates and widget geometry go through platform::Screens.
 */
#include "ui/FloatingPanel.h"

#include "platform/Screens.h"
#include "platform/WindowCompositing.h"
#include "ui/DarkAppearance.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

FloatingPanel::FloatingPanel(const Options& options)
    : QWidget(nullptr)
    , level_(options.level)
    , interactive_(options.interactive)
    , shadow_(options.shadow)
    , behavior_(options.behavior)
    , animation_(options.animation)
    , alpha_(1.0, [this] { setWindowOpacity(alpha_.value()); })
{
    // Rounds fractional sizes up, e.g. 100.2 x 40.5 becomes 101 x 41, so the content's requested
    // size is never cut.
    resize(int(std::ceil(options.size.width())), int(std::ceil(options.size.height())));
    // Reads level_, interactive_ and shadow_, which the initialiser list has already set.
    applyWindowFlags();
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    // Qt shows tips only in the active window, which a panel never is.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Widget-level twin of the WindowTransparentForInput flag that applyWindowFlags sets for
    // non-interactive panels.
    setAttribute(Qt::WA_TransparentForMouseEvents, !options.interactive);
    DarkAppearance::apply(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Fixed here: setIgnoresMouseEvents later changes interactive_ but not this, so
    // canBecomeKeyWindow keeps the constructor's answer.
    acceptsInput_ = options.interactive;
}

void FloatingPanel::setCardShape(CardShape shape, const QColor& color)
{
    cardShape_ = std::move(shape);
    cardColor_ = color;
    // The colour is painted where the window cannot blend, so any alpha the caller gave is
    // dropped.
    cardColor_.setAlpha(255);
    // Subscribes once; later calls only replace the shape and colour and reuse the same
    // subscription.
    if (!watchingCompositing_) {
        watchingCompositing_ = true;
        compositing_ = platform::NotificationCenter::defaultCenter().observe(
            platform::WindowCompositing::didChangeNotification, [this] { applyCardShape(); });
    }
    applyCardShape();
}

void FloatingPanel::cardShapeChanged()
{
    applyCardShape();
}

void FloatingPanel::applyCardShape()
{
    // Clips only when a shape was given and no compositing manager is running; with compositing
    // the window stays translucent and unmasked.
    const bool clip = cardShape_ && !platform::WindowCompositing::isActive();
    if (clip) {
        clipPath_ = cardShape_(QSizeF(size()));
        // An empty path from the shape means the whole panel, so the mask becomes the full
        // rectangle.
        if (clipPath_.isEmpty())
            clipPath_.addRect(rect());
        // The mask uses the path's fill polygon rounded to integer points, while painting uses the
        // exact path.
        setMask(QRegion(clipPath_.toFillPolygon().toPolygon(), Qt::WindingFill));
    } else if (clipped_) {
        clipPath_ = QPainterPath();
        clearMask();
    }
    // Repaints when clipping turns on or off, and on every reshape while clipped because the card
    // path may have changed.
    if (clip != clipped_ || clip)
        update();
    clipped_ = clip;
}

bool FloatingPanel::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        // Qt has already stored the new size when this event arrives, so the shape is rebuilt for
        // it.
        if (cardShape_)
            applyCardShape();
        break;
    case QEvent::Paint:
        if (clipped_) {
            // Under whatever the panel and its content draw.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // Fills the same path that formed the mask, antialiased, in the opaque card colour.
            painter.fillPath(clipPath_, cardColor_);
        }
        break;
    default:
        break;
    }
    // Every event, including Resize and Paint, still reaches QWidget so children and paintEvent
    // run as usual.
    return QWidget::event(event);
}

void FloatingPanel::setIgnoresMouseEvents(bool ignores)
{
    interactive_ = !ignores;
    setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
    // Before the native window exists there is no handle, and only the widget attribute changes.
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowTransparentForInput, ignores);
}

void FloatingPanel::applyWindowFlags()
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    // Qt has only on-top or not, so every level above normal, from floating to the overlay, stacks
    // the same.
    if (level_ > 0)
        flags |= Qt::WindowStaysOnTopHint;
    if (!shadow_)
        flags |= Qt::NoDropShadowWindowHint;
    if (!interactive_)
        flags |= Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus;
    setWindowFlags(flags);
}

void FloatingPanel::setContentView(QWidget* content)
{
    if (content_) {
        layout()->removeWidget(content_);
        // The old content is deleted later rather than at once, so it may still be handling the
        // current event.
        content_->deleteLater();
    }
    content_ = content;
    // A null content just empties the panel.
    if (content_)
        layout()->addWidget(content_);
}

QString FloatingPanel::appearanceName() const
{
    return DarkAppearance::name();
}

void FloatingPanel::orderFront()
{
    // Counted on every call, even when the panel was already visible.
    ++orderFrontCount_;
    show();
    // The offscreen platform keeps no stacking order to change.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        raise();
}

void FloatingPanel::orderOut()
{
    hide();
}

void FloatingPanel::setAlphaValue(double alpha)
{
    alpha_.jumpTo(alpha);
}

void FloatingPanel::animateAlpha(double alpha, const TweenCurve& curve, std::function<void()> completion)
{
    alpha_.animateTo(alpha, curve, std::move(completion));
}

QRectF FloatingPanel::frame() const
{
    return platform::Screens::frameOfWindowGeometry(geometry());
}

void FloatingPanel::setFrame(const QRectF& frame)
{
    setGeometry(platform::Screens::windowGeometry(frame));
}
