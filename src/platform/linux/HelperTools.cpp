#include "platform/linux/HelperTools.h"

#include "platform/ChildProcess.h"
#include "platform/sim/SessionHooks.h"
#include "platform/sim/Tools.h"
#include "platform/sim/Volumes.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>

#include <chrono>
#include <memory>
#include <vector>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::host {

namespace {

struct MappedTool {
    QString path;
    QString executable;
    ToolAfterward afterward;
};

ChildProcess::Result resultOf(QProcess& process)
{
    ChildProcess::Result result;
    if (process.error() == QProcess::FailedToStart) {
        result.launchError = process.errorString();
        return result;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitStatus = process.exitCode();
    result.standardError = process.readAllStandardError();
    return result;
}

ChildProcess::Result runMapped(const MappedTool& tool, const QStringList& arguments,
                               const ChildProcess::Options& options)
{
    QProcess process;
    process.setProgram(tool.executable);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    if (!options.captureStandardError)
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!options.wait) {
        ChildProcess::Result result;
        qint64 pid = 0;
        if (!QProcess::startDetached(tool.executable, arguments, {}, &pid))
            result.launchError = sim::missingFileDescription(tool.path);
        else
            sim::recordToolRun({tool.path, arguments, false});
        return result;
    }
    process.start();
    if (!process.waitForStarted(-1)) {
        ChildProcess::Result result;
        result.launchError = process.errorString();
        return result;
    }
    sim::recordToolRun({tool.path, arguments, true});
    process.waitForFinished(-1);
    ChildProcess::Result result = resultOf(process);
    if (tool.afterward)
        tool.afterward(arguments, result.exitStatus);
    return result;
}

// Whether pid is a process of group that has not ended (a zombie has).
bool runsIn(pid_t pid, pid_t group)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) state ppid pgrp …"; the name may hold anything.
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return false;
    const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
    return fields.size() >= 3 && fields[2].toInt() == group && fields[0] != "Z" && fields[0] != "X";
}

std::vector<pid_t> liveMembers(pid_t group)
{
    std::vector<pid_t> members;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (number && runsIn(pid, group))
            members.push_back(pid);
    }
    return members;
}

// Kills every process of a stopped tool's group and waits, a bounded time,
// until none runs: a child the tool started would otherwise go on writing
// into what is removed once the tool's end is reported.
void endGroup(pid_t group)
{
    if (group <= 0)
        return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    for (;;) {
        if (::killpg(group, SIGKILL) != 0 && errno == ESRCH)
            return;
        const std::vector<pid_t> members = liveMembers(group);
        if (members.empty())
            return;
        for (const pid_t pid : members) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                qWarning("a stopped tool's process %d still runs after SIGKILL", pid);
                return;
            }
            const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
            if (handle < 0) {
                // Gone already, or no process handles here: look again shortly.
                if (errno != ESRCH)
                    ::usleep(1000);
                continue;
            }
            // The handle is of the member only if the pid was not taken anew.
            if (runsIn(pid, group)) {
                pollfd ended{.fd = handle, .events = POLLIN, .revents = 0};
                while (::poll(&ended, 1, static_cast<int>(left)) < 0 && errno == EINTR) {
                }
            }
            ::close(handle);
        }
    }
}

// A mapped tool as a child process on the main event loop. The tool leads a
// process group of its own, so that stopping it stops whatever it started.
class ChildRun final : public ChildProcess::Running {
public:
    ChildRun(const MappedTool& tool, const QStringList& arguments,
             std::function<void(const ChildProcess::Result&)> finished)
        : process_(new QProcess)
        , state_(std::make_shared<State>())
    {
        auto* process = process_.data();
        process->setProgram(tool.executable);
        process->setArguments(arguments);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setChildProcessModifier([] { ::setpgid(0, 0); });
        const ToolAfterward afterward = tool.afterward;
        auto report = [process, arguments, afterward, state = state_, finished = std::move(finished)]() mutable {
            if (state->reported)
                return;
            state->reported = true;
            if (state->stopped && state->group > 0)
                endGroup(state->group);
            const ChildProcess::Result result = resultOf(*process);
            if (result.launched() && afterward)
                afterward(arguments, result.exitStatus);
            process->deleteLater();
            // May drop this run; the process is no longer its own.
            if (finished)
                finished(result);
        };
        QObject::connect(process, &QProcess::finished, process, report);
        QObject::connect(process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError error) mutable {
            if (error == QProcess::FailedToStart)
                report();
        });
        // Recorded once it runs: launch failures are not runs.
        QObject::connect(process, &QProcess::started, process, [process, state = state_, path = tool.path, arguments] {
            state->group = static_cast<pid_t>(process->processId());
            sim::recordToolRun({path, arguments, true});
        });
        process->start();
    }

    ~ChildRun() override
    {
        if (!process_ || state_->reported)
            return;
        process_->disconnect();
        if (process_->state() != QProcess::NotRunning) {
            killGroup();
            process_->waitForFinished(-1);
            endGroup(state_->group);
        }
        delete process_.data();
    }

    void stop() override
    {
        if (process_ && !state_->reported && process_->state() != QProcess::NotRunning) {
            state_->stopped = true;
            killGroup();
        }
    }

private:
    struct State {
        bool reported = false;
        bool stopped = false;
        // The tool's pid, its group's id too: the group keeps it until its
        // last process is gone, even once the tool itself was reaped.
        pid_t group = 0;
    };

    void killGroup()
    {
        if (state_->group > 0)
            ::killpg(state_->group, SIGKILL);
        process_->kill();
    }

    // Deletes itself once it has reported.
    QPointer<QProcess> process_;
    std::shared_ptr<State> state_;
};

} // namespace

void mapTool(const QString& path, const QString& executable, ToolAfterward afterward)
{
    const MappedTool tool{path, executable, std::move(afterward)};
    sim::installOutsideTool(path, {
        .run = [tool](const QStringList& arguments, const ChildProcess::Options& options) {
            return runMapped(tool, arguments, options);
        },
        .start = [tool](const QStringList& arguments, std::function<void(const ChildProcess::Result&)> finished)
            -> std::unique_ptr<ChildProcess::Running> {
            return std::make_unique<ChildRun>(tool, arguments, std::move(finished));
        },
    });
}

void installDiskImageTools(const QString& hdiutilExecutable, const QString& dittoExecutable)
{
    mapTool(sim::tools::hdiutil, hdiutilExecutable, [](const QStringList& arguments, std::optional<int> exitStatus) {
        if (exitStatus != 0 || arguments.isEmpty())
            return;
        if (arguments.first() == QLatin1String("attach")) {
            const qsizetype option = arguments.indexOf(QStringLiteral("-mountpoint"));
            if (option >= 0 && option + 1 < arguments.size())
                sim::mountVolume(arguments[option + 1], arguments.contains(QStringLiteral("-readonly")));
        } else if (arguments.first() == QLatin1String("detach") && arguments.size() >= 2) {
            sim::unmountVolume(arguments[1]);
        }
    });
    mapTool(sim::tools::ditto, dittoExecutable);
}

} // namespace platform::host
