/*
 * Launches real copies of the app, or another program such as flock, with an environment that puts
 * home, config, data, state, runtime and temporary folders inside one home, then reads back what
 * those copies wrote. When no home is given, the constructor creates a private temporary one and
 * prepares its tmp folder. start builds the environment, applies adjust last and hands off to
 * TestProcesses::start. runOnce, holdLock and askToSwitch are all built on start. log reads files
 * under a state folder, and storedNames decodes the names store that storedSeconds and storedName
 * walk.
 */
#include "support/AppProcesses.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>

#include <utility>

// ownHome_ is declared before home_, so it is built first and home_ can read its path when no home
// was given.
AppProcesses::AppProcesses(QString app, const QString& home)
    : ownHome_(home.isEmpty() ? std::make_unique<QTemporaryDir>() : nullptr)
    , home_(home.isEmpty() ? ownHome_->path() : home)
    , app_(std::move(app))
{
    // The user's alone, as every folder the app makes is.
    const QString temporary = home_ + QStringLiteral("/tmp");
    QDir().mkpath(temporary);
    // The folder must exist before setPermissions, which fails on a missing path; it is left
    // usable by its owner alone.
    QFile::setPermissions(temporary, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QProcess& AppProcesses::start(const QStringList& arguments, const QString& stateFolder, const QString& program)
{
    // Starting from the test process's own environment lets its variables pass through unless they
    // are overridden below.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home_);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_ + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home_ + QStringLiteral("/data"));
    // A separate state folder lets two copies in one home keep apart logs, as askToSwitch does
    // with "asker-state".
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home_ + QLatin1Char('/') + stateFolder);
    // The tests' shared cache: the edited fonts are written once, not by each copy.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QStringLiteral(TESSAROOM_TEST_CACHE));
    // The runtime folder is the home itself, so only copies in this home share it.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_);
    environment.insert(QStringLiteral("TMPDIR"), home_ + QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Removed so a value in the test's own environment does not pass on to the copies.
    environment.remove(QStringLiteral("TESSAROOM_SIM_WORLD"));
    // The update check must not reach the network: nothing listens there.
    environment.insert(QStringLiteral("TESSAROOM_UPDATE_FEED"), QStringLiteral("http://127.0.0.1:9/update.json"));
    // Applied last, so adjust can override any variable set above, such as TMPDIR.
    if (adjust)
        adjust(environment);
    // An empty program means the app.
    return TestProcesses::start(program.isEmpty() ? app_ : program, arguments, environment);
}

::testing::AssertionResult AppProcesses::runOnce()
{
    QProcess& first = start({});
    // On a failed launch, its failure is returned without stopping the process; the destructor
    // ends what is left.
    if (::testing::AssertionResult launched = waitForLaunch(first); !launched)
        return launched;
    return stop(first);
}

QProcess& AppProcesses::holdLock(const QString& path, bool shared)
{
    // flock takes the lock on path and runs the shell command: it prints "held" to stderr, then
    // becomes cat, which waits on its input, so the lock lasts until that input closes.
    QProcess& holder = start({shared ? QStringLiteral("-s") : QStringLiteral("-x"), path, QStringLiteral("-c"),
                              QStringLiteral("echo held >&2; exec cat")},
                             QStringLiteral("state"), QStringLiteral("flock"));
    mayOutlive(holder);
    EXPECT_TRUE(waitForLine(holder, "held"));
    return holder;
}

QString AppProcesses::askToSwitch()
{
    // Its own state folder keeps the asker's logs apart from those of a copy running in "state".
    QProcess& asker = start({QStringLiteral("--switch"), QStringLiteral("3")}, QStringLiteral("asker-state"));
    // A copy still running after the wait yields a marker text instead of its output.
    if (!asker.waitForFinished(generous))
        return QStringLiteral("(still running)");
    return QString::fromUtf8(asker.readAllStandardOutput());
}

QString AppProcesses::asked(qint64 pid)
{
    // The trailing newline lets the text match a whole printed line.
    return QStringLiteral("asked Tessaroom (pid %1) to open tessaroom://switch/3\n").arg(pid);
}

QString AppProcesses::log(const QString& name, const QString& stateFolder) const
{
    QFile file(home_ + QLatin1Char('/') + stateFolder + QStringLiteral("/tessaroom/") + name);
    // A missing or unreadable file gives an empty string, the same as an empty log.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString AppProcesses::switchesLog(const QString& stateFolder) const
{
    return log(QStringLiteral("logs/switches.log"), stateFolder);
}

QString AppProcesses::systemLog(const QString& stateFolder) const
{
    return log(QStringLiteral("system.log"), stateFolder);
}

QJsonObject AppProcesses::storedNames() const
{
    QFile file(home_ + QStringLiteral("/config/tessaroom/app.tessaroom.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Invalid JSON gives a null document, whose object() is empty.
    const QJsonObject domain = QJsonDocument::fromJson(file.readAll()).object();
    // Any missing level along this path gives an empty string, which decodes to an empty object.
    const QByteArray data = QByteArray::fromBase64(
        domain.value(QStringLiteral("Tessaroom.meta.v2")).toObject().value(QStringLiteral("data")).toString().toLatin1());
    return QJsonDocument::fromJson(data).object();
}

double AppProcesses::storedSeconds() const
{
    double seconds = 0;
    // Iterating a QJsonObject yields its values; an entry without "seconds" adds 0. For example,
    // entries of 30 and 12.5 give 42.5.
    for (const QJsonValue& entry : storedNames())
        seconds += entry.toObject().value(QStringLiteral("seconds")).toDouble();
    return seconds;
}

bool AppProcesses::storedName(const QString& name) const
{
    for (const QJsonValue& entry : storedNames()) {
        // An exact, case-sensitive comparison.
        if (entry.toObject().value(QStringLiteral("name")).toString() == name)
            return true;
    }
    return false;
}
