#pragma once

#include "platform/OneLineText.h"

#include <QFont>
#include <QString>

class QScreen;
class QWidget;

// Tooltips that hold a name. Names are stored as given, so a tip may hold
// line breaks, tabs or a word of a thousand letters. Qt lays a plain tip out
// as written, as wide as its longest line, so a long name runs off the
// screen, and it keeps the tip within the screen's whole frame, never minding
// a panel on it. Here a tip shows as OneLineText wraps it, in lines no wider
// than the screen (and a comfortable read) allow and no more lines than its
// height (and mostLines) hold, the last one then ending in "…", and the tip stays inside
// the available area of the screen under the pointer. It always shows as
// plain text, even when a name looks like markup. A tip that quotes a name
// among other words is cut in the name, never in the words.
namespace ToolTips {

// Kept free inside the screen's available area on each side, in points; it
// also holds the tip's own frame.
constexpr int screenMargin = 12;
// The widest a line of a tip gets, in ems of the tip's font, and the most
// lines it has: a name longer than that is no read for a tooltip.
constexpr double widestLineEms = 60;
constexpr int mostLines = 30;

// text as a tip in font shows it on screen (the primary screen when null):
// lines joined with "\n".
QString fitted(const platform::OneLineText::Quote& text, const QFont& font, const QScreen* screen);

// Gives widget the tip text, on one line as its toolTip(); empty for none.
// When the pointer rests on the widget, the tip shows fitted to the screen
// under the pointer and inside that screen's available area.
void set(QWidget& widget, const platform::OneLineText::Quote& text);

} // namespace ToolTips
