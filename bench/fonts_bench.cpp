// What the kit's edited fonts cost every running copy of the app, on a first
// start (an empty font cache) and a later one (the cache the first filled):
// - BM_IdleFontMemory: the idle app's private dirty memory (Private_Dirty of
//   /proc/<pid>/smaps_rollup) and resident size, about 2 s after it said
//   "launched" (offscreen, a private home, as the link benchmarks start it).
//   Target: both starts within 1 MB of the app before it edited fonts.
// - BM_FontSetUp: how long KitFonts::install takes. It runs once per
//   process, so each start is a child run of this program that times it
//   (fontSetUpChild); the font database is loaded before the clock starts,
//   as the first font the app asks for loads it either way. Target: the
//   later start within half of what editing the fonts at every start took.
// Figures are counters in MB and ms.
#include "RunningApp.h"
#include "Target.h"
#include "ui/KitFonts.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <limits>
#include <optional>

#include <unistd.h>

namespace {

// The idle app at 580c8cb, the last commit before the kit edited fonts,
// measured as BM_IdleFontMemory measures (12 starts: 6.40 to 6.44 MB; 6.8 to
// 6.9 MB after a minute's idle).
constexpr double privateDirtyBeforeEditsMB = 6.4;
constexpr double fontMemoryAllowanceMB = 1;
// Editing the fonts in memory at every start, as the app did before it kept
// the edited copies: 14 to 15 ms here.
constexpr double editInMemoryMs = 14;
// Names the font cache of a child run of this program that times the font
// set-up and prints it; read only here.
constexpr char fontSetUpVariable[] = "TESSAROOM_BENCH_FONT_SETUP";

std::optional<double> megabytes(std::optional<double> kilobytes)
{
    return kilobytes ? std::optional(*kilobytes / 1024) : std::nullopt;
}

void BM_IdleFontMemory(benchmark::State& state)
{
    for (auto _ : state) {
        // Pages of a file not yet written back count as private dirty memory
        // of every process that maps them: a freshly linked app's own.
        ::sync();
        QTemporaryDir cacheHome;
        std::optional<double> privateDirty[2];
        std::optional<double> resident[2];
        for (int start = 0; start < 2; ++start) {
            RunningApp app(cacheHome.path());
            if (!app.start())
                break;
            privateDirty[start] = megabytes(app.kilobytes("smaps_rollup", "Private_Dirty"));
            resident[start] = megabytes(app.kilobytes("smaps_rollup", "Rss"));
        }
        const double unknown = std::numeric_limits<double>::quiet_NaN();
        state.counters["first_private_dirty_MB"] = privateDirty[0].value_or(unknown);
        state.counters["first_rss_MB"] = resident[0].value_or(unknown);
        state.counters["later_private_dirty_MB"] = privateDirty[1].value_or(unknown);
        state.counters["later_rss_MB"] = resident[1].value_or(unknown);
        const double limit = privateDirtyBeforeEditsMB + fontMemoryAllowanceMB;
        const auto within = [limit](const std::optional<double>& megabytes) { return megabytes && *megabytes <= limit; };
        BenchTarget::report(state, within(privateDirty[0]) && within(privateDirty[1]),
                            "the idle app's private dirty memory on a first and a later start at most "
                                + QString::number(limit).toStdString() + " MB (both launched and were measured)");
    }
}
BENCHMARK(BM_IdleFontMemory)->Unit(benchmark::kSecond)->Iterations(1);

// KitFonts::install's time in ms in a child run with this cache home; none
// when the child did not tell it.
std::optional<double> fontSetUpMs(const QString& cacheHome)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(fontSetUpVariable), cacheHome);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(30000) || child.exitCode() != 0)
        return std::nullopt;
    bool ok = false;
    const double ms = child.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? std::optional(ms) : std::nullopt;
}

void BM_FontSetUp(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir cacheHome;
        const std::optional<double> first = fontSetUpMs(cacheHome.path());
        const std::optional<double> later = fontSetUpMs(cacheHome.path());
        const double unknown = std::numeric_limits<double>::quiet_NaN();
        state.counters["first_ms"] = first.value_or(unknown);
        state.counters["later_ms"] = later.value_or(unknown);
        BenchTarget::report(state, first && later && *later <= editInMemoryMs / 2,
                            "a later start's font set-up at most " + QString::number(editInMemoryMs / 2).toStdString()
                                + " ms (both starts reported it)");
    }
}
BENCHMARK(BM_FontSetUp)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

std::optional<int> fontSetUpChild()
{
    const QByteArray cacheHome = qgetenv(fontSetUpVariable);
    if (cacheHome.isEmpty())
        return std::nullopt;
    qputenv("XDG_CACHE_HOME", cacheHome);
    benchmark::DoNotOptimize(QFontDatabase::families());
    const auto start = std::chrono::steady_clock::now();
    KitFonts::install();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
    return 0;
}
