/*
 * Derives what a desktop shows, reading its stored metadata from the shared store by managedID on
 * every call. In presentation mode the name, icon and colour are blanked, while the time and
 * shortcut are kept.
 */
#include "engine/Desktop.h"

#include "store/Palette.h"
#include "store/Settings.h"
#include "store/SpaceStore.h"

SpaceMeta Desktop::meta() const
{
    return SpaceStore::shared().meta(managedID());
}

SpaceMeta Desktop::shownMeta() const
{
    SpaceMeta stored = meta();
    if (!Settings::shared().presenting())
        return stored;
    // Starts from empty metadata, so only the two copied fields survive.
    SpaceMeta hidden = SpaceMeta::empty();
    hidden.seconds = stored.seconds;
    hidden.hotkey = stored.hotkey;
    return hidden;
}

QString Desktop::name() const
{
    return shownMeta().name;
}

bool Desktop::hasName() const
{
    return !name().isEmpty();
}

QString Desktop::displayName() const
{
    const QString shown = name();
    // Worked case: an unnamed desktop numbered 3 shows "Desktop 3".
    return shown.isEmpty() ? QStringLiteral("Desktop ") + QString::number(number) : shown;
}

SpaceIcon Desktop::icon() const
{
    return shownMeta().icon;
}

TileColor Desktop::color() const
{
    return shownMeta().color;
}

std::optional<Hotkey> Desktop::hotkey() const
{
    return meta().hotkey;
}

bool Desktop::isCustomized() const
{
    // Uses the stored metadata, so presentation mode does not change the answer.
    return !meta().isEmpty();
}

bool Desktop::isTransparent() const
{
    return color().kind() == TileColor::Kind::transparent;
}

QColor Desktop::tileColor() const
{
    const TileColor shown = color();
    // Without a palette colour the index follows the number: desktop 1 takes palette index 0.
    const qint64 index = shown.kind() == TileColor::Kind::palette ? shown.paletteIndex() : number - 1;
    return Palette::color(index);
}

QColor Desktop::swatchColor() const
{
    // A transparent desktop shows the neutral swatch instead.
    return isTransparent() ? Palette::neutral() : tileColor();
}
