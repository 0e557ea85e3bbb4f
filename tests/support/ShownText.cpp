#include "support/ShownText.h"

#include "platform/Graphemes.h"
#include "platform/OneLineText.h"
#include "support/Literals.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QTextItem>
#include <QToolTip>
#include <QTransform>
#include <QWidget>

#include <climits>
#include <cmath>

namespace {

// A paint engine that keeps the texts drawn on it and nothing else, each
// item where its baseline starts and ends in device coordinates.
class TextRecorder final : public QPaintEngine {
public:
    struct Item {
        QPointF start;
        QPointF end;
        QString text;
    };

    TextRecorder()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }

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
        items_.append({transform_.map(at), transform_.map(at + QPointF(item.width(), 0)), item.text()});
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPoints(const QPointF*, int) override {}

    const QList<Item>& items() const { return items_; }

private:
    QTransform transform_;
    QList<Item> items_;
};

// A device the size of a widget whose painting only the recorder sees.
class TextCanvas final : public QPaintDevice {
public:
    explicit TextCanvas(QSize size)
        : size_(size)
    {
    }

    QPaintEngine* paintEngine() const override { return &recorder_; }
    const QList<TextRecorder::Item>& items() const { return recorder_.items(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            return int(size_.width() * 25.4 / screen->logicalDotsPerInchX());
        case PdmHeightMM:
            return int(size_.height() * 25.4 / screen->logicalDotsPerInchY());
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return int(screen->logicalDotsPerInchX());
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return int(screen->logicalDotsPerInchY());
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size_;
    mutable TextRecorder recorder_;
};

} // namespace

QList<DrawnText> drawnTexts(QWidget& widget)
{
    if (!widget.testAttribute(Qt::WA_Resized))
        widget.resize(widget.sizeHint());
    return drawnTexts([&widget](QPainter& painter) { widget.render(&painter); }, widget.size());
}

QList<DrawnText> drawnTexts(const std::function<void(QPainter&)>& paint, QSize size)
{
    TextCanvas canvas(size);
    {
        QPainter painter(&canvas);
        paint(painter);
    }
    // Items of one line that meet end to start are one run.
    QList<DrawnText> runs;
    QPointF runEnd;
    for (const TextRecorder::Item& item : canvas.items()) {
        const bool continues = !runs.isEmpty() && std::abs(item.start.y() - runEnd.y()) < 0.5
            && std::abs(item.start.x() - runEnd.x()) < 1;
        if (continues)
            runs.last().text += item.text;
        else
            runs.append({item.start, item.text});
        runEnd = item.end;
    }
    return runs;
}

QStringList awkwardNames()
{
    return {QStringLiteral("Line one\nline two\tthree"), QStringLiteral("Plan\u009Cning"),
            QStringLiteral("Alpha\u2028Beta\u2029Gamma"),
            u(u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466")
                + u(u"\U0001F1EF\U0001F1F5\U0001F1E9\U0001F1EA\U0001F1E7\U0001F1F7").repeated(8),
            QStringLiteral("Team            Roadmap")};
}

::testing::AssertionResult showsOnOneLine(const QList<DrawnText>& runs, const QString& name)
{
    const QString line = platform::OneLineText::shown(name);
    const QString first = platform::Graphemes::first(line, 1);
    QStringList seen;
    for (const DrawnText& run : runs)
        seen << run.text;
    const auto failure = [&](const char* why) {
        return ::testing::AssertionFailure() << why << " for " << line.toStdString() << " in: "
                                             << seen.join(QStringLiteral(" | ")).toStdString();
    };
    const DrawnText* shown = nullptr;
    for (const DrawnText& run : runs) {
        if (run.text.startsWith(first) && (!shown || run.text.size() > shown->text.size()))
            shown = &run;
    }
    if (!shown)
        return failure("not drawn");
    // Another run below or above holding the name's next graphemes is a second line.
    for (const DrawnText& run : runs) {
        if (&run != shown && line.contains(run.text) && run.text.size() > 1 && !first.contains(run.text))
            return failure("a second line");
    }
    if (shown->text == line)
        return ::testing::AssertionSuccess();
    if (!shown->text.endsWith(QStringLiteral("\u2026")))
        return failure("cut without an ellipsis");
    const QString kept = shown->text.chopped(1);
    if (!line.startsWith(kept))
        return failure("not the name's start");
    if (!platform::Graphemes::isBoundary(line, kept.size()))
        return failure("cut inside a grapheme");
    if (!kept.isEmpty() && kept.back().isSpace())
        return failure("a blank before the ellipsis");
    return ::testing::AssertionSuccess();
}

QString longName()
{
    return QStringLiteral("Start ") + QString(990, u'x');
}

::testing::AssertionResult tipStaysOnTheScreen(QWidget& widget, QPoint at)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget* window = widget.window();
    window->move(window->pos() + QPoint(area.right() - 5, area.center().y()) - widget.mapToGlobal(at));
    const QLabel* tip = shownToolTip(widget, at);
    if (!tip)
        return ::testing::AssertionFailure() << "no tip shows";
    const QRect shape = tip->frameGeometry();
    const auto where = [&] {
        return QStringLiteral("tip at %1,%2 %3x%4 on %5x%6: ")
                   .arg(shape.x())
                   .arg(shape.y())
                   .arg(shape.width())
                   .arg(shape.height())
                   .arg(area.width())
                   .arg(area.height())
            + tip->text().left(80);
    };
    if (!area.contains(shape))
        return ::testing::AssertionFailure() << where().toStdString();
    const QFontMetricsF metrics(tip->font());
    for (const QString& line : tip->text().split(u'\n')) {
        if (metrics.horizontalAdvance(line) > tip->contentsRect().width())
            return ::testing::AssertionFailure() << "a line wider than the tip, " << where().toStdString();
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
