#include "platform/OneLineText.h"

#include "platform/Graphemes.h"

#include <QHash>
#include <QList>
#include <QStringView>

#include <algorithm>

namespace platform {

namespace {

// Line and paragraph separators break a line as a line feed does.
bool breaksTheLine(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

// The longest cut measured as it shows, in UTF-16 code units: measuring
// grows with the text (a flag takes about a tenth of a millisecond), and a
// cut this long is wider than labels get; past it the sums decide.
constexpr qsizetype exactLimit = 256;

} // namespace

QString OneLineText::shown(const QString& text)
{
    QString line;
    line.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        if (!breaksTheLine(c)) {
            line += c;
            inRun = false;
        } else if (!inRun) {
            line += QLatin1Char(' ');
            inRun = true;
        }
    }
    return line;
}

QString OneLineText::elided(const QString& text, const QFontMetricsF& metrics, double width)
{
    const QString line = shown(text);
    const QList<qsizetype> cuts = Graphemes::boundaries(line);
    const qsizetype count = cuts.size() - 1;
    const auto grapheme = [&](qsizetype index) {
        return QStringView(line).mid(cuts[index], cuts[index + 1] - cuts[index]);
    };

    // Each grapheme's own width, summed: close to a prefix's width, though
    // kerning and joining change it a little. Each distinct grapheme is
    // measured once, and only as far as the width reaches.
    QHash<QStringView, double> widths;
    QList<double> sums{0};
    while (sums.size() <= count && sums.back() <= width) {
        const QStringView next = grapheme(sums.size() - 1);
        auto known = widths.constFind(next);
        if (known == widths.constEnd())
            known = widths.insert(next, metrics.horizontalAdvance(next.toString()));
        sums.append(sums.back() + *known);
    }
    if (line.size() <= exactLimit ? metrics.horizontalAdvance(line) <= width
                                  : sums.size() > count && sums.back() <= width)
        return line;

    const QString ellipsis = QStringLiteral("\u2026");
    const double ellipsisWidth = metrics.horizontalAdvance(ellipsis);
    // The graphemes kept of the first index: blanks before the "…" go,
    // each a grapheme of its own (a prepended mark holds the blank after it).
    const auto kept = [&](qsizetype index) {
        while (index > 0 && std::all_of(grapheme(index - 1).begin(), grapheme(index - 1).end(),
                                        [](QChar c) { return c.isSpace(); }))
            --index;
        return index;
    };
    // Short cuts are measured as they show, long ones by the sums.
    const auto fits = [&](qsizetype index) {
        if (index == 0)
            return true; // the "…" alone is the floor
        const qsizetype keep = kept(index);
        if (cuts[keep] < exactLimit)
            return metrics.horizontalAdvance(line.left(cuts[keep]) + ellipsis) <= width;
        return keep < sums.size() && sums[keep] + ellipsisWidth <= width;
    };

    // The sums' pick, then the exact answer around it: the whole line does
    // not fit, so count is never kept.
    qsizetype guess = std::min<qsizetype>(sums.size() - 1, count - 1);
    while (guess > 0 && sums[kept(guess)] + ellipsisWidth > width)
        --guess;
    qsizetype fitting = guess;
    qsizetype failing = count;
    if (fits(guess)) {
        for (qsizetype step = 1; fitting + step < failing; step *= 2) {
            if (!fits(fitting + step)) {
                failing = fitting + step;
                break;
            }
            fitting += step;
        }
    } else {
        failing = guess;
        fitting = 0;
        for (qsizetype step = 1; failing - step > 0; step *= 2) {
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
    return line.left(cuts[kept(fitting)]) + ellipsis;
}

QString OneLineText::wrapped(const QString& text, const QFontMetricsF& metrics, double width)
{
    const QString line = shown(text);
    const QList<qsizetype> cuts = Graphemes::boundaries(line);
    const qsizetype count = cuts.size() - 1;
    const auto isBlank = [&](qsizetype index) {
        const QStringView grapheme = QStringView(line).mid(cuts[index], cuts[index + 1] - cuts[index]);
        return std::all_of(grapheme.begin(), grapheme.end(), [](QChar c) { return c.isSpace(); });
    };
    // Graphemes [from, to) as one line, without the blanks at its end.
    const auto part = [&](qsizetype from, qsizetype to) {
        while (to > from && isBlank(to - 1))
            --to;
        return line.mid(cuts[from], cuts[to] - cuts[from]);
    };
    const auto fits = [&](qsizetype from, qsizetype to) { return metrics.horizontalAdvance(part(from, to)) <= width; };

    QStringList lines;
    qsizetype start = 0;
    while (start < count) {
        // The longest run of whole words from start that fits, else the
        // longest run of graphemes, else one grapheme.
        qsizetype end = start;
        qsizetype word = start;
        while (word < count) {
            qsizetype next = word;
            while (next < count && !isBlank(next))
                ++next;
            while (next < count && isBlank(next))
                ++next;
            if (!fits(start, next))
                break;
            end = next;
            word = next;
        }
        if (end == start) {
            qsizetype fitting = start + 1;
            qsizetype failing = word;
            while (failing < count && !isBlank(failing))
                ++failing;
            while (failing - fitting > 1) {
                const qsizetype middle = fitting + (failing - fitting) / 2;
                if (fits(start, middle))
                    fitting = middle;
                else
                    failing = middle;
            }
            end = fitting;
        }
        lines << part(start, end);
        start = end;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace platform
