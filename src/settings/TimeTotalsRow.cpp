/*
 * Draws one line of the time totals for a desktop: its tile, its name cut to a fixed column, a
 * TimeBar of the desktop's tracked seconds against the total, and the duration in a fixed
 * right-aligned column. Because the name and duration columns have fixed widths, the bars of
 * stacked rows start and end at the same places.
 */
#include "settings/TimeTotalsRow.h"

#include "platform/OneLineText.h"
#include "settings/SettingsWidgets.h"
#include "settings/TimeBar.h"
#include "store/Format.h"
#include "ui/Glyph.h"
#include "ui/Theme.h"
#include "ui/ToolTips.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

// The tile is painted at this side, and the widget is fixed to it rounded down to whole pixels.
constexpr double tileSize = 22;
constexpr int nameWidth = 180;
constexpr int durationWidth = 62;

// The desktop's tile, drawn at its size.
class Tile : public QWidget {
public:
    explicit Tile(const Desktop& desktop)
        : desktop_(desktop)
    {
        setFixedSize(int(tileSize), int(tileSize));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Glyph::image may give no image, and then the tile stays blank.
        if (const GlyphImagePtr image = Glyph::image(desktop_, std::nullopt, false, tileSize))
            image->draw(painter, rect());
    }

private:
    Desktop desktop_;
};

// The system font's digits all have one width, so durations line up.
QFont durationFont()
{
    return Theme::font(12, QFont::Medium);
}

} // namespace

TimeTotalsRow::TimeTotalsRow(const Desktop& desktop, double total, QWidget* parent)
    : QWidget(parent)
    , desktop_(desktop)
{
    setObjectName(QStringLiteral("totalsRow"));
    // The tracked seconds come from the desktop's stored meta and feed both the bar and the
    // duration text.
    const double seconds = desktop_.meta().seconds;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(12);
    layout->addWidget(new Tile(desktop_), 0, Qt::AlignVCenter);

    // One line, cut to the column; a cut name shows whole in the tooltip.
    const QString name = desktop_.displayName();
    const QFont nameFont = Theme::font(13, QFont::Medium);
    const QString shown = platform::OneLineText::elided(name, QFontMetricsF(nameFont), nameWidth);
    name_ = SettingsWidgets::label(shown, nameFont, Theme::text());
    name_->setObjectName(QStringLiteral("nameLabel"));
    name_->setFixedWidth(nameWidth);
    // The tooltip holds the full name only when eliding changed the shown text; a name that fits
    // gets an empty tooltip.
    ToolTips::set(*name_, shown == platform::OneLineText::shown(name) ? QString() : name);
    layout->addWidget(name_, 0, Qt::AlignVCenter);

    // The bar takes stretch 1, so it fills whatever the fixed columns leave.
    bar_ = new TimeBar(seconds, total, desktop_.tileColor());
    layout->addWidget(bar_, 1, Qt::AlignVCenter);

    // Format::duration drops seconds past a minute: 3725 seconds is 3725 / 3600 = 1 hour and 125 /
    // 60 = 2 minutes, giving "1h 2m".
    duration_ = SettingsWidgets::label(Format::duration(seconds), durationFont(), Theme::textSecondary());
    duration_->setObjectName(QStringLiteral("durationLabel"));
    duration_->setFixedWidth(durationWidth);
    duration_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(duration_, 0, Qt::AlignVCenter);
}
