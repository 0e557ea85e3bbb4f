/*
 * Checks two FileIO helpers against real file-system objects. The first is RegularFile, which must
 * open only a regular file, following or refusing a symbolic link as asked, and must report why
 * anything else was refused without ever blocking. The second is lock, which must wait for an
 * flock held through another descriptor until its deadline passes or a stop callback asks it to
 * quit. make builds each kind of object at one path in the test's home folder, and the
 * parameterised test pairs it with the outcome expected.
 */
#include "platform/FileIO.h"
#include "support/PlatformTest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using platform::FileIO::Links;
using platform::FileIO::RegularFile;

namespace {

// nothing leaves the target path empty, so opening it must fail with ENOENT rather than as not
// regular.
enum class Thing { file, linkToFile, folder, pipe, socket, nothing };

struct OpenCase {
    const char* name;
    Thing thing;
    Links links;
    // Whether RegularFile must end up open; only then are the five bytes read back.
    bool opens;
};

class RegularFileTest : public PlatformTest, public ::testing::WithParamInterface<OpenCase> {
protected:
    // Puts the thing at "target" in home and answers its path.
    QString make(Thing thing) const
    {
        const QString path = QDir(home()).filePath(QStringLiteral("target"));
        const QByteArray native = QFile::encodeName(path);
        // The regular file "file" is written first in every case, holding "bytes", because the
        // file and link cases both need it; other cases simply leave it beside the target.
        const QByteArray file = QFile::encodeName(QDir(home()).filePath(QStringLiteral("file")));
        QFile out(QString::fromLocal8Bit(file));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write("bytes") == 5);
        out.close();
        switch (thing) {
        // Renaming moves the written file onto the target, so the target itself is a regular file
        // holding the five bytes.
        case Thing::file: EXPECT_EQ(::rename(file.constData(), native.constData()), 0); break;
        case Thing::linkToFile: EXPECT_EQ(::symlink(file.constData(), native.constData()), 0); break;
        case Thing::folder: EXPECT_EQ(::mkdir(native.constData(), 0700), 0); break;
        case Thing::pipe: EXPECT_EQ(::mkfifo(native.constData(), 0600), 0); break;
        case Thing::socket: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // Copying at most size - 1 bytes keeps the final byte zero from the value-initialised
            // address, so sun_path stays terminated.
            std::strncpy(address.sun_path, native.constData(), sizeof address.sun_path - 1);
            // bind creates the socket's node in the file system; closing the descriptor afterwards
            // leaves that node at the path, which is all the test needs.
            EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
            ::close(fd);
            break;
        }
        case Thing::nothing: break;
        }
        return path;
    }
};

} // namespace

// A pipe with no writer would block a plain open for good: it is told apart
// without blocking, as is everything else that is not a file.
TEST_P(RegularFileTest, OnlyARegularFileOpensAndNothingBlocks)
{
    const OpenCase& c = GetParam();
    const RegularFile file(make(c.thing), c.links);
    ASSERT_EQ(file.isOpen(), c.opens);
    if (c.opens) {
        QByteArray bytes;
        // Whether reached directly or through a followed link, the opened descriptor reads back
        // the five bytes make wrote, with readAll answering 0.
        EXPECT_EQ(platform::FileIO::readAll(file.fd(), bytes), 0);
        EXPECT_EQ(bytes, "bytes");
    } else if (c.thing == Thing::nothing) {
        EXPECT_FALSE(file.notRegular());
        EXPECT_EQ(file.error(), ENOENT);
    } else {
        // Every other refusal lands here, a refused link included: it counts as not regular, with
        // the same reason text.
        EXPECT_TRUE(file.notRegular());
        EXPECT_EQ(file.why(), QStringLiteral("it is not a regular file"));
    }
}

INSTANTIATE_TEST_SUITE_P(WhatIsAtThePath, RegularFileTest,
                         ::testing::Values(OpenCase{"file", Thing::file, Links::refused, true},
                                           OpenCase{"followedLink", Thing::linkToFile, Links::followed, true},
                                           OpenCase{"refusedLink", Thing::linkToFile, Links::refused, false},
                                           OpenCase{"folder", Thing::folder, Links::followed, false},
                                           OpenCase{"pipe", Thing::pipe, Links::followed, false},
                                           OpenCase{"socket", Thing::socket, Links::followed, false},
                                           OpenCase{"nothing", Thing::nothing, Links::followed, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// --- locks ---

using FileIOTest = PlatformTest;

TEST_F(FileIOTest, ALockHeldElsewhereIsWaitedForUntilTheDeadlineOrUntilTheWaitIsStopped)
{
    using platform::FileIO::Lock;
    // holder and waiter are separate opens of one file, and flock locks belong to each open, so
    // holder's exclusive lock keeps waiter out even within this one process.
    const QByteArray path = QFile::encodeName(QDir(home()).filePath(QStringLiteral("lock")));
    const int holder = ::open(path.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    const int waiter = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_GE(waiter, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // An expired deadline gets one try.
    EXPECT_EQ(platform::FileIO::lock(waiter, QDeadlineTimer(0)), Lock::busy);
    // A quit ends a wait of a minute at the third look.
    int asked = 0;
    // The callback counts its calls and answers true only on the third, so the count shows exactly
    // how often lock asked.
    const auto stopAtTheThird = [&asked] { return ++asked == 3; };
    EXPECT_EQ(platform::FileIO::lock(waiter, QDeadlineTimer(60000), stopAtTheThird), Lock::busy);
    EXPECT_EQ(asked, 3);
    // A lock let go is taken at the first try, without asking.
    ::close(holder);
    // Closing holder released its lock; the count staying at 3 shows the stop callback is not
    // consulted when the first try succeeds.
    EXPECT_EQ(platform::FileIO::lock(waiter, QDeadlineTimer(60000), stopAtTheThird), Lock::taken);
    EXPECT_EQ(asked, 3);
    ::close(waiter);
}
