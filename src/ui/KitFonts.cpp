#include "ui/KitFonts.h"

#include "store/Format.h"
#include "ui/FontCharacterMap.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QScreen>

#include <functional>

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

// Registers a copy of the font file with its character map edited. The copy
// keeps its family and style names, so it stands in for the installed face.
void addEditedFont(const QString& path, const std::function<void(FontCharacterMap::Map&)>& edit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Mapped, not read: only the map of the large emoji font is rewritten.
    const uchar* mapped = file.map(0, file.size());
    if (!mapped)
        return;
    const QByteArray font = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), file.size());
    auto map = FontCharacterMap::read(font);
    if (!map)
        return;
    edit(*map);
    if (const auto edited = FontCharacterMap::replaced(font, *map))
        QFontDatabase::addApplicationFontFromData(*edited);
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
    addEditedFont(emojiFontFile, [](FontCharacterMap::Map& map) {
        const auto joiner = map.find(zeroWidthJoiner);
        if (joiner != map.end())
            map.try_emplace(variationSelector16, joiner->second);
    });
    for (const QString& path : systemFontFiles) {
        addEditedFont(path, [](FontCharacterMap::Map& map) {
            std::erase_if(map, [](const auto& entry) { return drawnByTheEmojiFont(entry.first); });
        });
    }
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
