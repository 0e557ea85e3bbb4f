#pragma once

#include <QFontMetricsF>
#include <QString>

#include <optional>
#include <utility>

namespace platform {

// Text as a one-line label shows it: a menu item, a tooltip, a window title.
// Names are stored as given, so one may hold line breaks, tabs or other
// control characters; a label would break its line there, start its key
// column at the tab, or lay out characters it measures as nothing. Each run
// of them shows as one space. Only what is shown changes, never the text.
//
// A name keeps its own direction wherever it is drawn. One whose first
// strong character (isolates skipped) is right-to-left comes back between
// U+200E U+202B and U+202C U+200E: a left-to-right label, menu or tooltip
// lays it out right to left, a cut one shows its "…" at its own end, on the
// left, and the caller's text around it stays left to right. Embeddings,
// overrides and isolates the name leaves open are closed where it ends,
// before any "…", and a closing mark that closes nothing of the name is
// left out, so none reaches past the name into what a caller draws after
// it. The marks take no width and no height. Other names come back without
// marks. A shown name handed back (to cut it, say) gives what the name
// gives. Whether a name reads right to left is isRightToLeft(name), not
// QString::isRightToLeft of what is shown, which the first mark makes
// left to right.
namespace OneLineText {

// The app's own words around a name they quote, such as "Edit “", a
// desktop's name and "”…". Wherever such a line is cut, the words stay
// whole and the cut falls in the name, its "…" at the name's own end in the
// name's own direction. Words with no name (an empty name) are cut at their
// end, as any text.
struct Quote {
    // Words alone.
    Quote(QString words = QString()) // NOLINT(google-explicit-constructor): any text is words alone
        : before(std::move(words))
    {
    }
    Quote(QString wordsBefore, QString quoted, QString wordsAfter);
    bool operator==(const Quote&) const = default;
    // As written, without marks: for a log.
    QString written() const { return before + name + after; }

    QString before;
    QString name;
    QString after;
};

// Whether the name reads right to left: its first strong character,
// skipping isolates, is right-to-left.
bool isRightToLeft(const QString& text);

QString shown(const QString& text);
// The words, each on one line, and the name as shown(name) shows it.
QString shown(const Quote& quote);
// What a text set with a quote holds: the quote while the text is what it
// shows, else the text as words alone (the text was set another way since).
Quote quoteOf(const QString& text, const std::optional<Quote>& quote);

// The width of text laid out as one line (in the metrics' units), as
// elided and wrapped measure it: the text as it runs, and each emoji shown
// as a picture as it is alone, since no neighbour changes a picture and
// laying out colour emoji again is slow.
double width(const QString& text, const QFontMetricsF& metrics);

// shown(text) when it fits width (in the metrics' units), else cut between
// two graphemes and ended with "…", with no blank grapheme before it; "…"
// alone when no grapheme fits, so a cut title never goes empty (an empty
// name stays empty). Every answer is measured as it is returned, as width
// measures: a cut fits, and a name that fits comes back whole. Qt's own
// elidedText can cut a flag in half after an emoji sequence. Graphemes are
// measured only as far as the width reaches, so a long name costs about
// what a short one of that width does.
QString elided(const QString& text, const QFontMetricsF& metrics, double width);
// shown(quote) when it fits width, else the words whole around the name cut
// as elided cuts it, so that the line fits: down to "…" alone for the name,
// which stays even where the words alone are wider.
QString elided(const Quote& quote, const QFontMetricsF& metrics, double width);

// Code units [from, to) of a shown line, such as a line of a text broken
// into several, as a line of their own that reads as it read within the
// whole: the embeddings and isolates open where they start are opened
// again (after a left-to-right mark) and those open at their end are closed.
QString piece(const QString& line, qsizetype from, qsizetype to);

// shown(text) broken into lines no wider than width, joined with "\n", as a
// tooltip shows a long name: at blanks where it can, and a word longer than
// a line between two graphemes. A line holds at least one grapheme, however
// narrow the width. Each line is marked for direction as shown() marks the
// name, and reads as it read within the text (see piece).
QString wrapped(const QString& text, const QFontMetricsF& metrics, double width);

// lines as a Qt tooltip shows them as written: Qt takes text that looks
// like markup for rich text, so such text comes back escaped, its lines kept.
QString plainTip(const QString& lines);

} // namespace OneLineText

} // namespace platform
