/*
 * A fixed-size button with a rounded, bordered face, drawn as wash at rest and as fill while
 * pressed. It adds a focus ring when KitFocus says to show one, and centres its label in the
 * secondary text colour. The size hint is the measured label plus padding.
 */
#include "ui/SoftButton.h"

#include "ui/KitFocus.h"
#include "ui/KitShapes.h"
#include "ui/KitText.h"
#include "ui/Theme.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr double softHorizontalPadding = 10;
constexpr double softVerticalPadding = 6;
constexpr double radius = 8;

QFont labelFont()
{
    return Theme::font(12, QFont::Medium);
}
} // namespace

SoftButton::SoftButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    KitFocus::pressesOnReturn(*this);
    setText(text);
    setFont(labelFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SoftButton::sizeHint() const
{
    // For example, a 40.2 by 15 label gives ceil(60.2) = 61 by ceil(27) = 27 pixels.
    const QSizeF label = KitText::measure(text(), labelFont());
    return {int(std::ceil(label.width() + 2 * softHorizontalPadding)),
            int(std::ceil(label.height() + 2 * softVerticalPadding))};
}

void SoftButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF bounds = rect();
    KitShapes::fill(painter, KitShapes::roundedRect(bounds, radius), isDown() ? Theme::fill() : Theme::wash());
    KitShapes::strokeBorder(painter, bounds, radius, Theme::hairline());
    // The ring shares the face's radius, so it follows the rounded corners.
    if (KitFocus::showsRing(*this))
        KitFocus::paintRing(painter, bounds, radius, Theme::focusRing());
    KitText::drawCentred(painter, text(), labelFont(), Theme::textSecondary(), bounds.center());
}
