// The Mission Control labels' hot paths: the layout pass that runs up to 30
// times a second while Mission Control is open, and the pill painter.
#include "BenchClock.h"
#include "Target.h"
#include "engine/SpaceEngine.h"
#include "missioncontrol/MissionControlOverlay.h"
#include "missioncontrol/PillPainter.h"
#include "platform/Lifetime.h"
#include "platform/sim/MissionControl.h"
#include "platform/sim/World.h"
#include "store/Settings.h"
#include "support/PlatformTest.h"
#include "switching/Accessibility.h"
#include "ui/KitFonts.h"
#include "ui/Theme.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The two layout benchmarks only measure when the overlay holds one pill per desktop, that is 3 ×
// 16 = 48 pills.
constexpr int displayCount = 3;
constexpr int desktopsPerDisplay = 16;

// Three displays of sixteen desktops with Mission Control open and expanded.
class OpenMissionControl {
public:
    // The world is built and Mission Control opened and expanded before the overlay is made, so
    // the overlay starts with every display and desktop in place.
    OpenMissionControl()
    {
        startFreshProcess(home_.path(), benchStartTime);
        KitFonts::install();
        auto& world = platform::sim::World::shared();
        world.clear();
        for (int d = 0; d < displayCount; ++d) {
            platform::sim::DisplaySpec display;
            display.uuid = QStringLiteral("DISPLAY-%1").arg(d);
            display.displayID = quint32(d + 1);
            display.frame = QRectF(d * 1920.0, 0, 1920, 1080);
            for (int s = 0; s < desktopsPerDisplay; ++s) {
                // Ids are d × 100 + s + 1: display 0 gets 1 to 16 and display 2 gets 201 to 216,
                // which stay distinct while there are fewer than 100 desktops per display.
                const quint64 id = quint64(d * 100 + s + 1);
                display.spaces.append({id, qint64(id), 0, {}});
            }
            world.addDisplay(display);
        }
        platform::Scheduler::current().schedule(0, [] {});
        SpaceEngine::shared().refresh(false);
        auto& mc = platform::sim::MissionControl::shared();
        mc.setBehavior({.expandDelay = -1});
        mc.open();
        mc.expand();
        overlay_ = std::make_unique<MissionControlOverlay>(SpaceEngine::shared(), Settings::shared(),
                                                          Accessibility::shared());
    }
    ~OpenMissionControl()
    {
        // The overlay was made from the shared engine, settings and accessibility, so it is
        // destroyed before those shared instances are reset.
        overlay_.reset();
        platform::resetSharedInstances();
    }

    MissionControlOverlay& overlay() { return *overlay_; }
    // Sums the pills over every display's entry in the last layout; with every desktop labelled
    // this gives 48.
    qsizetype pillCount() const
    {
        qsizetype count = 0;
        for (const auto& [uuid, pills] : overlay_->lastPills())
            count += pills.size();
        return count;
    }

private:
    QTemporaryDir home_;
    std::unique_ptr<MissionControlOverlay> overlay_;
};

void BM_LayoutPassUnchanged(benchmark::State& state)
{
    OpenMissionControl open;
    // One pass before the check fills lastPills, and the timed passes then see no position change.
    open.overlay().layoutPass();
    if (open.pillCount() != displayCount * desktopsPerDisplay) {
        // cannotMeasure reports the miss and runs the loop out itself, so the benchmark must
        // return without entering its own loop.
        BenchTarget::cannotMeasure(state, "not every desktop got a pill");
        return;
    }
    // Sets target_missed to 0 so every repetition reports the same counters.
    BenchTarget::measured(state);
    for (auto _ : state)
        open.overlay().layoutPass();
}
BENCHMARK(BM_LayoutPassUnchanged)->Unit(benchmark::kMicrosecond);

void BM_LayoutPassAllMoved(benchmark::State& state)
{
    OpenMissionControl open;
    auto& world = platform::sim::World::shared();
    // The original positions are read once, so each step offsets from them rather than drifting
    // further.
    const QList<platform::AX::Element> buttons = platform::sim::MissionControl::shared().buttons();
    QList<QPointF> positions;
    for (const auto& button : buttons) {
        QVariant position;
        platform::AX::copyAttributeValue(button, QStringLiteral("AXPosition"), &position);
        positions.append(position.toPointF());
    }
    open.overlay().layoutPass();
    if (open.pillCount() != displayCount * desktopsPerDisplay) {
        BenchTarget::cannotMeasure(state, "not every desktop got a pill");
        return;
    }
    BenchTarget::measured(state);
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++step;
        for (qsizetype i = 0; i < buttons.size(); ++i)
            world.setElementAttribute(buttons[i], QStringLiteral("AXPosition"),
                                      positions[i] + QPointF(step % 2 ? 6 : 0, 0));
        state.ResumeTiming();
        open.overlay().layoutPass();
    }
}
BENCHMARK(BM_LayoutPassAllMoved)->Unit(benchmark::kMicrosecond);

// textWidth is the width less both paddings of 9: for width 96 it is 78.
PillMetrics metrics(double width)
{
    return {.width = width, .height = 21, .scale = 1, .contentWidth = width, .padding = 9, .glyphSize = 13, .gap = 5,
            .textWidth = width - 18};
}

void BM_PainterCacheHit(benchmark::State& state)
{
    OpenMissionControl open;
    const Desktop desktop = SpaceEngine::shared().desktops().first();
    const QFont font = Theme::font(11.5, QFont::DemiBold);
    PillPainter painter;
    // This first call draws and fills the cache; the timed calls pass the same arguments, so
    // drawCount stays 1 only if each of them hit.
    painter.image(desktop, desktop.displayName(), font, nullptr, metrics(96), 2, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(painter.image(desktop, desktop.displayName(), font, nullptr, metrics(96), 2, false));
    BenchTarget::report(state, painter.drawCount() == 1, "the cache missed");
}
BENCHMARK(BM_PainterCacheHit)->Unit(benchmark::kMicrosecond);

void BM_PainterMissAtScale2(benchmark::State& state)
{
    OpenMissionControl open;
    const Desktop desktop = SpaceEngine::shared().desktops().first();
    const QFont font = Theme::font(11.5, QFont::DemiBold);
    for (auto _ : state) {
        // A new painter each iteration starts with an empty cache, so every timed call draws at
        // scale 2.
        PillPainter painter;
        benchmark::DoNotOptimize(painter.image(desktop, desktop.displayName(), font, nullptr, metrics(96), 2, false));
    }
}
BENCHMARK(BM_PainterMissAtScale2)->Unit(benchmark::kMicrosecond);

} // namespace
