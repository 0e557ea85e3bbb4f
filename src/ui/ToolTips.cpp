#include "ui/ToolTips.h"

#include "platform/OneLineText.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

qsizetype lineCount(const QString& lines)
{
    return lines.count(QLatin1Char('\n')) + 1;
}

// Qt's tip label, while it shows.
QLabel* shownTipLabel()
{
    for (QWidget* each : QApplication::topLevelWidgets()) {
        if (each->isVisible() && each->objectName() == QLatin1String("qtooltip_label"))
            return qobject_cast<QLabel*>(each);
    }
    return nullptr;
}

// Shows a widget's tip in place of Qt's own handling of the widget's
// tooltip event: the same tip, fitted and kept inside the available area.
class FittedTip final : public QObject {
public:
    explicit FittedTip(QWidget* widget)
        : QObject(widget)
    {
        widget->installEventFilter(this);
    }

    // The words and name the tip was given, cut in the name when the tip is
    // too long; a tip set some other way since is words alone.
    void setQuote(const platform::OneLineText::Quote& quote) { quote_ = quote; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::ToolTip || !widget || widget->toolTip().isEmpty())
            return false;
        const QPoint at = static_cast<QHelpEvent*>(event)->globalPos();
        QScreen* screen = QGuiApplication::screenAt(at);
        if (!screen)
            screen = widget->screen();
        QToolTip::showText(at, ToolTips::fitted(platform::OneLineText::quoteOf(widget->toolTip(), quote_), QToolTip::font(), screen),
                           widget, {}, widget->toolTipDuration());
        if (QLabel* label = shownTipLabel(); label && screen) {
            const QRect area = screen->availableGeometry();
            const QRect frame = label->frameGeometry();
            QRect placed = frame;
            placed.moveRight(std::min(placed.right(), area.right()));
            placed.moveBottom(std::min(placed.bottom(), area.bottom()));
            placed.moveLeft(std::max(placed.left(), area.left()));
            placed.moveTop(std::max(placed.top(), area.top()));
            if (placed != frame)
                label->move(placed.topLeft());
        }
        return true;
    }

private:
    platform::OneLineText::Quote quote_;
};

// The filter that shows the widget's tips, if it has one yet.
FittedTip* fittedTipOf(QWidget& widget)
{
    for (QObject* child : widget.children()) {
        if (auto* tip = dynamic_cast<FittedTip*>(child))
            return tip;
    }
    return nullptr;
}

} // namespace

QString ToolTips::fitted(const platform::OneLineText::Quote& text, const QFont& font, const QScreen* screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, a small one's worth.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QFontMetricsF metrics(font);
    const double em = QFontInfo(font).pixelSize();
    const double width = std::max(em, std::min(area.width() - 2.0 * screenMargin, widestLineEms * em));
    const qsizetype most = std::clamp<qsizetype>(
        qsizetype((area.height() - 2.0 * screenMargin) / std::ceil(metrics.lineSpacing())), 1, mostLines);

    // Cut first to what the lines could hold at best, so a name of any
    // length costs only what its tip shows; then less while the breaks at
    // blanks leave more lines than fit.
    double budget = width * double(most);
    const auto linesWithin = [&](double room) {
        return platform::OneLineText::wrapped(platform::OneLineText::elided(text, metrics, room), metrics, width);
    };
    QString lines = linesWithin(budget);
    while (lineCount(lines) > most && budget > width) {
        budget = std::max(width, std::min(budget - width / 2, budget * double(most) / double(lineCount(lines))));
        lines = linesWithin(budget);
    }
    return platform::OneLineText::plainTip(lines);
}

void ToolTips::set(QWidget& widget, const platform::OneLineText::Quote& text)
{
    FittedTip* tip = fittedTipOf(widget);
    if (!tip)
        tip = new FittedTip(&widget);
    tip->setQuote(text);
    const QString line = platform::OneLineText::shown(text);
    if (widget.toolTip() != line)
        widget.setToolTip(line);
}
