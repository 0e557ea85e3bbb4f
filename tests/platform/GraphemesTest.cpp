#include "platform/Graphemes.h"
#include "platform/OneLineText.h"

#include "support/Literals.h"
#include "support/PlatformTest.h"

#include <QBitmap>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTextLayout>

#include <cmath>
#include <tuple>
#include <vector>

namespace Graphemes = platform::Graphemes;
namespace OneLineText = platform::OneLineText;

class GraphemesTest : public PlatformTest {};

namespace {

// The name's own text of a shown one, without the marks of its direction.
QString unmarked(const QString& shown)
{
    const bool marked = shown.startsWith(u(u"\u200E\u202B")) && shown.endsWith(u(u"\u202C\u200E"));
    return marked ? shown.mid(2).chopped(2) : shown;
}

// Whether elided(name) at width is the whole name shown when that fits, and
// else a cut that fits: the name's start up to a grapheme boundary, with no
// blank before "…", where one more grapheme that is not a blank would not
// have fitted.
::testing::AssertionResult cutsExactly(const QString& name, const QFontMetricsF& metrics, double width)
{
    const QString whole = OneLineText::shown(name);
    const QString cut = OneLineText::elided(name, metrics, width);
    const auto failure = [&] {
        return ::testing::AssertionFailure() << "at " << width << " of " << metrics.horizontalAdvance(whole) << ": "
                                             << cut.toStdString() << ": ";
    };
    if (metrics.horizontalAdvance(whole) <= width)
        return cut == whole ? ::testing::AssertionSuccess() : failure() << "not whole";
    const QString text = unmarked(cut);
    if (!text.endsWith(u'…'))
        return failure() << "no ellipsis";
    const QString kept = text.chopped(1);
    if (!name.startsWith(kept) || !Graphemes::isBoundary(name, kept.size()))
        return failure() << "not whole graphemes of the name's start";
    if (!kept.isEmpty() && (Graphemes::split(kept).last().trimmed().isEmpty() || metrics.horizontalAdvance(cut) > width))
        return failure() << "a blank before the ellipsis, or too wide";
    const QStringList graphemes = Graphemes::split(name);
    qsizetype next = Graphemes::count(kept);
    while (next < graphemes.size() && graphemes[next].trimmed().isEmpty())
        ++next;
    if (metrics.horizontalAdvance(graphemes.mid(0, next + 1).join(QString()) + u'…') <= width)
        return failure() << "one more grapheme fits";
    return ::testing::AssertionSuccess();
}

// text as a paragraph of the given direction draws it, black on white, from
// its first inked column; and the height of its line.
std::pair<QImage, double> drawn(const QString& text, const QFont& font, Qt::LayoutDirection direction)
{
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1000);
    layout.endLayout();
    QImage image(1010, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    layout.draw(&painter, QPointF(5, 5));
    painter.end();
    const QRect inked =
        QRegion(QBitmap::fromImage(image.createMaskFromColor(qRgb(255, 255, 255), Qt::MaskOutColor))).boundingRect();
    return {image.copy(inked.x(), 0, inked.width(), image.height()), line.height()};
}

} // namespace

TEST_F(GraphemesTest, ClustersHoldFlagsJoinedEmojiAndCombiningMarks)
{
    const QString flag = u(u"\U0001F1E8\U0001F1ED");
    const QString family = u(u"\U0001F469\u200D\U0001F469\u200D\U0001F467");
    const QString accented = u(u"e\u0301");
    const QString text = flag + "a" + family + accented + "\r\n";
    EXPECT_EQ(Graphemes::split(text), (QStringList{flag, "a", family, accented, "\r\n"}));
    EXPECT_EQ(Graphemes::count(text), 5);
    EXPECT_EQ(Graphemes::first(text, 2), flag + "a");
    EXPECT_EQ(Graphemes::last(text, 2), accented + "\r\n");
    EXPECT_EQ(Graphemes::boundaries(flag + "a"), (QList<qsizetype>{0, 4, 5}));
    EXPECT_TRUE(Graphemes::isBoundary(text, 4));
    EXPECT_FALSE(Graphemes::isBoundary(text, 2));  // inside the flag
    EXPECT_TRUE(Graphemes::isBoundary(text, text.size()));
    EXPECT_FALSE(Graphemes::isBoundary(text, text.size() + 1));
}

TEST_F(GraphemesTest, CountsBeyondTheTextGiveTheWholeTextOrNothing)
{
    EXPECT_EQ(Graphemes::split(""), QStringList());
    EXPECT_EQ(Graphemes::count(""), 0);
    EXPECT_EQ(Graphemes::boundaries(QString()), (QList<qsizetype>{0}));
    EXPECT_EQ(Graphemes::first("abc", 0), QString());
    EXPECT_EQ(Graphemes::first("abc", -1), QString());
    EXPECT_EQ(Graphemes::first("abc", 9), QStringLiteral("abc"));
    EXPECT_EQ(Graphemes::last("abc", 9), QStringLiteral("abc"));
    EXPECT_EQ(Graphemes::last("abc", 0), QString());
    // Four regional indicators are two flags, never a flag split in half.
    const QString flags = u(u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7");
    EXPECT_EQ(Graphemes::last(flags, 1), u(u"\U0001F1EB\U0001F1F7"));
}

// --- cuts ---

TEST_F(GraphemesTest, ACutKeepsWholeGraphemesAndFitsAndANameThatFitsComesBackWhole)
{
    const QFontMetricsF metrics{QFont()};
    const QString family = u(u"\U0001F469\u200D\U0001F469\u200D\U0001F467");
    QStringList names;
    // A prepended mark holds the blank after it: cut there, both stay.
    for (const QString& mark : {u(u"\u0600"), u(u"\u0605"), u(u"\u06DD"), u(u"\u070F"), u(u"\u0D4E"), u(u"\U000110BD")})
        names << QStringLiteral("Budget ") + mark + QStringLiteral(" yyyyyyyyyyyy");
    names << family + u(u"\U0001F1E9\U0001F1EA").repeated(30) << QStringLiteral("R&D  ") + QString(300, u'm')
          << u(u"\u0645\u0631\u062D\u0628\u0627 ").repeated(80) << u(u"e\u0301").repeated(400);
    // Those in steps across the width of labels, and long names too at
    // widths around their own, to the hundredth of a point.
    const qsizetype stepped = names.size();
    QFont font;
    font.setPixelSize(40);
    const QFontMetricsF large(font);
    const QString arabic = QStringLiteral("مرحبا بالعالم مشروع جديد ").repeated(12).trimmed();
    names << QStringLiteral("नमस्ते दुनिया परियोजना ").repeated(20).left(384) << arabic
          << QStringLiteral("Budget ") + QStringLiteral("👍🏽").repeated(20) + QStringLiteral("R&D ").repeated(40);
    EXPECT_EQ(large.horizontalAdvance(OneLineText::shown(arabic)), large.horizontalAdvance(arabic))
        << "the marks take no width";
    for (const QString& name : names) {
        for (const QFontMetricsF* each : {&metrics, &large}) {
            const double exact = each->horizontalAdvance(OneLineText::shown(name));
            EXPECT_EQ(OneLineText::width(OneLineText::shown(name), *each), exact) << "emoji added up as laid out";
            QList<double> widths{exact + 1, exact, exact - 0.01, exact - 1, exact - 9, exact * 0.9, exact / 2, 300, 30};
            for (double width = 0; width <= 1400 && each == &metrics && names.indexOf(name) < stepped; width += 11)
                widths << width;
            for (const double width : widths)
                EXPECT_TRUE(cutsExactly(name, *each, width)) << name.toStdString();
        }
    }
    // Characters that break a line, and Qt's own cut mark U+009C, show as
    // one blank: none of them ends or hides the rest of the name. A name's
    // own direction controls end with it: open ones are closed; closing ones
    // that close nothing of the name would close the caller's, and go.
    for (const auto& [name, width, shown] : std::vector<std::tuple<QString, double, QString>>{
             {QString(), -5, QString()},
             {QString(), 0, QString()},
             {QStringLiteral("abc"), -5, QStringLiteral("…")},
             {QStringLiteral("abc"), std::nan(""), QStringLiteral("…")},
             {QStringLiteral("שלום"), 0, QStringLiteral("…")},
             {u(u"Budget \u0600 yyyyyy"), metrics.horizontalAdvance(u(u"Budget \u0600 …")), u(u"Budget \u0600 …")},
             {u(u"Plan\u009Cning"), 1000, QStringLiteral("Plan ning")},
             {u(u"Alpha\u2028Beta\u2029Gamma"), 1000, QStringLiteral("Alpha Beta Gamma")},
             {u(u"abc\u202Edef"), 1000, u(u"abc\u202Edef\u202C")},
             {u(u"a\u202Cb\u2069c\u2066d"), 1000, u(u"abc\u2066d\u2069")},
             {u(u"שלום \u2067x\u202B"), 1000, u(u"שלום \u2067x\u202B\u202C\u2069")},
             {u(u"\u2067a\u202Bb\u2069\u202C"), 1000, u(u"\u2067a\u202Bb\u2069")}})
        EXPECT_EQ(unmarked(OneLineText::elided(name, metrics, width)), shown) << name.toStdString() << " at " << width;
    EXPECT_EQ(OneLineText::wrapped(QString(), metrics, -5), QString());
    EXPECT_EQ(OneLineText::wrapped(u(u"Alpha\u2028Beta\r\n\tGamma"), metrics, 1000), QStringLiteral("Alpha Beta Gamma"));
    // A cut inside an override closes it before the "…".
    const QString overridden = u(u"abc\u202E") + QString(80, u'd');
    const QString cut = OneLineText::elided(overridden, metrics, metrics.horizontalAdvance(overridden) / 2);
    EXPECT_TRUE(cut.startsWith(u(u"abc\u202Edd")) && cut.endsWith(u(u"d\u202C…"))) << cut.toStdString();
}

// --- direction ---

TEST_F(GraphemesTest, ARightToLeftNameIsDrawnRightToLeftWithItsCutMarkAtItsOwnEnd)
{
    QFont font;
    font.setPixelSize(15);
    const QFontMetricsF metrics(font);
    // Its first strong character decides, whatever comes before it.
    const QStringList rightToLeft = {QStringLiteral("פרויקט שלום עולם שלום עולם"),
                                     QStringLiteral("مرحبا بالعالم مشروع جديد"), QStringLiteral("שלום Mail 2"),
                                     QStringLiteral("😀 שלום עולם"), QStringLiteral("123 שלום"), u(u"\u2067Mail\u2069 שלום")};
    for (const QString& name : rightToLeft + QStringList{QStringLiteral("Mail שלום"), QStringLiteral("123"),
                                                         QStringLiteral("😀"), u(u"\u2067שלום\u2069 Mail")}) {
        const bool own = rightToLeft.contains(name);
        EXPECT_EQ(OneLineText::isRightToLeft(name), own) << name.toStdString();
        const QString shown = OneLineText::shown(name);
        EXPECT_EQ(shown, own ? u(u"\u200E\u202B") + name + u(u"\u202C\u200E") : name);
        // Shown again, or cut once shown, it is as it was.
        EXPECT_EQ(OneLineText::shown(shown), shown);
        EXPECT_EQ(OneLineText::elided(shown, metrics, 40), OneLineText::elided(name, metrics, 40));
        // In a left-to-right paragraph, as the app's widgets lay it out, it
        // looks as it does in one of its own direction, on a line no taller.
        const Qt::LayoutDirection direction = own ? Qt::RightToLeft : Qt::LeftToRight;
        EXPECT_TRUE(drawn(shown, font, Qt::LeftToRight) == drawn(name, font, direction)) << name.toStdString();
        // Cut, its "…" comes last, inside its own run: on the left when it
        // reads right to left.
        const double width = metrics.horizontalAdvance(name) - 10;
        const QString cut = OneLineText::elided(name, metrics, width);
        EXPECT_TRUE(cutsExactly(name, metrics, width));
        EXPECT_EQ(drawn(cut, font, Qt::LeftToRight).first, drawn(unmarked(cut), font, direction).first)
            << name.toStdString();
    }
}

// --- wrapped ---

TEST_F(GraphemesTest, AWrappedNameBreaksAtBlanksAndALongWordBetweenGraphemes)
{
    const QFontMetricsF metrics{QFont()};
    QString word;
    for (int i = 0; i < 990; ++i)
        word += i % 3 ? u(u"e\u0301") : QStringLiteral("w");
    const QString family = u(u"\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    // The name, the width, and the first line where it says where the first
    // break goes.
    for (const auto& [name, width, firstLine] : std::vector<std::tuple<QString, double, QString>>{
             {QStringLiteral("Start ") + word, 300, QStringLiteral("Start")},
             {family + u(u"\U0001F1E9\U0001F1EA\U0001F1EF\U0001F1F5").repeated(40), 100, {}},
             {QStringLiteral("a  b c"), 1, QStringLiteral("a")},
             {QStringLiteral("פרויקט שלום עולם ").repeated(8).trimmed(), 120, {}}}) {
        const QStringList lines = OneLineText::wrapped(name, metrics, width).split(u'\n');
        ASSERT_GT(lines.size(), 2) << name.toStdString();
        EXPECT_TRUE(firstLine.isEmpty() || lines.first() == firstLine) << lines.first().toStdString();
        qsizetype at = 0; // where the line starts in the name
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString line = unmarked(lines[i]);
            EXPECT_EQ(OneLineText::shown(line), lines[i]) << "each line is marked as the name is shown";
            EXPECT_TRUE(metrics.horizontalAdvance(lines[i]) <= width || Graphemes::count(line) == 1)
                << "a line wider than the width holds one grapheme: " << line.toStdString();
            ASSERT_TRUE(QStringView(name).mid(at).startsWith(line)) << i;
            at += line.size();
            EXPECT_TRUE(Graphemes::isBoundary(name, at)) << i;
            // Broken inside a word: its next grapheme would not have fitted.
            if (at < name.size() && name[at] != u' ') {
                EXPECT_GT(metrics.horizontalAdvance(line + Graphemes::first(name.mid(at), 1)), width) << i;
            }
            while (at < name.size() && name[at] == u' ')
                ++at;
        }
        EXPECT_EQ(at, name.size());
    }
}
