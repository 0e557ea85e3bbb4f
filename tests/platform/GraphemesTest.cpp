#include "platform/Graphemes.h"
#include "platform/OneLineText.h"

#include "support/Literals.h"
#include "support/PlatformTest.h"

#include <QFont>
#include <QFontMetricsF>

namespace Graphemes = platform::Graphemes;

class GraphemesTest : public PlatformTest {};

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
            const QString cut = platform::OneLineText::elided(name, metrics, width);
            if (cut == name)
                continue;
            ASSERT_TRUE(cut.endsWith(u'…')) << cut.toStdString();
            const QString kept = cut.chopped(1);
            EXPECT_TRUE(name.startsWith(kept) && Graphemes::isBoundary(name, kept.size()))
                << width << ": " << cut.toStdString();
            EXPECT_FALSE(!kept.isEmpty() && Graphemes::split(kept).last().trimmed().isEmpty()) << cut.toStdString();
            if (!kept.isEmpty()) {
                EXPECT_LE(metrics.horizontalAdvance(cut), width) << width << ": " << cut.toStdString();
            }
            // Up to the next grapheme that is not a blank would not have
            // fitted; past labels' widths a cut may keep a little less.
            if (width > 700)
                continue;
            const QStringList graphemes = Graphemes::split(name);
            qsizetype next = Graphemes::count(kept);
            while (next < graphemes.size() && graphemes[next].trimmed().isEmpty())
                ++next;
            const QString longer = graphemes.mid(0, next + 1).join(QString()) + u'…';
            EXPECT_GT(metrics.horizontalAdvance(longer), width) << width << ": " << cut.toStdString();
        }
    }
    const QString marked = u(u"Budget \u0600 yyyyyyyyyyyy");
    EXPECT_EQ(platform::OneLineText::elided(marked, metrics, metrics.horizontalAdvance(u(u"Budget \u0600 \u2026"))),
              u(u"Budget \u0600 \u2026"));
}
