/*
 * Checks how names are shown. TextCanvas is an image whose own paint engine records the text items
 * drawn instead of pixels and joins items that continue one another into runs. drawnTexts paints a
 * widget or a callback on it; showsOnOneLine judges the runs. quotesName checks the text around a
 * name and its cut in strings, then ellipsisAtItsOwnEnd paints the line and checks where the
 * ellipsis lies for the name's direction. shownToolTip raises a tip with a help event, which
 * tipStaysOnTheScreen measures.
 */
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
#include <limits>
#include <optional>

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

    // Returning itself makes every QPainter on this image paint through the recording engine.
    QPaintEngine* paintEngine() const override { return const_cast<TextCanvas*>(this); }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // Only the transform is tracked, so that positions, for example after widget.render moves to a
    // child, map to device coordinates.
    void updateState(const QPaintEngineState& changed) override
    {
        if (changed.state() & QPaintEngine::DirtyTransform)
            transform_ = changed.transform();
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        const QPointF start = transform_.map(at);
        items.append({item.text(), bool(item.renderFlags() & QTextItem::RightToLeft), start.x(),
                      transform_.map(at + QPointF(item.width(), 0)).x()});
        // An item on the same baseline within 0.5 px that starts within 1 px of the previous
        // item's end joins the last run. For example, "Team " ending at x 40.2 and an emoji
        // starting at 40.7 form one run.
        if (!runs.isEmpty() && std::abs(start.y() - end_.y()) < 0.5 && std::abs(start.x() - end_.x()) < 1)
            runs.last() += item.text();
        else
            runs.append(item.text());
        end_ = transform_.map(at + QPointF(item.width(), 0));
    }
    // The defaults of these warn.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // Empty, so shapes are dropped without a warning.
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}

    QStringList runs;
    // Each item as drawn: a run of one font and one direction.
    struct Item {
        QString text;
        bool rightToLeft;
        double left;
        double right;
    };
    QList<Item> items;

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
    // The painter is declared after the canvas, so it ends before the canvas is destroyed.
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
    // The result is 996 characters long.
    return QStringLiteral("Start ") + QString(990, u'x');
}

QStringList longNamesOfBothDirections()
{
    return {QStringLiteral("שלום עולם ").repeated(25), QStringLiteral("مرحبا بالعالم ").repeated(20),
            QStringLiteral("שלום Plan 👍🏽 עולם ").repeated(15), QStringLiteral("R&D שלום 👍🏽 plan ").repeated(15)};
}

::testing::AssertionResult quotesName(const QString& line, const platform::OneLineText::Quote& quote, const QFont& font)
{
    using platform::OneLineText::isRightToLeft;
    const auto failure = [&](const char* why) {
        return ::testing::AssertionFailure() << why << ": " << line.toStdString();
    };
    // The size check catches a before and after that overlap: line "ab" with before "ab" and after
    // "b" passes both ends but is shorter than 3.
    if (!line.startsWith(quote.before) || !line.endsWith(quote.after) || line.size() < quote.before.size() + quote.after.size())
        return failure("the words around the name are cut");
    const bool rightToLeft = isRightToLeft(quote.name);
    // A cut right-to-left name must sit between these marks, and unmarked strips two characters
    // from each side so the cut and whole names compare bare.
    const QString marks = QStringLiteral("\u200E\u202B");
    const QString endMarks = QStringLiteral("\u202C\u200E");
    const auto unmarked = [&](QString text) {
        return rightToLeft && text.startsWith(marks) && text.endsWith(endMarks) ? text.mid(2).chopped(2) : text;
    };
    const QString middle = line.mid(quote.before.size(), line.size() - quote.before.size() - quote.after.size());
    const QString whole = platform::OneLineText::shown(quote.name);
    // The whole shown name, marks included, passes at once.
    if (middle == whole)
        return ::testing::AssertionSuccess();
    if (rightToLeft && (!middle.startsWith(marks) || !middle.endsWith(endMarks)))
        return failure("the cut name left its own direction");
    const QString cut = unmarked(middle);
    const QString name = unmarked(whole);
    const QString kept = cut.chopped(1);
    // For the name "Team Roadmap", the cut "Team…" keeps "Team", a prefix ending on a boundary and
    // not on a blank, so it goes on to the drawing check; "Team …" fails.
    if (!cut.endsWith(u'\u2026') || !name.startsWith(kept) || !platform::Graphemes::isBoundary(name, kept.size())
        || (!kept.isEmpty() && kept.back().isSpace()))
        return failure("the name is cut without an ellipsis, off its start, inside a grapheme or after a blank");

    return ellipsisAtItsOwnEnd(line, rightToLeft, font);
}

::testing::AssertionResult ellipsisAtItsOwnEnd(const QString& line, bool rightToLeft, const QFont& font)
{
    return ellipsisAtItsOwnEnd(
        [&](QPainter& painter) {
            painter.setFont(font);
            // A fixed left-to-right direction leaves the placement to the line's own bidirectional
            // runs.
            painter.setLayoutDirection(Qt::LeftToRight);
            painter.drawText(QPointF(0, 50), line);
        },
        QSize(1 << 14, 100), rightToLeft);
}

::testing::AssertionResult ellipsisAtItsOwnEnd(const std::function<void(QPainter&)>& paint, QSize size, bool rightToLeft)
{
    TextCanvas canvas(size);
    QPainter painter(&canvas);
    paint(painter);
    painter.end();
    // The joined text is used only in failure messages.
    QString line;
    for (const TextCanvas::Item& item : canvas.items)
        line += item.text;
    // The "…" is in a run of the name's direction; one of a right-to-left
    // name ends its run and is left of every right-to-left run.
    double leftmost = std::numeric_limits<double>::infinity();
    std::optional<TextCanvas::Item> ellipsis;
    for (const TextCanvas::Item& item : canvas.items) {
        if (item.rightToLeft)
            leftmost = std::min(leftmost, item.left);
        // Read in its own order, a right-to-left run's "…" is its last.
        if (item.rightToLeft == rightToLeft && (rightToLeft ? item.text.endsWith(u'\u2026') : item.text.contains(u'\u2026')))
            ellipsis = item;
    }
    const auto failure = [&](const char* why) {
        return ::testing::AssertionFailure() << why << ": " << line.toStdString();
    };
    if (!ellipsis)
        return failure("no \"…\" is drawn in the name's direction");
    // With a 0.5 px tolerance, an ellipsis at 10.3 with leftmost 10 passes, and one at 11 fails.
    if (rightToLeft && ellipsis->left > leftmost + 0.5)
        return failure("the name's \"…\" is drawn right of the name's start");
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult showsOnOneLine(const QStringList& runs, const QString& name)
{
    const QString line = platform::OneLineText::shown(name);
    const QString first = platform::Graphemes::first(line, 1);
    // The run showing it: the longest that starts with its first grapheme.
    const QString* shown = nullptr;
    for (const QString& run : runs) {
        // The longest run wins, so a shorter run that only begins with the same grapheme is not
        // taken.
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
        // Only runs other than the shown one that are part of the line, longer than one character
        // and not inside the first grapheme count as a second line.
        if (&run != shown && line.contains(run) && run.size() > 1 && !first.contains(run))
            return failure("a second line");
    }
    const QString kept = shown->chopped(1);
    // The same cut rule quotesName applies: whole, or kept part plus "…", ending on a grapheme
    // boundary and not on a blank.
    if (*shown == line
        || (shown->endsWith(u'\u2026') && line.startsWith(kept) && platform::Graphemes::isBoundary(line, kept.size())
            && (kept.isEmpty() || !kept.back().isSpace())))
        return ::testing::AssertionSuccess();
    return failure("cut without an ellipsis, off the name's start, inside a grapheme or after a blank");
}

::testing::AssertionResult eachShowsOnOneLine(const std::function<QStringList(const QString&)>& drawn,
                                              const QStringList& names)
{
    // Stops at the first name that fails and returns its message.
    for (const QString& name : names) {
        ::testing::AssertionResult shown = showsOnOneLine(drawn(name), name);
        if (!shown)
            return shown;
    }
    return ::testing::AssertionSuccess();
}

QLabel* shownToolTip(QWidget& widget, QPoint at)
{
    // Hiding any earlier tip means a visible label found below comes from this event.
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &help);
    for (QWidget* each : QApplication::topLevelWidgets()) {
        // Qt's tooltip label is found by its object name among the top-level widgets.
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
    // Moves the window so the widget's centre lands 5 px inside the area's right edge at its
    // vertical middle. With a right edge of 1919, a centre y of 540 and a global centre of
    // (300,200), the window moves by (1614,340).
    window->move(window->pos() + QPoint(area.right() - 5, area.center().y()) - widget.mapToGlobal(at));
    const QLabel* tip = shownToolTip(widget, at);
    if (!tip)
        return ::testing::AssertionFailure() << "no tip shows";
    const QFontMetricsF metrics(tip->font());
    for (const QString& line : tip->text().split(u'\n')) {
        // Each line's advance is compared with the label's content width; the first wider line
        // fails, cut to 80 characters in the message.
        if (metrics.horizontalAdvance(line) > tip->contentsRect().width())
            return ::testing::AssertionFailure() << "a line wider than the tip: " << line.left(80).toStdString();
    }
    const QRect shape = tip->frameGeometry();
    // The tip's frame, not just its contents, must lie wholly inside the available area.
    return area.contains(shape) ? ::testing::AssertionSuccess()
                                : ::testing::AssertionFailure() << "tip " << shape.width() << "x" << shape.height()
                                                                << " at " << shape.x() << "," << shape.y();
}
