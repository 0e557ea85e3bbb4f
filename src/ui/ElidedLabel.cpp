/*
 * Keeps the given text in full_ and its one-line form as text(), which the size hints measure;
 * each paint cuts full_ to the label's current width and draws it left-aligned.
 */
#include "ui/ElidedLabel.h"

#include "platform/OneLineText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    full_ = text;
    setText(platform::OneLineText::shown(text));
    updateGeometry();
    update();
}

QSize ElidedLabel::sizeHint() const
{
    return {int(std::ceil(fontMetrics().horizontalAdvance(text()))) + 1, fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Zero width lets layouts shrink the label freely; the text is then cut when painted.
    return {0, fontMetrics().height()};
}

QString ElidedLabel::displayedText() const
{
    return platform::OneLineText::elided(full_, QFontMetricsF(font()), width());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    // AlignAbsolute keeps left as left under a right-to-left layout direction.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter, displayedText());
}
