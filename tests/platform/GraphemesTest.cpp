#include "platform/Graphemes.h"
#include "platform/OneLineText.h"

#include "support/Literals.h"
#include "support/PlatformTest.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

namespace Graphemes = platform::Graphemes;
namespace OneLineText = platform::OneLineText;

class GraphemesTest : public PlatformTest {};

namespace {

// A right-to-left name as shown: between left-to-right marks, in a
// right-to-left embedding.
QString rightToLeft(const QString& text)
{
    return u(u"\u200E\u202B") + text + u(u"\u202C\u200E");
}

// The name's own text of a shown one, without the marks of its direction.
QString unmarked(QString shown)
{
    if (shown.startsWith(u(u"\u200E\u202B")) && shown.endsWith(u(u"\u202C\u200E")))
        shown = shown.mid(2).chopped(2);
    return shown;
}

// text as a paragraph of the given direction draws it, black on white, from
// its first inked column; and the height of its line.
std::pair<QImage, double> drawn(const QString& text, const QFont& font, Qt::LayoutDirection direction)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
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
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {last < 0 ? QImage() : image.copy(first, 0, last - first + 1, image.height()), line.height()};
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

TEST_F(GraphemesTest, ACutKeepsWholeGraphemesAndFitsItsWidth)
{
    const QFontMetricsF metrics{QFont()};
    const QString family = u(u"\U0001F469\u200D\U0001F469\u200D\U0001F467");
    QStringList names;
    // A prepended mark holds the blank after it: cut there, both stay.
    for (const QString& mark : {u(u"\u0600"), u(u"\u0605"), u(u"\u06DD"), u(u"\u070F"), u(u"\u0D4E"), u(u"\U000110BD")})
        names << QStringLiteral("Budget ") + mark + QStringLiteral(" yyyyyyyyyyyy");
    names << family + u(u"\U0001F1E9\U0001F1EA").repeated(30) << QStringLiteral("R&D  ") + QString(300, u'm')
          << u(u"\u0645\u0631\u062D\u0628\u0627 ").repeated(80) << u(u"e\u0301").repeated(400);
    for (const QString& name : names) {
        for (double width = 0; width <= 1400; width += 11) {
            const QString cut = unmarked(OneLineText::elided(name, metrics, width));
            if (cut == name)
                continue;
            ASSERT_TRUE(cut.endsWith(u'…')) << cut.toStdString();
            const QString kept = cut.chopped(1);
            EXPECT_TRUE(name.startsWith(kept) && Graphemes::isBoundary(name, kept.size()))
                << width << ": " << cut.toStdString();
            EXPECT_FALSE(!kept.isEmpty() && Graphemes::split(kept).last().trimmed().isEmpty()) << cut.toStdString();
            if (!kept.isEmpty()) {
                EXPECT_LE(metrics.horizontalAdvance(OneLineText::elided(name, metrics, width)), width)
                    << width << ": " << cut.toStdString();
            }
            // Up to the next grapheme that is not a blank would not have
            // fitted.
            const QStringList graphemes = Graphemes::split(name);
            qsizetype next = Graphemes::count(kept);
            while (next < graphemes.size() && graphemes[next].trimmed().isEmpty())
                ++next;
            const QString longer = graphemes.mid(0, next + 1).join(QString()) + u'…';
            EXPECT_GT(metrics.horizontalAdvance(longer), width) << width << ": " << cut.toStdString();
        }
    }
    const QString marked = u(u"Budget \u0600 yyyyyyyyyyyy");
    EXPECT_EQ(OneLineText::elided(marked, metrics, metrics.horizontalAdvance(u(u"Budget \u0600 \u2026"))),
              u(u"Budget \u0600 \u2026"));
}

// --- exact cuts ---

TEST_F(GraphemesTest, ANameThatFitsComesBackWholeAndACutFitsAtWidthsAroundItsOwn)
{
    QFont font;
    font.setPixelSize(40);
    const QFontMetricsF metrics(font);
    const QString hindi = QStringLiteral("नमस्ते दुनिया परियोजना ").repeated(20).left(384);
    const QString arabic = QStringLiteral("مرحبا بالعالم مشروع جديد ").repeated(12).trimmed();
    const QString mixed = QStringLiteral("Budget ") + QStringLiteral("👍🏽").repeated(20) + QStringLiteral("R&D ").repeated(40);
    for (const QString& name : {hindi, arabic, mixed}) {
        const QString whole = OneLineText::shown(name);
        const double exact = metrics.horizontalAdvance(whole);
        EXPECT_EQ(exact, metrics.horizontalAdvance(unmarked(whole))) << "the marks take no width";
        for (const double width : {exact + 1, exact, exact - 0.01, exact - 1, exact - 9, exact * 0.9, exact / 2, 300.0, 30.0}) {
            const QString cut = OneLineText::elided(name, metrics, width);
            if (exact <= width) {
                EXPECT_EQ(cut, whole) << width << " of " << exact;
                continue;
            }
            const QString text = unmarked(cut);
            ASSERT_TRUE(text.endsWith(u'…')) << width;
            EXPECT_EQ(cut == text, whole == name) << "a cut keeps the name's direction";
            if (text != QStringLiteral("…")) {
                EXPECT_LE(metrics.horizontalAdvance(cut), width) << width << " of " << exact;
            }
            const QString kept = text.chopped(1);
            ASSERT_TRUE(name.startsWith(kept) && Graphemes::isBoundary(name, kept.size())) << width;
            // One more grapheme that is not a blank would not have fitted.
            const QStringList graphemes = Graphemes::split(name);
            qsizetype next = Graphemes::count(kept);
            while (next < graphemes.size() && graphemes[next].trimmed().isEmpty())
                ++next;
            EXPECT_GT(metrics.horizontalAdvance(graphemes.mid(0, next + 1).join(QString()) + u'…'), width) << width;
        }
    }
}

TEST_F(GraphemesTest, EmptyNamesAndWidthsBelowNothingGiveEmptyOrTheMarkAlone)
{
    const QFontMetricsF metrics{QFont()};
    EXPECT_EQ(OneLineText::elided(QString(), metrics, -5), QString());
    EXPECT_EQ(OneLineText::elided(QString(), metrics, 0), QString());
    EXPECT_EQ(OneLineText::wrapped(QString(), metrics, -5), QString());
    EXPECT_EQ(OneLineText::elided(QStringLiteral("abc"), metrics, -5), QStringLiteral("…"));
    EXPECT_EQ(OneLineText::elided(QStringLiteral("abc"), metrics, std::nan("")), QStringLiteral("…"));
    EXPECT_EQ(OneLineText::elided(QStringLiteral("שלום"), metrics, 0), rightToLeft(QStringLiteral("…")));
    // Characters that break a line, and Qt's own cut mark U+009C, show as
    // one blank: none of them ends or hides the rest of the name.
    EXPECT_EQ(OneLineText::elided(u(u"Plan\u009Cning"), metrics, 1000), QStringLiteral("Plan ning"));
    EXPECT_EQ(OneLineText::shown(u(u"Alpha\u2028Beta\u2029Gamma")), QStringLiteral("Alpha Beta Gamma"));
    EXPECT_EQ(OneLineText::wrapped(u(u"Alpha\u2028Beta\r\n\tGamma"), metrics, 1000), QStringLiteral("Alpha Beta Gamma"));
}

// --- direction ---

TEST_F(GraphemesTest, ARightToLeftNameIsDrawnRightToLeftWithItsCutMarkAtItsOwnEnd)
{
    QFont font;
    font.setPixelSize(15);
    const QFontMetricsF metrics(font);
    // Its first strong character decides, whatever comes before it.
    for (const QString& name :
         {QStringLiteral("פרויקט שלום עולם שלום עולם"), QStringLiteral("مرحبا بالعالم مشروع جديد"),
          QStringLiteral("שלום Mail 2"), QStringLiteral("😀 שלום עולם"), QStringLiteral("123 שלום"),
          u(u"\u2067Mail\u2069 שלום")}) {
        EXPECT_TRUE(OneLineText::isRightToLeft(name)) << name.toStdString();
        const QString shown = OneLineText::shown(name);
        EXPECT_EQ(shown, rightToLeft(name));
        // Shown again, or cut once shown, it is as it was.
        EXPECT_EQ(OneLineText::shown(shown), shown);
        EXPECT_EQ(OneLineText::elided(shown, metrics, 40), OneLineText::elided(name, metrics, 40));
        // In a left-to-right paragraph, as the app's widgets lay it out, it
        // looks as it does in a right-to-left one, on a line no taller.
        const auto [picture, height] = drawn(shown, font, Qt::LeftToRight);
        EXPECT_EQ(picture, drawn(name, font, Qt::RightToLeft).first) << name.toStdString();
        EXPECT_EQ(height, drawn(name, font, Qt::RightToLeft).second);
        // Cut, its "…" comes last, inside the embedding: on the left.
        const QString cut = OneLineText::elided(name, metrics, metrics.horizontalAdvance(name) - 10);
        ASSERT_TRUE(cut.startsWith(u(u"\u200E\u202B")) && cut.endsWith(u(u"…\u202C\u200E"))) << cut.toStdString();
        EXPECT_EQ(drawn(cut, font, Qt::LeftToRight).first, drawn(unmarked(cut), font, Qt::RightToLeft).first);
        EXPECT_NE(drawn(cut, font, Qt::LeftToRight).first, drawn(unmarked(cut), font, Qt::LeftToRight).first)
            << name.toStdString();
    }
    for (const QString& name : {QStringLiteral("Mail שלום"), QStringLiteral("123"), QStringLiteral("😀"),
                                u(u"\u2067שלום\u2069 Mail")}) {
        EXPECT_FALSE(OneLineText::isRightToLeft(name)) << name.toStdString();
        EXPECT_EQ(OneLineText::shown(name), name);
    }
}

TEST_F(GraphemesTest, ANamesOwnDirectionControlsEndWithTheName)
{
    const QFontMetricsF metrics{QFont()};
    // Open ones are closed; closing ones that close nothing of the name
    // would close the caller's, and go.
    EXPECT_EQ(OneLineText::shown(u(u"abc\u202Edef")), u(u"abc\u202Edef\u202C"));
    EXPECT_EQ(OneLineText::shown(u(u"a\u202Cb\u2069c\u2066d")), u(u"abc\u2066d\u2069"));
    EXPECT_EQ(OneLineText::shown(u(u"שלום \u2067x\u202B")), rightToLeft(u(u"שלום \u2067x\u202B\u202C\u2069")));
    EXPECT_EQ(OneLineText::shown(u(u"\u2067a\u202Bb\u2069\u202C")), u(u"\u2067a\u202Bb\u2069"));
    // A cut inside an override closes it before the "…".
    const QString overridden = u(u"abc\u202E") + QString(80, u'd');
    const QString cut = OneLineText::elided(overridden, metrics, metrics.horizontalAdvance(overridden) / 2);
    EXPECT_TRUE(cut.startsWith(u(u"abc\u202Edd")) && cut.endsWith(u(u"d\u202C…"))) << cut.toStdString();
}

// --- wrapped ---

TEST_F(GraphemesTest, AWrappedNameBreaksAtBlanksAndALongWordBetweenGraphemes)
{
    const QFontMetricsF metrics{QFont()};
    QString word;
    for (int i = 0; i < 990; ++i)
        word += i % 3 ? u(u"e\u0301") : QStringLiteral("w");
    const QString family = u(u"\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const QString flags = family + u(u"\U0001F1E9\U0001F1EA\U0001F1EF\U0001F1F5").repeated(40);
    for (const auto& [name, width] : std::vector<std::pair<QString, double>>{
             {QStringLiteral("Start ") + word, 300}, {flags, 100}, {QStringLiteral("a  b c"), 1}}) {
        const QStringList lines = OneLineText::wrapped(name, metrics, width).split(u'\n');
        qsizetype at = 0; // where the line starts in the name
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            EXPECT_TRUE(metrics.horizontalAdvance(line) <= width || Graphemes::count(line) == 1)
                << "a line wider than the width holds one grapheme: " << line.toStdString();
            ASSERT_TRUE(QStringView(name).mid(at).startsWith(line)) << i;
            at += line.size();
            EXPECT_TRUE(Graphemes::isBoundary(name, at)) << i;
            qsizetype next = at;
            while (next < name.size() && name[next] == u' ')
                ++next;
            // Broken inside a word: its next grapheme would not have fitted.
            if (next == at && i + 1 < lines.size()) {
                EXPECT_GT(metrics.horizontalAdvance(line + Graphemes::first(lines[i + 1], 1)), width) << i;
            }
            at = next;
        }
        EXPECT_EQ(at, name.size());
        if (name.startsWith(QStringLiteral("Start "))) {
            EXPECT_EQ(lines.first(), QStringLiteral("Start"));
        }
    }
    // Each line of a right-to-left name is marked as the name is shown.
    const QString hebrew = QStringLiteral("פרויקט שלום עולם ").repeated(8).trimmed();
    const QStringList lines = OneLineText::wrapped(hebrew, metrics, 120).split(u'\n');
    ASSERT_GT(lines.size(), 2);
    QStringList words;
    for (const QString& line : lines) {
        EXPECT_EQ(line, rightToLeft(unmarked(line)));
        EXPECT_LE(metrics.horizontalAdvance(line), 120);
        words << unmarked(line);
    }
    EXPECT_EQ(words.join(u' '), hebrew);
}
