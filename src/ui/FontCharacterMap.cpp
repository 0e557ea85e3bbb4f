/*
 * Reads and rewrites the Unicode character map ('cmap' table) of a single sfnt font. tablesOf
 * walks the table directory and read picks the first Unicode subtables of formats 4, 12 and 14,
 * preferring format 12 for the map. replaced first checks that read succeeds on the same bytes. It
 * then builds a new cmap from the map, with format 4 where it fits, format 12 always, and the
 * original format 14 copied. It lays every table out again, 4-byte aligned in directory order,
 * rewrites each directory record and recomputes the head checksum adjustment. Every read goes
 * through Reader, whose failure flag stays set once any read falls outside the bytes.
 */
#include "ui/FontCharacterMap.h"

#include <QList>
#include <QtEndian>

#include <bit>

namespace FontCharacterMap {

namespace {
// Packs four characters big-endian with the first in the highest byte, so a tag compares equal to
// a u32 read from the directory.
constexpr quint32 tagOf(const char (&name)[5])
{
    return quint32(quint8(name[0])) << 24 | quint32(quint8(name[1])) << 16 | quint32(quint8(name[2])) << 8
        | quint32(quint8(name[3]));
}

constexpr quint32 cmapTag = tagOf("cmap");
constexpr quint32 headTag = tagOf("head");
constexpr quint32 collectionTag = tagOf("ttcf");
// The sfnt header is 12 bytes (version, table count, three search fields); each 16-byte record
// holds tag, checksum, offset and length in that order.
constexpr quint32 tableDirectoryStart = 12;
constexpr quint32 tableRecordSize = 16;
// Where the whole file's checksum goes in 'head', and what it adds up to.
constexpr qsizetype checksumAdjustmentOffset = 8;
constexpr quint32 checksumMagic = 0xB1B0AFBA;
// Serves as both the limit on code points in the format 4 map and the largest length a format 4
// subtable's 16-bit length field can hold.
constexpr quint32 largestSmallMap = 0xFFFF;

// Big-endian reads that turn any read past the end into a failure, so a
// damaged file gives none rather than reading outside the bytes.
class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : bytes_(bytes)
    {
    }

    quint32 u16(qint64 at) { return word<quint16>(at); }
    quint32 u32(qint64 at) { return word<quint32>(at); }
    // at + length is computed in 64 bits, and negative offsets or lengths are refused.
    bool fits(qint64 at, qint64 length) const { return at >= 0 && length >= 0 && at + length <= bytes_.size(); }
    bool ok() const { return ok_; }

private:
    template <typename Word>
    quint32 word(qint64 at)
    {
        // Once a read fails, ok_ stays false for every later read, so callers can read several
        // fields and test ok() once.
        if (!fits(at, sizeof(Word))) {
            ok_ = false;
            return 0;
        }
        return qFromBigEndian<Word>(bytes_.constData() + at);
    }

    // Holds a reference, so the bytes must outlive the Reader.
    const QByteArray& bytes_;
    bool ok_ = true;
};

template <typename Word>
void put(QByteArray& out, quint32 value)
{
    constexpr qsizetype size = sizeof(Word);
    // Grows the array by the word's size and writes the value big-endian into the new tail.
    out.resize(out.size() + size);
    qToBigEndian(Word(value), out.data() + out.size() - size);
}

void put16(QByteArray& out, quint32 value)
{
    put<quint16>(out, value);
}

void put32(QByteArray& out, quint32 value)
{
    put<quint32>(out, value);
}

void set32(QByteArray& out, qsizetype at, quint32 value)
{
    // Overwrites in place; out must already hold at least four bytes from at.
    qToBigEndian(value, out.data() + at);
}

// The sum of the big-endian words, the last one padded with zeros.
quint32 checksum(const QByteArray& bytes)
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

struct Table {
    quint32 tag = 0;
    quint32 checksum = 0;
    quint32 offset = 0;
    quint32 length = 0;
};

std::optional<QList<Table>> tablesOf(const QByteArray& font)
{
    Reader reader(font);
    const quint32 version = reader.u32(0);
    const quint32 count = reader.u16(4);
    // Font collections and files with no tables give none.
    if (!reader.ok() || version == collectionTag || count == 0)
        return std::nullopt;
    QList<Table> tables;
    for (quint32 i = 0; i < count; ++i) {
        // Record i starts at 12 + 16i, e.g. the third record (i = 2) at 44.
        const qint64 record = tableDirectoryStart + qint64(i) * tableRecordSize;
        const Table table{reader.u32(record), reader.u32(record + 4), reader.u32(record + 8), reader.u32(record + 12)};
        // Each table's whole byte range must lie inside the file, or the font is refused.
        if (!reader.ok() || !reader.fits(table.offset, table.length))
            return std::nullopt;
        tables.append(table);
    }
    return tables;
}

std::optional<Table> tableNamed(const QList<Table>& tables, quint32 tag)
{
    for (const Table& table : tables) {
        if (table.tag == tag)
            return table;
    }
    return std::nullopt;
}

bool readSegmented(Reader& reader, qint64 at, Map& map)
{
    // The field at offset 6 holds twice the segment count. After the 14-byte header come the end
    // codes, a 2-byte pad, then the start codes, deltas and range offsets, each 2 bytes per
    // segment.
    const quint32 segments = reader.u16(at + 6) / 2;
    const qint64 ends = at + 14;
    const qint64 starts = ends + 2 * qint64(segments) + 2;
    const qint64 deltas = starts + 2 * qint64(segments);
    const qint64 rangeOffsets = deltas + 2 * qint64(segments);
    // Segments come in order and never overlap, which also bounds the work.
    quint32 next = 0;
    for (quint32 i = 0; i < segments && reader.ok(); ++i) {
        const quint32 end = reader.u16(ends + 2 * i);
        const quint32 start = reader.u16(starts + 2 * i);
        const quint32 delta = reader.u16(deltas + 2 * i);
        const quint32 rangeOffset = reader.u16(rangeOffsets + 2 * i);
        // A segment whose start lies past its end maps nothing and is skipped without affecting
        // the order check.
        if (start > end)
            continue;
        // A segment starting before the previous one ended is out of order or overlapping, and the
        // whole map is refused.
        if (start < next)
            return false;
        next = end + 1;
        // The closing segment maps U+FFFF, a non-character, and often points
        // past the glyph array.
        for (quint32 c = start; c <= end && c < largestSmallMap && reader.ok(); ++c) {
            quint32 glyph = 0;
            if (rangeOffset == 0) {
                // The delta is added modulo 65536, e.g. c = 0x41 with delta 0xFFE0 gives 0x10021 &
                // 0xFFFF = 0x21.
                glyph = (c + delta) & 0xFFFF;
            } else {
                // The range offset counts from the address of its own entry, so the glyph sits at
                // that entry plus rangeOffset plus two bytes per code point past start.
                glyph = reader.u16(rangeOffsets + 2 * i + rangeOffset + 2 * (c - start));
                if (glyph != 0)
                    glyph = (glyph + delta) & 0xFFFF;
            }
            // Glyph 0 means missing and is never stored.
            if (glyph != 0)
                map[char32_t(c)] = glyph;
        }
    }
    return reader.ok();
}

bool readGrouped(Reader& reader, qint64 at, Map& map)
{
    // The format 12 header is 16 bytes with the group count at 12, and each group is 12 bytes. The
    // whole group array is bounds-checked here, so reads in the loop cannot fail.
    const quint32 groups = reader.u32(at + 12);
    if (!reader.ok() || !reader.fits(at + 16, 12 * qint64(groups)))
        return false;
    // Groups come in order and never overlap, which also bounds the work.
    quint32 next = 0;
    for (quint32 i = 0; i < groups; ++i) {
        const qint64 group = at + 16 + 12 * qint64(i);
        const quint32 first = reader.u32(group);
        const quint32 last = reader.u32(group + 4);
        const quint32 glyph = reader.u32(group + 8);
        // Code points beyond U+10FFFF are refused, which also caps the loop at about 1.1 million
        // iterations in total.
        if (first < next || first > last || last > 0x10FFFF)
            return false;
        next = last + 1;
        for (quint32 c = first; c <= last; ++c) {
            // The glyph for each code point steps up from the group's first glyph; a result of 0
            // is left out.
            if (glyph + (c - first) != 0)
                map[char32_t(c)] = glyph + (c - first);
        }
    }
    return reader.ok();
}

// The Unicode subtables worth reading (format 4 or 12) and the
// variation-sequence one, as offsets into the file.
struct Subtables {
    qint64 segmented = -1;
    qint64 grouped = -1;
    qint64 variations = -1;
};

std::optional<Subtables> subtablesOf(Reader& reader, const Table& cmap)
{
    Subtables found;
    const quint32 count = reader.u16(cmap.offset + 2);
    // Encoding records are 8 bytes each from cmap.offset + 4: platform, encoding, and a subtable
    // offset relative to the cmap table.
    for (quint32 i = 0; i < count && reader.ok(); ++i) {
        const qint64 record = cmap.offset + 4 + 8 * qint64(i);
        const quint32 platform = reader.u16(record);
        const quint32 encoding = reader.u16(record + 2);
        const qint64 at = cmap.offset + qint64(reader.u32(record + 4));
        const quint32 format = reader.u16(at);
        // Platform 0 counts as Unicode in any encoding; platform 3 only in encodings 1 and 10.
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        // An unreadable record also ends the loop through its condition, and the function then
        // gives none.
        if (!reader.ok() || !unicode)
            continue;
        // Only the first subtable of each format is kept; later ones of the same format are
        // ignored.
        if (format == 4 && found.segmented < 0)
            found.segmented = at;
        else if (format == 12 && found.grouped < 0)
            found.grouped = at;
        else if (format == 14 && found.variations < 0)
            found.variations = at;
    }
    if (!reader.ok())
        return std::nullopt;
    return found;
}

QByteArray segmentedSubtable(const Map& map)
{
    struct Segment {
        quint32 start;
        quint32 end;
        quint32 delta;
    };
    QList<Segment> segments;
    for (const auto& [c, glyph] : map) {
        // Code points from U+FFFF up and glyphs above 16 bits cannot be written in format 4.
        if (c >= largestSmallMap || glyph > 0xFFFF)
            continue;
        // Chosen so that (c + delta) & 0xFFFF gives the glyph, e.g. c = 0x41 and glyph 3 give
        // delta 0xFFC2, and 0x41 + 0xFFC2 = 0x10003 leaves 3.
        const quint32 delta = (glyph - quint32(c)) & 0xFFFF;
        // The map iterates in ascending code order, so a run extends while both code points and
        // glyphs go up by one, which keeps the delta the same.
        if (!segments.isEmpty() && segments.last().end + 1 == c && segments.last().delta == delta)
            segments.last().end = c;
        else
            segments.append({quint32(c), quint32(c), delta});
    }
    // Closes the table with the required U+FFFF segment; its delta of 1 maps it to glyph 0.
    segments.append({largestSmallMap, largestSmallMap, 1});
    // The search fields: twice the largest power of two within the count,
    // and that power's exponent.
    const quint32 count = quint32(segments.size());
    // For 5 segments: bit_floor gives 4, searchRange 8, selector 2 and rangeShift 10 - 8 = 2.
    const quint32 searchRange = 2 * std::bit_floor(count);
    const quint32 selector = quint32(std::bit_width(count)) - 1;
    QByteArray out;
    put16(out, 4);
    // Length is the 14-byte header, the 2-byte pad and four arrays of 2n bytes each, e.g. 56 for 5
    // segments.
    put16(out, 16 + 8 * count);
    put16(out, 0);
    put16(out, 2 * count);
    put16(out, searchRange);
    put16(out, selector);
    put16(out, 2 * count - searchRange);
    for (const Segment& segment : segments)
        put16(out, segment.end);
    // The reserved pad that sits between the end and start arrays.
    put16(out, 0);
    for (const Segment& segment : segments)
        put16(out, segment.start);
    for (const Segment& segment : segments)
        put16(out, segment.delta);
    // No range offsets: every segment maps by its delta.
    out.append(QByteArray(2 * segments.size(), '\0'));
    return out;
}

QByteArray groupedSubtable(const Map& map)
{
    struct Group {
        quint32 first;
        quint32 last;
        quint32 glyph;
    };
    QList<Group> groups;
    for (const auto& [c, glyph] : map) {
        // Dropped here too, so both subtables describe the same characters below U+FFFF.
        if (glyph > 0xFFFF)
            continue;
        Group* open = groups.isEmpty() ? nullptr : &groups.last();
        // Groups come out sorted and non-overlapping because the map is ordered, which is what
        // readGrouped requires.
        if (open && open->last + 1 == c && open->glyph + (c - open->first) == glyph)
            open->last = c;
        else
            groups.append({quint32(c), quint32(c), glyph});
    }
    QByteArray out;
    put16(out, 12);
    put16(out, 0);
    // Length is the 16-byte header plus 12 bytes per group; the language field is 0.
    put32(out, 16 + 12 * quint32(groups.size()));
    put32(out, 0);
    put32(out, quint32(groups.size()));
    for (const Group& group : groups) {
        put32(out, group.first);
        put32(out, group.last);
        put32(out, group.glyph);
    }
    return out;
}

// Records sorted by platform and encoding, as readers expect: variation
// sequences (0, 5), the small map where it fits (3, 1), the full one (3, 10).
QByteArray characterMapTable(const Map& map, const QByteArray& variations)
{
    struct Entry {
        quint32 platform;
        quint32 encoding;
        QByteArray subtable;
    };
    QList<Entry> entries;
    if (!variations.isEmpty())
        entries.append({0, 5, variations});
    const QByteArray segmented = segmentedSubtable(map);
    // The 16-bit length field of format 4 cannot describe a larger subtable, so a map that large
    // gets only the format 12 one.
    if (segmented.size() <= qsizetype(largestSmallMap))
        entries.append({3, 1, segmented});
    entries.append({3, 10, groupedSubtable(map)});
    QByteArray out;
    put16(out, 0);
    put16(out, quint32(entries.size()));
    // Offsets are relative to the start of the cmap table, e.g. with three entries the first
    // subtable starts at 4 + 24 = 28.
    quint32 offset = 4 + 8 * quint32(entries.size());
    for (const Entry& entry : entries) {
        put16(out, entry.platform);
        put16(out, entry.encoding);
        put32(out, offset);
        offset += quint32(entry.subtable.size());
    }
    for (const Entry& entry : entries)
        out.append(entry.subtable);
    return out;
}
} // namespace

std::optional<Map> read(const QByteArray& font)
{
    const auto tables = tablesOf(font);
    if (!tables)
        return std::nullopt;
    const auto cmap = tableNamed(*tables, cmapTag);
    if (!cmap)
        return std::nullopt;
    Reader reader(font);
    const auto subtables = subtablesOf(reader, *cmap);
    if (!subtables)
        return std::nullopt;
    Map map;
    // When a format 12 subtable exists, a failure to read it gives none; there is no fallback to
    // format 4.
    const bool whole = subtables->grouped >= 0
        ? readGrouped(reader, subtables->grouped, map)
        : subtables->segmented >= 0 && readSegmented(reader, subtables->segmented, map);
    if (!whole)
        return std::nullopt;
    return map;
}

std::optional<QByteArray> replaced(const QByteArray& font, const Map& map)
{
    const auto tables = tablesOf(font);
    // A successful read means a cmap exists and its subtables parse, so the dereferences below
    // always hold a value.
    if (!tables || !read(font))
        return std::nullopt;
    const Table cmap = *tableNamed(*tables, cmapTag);
    Reader reader(font);
    const Subtables subtables = *subtablesOf(reader, cmap);
    QByteArray variations;
    if (subtables.variations >= 0) {
        // A format 14 subtable stores its 32-bit length at offset 2 and is copied byte for byte.
        const quint32 length = reader.u32(subtables.variations + 2);
        if (!reader.ok() || !reader.fits(subtables.variations, length))
            return std::nullopt;
        variations = font.mid(qsizetype(subtables.variations), qsizetype(length));
    }
    const QByteArray newMap = characterMapTable(map, variations);

    // Tables other than the map keep their bytes and their checksums (the
    // head's is taken with its adjustment as zero), so a large font is copied
    // once and not summed again.
    const qsizetype directoryEnd = tableDirectoryStart + tables->size() * tableRecordSize;
    qsizetype size = directoryEnd;
    for (const Table& table : *tables)
        size += ((table.tag == cmapTag ? newMap.size() : qsizetype(table.length)) + 3) / 4 * 4;
    QByteArray out;
    out.reserve(size);
    out.append(font.constData(), directoryEnd);
    quint32 tablesSum = 0;
    qsizetype headAt = -1;
    for (qsizetype i = 0; i < tables->size(); ++i) {
        const Table& table = tables->at(i);
        const bool isMap = table.tag == cmapTag;
        const qsizetype record = tableDirectoryStart + i * tableRecordSize;
        const quint32 sum = isMap ? checksum(newMap) : table.checksum;
        const qsizetype length = isMap ? newMap.size() : qsizetype(table.length);
        if (table.tag == headTag) {
            // head must reach the 4-byte adjustment field at offset 8, or the font is refused.
            if (length < checksumAdjustmentOffset + 4)
                return std::nullopt;
            headAt = out.size();
        }
        set32(out, record + 4, sum);
        // Tables are laid out back to back after the directory in record order, so the offset is
        // wherever the output has grown to.
        set32(out, record + 8, quint32(out.size()));
        set32(out, record + 12, quint32(length));
        tablesSum += sum;
        out.append(isMap ? newMap.constData() : font.constData() + table.offset, length);
        // Zero padding keeps the next table 4-aligned, so a table's checksum equals its share of
        // the file's sum.
        out.append(QByteArray((4 - length % 4) % 4, '\0'));
    }
    if (headAt >= 0) {
        set32(out, headAt + checksumAdjustmentOffset, 0);
        // The directory is summed after its records were rewritten; adding the table sums gives
        // the whole file's sum modulo 2^32.
        const quint32 fileSum = checksum(out.left(directoryEnd)) + tablesSum;
        // With this written, the whole file's words add up to checksumMagic.
        set32(out, headAt + checksumAdjustmentOffset, checksumMagic - fileSum);
    }
    return out;
}

} // namespace FontCharacterMap
