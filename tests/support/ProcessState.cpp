/*
 * Reads Linux /proc files to tell tests about a process or one of this process's threads: its
 * state letter, the system call it waits in, and whether it catches a signal. contentOf reads a
 * whole file, and any unreadable file, such as one for a gone process, gives none, false or, in
 * ended, true.
 */
#include "support/ProcessState.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace {

std::optional<QByteArray> contentOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<char> stateIn(const QString& statPath)
{
    const QByteArray line = contentOf(statPath).value_or(QByteArray());
    const qsizetype close = line.lastIndexOf(')');
    // The letter is two past the last ')'. For "123 (a) b) S 1", the last ')' is at 9 and the
    // letter at 11 is 'S'.
    if (close < 0 || close + 2 >= line.size())
        return std::nullopt;
    return line[close + 2];
}

} // namespace

namespace ProcessState {

std::optional<char> ofProcess(qint64 pid)
{
    // 0 and negative numbers name no process under /proc.
    if (pid < 1)
        return std::nullopt;
    return stateIn(QStringLiteral("/proc/%1/stat").arg(pid));
}

std::optional<char> ofThread(qint64 threadID)
{
    return stateIn(QStringLiteral("/proc/self/task/%1/stat").arg(threadID));
}

bool ended(qint64 pid)
{
    const std::optional<char> state = ofProcess(pid);
    // An unreadable stat file counts as ended.
    return !state || *state == 'Z' || *state == 'X';
}

std::optional<long> waitingIn(qint64 pid)
{
    bool number = false;
    // The kernel writes "running" instead of a call number; a missing file defaults to it too, so
    // toLong fails and none is returned.
    const long call = contentOf(QStringLiteral("/proc/%1/syscall").arg(pid)).value_or("running").split(' ')[0].toLong(&number);
    return number ? std::optional<long>(call) : std::nullopt;
}

bool catches(qint64 pid, int signal)
{
    for (const QByteArray& line : contentOf(QStringLiteral("/proc/%1/status").arg(pid)).value_or(QByteArray()).split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

} // namespace ProcessState
