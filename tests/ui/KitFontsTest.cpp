#include "UiTest.h"

#include "platform/OneLineText.h"
#include "ui/FontCharacterMap.h"
#include "ui/KitFonts.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QtEndian>

namespace {

// Whether this run draws with the font set of the file TESSAROOM_TEST_FONTCONFIG
// names (tests/CMakeLists.txt runs this suite again with each); else it has
// the tests' own.
bool fontSetIs(const char* file)
{
    return qEnvironmentVariable("TESSAROOM_TEST_FONTCONFIG").endsWith(QStringLiteral("/") + QLatin1String(file));
}

// Each glyph run of text laid out on one line, "<family>: <glyph indexes>",
// in sorted order.
QStringList runs(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList found;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        QStringList glyphs;
        for (const quint32 glyph : run.glyphIndexes())
            glyphs << QString::number(glyph);
        found << run.rawFont().familyName() + QStringLiteral(": ") + glyphs.join(QLatin1Char(' '));
    }
    found.sort();
    return found;
}

// The fonts of the system family a surface may draw a name with: the kit's,
// one a widget makes by the family's name, the application's.
QList<QFont> systemFamilyFonts()
{
    QFont plain(KitFonts::systemFamily());
    plain.setPixelSize(20);
    return {KitFonts::system(13), KitFonts::system(10.5, QFont::DemiBold), KitFonts::system(17, QFont::Bold), plain,
            QApplication::font()};
}

// Whether Qt loads the font, keeps its family name (so it stands in for the
// installed face) and maps every character of map to its glyph (but U+FEFF,
// to which the toolkit gives no glyph of its own) and none of gone.
::testing::AssertionResult loadsAndMaps(const QByteArray& font, const FontCharacterMap::Map& map, char32_t gone)
{
    const QRawFont raw(font, 20);
    if (!raw.isValid() || raw.familyName() != KitFonts::systemFamily())
        return ::testing::AssertionFailure() << "not loaded as " << qPrintable(KitFonts::systemFamily());
    if (raw.supportsCharacter(gone))
        return ::testing::AssertionFailure() << "still maps U+" << std::hex << quint32(gone);
    for (const auto& [c, glyph] : map) {
        if (c != U'\uFEFF' && raw.glyphIndexesForString(QString::fromUcs4(&c, 1)) != QList<quint32>{glyph})
            return ::testing::AssertionFailure() << "U+" << std::hex << quint32(c) << " not on glyph " << glyph;
    }
    return ::testing::AssertionSuccess();
}

class KitFontsTest : public UiTest {};

// --- emoji ---

TEST_F(KitFontsTest, TextStaysWithTheSystemFontAndEmojiSequencesComeWholeFromTheColourEmojiFontInEachOfItsFonts)
{
    // The run has the font set it was given. fonts-noto-core's black-and-white
    // emoji come before the colour ones in the machine's fallbacks;
    // scripts/install-deps.sh installs the package.
    const bool withoutEmojiFont = fontSetIs("fonts-without-emoji.conf");
    EXPECT_EQ(QFontDatabase::hasFamily(QStringLiteral("Noto Sans Symbols2")), fontSetIs("fonts-beside-noto-core.conf"))
        << "TESSAROOM_TEST_FONTCONFIG=" << qPrintable(qEnvironmentVariable("TESSAROOM_TEST_FONTCONFIG"));
    EXPECT_NE(QFontDatabase::hasFamily(KitFonts::emojiFamily()), withoutEmojiFont);
    // '#', '*', '©', '‼' and the arrows carry the emoji property but are text
    // unless a selector asks otherwise; without a colour emoji font, emoji too.
    for (const QString& text :
         {QStringLiteral("Desk 1-9 #* ©®™ ‼ ↔ Straße שלום"), withoutEmojiFont ? QStringLiteral("Go 😀") : QString()}) {
        for (const QFont& font : systemFamilyFonts()) {
            for (const QString& run : runs(text, font)) {
                EXPECT_TRUE(run.startsWith(KitFonts::systemFamily() + QStringLiteral(": "))) << qPrintable(run);
                EXPECT_FALSE(run.section(QStringLiteral(": "), 1).split(QLatin1Char(' ')).contains(QStringLiteral("0")))
                    << qPrintable(text) << " has a missing glyph: " << qPrintable(run);
            }
        }
    }
    // A name measures as the toolkit lays it out, whatever the scripts
    // around its emoji (an Indic word before one sends the digits after it
    // to that script's font), and one that fits is never cut. Indic words
    // where the machine has fonts for them: a script no font has is drawn
    // as boxes, and an emoji beside boxes is measured the toolkit's own way.
    QStringList words{QStringLiteral("ไทย"), QStringLiteral("عربي"), QStringLiteral("שלום"), QStringLiteral("日本語"),
                      QStringLiteral("Plan")};
    QStringList names;
    if (fontSetIs("fonts-beside-noto-core.conf")) {
        words << QStringLiteral("ਪੰਜਾਬੀ") << QStringLiteral("नमस्ते") << QStringLiteral("தமிழ்") << QStringLiteral("বাংলা");
        names << QStringLiteral("ਪੰਜਾਬੀ 👍 2024") << QStringLiteral("नमस्ते 😀 123");
    }
    for (const QString& word : words) {
        for (const QString& emoji : {QStringLiteral("👍"), QStringLiteral("🇯🇵"), QStringLiteral("👨‍👩‍👧‍👦"), QStringLiteral("👍🏽")}) {
            for (const QString& tail : {QStringLiteral(" 2024"), QStringLiteral("!"), QStringLiteral(" (x)"), QString()})
                names << word + u' ' + emoji + tail << emoji + u' ' + word + tail << word + emoji + word + tail;
        }
    }
    for (const QFont& font : {KitFonts::system(13), KitFonts::system(17, QFont::Bold)}) {
        const QFontMetricsF metrics(font);
        for (const QString& name : names) {
            const QString shown = platform::OneLineText::shown(name);
            const double laidOut = metrics.horizontalAdvance(shown);
            EXPECT_EQ(platform::OneLineText::width(shown, metrics), laidOut) << qPrintable(name);
            EXPECT_EQ(platform::OneLineText::elided(name, metrics, laidOut), shown) << qPrintable(name);
        }
    }
    if (withoutEmojiFont)
        return;
    // Skin tones, people joined with tones, a family, flags (the rainbow one
    // joined across variation selector 16), gendered and paired people whose
    // second half the system font has in black and white, a face the system
    // font has too, and a heart that asks for emoji.
    QFont emojiAlone(KitFonts::emojiFamily());
    emojiAlone.setStyleStrategy(QFont::NoFontMerging);
    for (const char16_t* utf16 : {u"👍🏽", u"🧑🏽‍💻", u"👩🏿‍🦰", u"👨‍👩‍👧‍👦", u"🇯🇵", u"🏳️‍🌈", u"🏴󠁧󠁢󠁳󠁣󠁴󠁿", u"🏃‍♀️", u"👨‍❤️‍👨", u"😀", u"❤️"}) {
        const QString sequence = QString::fromUtf16(utf16);
        const QStringList alone = runs(sequence, emojiAlone);
        ASSERT_EQ(alone.size(), 1) << qPrintable(sequence);
        EXPECT_FALSE(alone.first().section(QStringLiteral(": "), 1).contains(QLatin1Char(' ')))
            << qPrintable(sequence) << " is not one glyph: " << qPrintable(alone.first());
        // In a name, between letters the font draws as it draws them alone.
        for (const QFont& font : systemFamilyFonts()) {
            QStringList expected = runs(QStringLiteral("AB"), font) << alone;
            expected.sort();
            const QStringList found = runs(QStringLiteral("A") + sequence + QStringLiteral("B"), font);
            EXPECT_EQ(found, expected) << qPrintable(sequence) << " in " << qPrintable(font.toString()) << ": "
                                       << qPrintable(found.join(QStringLiteral(" | ")));
        }
    }
}

// --- character maps ---

TEST_F(KitFontsTest, AnEditedCharacterMapIsWhatTheFontThenMapsAndADamagedFileHasNone)
{
    QFile file(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray font = file.readAll();
    auto map = FontCharacterMap::read(font);
    ASSERT_TRUE(map && map->contains(U'A') && map->contains(U'😀'));
    map->erase(U'😀');
    (*map)[U'👍'] = map->at(U'A');
    const auto edited = FontCharacterMap::replaced(font, *map);
    ASSERT_TRUE(edited);
    EXPECT_EQ(FontCharacterMap::read(*edited), map);
    EXPECT_TRUE(loadsAndMaps(*edited, *map, U'😀'));

    // The small map alone (the full one's record made a Macintosh one): the
    // same characters below U+FFFF. The table directory comes first.
    QByteArray smallOnly = *edited;
    const qsizetype cmap = qFromBigEndian<quint32>(smallOnly.constData() + smallOnly.indexOf("cmap") + 8);
    ASSERT_EQ(qFromBigEndian<quint32>(smallOnly.constData() + cmap + 12), 0x0003000Au)
        << "the full map is not the second record";
    smallOnly[cmap + 13] = 1;
    smallOnly[cmap + 15] = 0;
    std::erase_if(*map, [](const auto& entry) { return entry.first > 0xFFFF; });
    EXPECT_EQ(FontCharacterMap::read(smallOnly), map);
    EXPECT_TRUE(loadsAndMaps(smallOnly, *map, U'😀'));

    // The first table's offset past the end.
    const QByteArray farOffset = QByteArray(font).replace(12 + 8, 4, QByteArray("\xFF\xFF\xFF\x00", 4));
    for (const QByteArray& bytes : {QByteArray(), font.left(11), font.left(200), "ttcf" + font.mid(4), farOffset}) {
        EXPECT_FALSE(FontCharacterMap::read(bytes));
        EXPECT_FALSE(FontCharacterMap::replaced(bytes, {}));
    }
}

} // namespace
