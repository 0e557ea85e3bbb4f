/*
 * Wraps the system's open, fstat, read, pread, write and flock calls so that callers get error
 * numbers back. RegularFile opens a path without blocking and keeps the descriptor only when fstat
 * shows a regular file. The read and write helpers loop past short counts and EINTR, and readAll
 * is readChunks with 64 KiB chunks appended to a QByteArray. The lock overloads all lead to the
 * three-argument one, which polls a non-blocking flock. FolderLock takes that lock on an opened
 * folder, and closing the descriptor in its destructor is what lets go of it.
 */
#include "platform/FileIO.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::FileIO {

QString describe(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

RegularFile::RegularFile(const QString& path, Links links)
    : RegularFile(QFile::encodeName(path).constData(), links)
{
}

RegularFile::RegularFile(const char* nativePath, Links links)
{
    // Without O_NONBLOCK opening a pipe waits for a writer; with it the
    // open returns and the pipe is told apart below.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::refused ? O_NOFOLLOW : 0);
    const int fd = ::open(nativePath, flags);
    // When the open fails, error_ keeps its errno unless a stat of the path finds something other
    // than a regular file. With refused links lstat judges a link as itself: O_NOFOLLOW on a link
    // fails with ELOOP, lstat reports a link, and the result is notRegular() with error 0.
    if (fd < 0) {
        error_ = errno;
        // A socket or a refused link fails to open; it still is no file.
        struct stat info {};
        const int found = links == Links::refused ? ::lstat(nativePath, &info) : ::stat(nativePath, &info);
        if (found == 0 && !S_ISREG(info.st_mode)) {
            notRegular_ = true;
            error_ = 0;
        }
        return;
    }
    struct stat info {};
    // fstat on the descriptor judges what was actually opened, which may differ from what the path
    // names by now.
    if (::fstat(fd, &info) != 0) {
        error_ = errno;
        ::close(fd);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        notRegular_ = true;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

RegularFile::~RegularFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

QString RegularFile::why() const
{
    if (notRegular_)
        return QStringLiteral("it is not a regular file");
    return error_ == 0 ? QString() : describe(error_);
}

int writeAll(int fd, const char* data, qint64 size, qint64* written)
{
    while (size > 0) {
        const ssize_t done = ::write(fd, data, std::size_t(size));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return done < 0 ? errno : ENOSPC;
        if (written)
            *written += done;
        data += done;
        size -= done;
    }
    return 0;
}

Read readChunks(int fd, qint64 chunkBytes, qint64 length, const std::function<bool(const char*, qint64)>& take)
{
    Read result;
    // At least one byte, so a chunkBytes of zero or less still makes progress instead of issuing
    // empty reads.
    QByteArray chunk(std::max<qint64>(chunkBytes, 1), Qt::Uninitialized);
    while (length < 0 || result.bytes < length) {
        // With length 100000 and 65536-byte chunks, the first read asks for 65536 bytes and the
        // second for the 34464 left.
        const qint64 wanted = length < 0 ? chunk.size() : std::min<qint64>(chunk.size(), length - result.bytes);
        const ssize_t got = ::read(fd, chunk.data(), std::size_t(wanted));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result.error = errno;
            break;
        }
        if (got == 0)
            break;
        result.bytes += got;
        // The chunk is already counted in result.bytes when take declines it.
        if (!take(chunk.constData(), got))
            break;
    }
    return result;
}

int readAll(int fd, QByteArray& bytes, qint64 limit)
{
    constexpr qint64 chunkBytes = 1 << 16;
    return readChunks(fd, chunkBytes, limit, [&](const char* data, qint64 length) {
               bytes.append(data, length);
               return true;
           })
        .error;
}

int readAt(int fd, qint64 offset, qint64 length, QByteArray& bytes)
{
    const qsizetype start = bytes.size();
    // The buffer is grown by the full length up front and cut back to what arrived; a negative
    // length adds nothing and skips the loop.
    bytes.resize(start + std::max<qint64>(length, 0));
    qint64 got = 0;
    while (got < length) {
        const ssize_t read = ::pread(fd, bytes.data() + start + got, std::size_t(length - got), off_t(offset + got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0) {
            bytes.truncate(start + got);
            // A read of 0 is the file's end, not an error: fewer bytes, answer 0.
            return read < 0 ? errno : 0;
        }
        got += read;
    }
    return 0;
}

Lock lock(int fd)
{
    return lock(fd, QDeadlineTimer(qint64(lockWait * 1000)));
}

Lock lock(int fd, const QDeadlineTimer& deadline)
{
    return lock(fd, deadline, [] { return false; });
}

Lock lock(int fd, const QDeadlineTimer& deadline, const std::function<bool()>& stop)
{
    // Polled, not a blocking flock: that one cannot be given a limit. Often,
    // and never in step with another writer's loop: a process that appends
    // line after line holds the lock most of the time, and a few tries would
    // all find it held.
    for (int tries = 0;; ++tries) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return Lock::taken;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return Lock::noLocks;
        // Checked only after a try found the lock held, so an expired deadline still gets exactly
        // one attempt.
        if (deadline.hasExpired() || stop())
            return Lock::busy;
        // Pauses cycle through 200, 300, 400, 500 and 600 µs, and the sleep is cut to the time
        // left so it never runs past the deadline.
        const auto pause = std::chrono::microseconds(200 + 100 * (tries % 5));
        std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(pause, deadline.remainingTimeAsDuration()));
    }
}

FolderLock::FolderLock(const QString& folder, const std::optional<QDeadlineTimer>& deadline,
                       const std::function<bool()>& stop)
    : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (fd_ < 0)
        return;
    const QDeadlineTimer until = deadline.value_or(QDeadlineTimer(qint64(lockWait * 1000)));
    // Only busy means not taken: noLocks, or a folder that failed to open (taken_ stays true),
    // lets the writer go on. stop is passed on only when set, since calling an empty std::function
    // throws.
    taken_ = (stop ? lock(fd_, until, stop) : lock(fd_, until)) != Lock::busy;
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace platform::FileIO
