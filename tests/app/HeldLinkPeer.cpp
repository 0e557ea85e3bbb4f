/*
 * Implements the test's socket peer with plain POSIX calls. The constructor makes the socket's
 * folder owner-only, then binds and listens. fillQueue connects a nonblocking client to the
 * listener's own address. accept and readExactly each poll against a deadline before touching the
 * socket. readFrame reads a big-endian length header, then exactly that many payload bytes. Any
 * failed step leaves its descriptor at -1, which later calls check, and the destructor closes
 * whichever of the three descriptors are open.
 */
#include "HeldLinkPeer.h"

#include "app/LinkMessage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool addressOf(const QString& socketPath, sockaddr_un* address)
{
    const QByteArray path = QFile::encodeName(socketPath);
    // The comparison is >= because sun_path must also hold the terminating NUL copied below, so a
    // path of exactly sizeof sun_path bytes is refused.
    if (size_t(path.size()) >= sizeof address->sun_path)
        return false;
    *address = {};
    address->sun_family = AF_UNIX;
    // Copies size + 1 bytes so the NUL that QByteArray keeps after its data ends the path.
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()) + 1);
    return true;
}

bool waitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    pollfd watch{fd, events, 0};
    // An expired deadline gives 0, so poll returns at once. Both a timeout (0) and an error (-1)
    // read as false.
    return ::poll(&watch, 1, int(deadline.remainingTime())) > 0;
}

} // namespace

HeldLinkPeer::HeldLinkPeer(const QString& socketPath, int queue)
{
    const QString folder = QFileInfo(socketPath).path();
    sockaddr_un address{};
    // A failure here leaves listener_ at -1, so listening() reports false and every other call
    // returns early.
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
        || !addressOf(socketPath, &address))
        return;
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ >= 0
        && (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener_, queue) != 0)) {
        ::close(listener_);
        // Keeps the rule that listener_ is either a listening socket or -1.
        listener_ = -1;
    }
}

HeldLinkPeer::~HeldLinkPeer()
{
    for (const int fd : {connection_, filler_, listener_}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool HeldLinkPeer::fillQueue()
{
    sockaddr_un address{};
    socklen_t size = sizeof address;
    // Reads back the address the listener is bound to rather than rebuilding it from the path.
    if (listener_ < 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return false;
    filler_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Nonblocking, so connect returns once the kernel queues the connection instead of waiting to
    // be accepted; the queued connection holds one slot of the listen backlog.
    return filler_ >= 0 && ::connect(filler_, reinterpret_cast<const sockaddr*>(&address), size) == 0;
}

bool HeldLinkPeer::accept(int limitMs)
{
    if (listener_ < 0 || !waitFor(listener_, POLLIN, QDeadlineTimer(limitMs)))
        return false;
    connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return connection_ >= 0;
}

bool HeldLinkPeer::readExactly(char* into, qsizetype size, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    qsizetype done = 0;
    while (done < size) {
        if (!waitFor(connection_, POLLIN, deadline))
            return false;
        // MSG_DONTWAIT because poll has just reported data. A result of 0 means the peer closed,
        // and both that and an error end the read; short reads loop until size bytes are in.
        const ssize_t got = ::recv(connection_, into + done, size_t(size - done), MSG_DONTWAIT);
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

std::optional<QByteArray> HeldLinkPeer::readFrame(int limitMs)
{
    if (connection_ < 0)
        return std::nullopt;
    char header[LinkMessage::headerBytes];
    if (!readExactly(header, sizeof header, limitMs))
        return std::nullopt;
    // The header's leading bytes are the payload length. A zero length makes readExactly return
    // true without reading, giving an empty payload. Header and payload each get their own
    // limitMs, so one frame can take up to twice that.
    QByteArray payload(qsizetype(qFromBigEndian<quint32>(header)), Qt::Uninitialized);
    if (!readExactly(payload.data(), payload.size(), limitMs))
        return std::nullopt;
    return payload;
}

bool HeldLinkPeer::send(const QByteArray& payload)
{
    const QByteArray frame = LinkMessage::frame(payload);
    // A single send, so a short write counts as failure. MSG_NOSIGNAL turns a closed peer into an
    // error return instead of SIGPIPE.
    return connection_ >= 0 && ::send(connection_, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) == frame.size();
}
