// A writer of one file in a process of its own, for tests that kill it or
// write beside it:
//   tessaroom-atomic-writer <path> <content> [--hold]
// With --hold it stops with its temporary file made and locked, just before
// the rename, prints "holding" and goes on when a line arrives on its input.
// Prints "written" and exits 0 once the file holds the content.
//   tessaroom-atomic-writer --lines <path> <name> <count> <limit>
// A log's writer: prints "ready", and once a line arrives on its input appends
// "<name> <n> " and padding for n from 1 to count, as a log appends a line
// (cut past limit bytes). Prints "failed <n>: <why>" for each line that did
// not go in, then "appended <lines that went in>", and exits 0 when all did.
#include "platform/AtomicFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

namespace AtomicFile = platform::AtomicFile;

int appendLines(const QString& path, const QByteArray& name, int count, qint64 limit)
{
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    int appended = 0;
    for (int n = 1; n <= count; ++n) {
        // About a hundred bytes, so a small limit cuts every few dozen lines.
        const QByteArray line = name + ' ' + QByteArray::number(n) + ' ' + QByteArray(80, '.') + '\n';
        if (const auto failure = AtomicFile::appendTrimming(path, line, limit))
            std::cout << "failed " << n << ": " << failure->toStdString() << std::endl;
        else
            ++appended;
    }
    std::cout << "appended " << appended << std::endl;
    return appended == count ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--lines") == 0)
        return appendLines(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]), std::atoi(argv[4]), std::atoll(argv[5]));
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <path> <content> [--hold]\n       %s --lines <path> <name> <count> <limit>\n",
                     argv[0], argv[0]);
        return 2;
    }
    if (argc > 3 && std::strcmp(argv[3], "--hold") == 0) {
        AtomicFile::failNextWrite({.step = AtomicFile::Step::rename, .errorCode = 0, .whenMet = [] {
                                       std::cout << "holding" << std::endl;
                                       std::string line;
                                       std::getline(std::cin, line);
                                   }});
    }
    if (const auto failure = AtomicFile::write(QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]))) {
        std::cout << "failed: " << failure->toStdString() << std::endl;
        return 1;
    }
    std::cout << "written" << std::endl;
    return 0;
}
