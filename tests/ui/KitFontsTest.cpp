#include "UiTest.h"

#include "ui/FontCharacterMap.h"
#include "ui/KitFonts.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

namespace {

const QString systemFontFile = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

// The font set this run draws with: the tests' own, or one that
// TESSAROOM_TEST_FONTCONFIG names (tests/CMakeLists.txt runs this suite again
// with each).
enum class FontSet { testsOwn, besideNotoCore, withoutEmojiFont };

FontSet fontSet()
{
    const QString file = qEnvironmentVariable("TESSAROOM_TEST_FONTCONFIG");
    if (file.endsWith(QStringLiteral("/fonts-beside-noto-core.conf")))
        return FontSet::besideNotoCore;
    if (file.endsWith(QStringLiteral("/fonts-without-emoji.conf")))
        return FontSet::withoutEmojiFont;
    return FontSet::testsOwn;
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

std::string shown(const QStringList& runs)
{
    return runs.join(QStringLiteral(" | ")).toStdString();
}

QFont emojiFontAlone()
{
    QFont font(KitFonts::emojiFamily());
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint32 read32(const QByteArray& bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16 | quint32(quint8(bytes[at + 2])) << 8
        | quint8(bytes[at + 3]);
}

// Where the font's 'cmap' table starts; -1 without one.
qsizetype characterMapOffset(const QByteArray& font)
{
    const int tables = quint8(font[4]) << 8 | quint8(font[5]);
    for (int i = 0; i < tables; ++i) {
        if (font.mid(12 + 16 * i, 4) == "cmap")
            return qsizetype(read32(font, 12 + 16 * i + 8));
    }
    return -1;
}

// Whether the font engine maps every character of map to its glyph (but
// U+FEFF, to which the toolkit gives no glyph of its own).
bool engineMapsAsRead(const QByteArray& font, const FontCharacterMap::Map& map)
{
    const QRawFont raw(font, 20);
    for (const auto& [c, glyph] : map) {
        const QList<quint32> found = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
        if (c != U'\uFEFF' && found != QList<quint32>{glyph})
            return false;
    }
    return raw.isValid();
}

quint32 wholeFileChecksum(const QByteArray& bytes)
{
    quint32 sum = 0;
    for (qsizetype at = 0; at < bytes.size(); at += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = word << 8 | (at + k < bytes.size() ? quint8(bytes[at + k]) : 0u);
        sum += word;
    }
    return sum;
}

class KitFontsTest : public UiTest {};

// --- emoji ---

TEST_F(KitFontsTest, RunsWithTheFontSetItWasGiven)
{
    // fonts-noto-core's black-and-white emoji come before the colour ones in
    // the machine's fallbacks; scripts/install-deps.sh installs the package.
    EXPECT_EQ(QFontDatabase::hasFamily(QStringLiteral("Noto Sans Symbols2")), fontSet() == FontSet::besideNotoCore)
        << "TESSAROOM_TEST_FONTCONFIG=" << qPrintable(qEnvironmentVariable("TESSAROOM_TEST_FONTCONFIG"));
    EXPECT_EQ(QFontDatabase::hasFamily(KitFonts::emojiFamily()), fontSet() != FontSet::withoutEmojiFont);
    EXPECT_TRUE(QFontDatabase::hasFamily(KitFonts::systemFamily()));
}

TEST_F(KitFontsTest, EmojiSequencesComeWholeFromTheColourEmojiFontInEveryFontOfTheSystemFamily)
{
    if (fontSet() == FontSet::withoutEmojiFont)
        GTEST_SKIP() << "no colour emoji font in this font set";
    // Skin tones, people joined with tones, a family, flags (the rainbow one
    // joined across variation selector 16), gendered and paired people whose
    // second half the system font has in black and white, a face the system
    // font has too, and a heart that asks for emoji.
    const QStringList sequences = {
        QStringLiteral("👍🏽"), QStringLiteral("🧑🏽‍💻"), QStringLiteral("👩🏿‍🦰"), QStringLiteral("👨‍👩‍👧‍👦"),
        QStringLiteral("🇯🇵"), QStringLiteral("🏳️‍🌈"), QStringLiteral("🏴󠁧󠁢󠁳󠁣󠁴󠁿"), QStringLiteral("🏃‍♀️"),
        QStringLiteral("👨‍❤️‍👨"), QStringLiteral("😀"), QStringLiteral("❤️"),
    };
    for (const QString& sequence : sequences) {
        const QStringList alone = runs(sequence, emojiFontAlone());
        ASSERT_EQ(alone.size(), 1) << qPrintable(sequence);
        EXPECT_FALSE(alone.first().section(QStringLiteral(": "), 1).contains(QLatin1Char(' ')))
            << qPrintable(sequence) << " is not one glyph: " << qPrintable(alone.first());
        for (const QFont& font : systemFamilyFonts())
            EXPECT_EQ(shown(runs(sequence, font)), shown(alone))
                << qPrintable(sequence) << " in " << qPrintable(font.toString());
    }
    // In a name, between letters.
    const QStringList name = runs(QStringLiteral("A👍🏽B"), KitFonts::system(13));
    ASSERT_EQ(name.size(), 2) << shown(name);
    EXPECT_TRUE(name[0].startsWith(KitFonts::systemFamily() + QStringLiteral(": "))) << qPrintable(name[0]);
    EXPECT_EQ(name[1].toStdString(), shown(runs(QStringLiteral("👍🏽"), emojiFontAlone())));
}

TEST_F(KitFontsTest, LettersDigitsAndTextSymbolsStayWithTheSystemFont)
{
    // '#', '*', '©', '‼' and the arrows carry the emoji property but are text
    // unless a selector asks otherwise. The Hebrew word is a run of its own.
    const QString text = QStringLiteral("Desk 1-9 #* ©®™ ‼ ↔ Straße שלום");
    for (const QFont& font : systemFamilyFonts()) {
        const QStringList found = runs(text, font);
        EXPECT_EQ(found.size(), 2) << shown(found);
        for (const QString& run : found)
            EXPECT_TRUE(run.startsWith(KitFonts::systemFamily() + QStringLiteral(": "))) << qPrintable(run);
    }
}

TEST_F(KitFontsTest, WithoutAColourEmojiFontTheSystemFontKeepsItsOwnEmoji)
{
    if (fontSet() != FontSet::withoutEmojiFont)
        GTEST_SKIP() << "a colour emoji font is in this font set";
    const QStringList found = runs(QStringLiteral("Go 😀"), KitFonts::system(13));
    ASSERT_EQ(found.size(), 1) << shown(found);
    EXPECT_TRUE(found.first().startsWith(KitFonts::systemFamily() + QStringLiteral(": "))) << qPrintable(found.first());
    EXPECT_FALSE(found.first().contains(QStringLiteral(": 0"))) << "drawn as a missing glyph";
}

// --- character maps ---

TEST_F(KitFontsTest, AnEditedCharacterMapIsWhatTheFontThenMaps)
{
    const QByteArray font = fileBytes(systemFontFile);
    ASSERT_FALSE(font.isEmpty()) << qPrintable(systemFontFile);
    auto map = FontCharacterMap::read(font);
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->contains(U'A'));
    ASSERT_TRUE(map->contains(U'😀'));
    map->erase(U'😀');
    (*map)[U'\U0001F44D'] = map->at(U'A');
    const auto edited = FontCharacterMap::replaced(font, *map);
    ASSERT_TRUE(edited);
    EXPECT_EQ(FontCharacterMap::read(*edited), map);
    EXPECT_EQ(wholeFileChecksum(*edited), 0xB1B0AFBAu) << "the head's checksum adjustment is off";

    const QRawFont raw(*edited, 20);
    ASSERT_TRUE(raw.isValid());
    EXPECT_FALSE(raw.supportsCharacter(U'😀'));
    EXPECT_EQ(raw.glyphIndexesForString(QStringLiteral("👍")), raw.glyphIndexesForString(QStringLiteral("A")));
    EXPECT_EQ(raw.familyName(), KitFonts::systemFamily());
    EXPECT_TRUE(engineMapsAsRead(*edited, *map));

    // The small map alone (the full one's record made a Macintosh one): the
    // same characters below U+FFFF.
    QByteArray smallOnly = *edited;
    const qsizetype cmap = characterMapOffset(smallOnly);
    ASSERT_GE(cmap, 0);
    ASSERT_EQ(read32(smallOnly, cmap + 12), 0x0003000Au) << "the full map is not the second record";
    smallOnly[cmap + 13] = 1;
    smallOnly[cmap + 15] = 0;
    FontCharacterMap::Map small = *map;
    std::erase_if(small, [](const auto& entry) { return entry.first > 0xFFFF; });
    EXPECT_EQ(FontCharacterMap::read(smallOnly), small);
    EXPECT_TRUE(engineMapsAsRead(smallOnly, small));
}

TEST_F(KitFontsTest, ADamagedFontFileGivesNoCharacterMap)
{
    const QByteArray font = fileBytes(systemFontFile);
    ASSERT_FALSE(font.isEmpty());
    auto damaged = [&](qsizetype at, QByteArray bytes) {
        QByteArray copy = font;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    const QByteArray farOffset("\xFF\xFF\xFF\x00", 4);
    for (const QByteArray& bytes : {QByteArray(), font.left(11), font.left(200), QByteArray("ttcf") + font.mid(4),
                                    // the first table's offset past the end
                                    damaged(12 + 8, farOffset)}) {
        EXPECT_FALSE(FontCharacterMap::read(bytes));
        EXPECT_FALSE(FontCharacterMap::replaced(bytes, {}));
    }
}

} // namespace
