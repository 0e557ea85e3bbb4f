#include "support/ShownText.h"

#include "platform/Graphemes.h"
#include "platform/OneLineText.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QTextItem>
#include <QToolTip>
#include <QTransform>
#include <QWidget>

#include <cmath>

namespace {

// An image whose painting only records the texts drawn, in device
// coordinates; items of one line that meet end to start are one run. All
// features, so the painter hands over text as text and not as paths.
class TextCanvas final : public QImage, QPaintEngine {
public:
    explicit TextCanvas(QSize size)
        : QImage(size, QImage::Format_Alpha8)
        , QPaintEngine(QPaintEngine::AllFeatures)
    {
    }

    QPaintEngine* paintEngine() const override { return const_cast<TextCanvas*>(this); }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& changed) override
    {
        if (changed.state() & QPaintEngine::DirtyTransform)
            transform_ = changed.transform();
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        const QPointF start = transform_.map(at);
        if (!runs.isEmpty() && std::abs(start.y() - end_.y()) < 0.5 && std::abs(start.x() - end_.x()) < 1)
            runs.last() += item.text();
        else
            runs.append(item.text());
        end_ = transform_.map(at + QPointF(item.width(), 0));
    }
    // The defaults of these warn.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}

    QStringList runs;

private:
    QTransform transform_;
    QPointF end_;
};

} // namespace

QStringList drawnTexts(QWidget& widget)
{
    return drawnTexts([&widget](QPainter& painter) { widget.render(&painter); }, widget.size());
}

QStringList drawnTexts(const std::function<void(QPainter&)>& paint, QSize size)
{
    TextCanvas canvas(size);
    QPainter painter(&canvas);
    paint(painter);
    return canvas.runs;
}

QStringList awkwardNames()
{
    return {QStringLiteral("Line one\nline two\tthree"), QStringLiteral("Plan\u009Cning"),
            QStringLiteral("Alpha\u2028Beta\u2029Gamma"),
            QStringLiteral("👨‍👩‍👧‍👦") + QStringLiteral("🇯🇵🇩🇪🇧🇷").repeated(8), QStringLiteral("Team            Roadmap")};
}

QString longName()
{
    return QStringLiteral("Start ") + QString(990, u'x');
}

::testing::AssertionResult showsOnOneLine(const QStringList& runs, const QString& name)
{
    const QString line = platform::OneLineText::shown(name);
    const QString first = platform::Graphemes::first(line, 1);
    // The run showing it: the longest that starts with its first grapheme.
    const QString* shown = nullptr;
    for (const QString& run : runs) {
        if (run.startsWith(first) && (!shown || run.size() > shown->size()))
            shown = &run;
    }
    const auto failure = [&](const char* why) {
        return ::testing::AssertionFailure() << why << " for " << line.toStdString() << " in: "
                                             << runs.join(QStringLiteral(" | ")).toStdString();
    };
    if (!shown)
        return failure("not drawn");
    // Another run holding the name's next graphemes is a second line.
    for (const QString& run : runs) {
        if (&run != shown && line.contains(run) && run.size() > 1 && !first.contains(run))
            return failure("a second line");
    }
    const QString kept = shown->chopped(1);
    if (*shown == line
        || (shown->endsWith(u'\u2026') && line.startsWith(kept) && platform::Graphemes::isBoundary(line, kept.size())
            && (kept.isEmpty() || !kept.back().isSpace())))
        return ::testing::AssertionSuccess();
    return failure("cut without an ellipsis, off the name's start, inside a grapheme or after a blank");
}

::testing::AssertionResult eachShowsOnOneLine(const std::function<QStringList(const QString&)>& drawn,
                                              const QStringList& names)
{
    for (const QString& name : names) {
        ::testing::AssertionResult shown = showsOnOneLine(drawn(name), name);
        if (!shown)
            return shown;
    }
    return ::testing::AssertionSuccess();
}

QLabel* shownToolTip(QWidget& widget, QPoint at)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &help);
    for (QWidget* each : QApplication::topLevelWidgets()) {
        if (each->isVisible() && each->objectName() == QLatin1String("qtooltip_label"))
            return qobject_cast<QLabel*>(each);
    }
    return nullptr;
}

::testing::AssertionResult tipStaysOnTheScreen(QWidget& widget)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint at = widget.rect().center();
    QWidget* window = widget.window();
    window->move(window->pos() + QPoint(area.right() - 5, area.center().y()) - widget.mapToGlobal(at));
    const QLabel* tip = shownToolTip(widget, at);
    if (!tip)
        return ::testing::AssertionFailure() << "no tip shows";
    const QFontMetricsF metrics(tip->font());
    for (const QString& line : tip->text().split(u'\n')) {
        if (metrics.horizontalAdvance(line) > tip->contentsRect().width())
            return ::testing::AssertionFailure() << "a line wider than the tip: " << line.left(80).toStdString();
    }
    const QRect shape = tip->frameGeometry();
    return area.contains(shape) ? ::testing::AssertionSuccess()
                                : ::testing::AssertionFailure() << "tip " << shape.width() << "x" << shape.height()
                                                                << " at " << shape.x() << "," << shape.y();
}
