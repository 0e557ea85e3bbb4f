/*
 * Measures and paints the HUD card, which shows either a desktop (its tile, its name and,
 * optionally, a "Desktop N" line) or a toast (a symbol and wrapped text). A desktop takes
 * precedence over a toast. layout() is the one measurement behind sizeHint, fittingSize, lines,
 * cardRect, cardShape and paintEvent, and each of these first takes outerPadding off both sides of
 * the width it is given. Toast text is fitted by fitToast, which shortens a quoted name until the
 * text wraps onto toastLines lines, then by findToastWrapWidth, which widens the wrap when needed.
 * The fit is cached in toastFit_ under its quote, font, usual width and room, and the shadow image
 * is cached under the card size and pixel ratio. A measuring instance ignores state changes and
 * paints as if fully shown.
 */
#include "surfaces/HUDContent.h"

#include "platform/OneLineText.h"
#include "surfaces/HUDState.h"
#include "ui/Glyph.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double lineSpacing = 1;
constexpr double borderWidth = 1;
constexpr double shadowRadius = 18;
constexpr double shadowOffset = 8;
constexpr int shadowLayers = 8;
// When fully hidden, the card is drawn at 92% of its size and hiddenDrop scaled pixels lower; both
// ease out as the card shows.
constexpr double hiddenScale = 0.92;
constexpr double hiddenDrop = 8;
// A toast wraps onto this many lines before it grows wider.
constexpr int toastLines = 2;

} // namespace

HUDContent::HUDContent(HUDState& state, bool measuring, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , measuring_(measuring)
{
    // The widget paints only the card on a see-through background and lets every click pass
    // through to what lies below.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A measuring instance only sizes content, so it does not repaint on state changes.
    if (!measuring_)
        connect(&state_, &HUDState::changed, this, qOverload<>(&QWidget::update));
}

HUDContent::Metrics HUDContent::metrics() const
{
    // Every size and font follows one factor taken from the state's size, so a larger HUD keeps
    // the same proportions.
    const double s = scale(state_.size());
    return Metrics{
        .scale = s,
        .nameFont = Theme::font(19 * s, QFont::DemiBold),
        .numberFont = Theme::font(11.5 * s, QFont::Medium),
        .toastFont = Theme::font(14 * s, QFont::Medium),
        .tileSide = 30 * s,
        .spacing = 12 * s,
        .symbolSize = 18 * s,
        .toastMaxWidth = 380 * s,
        .paddingX = 18 * s,
        .paddingY = 12 * s,
        .radius = 16 * s,
    };
}

QStringList HUDContent::wrapToast(const QString& text, const QFont& font, double width) const
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaking anywhere lets a word wider than the width split, so every line fits the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        qsizetype from = line.textStart();
        qsizetype to = from + line.textLength();
        // Blanks at a break are dropped, so each line's measured width covers only its visible
        // text.
        while (from < to && text.at(from).isSpace())
            ++from;
        while (to > from && text.at(to - 1).isSpace())
            --to;
        lines.append(platform::OneLineText::piece(text, from, to));
    }
    layout.endLayout();
    return lines;
}

const HUDContent::ToastFit& HUDContent::fitToast(const platform::OneLineText::Quote& quote, const QFont& font,
                                                 double usual, double room) const
{
    // All four inputs must match for the cached fit to be reused; any change refits.
    if (toastFit_ && toastFit_->quote == quote && toastFit_->font == font && toastFit_->usual == usual
        && toastFit_->room == room)
        return *toastFit_;
    // A toast may quote a name: its line breaks and tabs are no lines of the toast's.
    QString text = platform::OneLineText::shown(quote);
    // The preferred width, or less when the room is narrower.
    const double width = std::min(usual, room);
    qsizetype lineCount = wrapToast(text, font, width).size();
    // Only a toast that quotes a name can be shortened; one without a name keeps all of its text
    // and is widened later instead.
    if (!quote.name.isEmpty() && lineCount > toastLines) {
        // The name cut to what the lines could hold at best, then less while
        // the breaks leave more lines: down to "…" for a name, and then the
        // words take what they need.
        const QFontMetricsF metrics(font);
        // Worked example: with width 380, the first try elides the name to 760; if that gives 3
        // lines, the next budget is min(760 - 190, 760 * 2 / 3), about 506.7.
        double budget = width * toastLines;
        do {
            text = platform::OneLineText::elided(quote, metrics, budget);
            lineCount = wrapToast(text, font, width).size();
            // Each pass drops the budget by at least half a line width, floored at 0. A try at 0
            // (a bare "…") sets the budget to -1, so the loop ends after it.
            budget = budget > 0 ? std::max(0.0, std::min(budget - width / 2, budget * toastLines / double(lineCount))) : -1;
        } while (lineCount > toastLines && budget >= 0);
    }
    // The fitted text and its wrap width are stored together with the inputs they came from.
    toastFit_ = ToastFit{quote, font, usual, room, text, findToastWrapWidth(text, font, usual, room)};
    return *toastFit_;
}

double HUDContent::findToastWrapWidth(const QString& text, const QFont& font, double usual, double room) const
{
    const double width = std::min(usual, room);
    // Text that already fits its lines at the usual width keeps that width.
    if (wrapToast(text, font, width).size() <= toastLines)
        return width;
    // Wider, until the text fits its lines or the room runs out: the whole
    // text always shows, on more lines only when even the room is too narrow.
    double high = std::min(room, std::ceil(QFontMetricsF(font).horizontalAdvance(text)) + 1);
    // If even that width leaves too many lines, the text takes the widest wrap it can and runs
    // onto more lines.
    if (high <= width || wrapToast(text, font, high).size() > toastLines)
        return std::max(width, high);
    double low = width;
    // A bisection: low always gives too many lines and high always fits; they close in to within
    // half a pixel, and high is rounded up.
    while (high - low > 0.5) {
        const double middle = (low + high) / 2;
        if (wrapToast(text, font, middle).size() > toastLines)
            low = middle;
        else
            high = middle;
    }
    return std::ceil(high);
}

HUDContent::Layout HUDContent::layout(std::optional<double> maxCardWidth) const
{
    const Metrics m = metrics();
    Layout result;
    double contentHeight = 0;
    if (const auto& desktop = state_.desktop()) {
        const QFontMetricsF nameMetrics(m.nameFont);
        const QFontMetricsF numberMetrics(m.numberFont);
        const QString name = desktop->displayName();
        std::optional<QString> number;
        // The "Desktop N" line appears only when the state asks for numbers and the desktop has a
        // name.
        if (state_.showNumber() && desktop->hasName())
            number = QStringLiteral("Desktop ") + QString::number(desktop->number);
        double textWidth = platform::OneLineText::width(platform::OneLineText::shown(name), nameMetrics);
        if (number)
            textWidth = std::max(textWidth, numberMetrics.horizontalAdvance(*number));
        const double fixed = 2 * m.paddingX + m.tileSide + m.spacing;
        // With a width limit, the text gets what is left after padding, tile and spacing, never
        // below zero.
        if (maxCardWidth)
            textWidth = std::max(0.0, std::min(textWidth, *maxCardWidth - fixed));
        result.lines.name = platform::OneLineText::elided(name, nameMetrics, std::ceil(textWidth));
        result.lines.number = number;
        result.textWidth = textWidth;
        result.textHeight = nameMetrics.height() + (number ? lineSpacing + numberMetrics.height() : 0);
        result.leadingSide = m.tileSide;
        contentHeight = std::max(m.tileSide, result.textHeight);
        result.card = QSizeF(fixed + textWidth, contentHeight + 2 * m.paddingY);
    } else if (const auto& toast = state_.toast()) {
        const QFontMetricsF metrics(m.toastFont);
        const double fixed = 2 * m.paddingX + m.symbolSize + m.spacing;
        // The room is at least 1 pixel, and it is unbounded when no width limit is given.
        const double room =
            maxCardWidth ? std::max(1.0, *maxCardWidth - fixed) : std::numeric_limits<double>::infinity();
        const ToastFit& fit = fitToast(toast->text, m.toastFont, m.toastMaxWidth, room);
        const double wrapWidth = fit.width;
        result.lines.toast = wrapToast(fit.text, m.toastFont, wrapWidth);
        double widest = 0;
        for (const QString& line : result.lines.toast)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        // The text column is as wide as its widest line, never wider than the wrap width.
        result.textWidth = std::min(widest, wrapWidth);
        result.textHeight = metrics.lineSpacing() * result.lines.toast.size();
        result.leadingSide = m.symbolSize;
        contentHeight = std::max(m.symbolSize, result.textHeight);
        result.card = QSizeF(fixed + result.textWidth, contentHeight + 2 * m.paddingY);
    }
    return result;
}

QSizeF HUDContent::fittingSize(std::optional<double> widthLimit) const
{
    const QSizeF card =
        layout(widthLimit ? std::optional<double>(*widthLimit - 2 * outerPadding) : std::nullopt).card;
    return QSizeF(card.width() + 2 * outerPadding, card.height() + 2 * outerPadding);
}

QSize HUDContent::sizeHint() const
{
    const QSizeF size = fittingSize();
    // Rounded up, so the card's fractional size is never clipped.
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

HUDContent::Lines HUDContent::lines(double width) const
{
    return layout(width - 2 * outerPadding).lines;
}

QRectF HUDContent::cardRect() const
{
    const QSizeF card = layout(width() - 2 * outerPadding).card;
    // The card is centred in the widget, as paintEvent also draws it.
    return QRectF((width() - card.width()) / 2, (height() - card.height()) / 2, card.width(), card.height());
}

QPainterPath HUDContent::cardShape(const QSizeF& size) const
{
    // The card's outline for a widget of the given size, centred and rounded as paintEvent draws
    // it.
    const QSizeF card = layout(size.width() - 2 * outerPadding).card;
    const double radius = metrics().radius;
    QPainterPath path;
    path.addRoundedRect(QRectF((size.width() - card.width()) / 2, (size.height() - card.height()) / 2, card.width(),
                               card.height()),
                        radius, radius);
    return path;
}

const QImage& HUDContent::shadow(const QSizeF& card, double radius, double pixelRatio)
{
    // The shadow is rebuilt only when the card size or the pixel ratio changes.
    if (!shadow_.isNull() && shadowCard_ == card && shadowRatio_ == pixelRatio)
        return shadow_;
    // Stacked rounded rectangles stand in for a blur.
    const double reach = shadowRadius * 0.6;
    const QSizeF size = card + QSizeF(2 * reach, 2 * reach);
    shadow_ = QImage((size * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    shadow_.setDevicePixelRatio(pixelRatio);
    shadow_.fill(Qt::transparent);
    QPainter painter(&shadow_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor layer = Theme::tagShadow();
    // Each layer gets 1.6 / 8 of the theme's shadow alpha; the layers overlap, so the shadow is
    // darkest near the card.
    layer.setAlphaF(layer.alphaF() / shadowLayers * 1.6f);
    painter.setBrush(layer);
    const QRectF base(QPointF(reach, reach), card);
    for (int i = 0; i < shadowLayers; ++i) {
        // Layer 0 grows by the full reach, and each later layer grows by 1/8 less, down to 1.35
        // for the last.
        const double grow = reach * (1.0 - double(i) / shadowLayers);
        painter.drawRoundedRect(base.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
    }
    shadowCard_ = card;
    shadowRatio_ = pixelRatio;
    return shadow_;
}

void HUDContent::paintEvent(QPaintEvent*)
{
    if (!state_.desktop() && !state_.toast())
        return;
    const Metrics m = metrics();
    const Layout laid = layout(width() - 2 * outerPadding);
    const QRectF card((width() - laid.card.width()) / 2, (height() - laid.card.height()) / 2, laid.card.width(),
                      laid.card.height());
    // A measuring instance draws fully shown. Otherwise nothing is painted at a shown amount of 0
    // or less, and opacity is held to the range 0 to 1.
    const double shown = measuring_ ? 1.0 : state_.shownAmount();
    const double opacity = std::clamp(shown, 0.0, 1.0);
    if (opacity <= 0)
        return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    // Hidden: lower and smaller, growing about the card's centre.
    const double cardScale = hiddenScale + (1 - hiddenScale) * shown;
    painter.translate(card.center() + QPointF(0, hiddenDrop * m.scale * (1 - shown)));
    painter.scale(cardScale, cardScale);
    painter.translate(-card.center());

    const double reach = shadowRadius * 0.6;
    // The shadow image is placed so its extra reach surrounds the card, then moved shadowOffset
    // down, so it shows mostly below the card.
    painter.drawImage(QRectF(card.topLeft() + QPointF(-reach, shadowOffset - reach),
                             card.size() + QSizeF(2 * reach, 2 * reach)),
                      shadow(card.size(), m.radius, painter.device()->devicePixelRatioF()));

    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::tagFill());
    painter.drawRoundedRect(card, m.radius, m.radius);
    QPen border(Theme::tagBorder(), borderWidth);
    border.setMiterLimit(10);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    // The stroke is inset by half its width so the border stays inside the filled card.
    const double inset = borderWidth / 2;
    painter.drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), m.radius - inset, m.radius - inset);

    const double contentHeight = card.height() - 2 * m.paddingY;
    const double left = card.left() + m.paddingX;
    const double middle = card.top() + m.paddingY + contentHeight / 2;
    // The tile or symbol is a square centred on the content's vertical middle.
    const QRectF leading(left, middle - laid.leadingSide / 2, laid.leadingSide, laid.leadingSide);
    const double textLeft = leading.right() + m.spacing;
    // The text block is centred vertically against the leading square; its height comes from the
    // same layout.
    double textTop = middle - laid.textHeight / 2;

    if (const auto& desktop = state_.desktop()) {
        if (const GlyphImagePtr tile = Glyph::image(*desktop, std::nullopt, false, m.tileSide))
            tile->draw(painter, leading);
        const QFontMetricsF nameMetrics(m.nameFont);
        painter.setFont(m.nameFont);
        painter.setPen(Theme::text());
        painter.drawText(QPointF(textLeft, textTop + nameMetrics.ascent()), laid.lines.name);
        // The same name height and lineSpacing that layout counted in textHeight.
        textTop += nameMetrics.height() + lineSpacing;
        if (laid.lines.number) {
            painter.setFont(m.numberFont);
            painter.setPen(Theme::textSecondary());
            painter.drawText(QPointF(textLeft, textTop + QFontMetricsF(m.numberFont).ascent()), *laid.lines.number);
        }
    } else if (const auto& toast = state_.toast()) {
        if (const GlyphImagePtr symbol = Glyph::symbolImage(toast->symbol, m.symbolSize, Theme::amber()))
            symbol->drawFitted(painter, leading);
        const QFontMetricsF metrics(m.toastFont);
        painter.setFont(m.toastFont);
        painter.setPen(Theme::text());
        for (const QString& line : laid.lines.toast) {
            // Each line centred in the text column.
            const double x = textLeft + (laid.textWidth - metrics.horizontalAdvance(line)) / 2;
            painter.drawText(QPointF(x, textTop + metrics.ascent()), line);
            textTop += metrics.lineSpacing();
        }
    }
}
