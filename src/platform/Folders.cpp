/*
 * Builds the user's folder paths from the XDG environment variables. Each one falls back to a
 * folder under home() when its variable is unset, empty or relative, and the app's own subfolder
 * is appended where the header says. make() creates a path one part at a time with owner-only
 * modes.
 */
#include "platform/Folders.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::Folders {

namespace {
QString fromEnvironment(const char* variable, const QString& fallbackUnderHome)
{
    // A relative value such as "cache" in XDG_CACHE_HOME is ignored, giving home() + "/.cache".
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(home() + QLatin1Char('/') + fallbackUnderHome);
}
} // namespace

QString home()
{
    const QString value = qEnvironmentVariable("HOME");
    return value.isEmpty() ? QDir::homePath() : QDir::cleanPath(value);
}

QString preferences()
{
    return fromEnvironment("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/tessaroom");
}

QString applicationSupport()
{
    return fromEnvironment("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString logs()
{
    return fromEnvironment("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/tessaroom/logs");
}

QString cache()
{
    return fromEnvironment("XDG_CACHE_HOME", QStringLiteral(".cache")) + QStringLiteral("/tessaroom");
}

bool make(const QString& folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(QDir(folder).absolutePath()));
    struct stat info {};
    // An existing path only answers whether it is a folder, its mode untouched; stat follows
    // links, so a link to a folder counts.
    if (::stat(path.constData(), &info) == 0)
        return S_ISDIR(info.st_mode);
    // Each missing part in turn, from the top: one made by another process
    // meanwhile is taken as it is.
    for (qsizetype end = path.indexOf('/', 1); ; end = path.indexOf('/', end + 1)) {
        const QByteArray part = end < 0 ? path : path.left(end);
        if (::mkdir(part.constData(), 0700) == 0) {
            // The umask may have taken bits from the owner; others get none either way.
            const int fd = ::open(part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                (void)::fchmod(fd, 0700);
                ::close(fd);
            }
        } else if (errno != EEXIST) {
            return false;
        }
        if (end < 0)
            break;
    }
    // EEXIST also comes from a file in the way, so the end result is checked again.
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace platform::Folders
