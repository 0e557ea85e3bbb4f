#pragma once

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <chrono>
#include <optional>
#include <thread>

// The app launched normally (offscreen, "--run-for 600") in a home of its
// own, for benchmarks that measure it from outside; killed with the object.
class RunningApp {
public:
    // cacheHome: the XDG cache home, for starts that share one; none: one
    // in the app's home.
    explicit RunningApp(const std::optional<QString>& cacheHome = std::nullopt)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home_.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.path() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home_.path() + QStringLiteral("/state"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome.value_or(home_.path() + QStringLiteral("/cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(environment);
        process_.setReadChannel(QProcess::StandardError);
    }
    ~RunningApp()
    {
        process_.kill();
        process_.waitForFinished(30000);
    }
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    // Whether it launched; then it idled for about 2 s, so that the
    // launch's delayed steps (fit checks, first polls) ran.
    bool start()
    {
        process_.start(QStringLiteral(TESSAROOM_APP), {QStringLiteral("--run-for"), QStringLiteral("600")});
        QByteArray seen;
        while (!seen.contains("launched") && process_.waitForReadyRead(30000))
            seen += process_.readAllStandardError();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return seen.contains("launched") && process_.state() == QProcess::Running;
    }

    QByteArray socketPath() const { return QFile::encodeName(home_.path() + QStringLiteral("/tessaroom/links")); }

    // A field in kB of one of the process's files in /proc ("status":
    // "VmRSS", "VmHWM"; "smaps_rollup": "Private_Dirty", "Rss"); none when
    // it cannot be read.
    std::optional<double> kilobytes(const char* file, const QByteArray& field) const
    {
        QFile read(QStringLiteral("/proc/%1/%2").arg(process_.processId()).arg(QLatin1String(file)));
        if (!read.open(QIODevice::ReadOnly))
            return std::nullopt;
        for (const QByteArray& line : read.readAll().split('\n')) {
            if (line.startsWith(field + ':')) {
                bool ok = false;
                const double value = line.mid(field.size() + 1).trimmed().split(' ').first().toDouble(&ok);
                return ok ? std::optional(value) : std::nullopt;
            }
        }
        return std::nullopt;
    }
    // Starts the peak (VmHWM) afresh at the present size.
    void resetPeak() const
    {
        QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(process_.processId()));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }

private:
    QTemporaryDir home_;
    QProcess process_;
};
