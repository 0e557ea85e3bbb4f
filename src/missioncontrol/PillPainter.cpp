/*
 * Renders a desktop's pill into an image at a given backing scale and keeps the results in a hash
 * keyed by a text that joins every input the picture shows. `image` returns a cached picture when
 * the key is known. Otherwise it counts a draw, checks that the pixel size can be allocated,
 * clears the buffer, lets `draw` paint in points under a scale transform and stores the result. A
 * picture that could not be drawn stays null and is not cached, so the next call tries again and
 * counts another draw. The two number formatters keep keys stable across calls.
 */
#include "missioncontrol/PillPainter.h"

#include "engine/Desktop.h"
#include "platform/OneLineText.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <charconv>
#include <cstring>
#include <cmath>

namespace {

// Three rings grow the shadow by ring × 6 / 6, that is by 3, 2 and 1 pt, so the widest ring
// reaches half of this value.
constexpr double shadowBlur = 6;
// Rings of falling strength stand in for the blur.
constexpr int shadowRings = 3;
// Downwards on screen.
constexpr double shadowDrop = 1.5;
constexpr double fillAlpha = 0.96;
constexpr double strokeWidth = 1;
// A pixel buffer larger than this is not made.
constexpr double largestPixelSide = 8192;

// The shortest decimal that reads back to the value, with at least one
// digit after the point: 1.0, 1.25, 2.0.
QString shortestDecimal(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // Adds ".0" only where there is no point, exponent, nan or inf: 2 gives "2.0", 1.25 stays
    // "1.25", and 1e+300 is left alone.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n'))
        && !text.contains(QLatin1Char('i')))
        text += QStringLiteral(".0");
    return text;
}

// Truncates toward zero, so widths of 120.2 and 120.9 both give "120"; a NaN or infinite value
// gives "0".
QString wholeOrZero(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    return QString::number(std::trunc(value), 'f', 0);
}

} // namespace

// Joins the fields with '|', so two desktops that differ in any shown field, or one desktop at
// another size, scale or backing scale, get different keys.
QString PillPainter::key(const Desktop& desktop, const PillMetrics& metrics, double backingScale, bool showNumber)
{
    const QChar bar = QLatin1Char('|');
    return QString::number(desktop.id()) + bar + QString::number(desktop.number) + bar + desktop.displayName() + bar
        + desktop.icon().stringValue() + bar + QString::number(desktop.color().intValue()) + bar + wholeOrZero(metrics.width)
        + bar + wholeOrZero(metrics.height) + bar + shortestDecimal(metrics.scale) + bar
        + (showNumber ? QStringLiteral("true") : QStringLiteral("false")) + bar + shortestDecimal(backingScale);
}

PillPainter::Picture PillPainter::image(const Desktop& desktop, const platform::OneLineText::Quote& text, const QFont& font,
                                        const GlyphImagePtr& glyph, const PillMetrics& metrics, double backingScale,
                                        bool showNumber)
{
    Picture picture;
    // Point size, rounded up: a pill 80.4 × 21 with margins of 12 gives 105 × 45.
    picture.size = QSizeF(std::ceil(metrics.width + 2 * margin), std::ceil(metrics.height + 2 * margin));
    const QString cacheKey = key(desktop, metrics, backingScale, showNumber);
    if (!cache_.isEmpty()) {
        auto it = cache_.constFind(cacheKey);
        if (it != cache_.constEnd()) {
            picture.image = it.value();
            return picture;
        }
    }
    // Counted before the drawability check, so a failed render is also counted as a draw.
    ++draws_;
    // At backing scale 2 the 105 × 45 pt picture needs 210 × 90 pixels.
    const double pixelWidth = std::ceil(picture.size.width() * backingScale);
    const double pixelHeight = std::ceil(picture.size.height() * backingScale);
    // A side must be finite and between 1 and 8192 pixels, and the test hook forces every picture
    // to fail.
    const bool drawable = !failRendering_ && std::isfinite(pixelWidth) && std::isfinite(pixelHeight)
        && pixelWidth >= 1 && pixelHeight >= 1 && pixelWidth <= largestPixelSide && pixelHeight <= largestPixelSide;
    if (drawable) {
        QImage image(int(pixelWidth), int(pixelHeight), QImage::Format_ARGB32_Premultiplied);
        // A plain clear: Qt's fill hands larger images to its thread pool.
        std::memset(image.bits(), 0, size_t(image.sizeInBytes()));
        QPainter painter(&image);
        // With this scale, draw works in points while the image holds pixels.
        painter.scale(backingScale, backingScale);
        draw(painter, picture.size, desktop, text, font, glyph, metrics);
        painter.end();
        // The device pixel ratio makes the image report its size in points, the same size as
        // picture.size.
        image.setDevicePixelRatio(backingScale);
        picture.image = image;
    }
    // Like the menu cache, this one is emptied whole once it holds cacheLimit entries; this also
    // happens on a miss whose picture turns out null.
    if (cache_.size() >= cacheLimit)
        cache_.clear();
    if (!picture.image.isNull())
        cache_.insert(cacheKey, picture.image);
    return picture;
}

void PillPainter::draw(QPainter& painter, const QSizeF& imageSize, const Desktop& desktop,
                       const platform::OneLineText::Quote& text,
                       const QFont& font, const GlyphImagePtr& glyph, const PillMetrics& metrics)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The pill sits margin points in from the bottom-left, so in y-down terms
    // its top is the image height less margin and its height.
    const QRectF pill(margin, imageSize.height() - margin - metrics.height, metrics.width, metrics.height);
    const double radius = PillPainter::cornerRadius * metrics.scale;
    QPainterPath path;
    path.addRoundedRect(pill, radius, radius);

    // A soft shadow: rings of falling strength around the dropped shape.
    QColor shadow = Theme::pillShadow();
    const double strength = shadow.alphaF();
    painter.setPen(Qt::NoPen);
    // Rings are drawn widest first, each at a quarter of the theme shadow's alpha; the inner area,
    // covered by all three, ends up darker than the outer band.
    for (int ring = shadowRings; ring >= 1; --ring) {
        const double grow = ring * shadowBlur / (2 * shadowRings);
        shadow.setAlphaF(float(strength / (shadowRings + 1)));
        painter.setBrush(shadow);
        painter.drawRoundedRect(pill.translated(0, shadowDrop).adjusted(-grow, -grow, grow, grow), radius + grow,
                                radius + grow);
    }
    QColor fill = desktop.swatchColor();
    fill.setAlphaF(float(fillAlpha));
    painter.setBrush(fill);
    // The fill and the stroke use the same path, so the outline lies exactly on the filled shape's
    // edge.
    painter.drawPath(path);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::pillStroke(), strokeWidth));
    painter.drawPath(path);

    // When the pill is wider than its content (a minimum width from the label), the content is
    // centred: width 110 with content 106 starts the icon 2 + padding in from the left.
    double x = pill.left() + (metrics.width - metrics.contentWidth) / 2 + metrics.padding;
    if (glyph) {
        glyph->drawFitted(painter,
                          QRectF(x, pill.center().y() - metrics.glyphSize / 2, metrics.glyphSize, metrics.glyphSize));
        x += metrics.glyphSize + metrics.gap;
    }
    const QFontMetricsF measure(font);
    const double textHeight = measure.height();
    painter.setFont(font);
    painter.setPen(Theme::pillText());
    const QString shown = platform::OneLineText::elided(text, measure, metrics.textWidth);
    // The extra point of width keeps a text measured to exactly textWidth from being clipped.
    painter.drawText(QRectF(x, pill.center().y() - textHeight / 2, metrics.textWidth + 1, textHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}
