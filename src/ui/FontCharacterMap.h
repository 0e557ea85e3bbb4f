#pragma once

#include <QByteArray>

#include <map>
#include <optional>

// The Unicode character map of a TrueType or OpenType font file (its 'cmap'
// table), read and replaced. The toolkit gives each character to the first
// font whose map has it, so a font's map decides which characters it draws:
// the interface font hands emoji to the emoji font by losing them from its map.
// Only single-font files with a Unicode map in format 4 or 12 are read; any
// other file, or one whose tables run past its end, gives none. A replaced
// file keeps every other table as it was, and the variation-sequence map
// (format 14) where there is one.
namespace FontCharacterMap {

// Code point to glyph index; glyph 0 never appears.
using Map = std::map<char32_t, quint32>;

std::optional<Map> read(const QByteArray& font);
// The font with its map replaced by map (glyph indexes beyond the font's
// 65,535 are dropped); none when font cannot be read.
std::optional<QByteArray> replaced(const QByteArray& font, const Map& map);

} // namespace FontCharacterMap
