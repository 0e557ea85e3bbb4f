#pragma once

#include "ui/FontCharacterMap.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform::FileIO {
class RegularFile;
}

// Copies of font files with their character maps edited, kept as files in a
// cache folder. A font the toolkit registers from memory costs every running
// copy of the app its whole size in private memory; one registered by path
// is mapped from its file, and its pages are shared with every other copy
// and the page cache.
//
// A copy's name holds a digest of what identifies its source cheaply (path,
// size, modification time in ns, inode, device) and of the edit's key, so a
// changed source or edit gets a new copy and never a stale one, and the
// copy's own size, so a cut-off file is seen without reading it. A copy that
// is not a regular file of the size its name says, or whose character map
// cannot be read, is written again (a link in its place is replaced, never
// followed). Writing a copy removes the older copies of its source.
// Writers of one folder take turns on the folder's lock, so two copies of the
// app starting at once write a copy once; one that waited too long (or was
// asked to quit meanwhile) writes it too, which is safe: writes go through
// platform::AtomicFile (0600), so the file is whole or absent. A folder that
// cannot be made or written costs nothing but memory: the edited font comes
// back as data instead.
// Nothing here logs; the caller reports the problem.
namespace EditedFontCache {

struct Edit {
    // Names the edit: a new key whenever it would give another map (its code
    // changed, or what it depends on, such as the Unicode version).
    QString key;
    std::function<void(FontCharacterMap::Map&)> apply;
};

enum class Kept {
    reused,  // a sound copy was in the folder
    written, // the copy was written now
    notKept, // no copy in the folder: the edited font is in data
};

struct Font {
    Kept kept = Kept::notKept;
    // The copy in the folder; empty when not kept.
    QString path;
    // The copy, open for reading while a holder of this or a copy of it
    // lives: registered through pathToRegister(), the font stays readable
    // when the cache is cleaned or the copy renewed meanwhile.
    std::shared_ptr<const platform::FileIO::RegularFile> open;
    // The edited font when not kept; empty otherwise.
    QByteArray data;
    // Why no copy was kept, or what was wrong with the one in the folder;
    // empty when all went well.
    QString problem;

    // The open copy's path through /proc/self/fd; empty when not kept.
    QString pathToRegister() const;
};

// How long a start waits for another process that writes a copy in the same
// folder before it writes one itself.
struct Wait {
    // In ms: about what writing the emoji font's copy takes on a slow disk.
    int ms = 500;
    // Asked while it waits: true (a quit) ends the wait at once.
    std::function<bool()> stop = [] { return false; };
};

// The source's edited font, from folder when a sound copy is there, else
// edited now and written there (the folder and its parents made, 0700),
// after waiting for another writer of the folder. None when the source
// cannot be read or its character map edited.
std::optional<Font> prepare(const QString& folder, const QString& source, const Edit& edit, const Wait& wait = {});

// The source edited in memory; none when it cannot be read or edited.
std::optional<QByteArray> edited(const QString& source, const Edit& edit);

// Removes the copy, so that the next prepare() writes it again: for one the
// toolkit refused although it looked sound.
void discard(const Font& font);

} // namespace EditedFontCache
