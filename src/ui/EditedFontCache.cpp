#include "ui/EditedFontCache.h"

#include "platform/AtomicFile.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace EditedFontCache {

namespace {
using platform::FileIO::RegularFile;

// Hex digits of the digests in a copy's name: of the source's path, and of
// its state and the edit.
constexpr int sourcePathDigits = 8;
constexpr int sourceStateDigits = 16;

QString fontDigest(const QByteArray& bytes, int digits)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(digits));
}

// The bytes of the open file fd, mapped through file (which does not close
// fd) while it stays open; empty when they cannot be.
QByteArray mappedBytes(QFile& file, int fd, qint64 size)
{
    if (size <= 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return {};
    const uchar* mapped = file.map(0, size);
    return mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size) : QByteArray();
}

// A source font open for reading, and what identifies it: the file read is
// the one its copy's name describes, whatever replaces it meanwhile.
struct OpenFontSource {
    std::unique_ptr<RegularFile> file;
    struct stat info {};
};

std::optional<OpenFontSource> openFontSource(const QString& source)
{
    OpenFontSource opened{.file = std::make_unique<RegularFile>(source, platform::FileIO::Links::followed)};
    if (!opened.file->isOpen() || ::fstat(opened.file->fd(), &opened.info) != 0)
        return std::nullopt;
    return opened;
}

std::optional<QByteArray> editOpenFont(const OpenFontSource& source, const Edit& edit)
{
    QFile mapping;
    const QByteArray font = mappedBytes(mapping, source.file->fd(), source.info.st_size);
    auto map = FontCharacterMap::read(font);
    if (!map)
        return std::nullopt;
    edit.apply(*map);
    return FontCharacterMap::replaced(font, *map);
}

// The names of a source's copies: "<base>-<path digest>-<state digest>-<size><suffix>",
// as "DejaVuSans-1a2b3c4d-0123456789abcdef-757076.ttf".
struct FontCopyNames {
    QString ofSource; // up to the state digest
    QString ofState;  // up to the size
    QString suffix;   // ".ttf", or empty

    QString name(qint64 size) const { return ofState + QString::number(size) + suffix; }
    // The size a copy of this state should have, from its name; none for
    // any other name.
    std::optional<qint64> sizeInName(const QString& name) const
    {
        const QRegularExpression pattern(QLatin1Char('^') + QRegularExpression::escape(ofState)
                                         + QStringLiteral("([0-9]{1,18})") + QRegularExpression::escape(suffix)
                                         + QLatin1Char('$'));
        const QRegularExpressionMatch match = pattern.match(name);
        return match.hasMatch() ? std::optional(match.captured(1).toLongLong()) : std::nullopt;
    }
    // Whether the name is a copy of this source in any state.
    bool isOfSource(const QString& name) const
    {
        const QRegularExpression pattern(QLatin1Char('^') + QRegularExpression::escape(ofSource)
                                         + QStringLiteral("[0-9a-f]{%1}-[0-9]{1,18}").arg(sourceStateDigits)
                                         + QRegularExpression::escape(suffix) + QLatin1Char('$'));
        return pattern.match(name).hasMatch();
    }
};

FontCopyNames fontCopyNames(const QString& source, const struct stat& info, const Edit& edit)
{
    const QString file = QFileInfo(source).fileName();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? file.left(dot) : file;
    const QByteArray state = QFile::encodeName(source) + '\n' + QByteArray::number(qint64(info.st_size)) + '\n'
        + QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(info.st_mtim.tv_nsec))
        + '\n' + QByteArray::number(quint64(info.st_ino)) + '\n' + QByteArray::number(quint64(info.st_dev)) + '\n'
        + edit.key.toUtf8();
    FontCopyNames names;
    names.ofSource =
        base + QLatin1Char('-') + fontDigest(QFile::encodeName(source), sourcePathDigits) + QLatin1Char('-');
    names.ofState = names.ofSource + fontDigest(state, sourceStateDigits) + QLatin1Char('-');
    names.suffix = dot > 0 ? file.mid(dot) : QString();
    return names;
}

// The copy at path open, when it is a regular file of the size its name
// gives whose character map reads; otherwise none, and why in problem.
std::shared_ptr<const RegularFile> openSoundCopy(const QString& path, qint64 size, QString& problem)
{
    auto file = std::make_shared<const RegularFile>(path, platform::FileIO::Links::refused);
    struct stat info {};
    if (!file->isOpen() || ::fstat(file->fd(), &info) != 0) {
        problem = QStringLiteral("%1 could not be opened (%2)").arg(path, file->why());
        return nullptr;
    }
    if (info.st_size != size) {
        problem = QStringLiteral("%1 was damaged: %2 bytes, not %3").arg(path).arg(qint64(info.st_size)).arg(size);
        return nullptr;
    }
    // Only the table directory and the map are read.
    QFile mapping;
    if (!FontCharacterMap::read(mappedBytes(mapping, file->fd(), size))) {
        problem = QStringLiteral("%1 was damaged: its character map cannot be read").arg(path);
        return nullptr;
    }
    return file;
}

// The sound copy of this state in the folder, if any; the trouble with one
// that is not sound goes to problem.
std::optional<Font> findSoundCopy(const QString& folder, const FontCopyNames& names, QString& problem)
{
    const QStringList entries =
        QDir(folder).entryList({names.ofState + QLatin1Char('*')}, QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& entry : entries) {
        const std::optional<qint64> size = names.sizeInName(entry);
        if (!size)
            continue;
        const QString path = folder + QLatin1Char('/') + entry;
        if (auto open = openSoundCopy(path, *size, problem))
            return Font{.kept = Kept::reused, .path = path, .open = std::move(open), .data = {}, .problem = {}};
    }
    return std::nullopt;
}

Font inMemory(const QByteArray& data, const QString& problem)
{
    return Font{.kept = Kept::notKept, .path = {}, .open = nullptr, .data = data, .problem = problem};
}

} // namespace

QString Font::pathToRegister() const
{
    if (!open || !open->isOpen())
        return {};
    // Through the open file where /proc shows it: the file a cleaner or a
    // newer copy removes stays readable for the toolkit, which opens fonts
    // by path whenever it first draws with them.
    const QString held = QStringLiteral("/proc/self/fd/%1").arg(open->fd());
    return ::access(QFile::encodeName(held).constData(), R_OK) == 0 ? held : path;
}

std::optional<Font> prepare(const QString& folder, const QString& source, const Edit& edit, const Wait& wait)
{
    const std::optional<OpenFontSource> opened = openFontSource(source);
    if (!opened)
        return std::nullopt;
    const FontCopyNames names = fontCopyNames(source, opened->info, edit);
    QString problem;
    if (std::optional<Font> found = findSoundCopy(folder, names, problem))
        return found;

    std::optional<platform::FileIO::FolderLock> lock;
    if (platform::Folders::make(folder)) {
        lock.emplace(folder, QDeadlineTimer(wait.ms), wait.stop);
        // Another process may have written it while this one waited.
        if (lock->taken()) {
            QString laterProblem;
            if (std::optional<Font> found = findSoundCopy(folder, names, laterProblem))
                return found;
        }
    } else {
        problem = QStringLiteral("could not make the folder %1").arg(folder);
    }
    std::optional<QByteArray> data = editOpenFont(*opened, edit);
    if (!data)
        return std::nullopt;
    if (!lock)
        return inMemory(*data, problem);

    const QString name = names.name(data->size());
    const QString path = folder + QLatin1Char('/') + name;
    // A link in the copy's place is replaced, never written through.
    const auto failure = platform::AtomicFile::write(
        path, *data, {.newFileMode = 0600, .replaceExisting = true, .followOwnLink = false});
    if (failure) {
        const QString why = QStringLiteral("could not write %1: %2").arg(path, *failure);
        return inMemory(*data, problem.isEmpty() ? why : problem + QStringLiteral("; ") + why);
    }
    // Older copies of this source (and damaged ones) go; a process that
    // registered one keeps it open.
    const QStringList entries = QDir(folder).entryList({names.ofSource + QLatin1Char('*')},
                                                       QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& entry : entries) {
        if (entry != name && names.isOfSource(entry))
            ::unlink(QFile::encodeName(folder + QLatin1Char('/') + entry).constData());
    }
    QString openProblem;
    std::shared_ptr<const RegularFile> open = openSoundCopy(path, data->size(), openProblem);
    if (!open)
        return inMemory(*data, openProblem);
    if (!problem.isEmpty())
        problem += QStringLiteral("; written again");
    return Font{.kept = Kept::written, .path = path, .open = std::move(open), .data = {}, .problem = problem};
}

std::optional<QByteArray> edited(const QString& source, const Edit& edit)
{
    const std::optional<OpenFontSource> opened = openFontSource(source);
    return opened ? editOpenFont(*opened, edit) : std::nullopt;
}

void discard(const Font& font)
{
    struct stat open {};
    struct stat atPath {};
    // Only the file this font holds: another process may have put a sound
    // copy in its place meanwhile.
    if (font.open && font.open->isOpen() && ::fstat(font.open->fd(), &open) == 0
        && ::lstat(QFile::encodeName(font.path).constData(), &atPath) == 0 && open.st_ino == atPath.st_ino
        && open.st_dev == atPath.st_dev)
        ::unlink(QFile::encodeName(font.path).constData());
}

} // namespace EditedFontCache
