#include "ui/KitFonts.h"

#include "platform/Folders.h"
#include "platform/SystemLog.h"
#include "platform/TerminationSignals.h"
#include "store/Format.h"
#include "ui/EditedFontCache.h"
#include "ui/FontCharacterMap.h"

#include <QApplication>
#include <QFontDatabase>
#include <QScreen>

#include <memory>
#include <vector>

#include <unicode/uchar.h>

namespace KitFonts {

namespace {
const QString symbolFontFile =
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
// The faces of the system font the interface draws with (its weights run up
// to bold, never italic), and the emoji font.
const QStringList systemFontFiles = {
    QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
    QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
};
const QString emojiFontFile = QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");

constexpr char32_t variationSelector16 = 0xFE0F;
constexpr char32_t zeroWidthJoiner = 0x200D;
constexpr char32_t combiningKeycap = 0x20E3;

// Font point sizes are resolved against the logical DPI; a size given in
// logical pixels must be converted back.
double logicalDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

QString loadSymbolFamily()
{
    const int id = QFontDatabase::addApplicationFont(symbolFontFile);
    if (id >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            return families.first();
    }
    // Installed fonts are still found through the system's font list.
    const QString installed = QStringLiteral("Material Icons");
    return QFontDatabase::hasFamily(installed) ? installed : QString();
}

bool drawnByTheEmojiFont(char32_t c)
{
    return isEmojiScalar(c) || c == variationSelector16 || c == combiningKeycap;
}

// Bump with any change to the edits below or to how FontCharacterMap writes
// a font: cached copies made before are then made again.
constexpr int fontEditsVersion = 1;

void logFontCache(const QString& message)
{
    platform::SystemLog::write(QStringLiteral("Tessaroom: fonts: ") + message);
}

// Registers a copy of the font file with its character map edited. The copy
// keeps its family and style names, so it stands in for the installed face.
// It is registered by path from the app's cache, so every running copy maps
// the same file (see EditedFontCache.h); without a usable cache, from memory.
void addEditedFont(const QString& path, const EditedFontCache::Edit& edit)
{
    // The copies registered, open for the process's life.
    static std::vector<std::shared_ptr<const platform::FileIO::RegularFile>> held;
    const QString folder = platform::Folders::cache() + QStringLiteral("/fonts");
    // A copy the toolkit refuses is written once more before memory is used.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A quit ends the wait for another copy's writer: this one then writes.
        const std::optional<EditedFontCache::Font> font =
            EditedFontCache::prepare(folder, path, edit, {.stop = &platform::TerminationSignals::received});
        if (!font)
            return;
        if (font->kept == EditedFontCache::Kept::notKept) {
            logFontCache(font->problem + QStringLiteral("; the edited copy of %1 is held in memory").arg(path));
            QFontDatabase::addApplicationFontFromData(font->data);
            return;
        }
        if (!font->problem.isEmpty())
            logFontCache(font->problem);
        if (QFontDatabase::addApplicationFont(font->pathToRegister()) >= 0) {
            held.push_back(font->open);
            return;
        }
        logFontCache(QStringLiteral("%1 was refused as a font").arg(font->path));
        EditedFontCache::discard(*font);
    }
    logFontCache(QStringLiteral("the edited copy of %1 is held in memory").arg(path));
    if (const auto data = EditedFontCache::edited(path, edit))
        QFontDatabase::addApplicationFontFromData(*data);
}

// The toolkit draws each character with the first font that has it (the
// system font, then its fallbacks in order) and joins an emoji sequence only
// when one font draws all of it: a skin-toned thumb whose thumb a
// black-and-white emoji font took shows a plain thumb and a colour swatch.
// So the emoji font comes first among the fallbacks, the system font's faces
// give up their own black-and-white emoji (only where the emoji font is there
// to draw them), and the emoji font maps variation selector 16 to its
// invisible joiner: it joins sequences across the selector without mapping
// it, and a selector left to the system font splits a rainbow flag in two.
// Fonts are still chosen per character, so a text character that a selector
// turns into emoji ('#' of a keycap, '©') stays with the system font.
void sendEmojiToTheEmojiFont()
{
    static bool sent = false;
    if (sent)
        return;
    sent = true;
    if (!QFontDatabase::hasFamily(systemFamily()) || !QFontDatabase::hasFamily(emojiFamily()))
        return;
    const QString version = QString::number(fontEditsVersion);
    addEditedFont(emojiFontFile, {QStringLiteral("selector 16 joins ") + version, [](FontCharacterMap::Map& map) {
                      const auto joiner = map.find(zeroWidthJoiner);
                      if (joiner != map.end())
                          map.try_emplace(variationSelector16, joiner->second);
                  }});
    // Which characters are emoji is ICU's, so it follows the Unicode version.
    const EditedFontCache::Edit withoutEmoji{
        QStringLiteral("without emoji %1 Unicode " U_UNICODE_VERSION).arg(version), [](FontCharacterMap::Map& map) {
            std::erase_if(map, [](const auto& entry) { return drawnByTheEmojiFont(entry.first); });
        }};
    for (const QString& path : systemFontFiles)
        addEditedFont(path, withoutEmoji);
    QFont::insertSubstitution(systemFamily(), emojiFamily());
}
} // namespace

void install()
{
    symbolFamily();
    sendEmojiToTheEmojiFont();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setFont(system(13));
}

QString systemFamily()
{
    return QStringLiteral("DejaVu Sans");
}

QString emojiFamily()
{
    return QStringLiteral("Noto Color Emoji");
}

QString symbolFamily()
{
    static const QString family = loadSymbolFamily();
    return family;
}

void setSize(QFont& font, double size)
{
    font.setPointSizeF(size * 72.0 / logicalDpi());
}

QFont system(double size, QFont::Weight weight)
{
    QFont font(systemFamily());
    setSize(font, size);
    font.setWeight(weight);
    return font;
}

QFont emoji(double size)
{
    QFont font;
    font.setFamilies({emojiFamily(), systemFamily()});
    setSize(font, size);
    return font;
}

QFont symbols(double size)
{
    QFont font(symbolFamily());
    setSize(font, size);
    return font;
}

} // namespace KitFonts
