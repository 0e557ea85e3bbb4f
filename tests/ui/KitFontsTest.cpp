#include "UiTest.h"

#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/OneLineText.h"
#include "support/LockElsewhere.h"
#include "ui/EditedFontCache.h"
#include "ui/FontCharacterMap.h"
#include "ui/KitFonts.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QtEndian>

#include <thread>

#include <sys/stat.h>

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

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Permission bits, and the inode that tells a file written again.
struct FileMark {
    unsigned mode = 0;
    ino_t inode = 0;
    bool operator==(const FileMark&) const = default;
};

FileMark fileMark(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {.mode = unsigned(info.st_mode & 07777), .inode = info.st_ino};
}

const QString dejaVuSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const QString dejaVuSansBold = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");

// An edit a test can tell: the grinning face goes.
EditedFontCache::Edit withoutGrinningFace(const QString& key)
{
    return {key, [](FontCharacterMap::Map& map) { map.erase(U'😀'); }};
}

// The source's map with the grinning face gone.
FontCharacterMap::Map mapWithoutGrinningFace(const QString& source)
{
    auto map = FontCharacterMap::read(fileBytes(source)).value_or(FontCharacterMap::Map{});
    map.erase(U'😀');
    return map;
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
    // The edited faces are files in the cache, one for each source and the
    // user's alone; the tests share one cache in the build tree. Where a file
    // stands in the cache's place (tests/CMakeLists.txt runs this suite so
    // too) they come from memory, and every glyph below is the same.
    const QString cacheFolder = platform::Folders::cache() + QStringLiteral("/fonts");
    if (!QFileInfo(qEnvironmentVariable("XDG_CACHE_HOME")).isDir()) {
        EXPECT_FALSE(QFileInfo::exists(cacheFolder));
    } else if (!withoutEmojiFont) {
        EXPECT_EQ(fileMark(cacheFolder).mode, 0700u);
        QStringList sources;
        for (const QString& copy : QDir(cacheFolder).entryList(QDir::Files)) {
            sources << copy.section(QLatin1Char('-'), 0, -4);
            EXPECT_EQ(fileMark(cacheFolder + QLatin1Char('/') + copy).mode, 0600u) << qPrintable(copy);
        }
        EXPECT_EQ(sources, QStringList({QStringLiteral("DejaVuSans"), QStringLiteral("DejaVuSans-Bold"),
                                        QStringLiteral("NotoColorEmoji")}));
    }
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

// --- cached copies ---

TEST_F(KitFontsTest, AnEditedCopyIsWrittenOnceThenReusedAndWrittenAgainWhenItsSourceOrEditChangesOrItIsDamaged)
{
    const QString folder = home() + QStringLiteral("/cache/tessaroom/fonts");
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/fonts")));
    const QString source = home() + QStringLiteral("/fonts/DejaVuSans.ttf");
    const QString other = home() + QStringLiteral("/fonts/DejaVuSans-Bold.ttf");
    ASSERT_TRUE(QFile::copy(dejaVuSans, source) && QFile::copy(dejaVuSansBold, other));
    EditedFontCache::Edit edit = withoutGrinningFace(QStringLiteral("1"));

    // A first start writes the copy (its folders made), the user's alone,
    // mapped as edited.
    const auto first = EditedFontCache::prepare(folder, source, edit);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kept, EditedFontCache::Kept::written);
    EXPECT_EQ(QFileInfo(first->path).path(), folder);
    EXPECT_EQ(fileMark(first->path).mode, 0600u);
    EXPECT_EQ(fileMark(folder).mode, 0700u);
    EXPECT_EQ(fileMark(home() + QStringLiteral("/cache")).mode, 0700u);
    EXPECT_TRUE(first->data.isEmpty());
    EXPECT_EQ(first->problem, QString());
    EXPECT_TRUE(loadsAndMaps(fileBytes(first->path), mapWithoutGrinningFace(source), U'😀'));
    const auto otherCopy = EditedFontCache::prepare(folder, other, edit);
    ASSERT_TRUE(otherCopy && otherCopy->kept == EditedFontCache::Kept::written);

    // A later start reuses it as it is.
    const FileMark written = fileMark(first->path);
    const auto later = EditedFontCache::prepare(folder, source, edit);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->kept, EditedFontCache::Kept::reused);
    EXPECT_EQ(later->path, first->path);
    EXPECT_EQ(fileMark(later->path), written);

    // Cut short, garbage of its size, or a link (each said, for the log), or
    // refused by the toolkit (discarded): written again, whole, in its place.
    const QByteArray sound = fileBytes(first->path);
    const QString aside = home() + QStringLiteral("/aside.ttf");
    ASSERT_TRUE(QFile::copy(first->path, aside));
    const std::pair<std::function<void(QFile&)>, QString> damages[] = {
        {[](QFile& copy) { copy.resize(copy.size() / 2); }, QStringLiteral(" was damaged")},
        {[&](QFile& copy) { copy.write(QByteArray(sound.size(), 'Z')); }, QStringLiteral(" was damaged")},
        {[&](QFile& copy) { ASSERT_TRUE(copy.remove() && QFile::link(aside, first->path)); },
         QStringLiteral(" could not be opened")},
        {[&](QFile&) {
             const auto refused = EditedFontCache::prepare(folder, source, edit);
             ASSERT_TRUE(refused && refused->kept == EditedFontCache::Kept::reused);
             EditedFontCache::discard(*refused);
         },
         QString()},
    };
    for (const auto& [damage, said] : damages) {
        QFile copy(first->path);
        ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
        damage(copy);
        copy.close();
        const auto again = EditedFontCache::prepare(folder, source, edit);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->kept, EditedFontCache::Kept::written) << qPrintable(again->problem);
        EXPECT_EQ(again->path, first->path);
        EXPECT_FALSE(QFileInfo(first->path).isSymLink());
        EXPECT_EQ(fileBytes(first->path), sound);
        if (said.isEmpty())
            EXPECT_EQ(again->problem, QString());
        else
            EXPECT_TRUE(again->problem.startsWith(first->path + said)) << qPrintable(again->problem);
    }
    // A discard of a copy another writer has put in its place leaves it.
    EditedFontCache::discard(*later);
    EXPECT_EQ(fileBytes(first->path), sound);

    // A touched source, another file in its place, or another edit: a new
    // copy, and the older one goes; the other source's copy stays.
    const auto registered = EditedFontCache::prepare(folder, source, edit);
    ASSERT_TRUE(registered && registered->kept == EditedFontCache::Kept::reused);
    const auto changes = {
        std::function<void()>([&] {
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(1),
                                         QFileDevice::FileModificationTime));
        }),
        std::function<void()>([&] { ASSERT_TRUE(QFile::remove(source) && QFile::copy(dejaVuSansBold, source)); }),
        std::function<void()>([&] { edit = withoutGrinningFace(QStringLiteral("2")); }),
    };
    QString current = first->path;
    for (const auto& change : changes) {
        change();
        const auto renewed = EditedFontCache::prepare(folder, source, edit);
        ASSERT_TRUE(renewed);
        EXPECT_EQ(renewed->kept, EditedFontCache::Kept::written);
        EXPECT_NE(renewed->path, current);
        EXPECT_FALSE(QFileInfo::exists(current));
        EXPECT_EQ(fileBytes(renewed->path), EditedFontCache::edited(source, edit));
        EXPECT_TRUE(QFileInfo::exists(otherCopy->path));
        current = renewed->path;
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
    // What a start registered stays readable after its copy went.
    EXPECT_TRUE(loadsAndMaps(fileBytes(registered->pathToRegister()), mapWithoutGrinningFace(dejaVuSans), U'😀'));
}

TEST_F(KitFontsTest, WithoutAWritableCacheTheEditedFontComesFromMemoryAndTwoStartsAtOnceWriteItOnce)
{
    const EditedFontCache::Edit edit = withoutGrinningFace(QStringLiteral("1"));
    const auto edited = EditedFontCache::edited(dejaVuSans, edit);
    ASSERT_TRUE(edited);
    EXPECT_TRUE(loadsAndMaps(*edited, mapWithoutGrinningFace(dejaVuSans), U'😀'));

    // A file where the cache folder should be, and a folder where the copy
    // should be: neither can be written, even by root.
    const auto elsewhere = EditedFontCache::prepare(home() + QStringLiteral("/elsewhere"), dejaVuSans, edit);
    ASSERT_TRUE(elsewhere);
    const QString copyName = QFileInfo(elsewhere->path).fileName();
    ASSERT_TRUE(QFile(home() + QStringLiteral("/file")).open(QIODevice::WriteOnly));
    const QString blocked = home() + QStringLiteral("/blocked");
    ASSERT_TRUE(QDir().mkpath(blocked + QLatin1Char('/') + copyName));
    for (const QString& folder : {home() + QStringLiteral("/file/tessaroom/fonts"), blocked}) {
        const auto font = EditedFontCache::prepare(folder, dejaVuSans, edit);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->kept, EditedFontCache::Kept::notKept);
        EXPECT_EQ(font->path, QString());
        EXPECT_EQ(font->pathToRegister(), QString());
        EXPECT_TRUE(font->problem.contains(folder)) << qPrintable(font->problem);
        EXPECT_EQ(font->data, *edited);
    }
    // A source that is missing or no font has no edited font.
    EXPECT_FALSE(EditedFontCache::prepare(blocked, home() + QStringLiteral("/missing.ttf"), edit));
    EXPECT_FALSE(EditedFontCache::prepare(blocked, home() + QStringLiteral("/file"), edit));

    // While another start holds the folder (writing the copy), this one
    // waits for it and takes its copy; the wait is generous here, so that a
    // slow disk never ends it first.
    const QString folder = home() + QStringLiteral("/shared");
    ASSERT_TRUE(QDir().mkpath(folder));
    LockElsewhere writer(folder);
    ASSERT_TRUE(writer.holding());
    std::optional<EditedFontCache::Font> waited;
    std::thread start([&] { waited = EditedFontCache::prepare(folder, dejaVuSans, edit, {.ms = LockElsewhere::generousWait}); });
    const QString copy = folder + QLatin1Char('/') + copyName;
    EXPECT_EQ(platform::AtomicFile::write(copy, *edited), std::nullopt);
    const FileMark put = fileMark(copy);
    writer.letGo();
    start.join();
    ASSERT_TRUE(waited);
    EXPECT_EQ(waited->kept, EditedFontCache::Kept::reused);
    EXPECT_EQ(waited->path, copy);
    EXPECT_EQ(fileMark(copy), put);

    // One that holds the folder for longer than the wait, or while a quit
    // comes, holds up no start: the start writes the copy itself.
    const QString stuck = home() + QStringLiteral("/stuck");
    ASSERT_TRUE(QDir().mkpath(stuck));
    LockElsewhere never(stuck);
    ASSERT_TRUE(never.holding());
    bool quitAsked = false;
    const EditedFontCache::Wait waits[] = {
        {.ms = 0},
        {.ms = LockElsewhere::generousWait, .stop = [&] { return quitAsked = true; }},
    };
    for (const EditedFontCache::Wait& wait : waits) {
        for (const QString& old : QDir(stuck).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(stuck + QLatin1Char('/') + old));
        const auto written = EditedFontCache::prepare(stuck, dejaVuSans, edit, wait);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->kept, EditedFontCache::Kept::written);
        EXPECT_EQ(written->problem, QString());
        EXPECT_EQ(fileBytes(written->path), *edited);
        EXPECT_TRUE(never.holding());
    }
    EXPECT_TRUE(quitAsked);
}
