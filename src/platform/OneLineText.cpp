#include "platform/OneLineText.h"

#include "platform/Graphemes.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QStringView>
#include <QTextDocument>

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr char16_t leftToRightMark = 0x200E;
constexpr char16_t leftToRightEmbedding = 0x202A;
constexpr char16_t rightToLeftEmbedding = 0x202B;
constexpr char16_t popDirectionalFormatting = 0x202C;
constexpr char16_t rightToLeftOverride = 0x202E;
constexpr char16_t leftToRightIsolate = 0x2066;
constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;
constexpr char16_t ellipsis = 0x2026;

// Graphemes past a cut that can still change how the graphemes before it
// are shaped (a joining form, a kerning pair, a ligature).
constexpr qsizetype shapingReach = 8;

// Line and paragraph separators break a line as a line feed does.
bool breaksTheLine(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

bool opensIsolate(char16_t c)
{
    return c >= leftToRightIsolate && c <= firstStrongIsolate;
}

// LRE, RLE, LRO and RLO; PDF closes them.
bool opensEmbedding(char16_t c)
{
    return c >= leftToRightEmbedding && c <= rightToLeftOverride && c != popDirectionalFormatting;
}

// The embeddings, overrides and isolates a text leaves open, outermost
// first, as the bidirectional algorithm pairs them: a PDF closes an
// embedding only inside the same isolate, a PDI the nearest open isolate and
// everything opened after it.
class OpenControls {
public:
    // Whether c opens or closes something, or closes nothing and so does
    // nothing.
    bool take(char16_t c)
    {
        if (opensEmbedding(c) || opensIsolate(c)) {
            open_.append(c);
        } else if (c == popDirectionalFormatting) {
            if (open_.isEmpty() || opensIsolate(open_.back()))
                return false;
            open_.removeLast();
        } else if (c == popDirectionalIsolate) {
            if (std::none_of(open_.cbegin(), open_.cend(), opensIsolate))
                return false;
            while (!opensIsolate(open_.takeLast())) {
            }
        }
        return true;
    }
    qsizetype depth() const { return open_.size(); }
    // What opens them again, outermost first.
    QString openers() const
    {
        QString result;
        for (const char16_t c : open_)
            result += QChar(c);
        return result;
    }
    // What closes them, innermost first.
    QString closers() const
    {
        QString result;
        for (auto it = open_.crbegin(); it != open_.crend(); ++it)
            result += QChar(opensIsolate(*it) ? popDirectionalIsolate : popDirectionalFormatting);
        return result;
    }

private:
    QList<char16_t> open_;
};

// The name on one line: each run of line breaks, tabs and other control
// characters as one blank. A PDF or PDI that closes nothing of the name is
// left out: it does nothing there, and beside what a caller draws around
// the name it would close the caller's.
QString oneLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    bool inRun = false;
    OpenControls controls;
    for (const QChar c : text) {
        if (breaksTheLine(c)) {
            if (!inRun)
                line += QLatin1Char(' ');
            inRun = true;
            continue;
        }
        inRun = false;
        if (controls.take(c.unicode()))
            line += c;
    }
    return line;
}

// What closes the embeddings, overrides and isolates that part leaves open,
// so that what follows sits at the level part started at.
QString closers(QStringView part)
{
    OpenControls controls;
    for (const QChar c : part)
        controls.take(c.unicode());
    return controls.closers();
}

// The name's line: one line of text, and a right-to-left line handed back
// as shown comes out of its marks, so that showing, cutting or wrapping a
// shown name again gives what it gives for the name.
QString lineOf(const QString& text)
{
    QString line = oneLine(text);
    if (line.size() < 4 || !line.startsWith(QChar(leftToRightMark)) || line.at(1) != QChar(rightToLeftEmbedding)
        || !line.endsWith(QChar(leftToRightMark)) || line.at(line.size() - 2) != QChar(popDirectionalFormatting))
        return line;
    // The embedding must be the one the closing mark closes.
    OpenControls controls;
    controls.take(rightToLeftEmbedding);
    const QStringView inner = QStringView(line).mid(2, line.size() - 4);
    for (const QChar c : inner) {
        controls.take(c.unicode());
        if (controls.depth() == 0)
            return line;
    }
    return controls.depth() == 1 && inner.isRightToLeft() ? inner.toString() : line;
}

// part as shown, with "…" after it when cut. A right-to-left name goes in a
// right-to-left embedding between two left-to-right marks: laid out right
// to left, "…" at its left, and the caller's paragraph and what follows the
// name stay left to right. An isolate would say the same, but the fonts
// this runs with lack the isolate marks, and a fallback font that has them
// makes the line taller.
QString framed(QStringView part, bool rightToLeft, bool cut)
{
    const QString closing = closers(part);
    QString result;
    result.reserve(part.size() + closing.size() + 5);
    if (rightToLeft) {
        result += QChar(leftToRightMark);
        result += QChar(rightToLeftEmbedding);
    }
    result += part;
    result += closing;
    if (cut)
        result += QChar(ellipsis);
    if (rightToLeft) {
        result += QChar(popDirectionalFormatting);
        result += QChar(leftToRightMark);
    }
    return result;
}

// A blank grapheme: spaces only.
bool isBlank(QStringView grapheme)
{
    return std::all_of(grapheme.begin(), grapheme.end(), [](QChar c) { return c.isSpace(); });
}

// Whether a line may break after it: a no-break space holds its neighbours
// together.
bool breaksAfter(QStringView grapheme)
{
    return isBlank(grapheme) && std::none_of(grapheme.begin(), grapheme.end(), [](QChar c) {
               return c == QChar::Nbsp || c.unicode() == 0x2007 || c.unicode() == 0x202F;
           });
}

// No character before it is shown as an emoji by default (U+231A WATCH).
constexpr char16_t firstPicture = 0x231A;

// Whether a grapheme is a picture: an emoji shown as one by default.
bool isPicture(QStringView grapheme)
{
    if (grapheme.isEmpty() || grapheme[0].unicode() < firstPicture)
        return false;
    const char32_t first = grapheme.size() > 1 && grapheme[0].isHighSurrogate() && grapheme[1].isLowSurrogate()
        ? QChar::surrogateToUcs4(grapheme[0], grapheme[1])
        : grapheme[0].unicode();
    return u_hasBinaryProperty(UChar32(first), UCHAR_EMOJI_PRESENTATION);
}

// Stands in for a picture where text is measured: it takes no width, joins
// nothing and belongs to the script of the text around it, as the picture
// does, so the text around keeps its fonts and shapes.
constexpr char16_t zeroWidthNonJoiner = 0x200C;

// Widths as a line lays text out. Colour emoji are dear to lay out (the
// toolkit decodes a picture's bitmap at every layout), so text is measured
// with each picture replaced by a stand-in, and the pictures, measured once
// each alone, are added: emoji fonts neither kern nor join one picture with
// its neighbours, so that is the line's width.
class Measure {
public:
    explicit Measure(const QFontMetricsF& metrics)
        : metrics_(metrics)
    {
    }

    double grapheme(QStringView grapheme)
    {
        auto known = widths_.constFind(grapheme.toString());
        if (known == widths_.constEnd())
            known = widths_.insert(grapheme.toString(), metrics_.horizontalAdvance(grapheme.toString()));
        return *known;
    }

    // The first length code units of text (ending between two graphemes)
    // as they are laid out within text.
    double prefix(QStringView text, qsizetype length)
    {
        if (length <= 0)
            return 0;
        if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= firstPicture; }))
            return metrics_.horizontalAdvance(text.toString(), int(length));
        const QList<qsizetype> cuts = Graphemes::boundaries(text);
        QString plain;
        plain.reserve(text.size());
        qsizetype plainLength = 0;
        double pictures = 0;
        for (qsizetype i = 0; i + 1 < cuts.size(); ++i) {
            const QStringView one = text.mid(cuts[i], cuts[i + 1] - cuts[i]);
            if (isPicture(one)) {
                plain += QChar(zeroWidthNonJoiner);
                if (cuts[i] < length)
                    pictures += grapheme(one);
            } else {
                plain += one;
            }
            if (cuts[i + 1] <= length)
                plainLength = plain.size();
        }
        return (plainLength > 0 ? metrics_.horizontalAdvance(plain, int(plainLength)) : 0) + pictures;
    }

    // text laid out as one line.
    double line(QStringView text) { return prefix(text, text.size()); }

private:
    const QFontMetricsF& metrics_;
    QHash<QString, double> widths_;
};

// One shown line in graphemes, with each grapheme's own width summed: close
// to a run's width, though kerning and joining change it a little, so the
// sums only say where to look and every answer is measured (by Measure). Each distinct
// grapheme is measured once, and only as far as someone asks.
class GraphemeLine {
public:
    GraphemeLine(const QString& line, const QFontMetricsF& metrics)
        : line_(line)
        , measure_(metrics)
        , cuts_(Graphemes::boundaries(line))
        , rightToLeft_(line.isRightToLeft())
    {
    }

    qsizetype count() const { return cuts_.size() - 1; }
    // Where grapheme index starts in the line.
    qsizetype at(qsizetype index) const { return cuts_[index]; }
    QStringView grapheme(qsizetype index) const
    {
        return QStringView(line_).mid(cuts_[index], cuts_[index + 1] - cuts_[index]);
    }
    // Graphemes [from, to) as a run of the line.
    QStringView run(qsizetype from, qsizetype to) const
    {
        return QStringView(line_).mid(cuts_[from], cuts_[to] - cuts_[from]);
    }
    bool rightToLeft() const { return rightToLeft_; }

    // The sum of the widths of graphemes [0, index).
    double sum(qsizetype index)
    {
        while (sums_.size() <= index)
            sums_.append(sums_.back() + measure_.grapheme(grapheme(sums_.size() - 1)));
        return sums_[index];
    }
    // The last index in [from, count()] whose run from from sums to no more
    // than width.
    qsizetype reach(qsizetype from, double width)
    {
        const double start = sum(from);
        qsizetype index = from;
        while (index < count() && sum(index + 1) - start <= width)
            ++index;
        return index;
    }

    // Whether graphemes [from, to) are certainly wider than width, measured
    // without measuring them all: past where the sums reach, the graphemes
    // that certainly show before the end are measured as they are shaped
    // there, with the graphemes after them that can change their shapes;
    // that they overflow proves the whole run does. False when only
    // measuring the whole run can tell.
    bool provedWider(qsizetype from, qsizetype to, double width)
    {
        qsizetype shown = std::max(from + 1, reach(from, width) + 1);
        while (shown + shapingReach < to) {
            if (shownWidth(from, shown) > width)
                return true;
            shown = from + 2 * (shown - from);
        }
        return false;
    }

    double width(const QString& text) { return measure_.line(text); }

private:
    // Graphemes [from, to) as wide as they are where they stand: laid out
    // with the graphemes after them that can change their shapes.
    double shownWidth(qsizetype from, qsizetype to)
    {
        return measure_.prefix(run(from, std::min(count(), to + shapingReach)), cuts_[to] - cuts_[from]);
    }

    const QString& line_;
    Measure measure_;
    QList<qsizetype> cuts_;
    bool rightToLeft_;
    QList<double> sums_{0};
};

// The last index in (floor, limit) that fits while the next does not, where
// floor fits and limit does not whatever fits says: from the guess up or
// down by growing steps, then halving, so a good guess costs two
// measurements.
template <typename Fits>
qsizetype lastFitting(qsizetype floor, qsizetype limit, qsizetype guess, const Fits& fits)
{
    qsizetype fitting = floor;
    qsizetype failing = limit;
    guess = std::clamp(guess, floor, limit - 1);
    if (guess == floor || fits(guess)) {
        fitting = guess;
        for (qsizetype step = 1; fitting + step < failing; step *= 2) {
            if (!fits(fitting + step)) {
                failing = fitting + step;
                break;
            }
            fitting += step;
        }
    } else {
        failing = guess;
        for (qsizetype step = 1; failing - step > floor; step *= 2) {
            if (fits(failing - step)) {
                fitting = failing - step;
                break;
            }
            failing -= step;
        }
    }
    while (failing - fitting > 1) {
        const qsizetype middle = fitting + (failing - fitting) / 2;
        if (fits(middle))
            fitting = middle;
        else
            failing = middle;
    }
    return fitting;
}

// The name text between the words before and after (each one line
// already), cut to fit width: the whole name when the line fits, else as
// many of its first graphemes as fit with "…" at the name's own end, down to
// "…" alone, which stays even when the words alone are wider.
QString cutBetween(const QString& before, const QString& text, const QString& after, const QFontMetricsF& metrics,
                   double width)
{
    // A width that is no number holds nothing.
    width = std::isnan(width) ? 0 : width;
    const QString line = lineOf(text);
    if (line.isEmpty())
        return before + after;
    GraphemeLine graphemes(line, metrics);
    const QString whole = before + framed(line, graphemes.rightToLeft(), false) + after;
    // The name alone wider than the width proves the line is.
    if (!graphemes.provedWider(0, graphemes.count(), width) && graphemes.width(whole) <= width)
        return whole;

    // The graphemes kept of the first index: blanks before the "…" go,
    // each a grapheme of its own (a prepended mark holds the blank after it).
    const auto kept = [&](qsizetype index) {
        while (index > 0 && isBlank(graphemes.grapheme(index - 1)))
            --index;
        return index;
    };
    const auto cutAt = [&](qsizetype index) {
        return before + framed(graphemes.run(0, kept(index)), graphemes.rightToLeft(), true) + after;
    };
    // The whole line does not fit, so no cut keeps every grapheme; a cut
    // of none is "…" alone, the floor.
    const double room = width - graphemes.width(before + QChar(ellipsis) + after);
    const qsizetype keep = lastFitting(0, graphemes.count(), graphemes.reach(0, room), [&](qsizetype index) {
        return graphemes.width(cutAt(index)) <= width;
    });
    return cutAt(keep);
}

// part of a line as a line of its own that reads as it read within the
// line: opened (what the line left open where part starts) is opened again,
// after a left-to-right mark that keeps the new line's paragraph left to
// right when it is marked so, and what is open at its end is closed.
QString lineAlone(const QString& opened, QStringView part, bool markLeftToRight)
{
    QString result = opened;
    if (!result.isEmpty() && markLeftToRight)
        result.prepend(QChar(leftToRightMark));
    result += part;
    return result + closers(result);
}

} // namespace

OneLineText::Quote::Quote(QString wordsBefore, QString quoted, QString wordsAfter)
    : before(std::move(wordsBefore))
    , name(std::move(quoted))
    , after(std::move(wordsAfter))
{
}

bool OneLineText::isRightToLeft(const QString& text)
{
    return lineOf(text).isRightToLeft();
}

QString OneLineText::shown(const QString& text)
{
    const QString line = lineOf(text);
    return framed(line, line.isRightToLeft(), false);
}

QString OneLineText::shown(const Quote& quote)
{
    if (quote.name.isEmpty())
        return shown(quote.before + quote.after);
    return oneLine(quote.before) + shown(quote.name) + oneLine(quote.after);
}

OneLineText::Quote OneLineText::quoteOf(const QString& text, const std::optional<Quote>& quote)
{
    return quote && shown(*quote) == text ? *quote : Quote(text);
}

double OneLineText::width(const QString& text, const QFontMetricsF& metrics)
{
    return Measure(metrics).line(text);
}

QString OneLineText::elided(const QString& text, const QFontMetricsF& metrics, double width)
{
    return cutBetween(QString(), text, QString(), metrics, width);
}

QString OneLineText::elided(const Quote& quote, const QFontMetricsF& metrics, double width)
{
    if (quote.name.isEmpty())
        return elided(quote.before + quote.after, metrics, width);
    return cutBetween(oneLine(quote.before), quote.name, oneLine(quote.after), metrics, width);
}

QString OneLineText::piece(const QString& line, qsizetype from, qsizetype to)
{
    from = std::clamp<qsizetype>(from, 0, line.size());
    OpenControls open;
    for (const QChar c : QStringView(line).first(from))
        open.take(c.unicode());
    return lineAlone(open.openers(), QStringView(line).mid(from, std::clamp<qsizetype>(to, from, line.size()) - from), true);
}

QString OneLineText::wrapped(const QString& text, const QFontMetricsF& metrics, double width)
{
    width = std::isnan(width) ? 0 : width;
    const QString line = lineOf(text);
    GraphemeLine graphemes(line, metrics);
    const qsizetype count = graphemes.count();
    // Graphemes [from, to) as one line of their own, without the blanks at
    // its end.
    const auto trimmed = [&](qsizetype from, qsizetype to) {
        while (to > from && isBlank(graphemes.grapheme(to - 1)))
            --to;
        return to;
    };
    // Each line reads as it read within the text: an embedding a line
    // break fell in is opened again on the next line. Lines start further
    // on, so what is open where one starts is taken as they go.
    OpenControls open;
    qsizetype taken = 0;
    const auto part = [&](qsizetype from, qsizetype to) {
        for (; taken < graphemes.at(from); ++taken)
            open.take(line[taken].unicode());
        return framed(lineAlone(open.openers(), graphemes.run(from, trimmed(from, to)), !graphemes.rightToLeft()),
                      graphemes.rightToLeft(), false);
    };
    const auto fits = [&](qsizetype from, qsizetype to) { return graphemes.width(part(from, to)) <= width; };

    // Where a line may end: after each run of blanks, and at the end.
    QList<qsizetype> ends;
    for (qsizetype index = 0; index < count; ++index) {
        if (breaksAfter(graphemes.grapheme(index))
            && (index + 1 == count || !breaksAfter(graphemes.grapheme(index + 1))))
            ends << index + 1;
    }
    if (ends.isEmpty() || ends.back() != count)
        ends << count;

    QStringList lines;
    qsizetype start = 0;
    qsizetype next = 0; // the first end after start
    while (start < count) {
        while (ends[next] <= start)
            ++next;
        const qsizetype reach = graphemes.reach(start, width);
        const qsizetype word = trimmed(start, ends[next]);
        qsizetype end = start + 1;
        if (!graphemes.provedWider(start, word, width) && fits(start, ends[next])) {
            // The last whole word that fits.
            qsizetype guess = next;
            while (guess + 1 < ends.size() && ends[guess + 1] <= reach)
                ++guess;
            end = ends[lastFitting(next, ends.size(), guess, [&](qsizetype index) { return fits(start, ends[index]); })];
        } else {
            // A word wider than the line: as many of its graphemes as fit,
            // at least one.
            if (word > start + 1)
                end = lastFitting(start + 1, word, reach, [&](qsizetype index) { return fits(start, index); });
        }
        lines << part(start, end);
        start = end;
    }
    return lines.join(QLatin1Char('\n'));
}

QString OneLineText::plainTip(const QString& lines)
{
    // Rich text is wrapped where Qt likes: the lines stay as they are.
    if (!Qt::mightBeRichText(lines))
        return lines;
    return QStringLiteral("<p style='white-space:pre'>")
        + lines.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) + QStringLiteral("</p>");
}

} // namespace platform
