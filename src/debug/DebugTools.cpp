/*
 * Reads the command line and runs the developer and support modes in two passes. runEarlyCommand
 * runs before the interface exists, and runLateCommand runs once the app's engine and windows are
 * there. Each pass tests its flags in a fixed order, and the first mode that matches takes over.
 * "--switch" spans both passes: the early pass hands the link to a running copy, and if no copy
 * takes it, the switch falls through to switchInProcess in the late pass. stepAtStart repeats the
 * early order to say which reported step a command begins in, while runUpdateCommand chains check,
 * download and install through nested callbacks that each end with an exit status.
 */
#include "debug/DebugTools.h"

#include "debug/AxDump.h"
#include "debug/McWatch.h"
#include "debug/ModeOutput.h"
#include "debug/SampleData.h"
#include "debug/SelfTest.h"
#include "debug/SpaceWatch.h"
#include "debug/StatusProbe.h"
#include "engine/SpaceEngine.h"
#include "platform/Accessibility.h"
#include "platform/Screens.h"
#include "settings/NotchScreens.h"
#include "store/LogFile.h"
#include "store/SettingEnums.h"
#include "store/Settings.h"
#include "store/SpaceStore.h"
#include "store/Timers.h"
#include "switching/Accessibility.h"
#include "switching/SystemShortcuts.h"
#include "ui/AppCommands.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTextStream>
#include <QThread>
#include <QXmlStreamReader>

#include <memory>
#include <optional>

namespace {

// Whether the late dispatch gets to "--switch": the modes before it there
// take the process instead.
bool switchRunsLate(const QStringList& arguments)
{
    // runLateCommand tests "--capture" and "--render" before "--switch", so when either one is
    // present the switch never runs late; "--switch 2 --render out" gives false.
    return !DebugTools::value(QStringLiteral("--capture"), arguments)
           && !DebugTools::value(QStringLiteral("--render"), arguments);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Two-way mapping: every value other than belowPreview prints as insidePreview. The same holds for
// the HoverZone and NotchSide versions below.
QString caseName(PillPlacement value)
{
    return value == PillPlacement::belowPreview ? QStringLiteral("belowPreview") : QStringLiteral("insidePreview");
}

QString caseName(MenuBarStyle value)
{
    switch (value) {
    case MenuBarStyle::iconAndName: return QStringLiteral("iconAndName");
    case MenuBarStyle::nameOnly: return QStringLiteral("nameOnly");
    case MenuBarStyle::iconOnly: return QStringLiteral("iconOnly");
    case MenuBarStyle::numberAndName: return QStringLiteral("numberAndName");
    }
    // Reached only for a value outside the listed cases, which prints as an empty name.
    return {};
}

QString caseName(HoverZone value)
{
    return value == HoverZone::center ? QStringLiteral("center") : QStringLiteral("wholeEdge");
}

QString caseName(NotchSide value)
{
    return value == NotchSide::left ? QStringLiteral("left") : QStringLiteral("right");
}

QString caseName(NotchContent value)
{
    switch (value) {
    case NotchContent::iconAndName: return QStringLiteral("iconAndName");
    case NotchContent::nameOnly: return QStringLiteral("nameOnly");
    case NotchContent::iconOnly: return QStringLiteral("iconOnly");
    }
    return {};
}

QString comboText(SystemShortcuts::Direction direction)
{
    const auto combo = SystemShortcuts::combo(direction);
    // A direction with no shortcut set prints as "off".
    return combo ? combo->display : QStringLiteral("off");
}

QString desktopName(const std::optional<Desktop>& desktop)
{
    return desktop ? desktop->displayName() : QStringLiteral("-");
}

// "CFBundleShortVersionString" of a bundle on disk now; "?" when the file is
// no dictionary or the value is missing or no text.
QString bundleVersionOnDisk(const QString& bundlePath)
{
    // Reads only an XML property list. A binary or broken file makes the reader stop with an
    // error, atEnd() turns true, and the result is "?".
    QFile file(bundlePath + QStringLiteral("/Contents/Info.plist"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    QXmlStreamReader xml(&file);
    // Depth counts open elements: the plist root is 1, its top dictionary is 2, and that
    // dictionary's keys and values are 3. Elements nested deeper are never looked at.
    int depth = 0;
    bool sawDictionary = false;
    bool wantValue = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            const auto name = xml.name();
            if (depth == 2 && name == QLatin1String("dict"))
                sawDictionary = true;
            else if (depth == 3 && sawDictionary && name == QLatin1String("key")) {
                // readElementText consumes the key's end tag, so that end event never reaches the
                // loop, and the depth is lowered by hand on the next line. Every later key resets
                // wantValue, so only the element right after the version key counts.
                wantValue = xml.readElementText() == QLatin1String("CFBundleShortVersionString");
                --depth;
            } else if (depth == 3 && wantValue)
                return name == QLatin1String("string") ? xml.readElementText() : QStringLiteral("?");
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return QStringLiteral("?");
}

bool isGoodOutcome(const QString& outcome)
{
    // A check counts as good when it is "up to date", an offer ending " is available", or a "
    // skipped" check. Any other outcome text makes the update command exit 1.
    return outcome == QStringLiteral("up to date") || outcome.endsWith(QStringLiteral(" is available"))
        || outcome.endsWith(QStringLiteral(" skipped"));
}

void printLine(QTextStream& out, const QString& line)
{
    out << line << '\n';
    // Flushes after each line so that text printed just before an exit call is already written
    // out.
    out.flush();
}

} // namespace

// --- arguments ---------------------------------------------------------------------------

bool DebugTools::hasFlag(const QString& flag, const QStringList& arguments)
{
    return ModeOutput::hasFlag(flag, arguments);
}

std::optional<QString> DebugTools::value(const QString& flag, const QStringList& arguments)
{
    return ModeOutput::valueAfter(flag, arguments);
}

std::optional<qsizetype> DebugTools::index(const QString& flag, const QStringList& arguments)
{
    // The first exact whole-argument match, argument 0 included.
    const qsizetype at = arguments.indexOf(flag);
    return at < 0 ? std::nullopt : std::optional<qsizetype>(at);
}

// --- dispatch ------------------------------------------------------------------------------

bool DebugTools::selectsMode(const QStringList& arguments)
{
    // Plain flags count wherever they appear.
    for (const char* flag : {"--diagnose", "--check-update", "--enable-shortcuts", "--sample", "--selftest"}) {
        if (hasFlag(QLatin1String(flag), arguments))
            return true;
    }
    // Flags that take a value count only when value() finds an argument after them.
    for (const char* flag :
         {"--mc-watch", "--space-watch", "--ax-dump", "--status-probe", "--switch", "--capture", "--render"}) {
        if (value(QLatin1String(flag), arguments))
            return true;
    }
    return false;
}

bool DebugTools::runEarlyCommand(const QStringList& arguments, Environment& environment)
{
    // The order decides the mode: with both "--diagnose" and "--check-update", only the diagnosis
    // runs.
    if (hasFlag(QStringLiteral("--diagnose"), arguments)) {
        environment.out << diagnosticsText(environment);
        environment.out << '\n';
        environment.out.flush();
        environment.exit(0);
        return true;
    }
    if (hasFlag(QStringLiteral("--check-update"), arguments)) {
        runUpdateCommand(arguments, environment);
        return true;
    }
    if (hasFlag(QStringLiteral("--enable-shortcuts"), arguments)) {
        // The exit status follows whether the write succeeded. The printed count is read afresh
        // and can be lower than desktopLimit.
        const bool wrote = SystemShortcuts::enableDesktopShortcuts(SystemShortcuts::desktopLimit);
        printLine(environment.out, QStringLiteral("wrote=%1 enabled=%2")
                                       .arg(boolText(wrote), QString::number(SystemShortcuts::enabledDesktopCount())));
        environment.exit(wrote ? 0 : 1);
        return true;
    }
    if (const auto logPath = value(QStringLiteral("--mc-watch"), arguments)) {
        // Uses the monitor the environment supplies, or the shared one when it supplies none.
        runMissionControlWatch(*logPath, environment.accessibility ? *environment.accessibility : Accessibility::shared(),
                               environment.exit);
        return true;
    }
    if (const auto logPath = value(QStringLiteral("--space-watch"), arguments)) {
        runSpaceWatch(*logPath, environment.exit);
        return true;
    }
    if (const auto logPath = value(QStringLiteral("--ax-dump"), arguments)) {
        runAccessibilityDump(*logPath, AxDump::optionsFrom(arguments), arguments, environment.exit);
        return true;
    }
    if (const auto logPath = value(QStringLiteral("--status-probe"), arguments)) {
        // Static, so the reference handed to the probe stays valid after this function returns.
        static InertCommands inert;
        runStatusProbe(*logPath, environment.commands ? *environment.commands : inert, environment.exit);
        return true;
    }
    if (const auto target = value(QStringLiteral("--switch"), arguments)) {
        // Without a step listener, steps go to a no-op, so the calls below need no null checks.
        const auto step = environment.commandStep ? environment.commandStep : [](const std::optional<QString>&) {};
        step(QStringLiteral("switch"));
        const QUrl link = environment.switchLink(*target);
        // Without a hand-over function the result counts as noCopy, and the switch stays with this
        // process.
        const LinkHandOver handed = environment.handOverLink ? environment.handOverLink(link) : LinkHandOver{.noCopy = true, .pid = 0, .problem = std::nullopt};
        // The quit request that ended the hand-over ends the process, and
        // says the step was cut short; nothing is switched here.
        if (handed.cutShort)
            return true;
        // Nothing listens and no copy holds the lock: the switch is left to
        // this process. A copy that runs, starts or quits never has its
        // switch done here, where it would pass for the copy's.
        if (!handed.noCopy) {
            const QString url = QString::fromUtf8(link.toEncoded());
            // A pid of 0 prints the copy without a pid.
            const QString copy = handed.pid ? QStringLiteral("Tessaroom (pid %1)").arg(handed.pid) : QStringLiteral("Tessaroom");
            if (handed.problem) {
                // Each newline-separated reason gets its own line, followed by a summary line, and
                // the exit status is 1. With no problem, the copy took the link and the exit
                // status is 0.
                for (const QString& reason : handed.problem->split(QLatin1Char('\n')))
                    printLine(environment.out, QStringLiteral("could not deliver the link: ") + reason);
                printLine(environment.out, copy + QStringLiteral(" did not take ") + url);
            } else {
                printLine(environment.out, QStringLiteral("asked %1 to open %2").arg(copy, url));
            }
            step(std::nullopt);
            environment.exit(handed.problem ? 1 : 0);
            return true;
        }
        // Another mode of the late dispatch runs instead of the switch.
        if (!switchRunsLate(arguments))
            step(std::nullopt);
    }
    return false;
}

std::optional<QString> DebugTools::stepAtStart(const QStringList& arguments)
{
    // runEarlyCommand's order: the first mode that matches runs.
    if (hasFlag(QStringLiteral("--diagnose"), arguments))
        return std::nullopt;
    // Follows the early dispatch order: "--diagnose" wins over "--check-update", so that pair
    // reports no step.
    if (hasFlag(QStringLiteral("--check-update"), arguments))
        return QStringLiteral("check");
    if (hasFlag(QStringLiteral("--enable-shortcuts"), arguments))
        return std::nullopt;
    for (const char* flag : {"--mc-watch", "--space-watch", "--ax-dump", "--status-probe"}) {
        if (value(QLatin1String(flag), arguments))
            return std::nullopt;
    }
    // Reports "switch" from the start even when the switch ends up running in the late pass.
    if (value(QStringLiteral("--switch"), arguments))
        return QStringLiteral("switch");
    return std::nullopt;
}

namespace {

// How long "--switch" keeps the process alive at the least, for the switch
// and its checks; a switch still under way keeps it longer.
constexpr double switchExitDelay = 2.5;

// A whole decimal number: an optional sign, then ASCII digits only, within
// the signed 64-bit range.
std::optional<qint64> wholeNumber(const QString& text)
{
    qsizetype position = 0;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        position = 1;
    // Rejects an empty string and a lone sign.
    if (position == text.size())
        return std::nullopt;
    for (qsizetype i = position; i < text.size(); ++i) {
        // Every character after the optional sign must be an ASCII digit: "3a" and "3.0" fail here
        // and are matched by name instead.
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // The digits can still exceed the 64-bit range: "9223372036854775808" leaves ok false, gives
    // none, and the argument is matched by name.
    const qint64 number = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// "--switch ARG" inside this process: by number first, else by name.
void switchInProcess(const QString& argument, LateModeContext& context)
{
    SpaceEngine& engine = context.engine;
    std::optional<Desktop> target;
    // "3" first tries desktop number 3. If no desktop has that number, the text "3" is matched
    // against names.
    if (const auto number = wholeNumber(argument))
        target = engine.desktopWithNumber(*number);
    if (!target)
        target = engine.bestDesktopMatching(argument);
    if (!target) {
        printLine(context.out, QStringLiteral("no desktop matches '%1'").arg(argument));
        // Reports the switch as done even for an unmatched argument, before the process exits 1.
        if (context.switched)
            context.switched();
        context.exit(1);
        return;
    }
    // The process ends once the switch landed and its checks had their time;
    // a switch that did not land ends it at once, as a failure.
    struct Progress {
        std::optional<bool> landed;
        bool waited = false;
    };
    // Shared between the switch callback and the timer because either can happen second, and
    // whichever comes second ends the process.
    const auto progress = std::make_shared<Progress>();
    const QString desktop = QStringLiteral("Desktop %1 '%2'").arg(QString::number(target->number), target->displayName());
    // On a failed landing this exits 1 at once. On success it exits only when the timer has
    // already run; otherwise the timer exits later.
    engine.switchTo(*target, QStringLiteral("cli"),
                    [progress, desktop, out = &context.out, exit = context.exit, switched = context.switched](bool landed) {
                        progress->landed = landed;
                        if (!landed)
                            printLine(*out, QStringLiteral("the switch to %1 did not land").arg(desktop));
                        if (switched)
                            switched();
                        if (!landed)
                            exit(1);
                        else if (progress->waited)
                            exit(0);
                    });
    printLine(context.out, QStringLiteral("switching to ") + desktop);
    // A switch that lands at 0.4 s ends the process here at 2.5 s, and one that lands at 3 s ends
    // it from the callback at 3 s. When landing is still unknown or false, this does nothing.
    runAfter(switchExitDelay, [progress, exit = context.exit] {
        progress->waited = true;
        if (progress->landed == true)
            exit(0);
    });
}

} // namespace

bool DebugTools::runLateCommand(const QStringList& arguments, LateModeContext& context)
{
    // Read before the dispatch because "--capture" also loads sample data, but without writing the
    // log line below.
    const bool sample = hasFlag(QStringLiteral("--sample"), arguments);
    if (const auto directory = value(QStringLiteral("--capture"), arguments)) {
        if (sample)
            SampleData::load(context.engine, SpaceStore::shared());
        capture(*directory, context);
        return true;
    }
    if (sample) {
        SampleData::load(context.engine, SpaceStore::shared());
        LogFile::switches().write(QStringLiteral("running on sample data for this session"));
    }
    if (const auto directory = value(QStringLiteral("--render"), arguments)) {
        // The rendering has to start on the application's main thread.
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
        renderAll(*directory, context);
        return true;
    }
    if (const auto target = value(QStringLiteral("--switch"), arguments)) {
        switchInProcess(*target, context);
        return true;
    }
    if (const auto position = index(QStringLiteral("--selftest"), arguments)) {
        std::optional<LogFile> transcript;
        // The next argument names the transcript unless it is another flag: "--selftest --sample"
        // runs without one, and a "--selftest" in last place runs without one too.
        if (*position + 1 < arguments.size() && !arguments[*position + 1].startsWith(QStringLiteral("--")))
            transcript.emplace(arguments[*position + 1], 0);
        SelfTest::run(context, std::move(transcript));
        return true;
    }
    return false;
}

// --- the update command ------------------------------------------------------------------

void DebugTools::runUpdateCommand(const QStringList& arguments, Environment& environment)
{
    Updates& updates = environment.updates;
    const bool download = hasFlag(QStringLiteral("--download"), arguments);
    // "--install" has no effect without "--download".
    const bool install = download && hasFlag(QStringLiteral("--install"), arguments);
    QTextStream& out = environment.out;
    const auto step = environment.commandStep ? environment.commandStep : [](const std::optional<QString>&) {};
    // Closes the open step before the process ends, so a quit after this point finds no step to
    // report as cut short.
    const auto exit = [step, end = environment.exit](int status) {
        step(std::nullopt);
        end(status);
    };
    const QString bundle = environment.bundlePath;
    step(QStringLiteral("check"));
    // The Updates object and the stream are captured by reference, so both must stay alive until
    // the last nested callback has run.
    updates.check([&updates, &out, step, exit, download, install, bundle](const QString& outcome) {
        printLine(out, QStringLiteral("check: ") + outcome);
        // The check's status carries through later steps: a successful download and install still
        // exit 1 after a bad check.
        const int checkStatus = isGoodOutcome(outcome) ? 0 : 1;
        // Ends after the check when no download was asked for or nothing is on offer.
        if (!download || !updates.available()) {
            exit(checkStatus);
            return;
        }
        step(QStringLiteral("download"));
        updates.download([&updates, &out, step, exit, install, bundle, checkStatus] {
            printLine(out, QStringLiteral("download: ") + phaseText(updates.phase()));
            const bool downloadFailed = updates.phase().kind == Updates::Phase::Kind::failed;
            if (!install) {
                // A failed download exits 1; otherwise the check's status stands.
                exit(downloadFailed ? 1 : checkStatus);
                return;
            }
            step(QStringLiteral("install"));
            updates.install([&updates, &out, exit, bundle, checkStatus] {
                // Outside a bundle the phase says why nothing was installed.
                printLine(out, bundle.isEmpty() ? QStringLiteral("install: ") + phaseText(updates.phase())
                                                : QStringLiteral("install: %1; the bundle at %2 is now %3")
                                                      .arg(phaseText(updates.phase()), bundle, bundleVersionOnDisk(bundle)));
                // A failed install exits 1; any other phase keeps the check's status.
                exit(updates.phase().kind == Updates::Phase::Kind::failed ? 1 : checkStatus);
            });
        });
    });
}

QString DebugTools::phaseText(const Updates::Phase& phase)
{
    switch (phase.kind) {
    case Updates::Phase::Kind::idle: return QStringLiteral("idle");
    // Prints the fraction through ModeOutput::number, for example downloading(0.5).
    case Updates::Phase::Kind::downloading: return QStringLiteral("downloading(%1)").arg(ModeOutput::number(phase.fraction));
    case Updates::Phase::Kind::ready:
        // The image path is printed as a file URL.
        return QStringLiteral("ready(%1)").arg(QUrl::fromLocalFile(phase.imagePath).toString());
    case Updates::Phase::Kind::installing: return QStringLiteral("installing");
    case Updates::Phase::Kind::failed: return QStringLiteral("failed(\"%1\")").arg(phase.failure);
    }
    return {};
}

// --- the other copy ------------------------------------------------------------------------

// --- diagnostics ---------------------------------------------------------------------------

QString DebugTools::frameText(double x, double y, double width, double height)
{
    // The four numbers become one rectangle formatted by ModeOutput::tuple.
    return ModeOutput::tuple(QRectF(x, y, width, height));
}

QString DebugTools::quotedList(const QStringList& items)
{
    QStringList quoted;
    for (const QString& item : items)
        quoted << QLatin1Char('"') + item + QLatin1Char('"');
    // Items are wrapped in quotes without escaping; an empty list prints as "[]".
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString DebugTools::diagnosticsText(const Environment& environment)
{
    const SpaceEngine& engine = environment.engine;
    const Settings& settings = environment.settings;
    QString text;
    const auto line = [&text](const QString& content) { text += content + QLatin1Char('\n'); };

    line(QStringLiteral("Tessaroom diagnostics"));
    // An absent trust query prints false, the same as an untrusted process.
    line(QStringLiteral("accessibility: %1  system desktop shortcuts: %2  move a space: %3 %4")
             .arg(boolText(environment.accessibilityTrusted ? environment.accessibilityTrusted() : false),
                  QString::number(SystemShortcuts::enabledDesktopCount()),
                  comboText(SystemShortcuts::Direction::left), comboText(SystemShortcuts::Direction::right)));
    const QList<platform::Screen> screens = platform::Screens::screens();
    QStringList frames;
    QStringList notches;
    for (const platform::Screen& screen : screens) {
        const QRectF& frame = screen.frame;
        frames << frameText(frame.x(), frame.y(), frame.width(), frame.height());
        // Only screens that report a notch add an entry, so the notch list can be empty while
        // screens are listed.
        if (const auto notch = NotchScreens::notchRect(screen))
            notches << screen.localizedName + QLatin1Char(' ') + ModeOutput::rectText(*notch);
    }
    line(QStringLiteral("screens: ") + quotedList(frames));
    line(QStringLiteral("notch: ") + quotedList(notches));
    // The tile line is left out when there is no callback or it returns none.
    if (environment.tileLine) {
        if (const auto tile = environment.tileLine())
            line(QStringLiteral("menu bar tile: ") + *tile);
    }
    // Displays are numbered from 0 in the engine's order.
    qsizetype position = 0;
    for (const SkyLight::Display& display : engine.displays()) {
        line(QStringLiteral("display %1 %2 current=%3")
                 .arg(QString::number(position++), display.uuid, QString::number(display.currentSpaceID)));
        for (const SkyLight::Space& space : display.spaces) {
            QString desktopPart;
            // A space with no matching desktop gets an empty desktop part, so its line ends after
            // the type.
            if (const auto desktop = engine.desktopWithID(space.id)) {
                desktopPart = QStringLiteral("→ Desktop %1 '%2' icon=%3 color=%4")
                                  .arg(QString::number(desktop->number), desktop->displayName(),
                                       desktop->icon().stringValue(), QString::number(desktop->meta().color.intValue()));
            }
            line(QStringLiteral("  space id=%1 msid=%2 type=%3 %4")
                     .arg(QString::number(space.id), QString::number(space.managedID), QString::number(space.type),
                          desktopPart));
        }
    }
    line(QStringLiteral("focused: %1  last: %2").arg(desktopName(engine.activeDesktop()), desktopName(engine.lastDesktop())));
    line(QStringLiteral("mission control open: ")
         + boolText(environment.missionControlOpen ? environment.missionControlOpen() : false));
    // One line that holds every toggle first and then every choice setting, each choice printed by
    // its case name.
    line(QStringLiteral("settings: hud=%1 hover=%2 track=%3 hudNumber=%4 mcLabels=%5 mcUnnamed=%6 mcNumber=%7")
             .arg(boolText(settings.hudEnabled()), boolText(settings.hoverEnabled()), boolText(settings.trackTime()),
                  boolText(settings.hudShowNumber()), boolText(settings.mcLabelsEnabled()),
                  boolText(settings.mcShowUnnamed()), boolText(settings.mcShowNumber()))
         + QStringLiteral(" mcPlacement=%1 style=%2 hoverZone=%3 notch=%4 notchSide=%5 notchContent=%6")
               .arg(caseName(settings.mcPlacement()), caseName(settings.menuBarStyle()), caseName(settings.hoverZone()),
                    boolText(settings.notchEnabled()), caseName(settings.notchSide()),
                    caseName(settings.notchContent())));
    return text;
}
