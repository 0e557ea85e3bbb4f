// The menu-bar tile, its menu and the popover at realistic sizes, and one
// switch from the hotkey to the redrawn tile.
#include "BenchClock.h"
#include "Target.h"
#include "engine/SpaceEngine.h"
#include "menubar/MenuPopoverController.h"
#include "menubar/MenuPopoverView.h"
#include "menubar/StatusBarController.h"
#include "platform/KeyEvents.h"
#include "platform/Lifetime.h"
#include "platform/sim/StatusBar.h"
#include "platform/sim/World.h"
#include "store/Settings.h"
#include "store/SpaceStore.h"
#include "support/PlatformTest.h"
#include "switching/DesktopSwitcher.h"
#include "switching/HotkeyCenter.h"
#include "ui/AppCommands.h"
#include "update/Updates.h"

#include <QImage>
#include <QMenu>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// displays x perDisplay desktops, every third one named, appsPerDesktop apps on each.
class MenuBarWorld {
public:
    MenuBarWorld(int displays, int perDisplay, int appsPerDesktop)
        : clock_(startFreshProcess(home_.path(), benchStartTime))
    {
        auto& world = platform::sim::World::shared();
        world.clear();
        SpaceEngine::AppsMap apps;
        for (int d = 0; d < displays; ++d) {
            platform::sim::DisplaySpec display;
            display.uuid = QStringLiteral("DISPLAY-%1").arg(d);
            display.displayID = quint32(d + 1);
            display.frame = QRectF(d * 1512.0, 0, 1512, 982);
            for (int s = 0; s < perDisplay; ++s) {
                const quint64 id = quint64(d * 100 + s + 1);
                display.spaces.append({id, qint64(id), 0, {}});
                if (s % 3 == 0)
                    SpaceStore::shared().change(qint64(id), [&](SpaceMeta& meta) {
                        meta.name = QStringLiteral("Desktop name %1").arg(id);
                    });
                QList<SpaceApp> list;
                for (int a = 0; a < appsPerDesktop; ++a) {
                    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
                    icon.fill(QColor::fromHsv((a * 37) % 360, 200, 220));
                    list << SpaceApp{qint32(1000 + a), QStringLiteral("App %1").arg(a), icon,
                                     a == 0 ? std::optional<QString>(QStringLiteral("2")) : std::nullopt};
                }
                apps.insert(id, list);
            }
            display.currentSpaceID = quint64(d * 100 + 1);
            world.addDisplay(display);
        }
        SpaceEngine::shared().refresh(false);
        SpaceEngine::shared().setSampleApps(apps);
    }
    ~MenuBarWorld() { platform::resetSharedInstances(); }

    platform::ManualScheduler& clock() { return clock_; }

private:
    QTemporaryDir home_;
    platform::ManualScheduler& clock_;
};

void switchTo(quint64 spaceID)
{
    platform::sim::World::shared().setCurrentSpace(QStringLiteral("DISPLAY-0"), spaceID);
    SpaceEngine::shared().refresh(false);
}

void BM_TileRenderAfterSwitch(benchmark::State& state)
{
    MenuBarWorld world(1, 16, 3);
    StatusBarController tile(InertCommands::shared());
    quint64 next = 2;
    for (auto _ : state) {
        state.PauseTiming();
        switchTo(next);
        next = next == 2 ? 3 : 2;
        state.ResumeTiming();
        tile.render();
    }
    BenchTarget::report(state, tile.button()->image().devicePixelRatio() == 2, "the tile was not drawn at scale 2");
}
BENCHMARK(BM_TileRenderAfterSwitch)->Unit(benchmark::kMicrosecond);

void BM_TileRenderWithoutChange(benchmark::State& state)
{
    MenuBarWorld world(1, 16, 3);
    StatusBarController tile(InertCommands::shared());
    tile.render();
    for (auto _ : state)
        tile.render();
}
BENCHMARK(BM_TileRenderWithoutChange)->Unit(benchmark::kMicrosecond);

void BM_BuildMenu48Desktops(benchmark::State& state)
{
    MenuBarWorld world(3, 16, 3);
    StatusBarController tile(InertCommands::shared());
    for (auto _ : state)
        tile.buildMenu();
    state.counters["items"] = double(tile.menu().items().size());
}
BENCHMARK(BM_BuildMenu48Desktops)->Unit(benchmark::kMicrosecond);

// The tray's menu from the click to its first picture, as a desktop session
// shows it on a 1,920-point screen: the items, the Qt menu cut to the
// screen and one paint. The first argument 0 names the first three of four
// desktops with 160 flags, 120 family emoji and 150 skin-toned thumbs (the
// first, current, one shows in the heading and the Edit item too); 1 with
// plain words, for comparison. The second, 1, renames them before each
// opening (a number before each name), so no title was cut or drawn before. Colour emoji are measured and drawn
// from a bitmap font, far dearer per character than letters.
void BM_TrayMenuAppears(benchmark::State& state)
{
    MenuBarWorld world(1, 4, 3);
    const bool emoji = state.range(0) == 0;
    const bool renamed = state.range(1) == 1;
    QString flags;
    for (int i = 0; i < 160; ++i)
        flags += i % 2 ? QStringLiteral("\U0001F1EB\U0001F1F7") : QStringLiteral("\U0001F1EF\U0001F1F5");
    const QStringList names = emoji
        ? QStringList{flags, QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466").repeated(120),
                      QStringLiteral("\U0001F44D\U0001F3FD").repeated(150)}
        : QStringList{QStringLiteral("Quarterly planning and review ").repeated(4),
                      QStringLiteral("Research notes ").repeated(4), QStringLiteral("Mail and chat ").repeated(4)};
    static int round = 0; // on across repetitions: no name comes back
    const auto rename = [&] {
        ++round;
        for (qsizetype i = 0; i < names.size(); ++i) {
            SpaceStore::shared().change(qint64(i + 1), [&](SpaceMeta& meta) {
                meta.name = (renamed ? QString::number(round) : QString()) + names[i];
            });
        }
        SpaceEngine::shared().refresh(false);
    };
    rename();
    StatusBarController tile(InertCommands::shared());
    QSize shownSize;
    for (auto _ : state) {
        if (renamed) {
            state.PauseTiming();
            rename();
            state.ResumeTiming();
        }
        tile.buildMenu();
        std::unique_ptr<QMenu> menu(platform::sim::makeQtMenu(tile.menu().items(), 1920));
        menu->resize(menu->sizeHint());
        QImage picture(menu->size(), QImage::Format_ARGB32_Premultiplied);
        menu->render(&picture);
        shownSize = menu->size();
    }
    state.counters["width"] = shownSize.width();
    BenchTarget::report(state, shownSize.width() <= 1920, "the menu is wider than the screen");
}
BENCHMARK(BM_TrayMenuAppears)->Args({0, 1})->Args({0, 0})->Args({1, 1})->Args({1, 0})->Unit(benchmark::kMillisecond);

void BM_PopoverFirstOpen(benchmark::State& state)
{
    MenuBarWorld world(3, 16, 10);
    for (auto _ : state) {
        state.PauseTiming();
        auto popover = std::make_unique<MenuPopoverController>(InertCommands::shared(), Updates::shared());
        state.ResumeTiming();
        popover->show(QRectF(1400, 958, 40, 24), PopoverPage::list());
        state.PauseTiming();
        popover.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PopoverFirstOpen)->Unit(benchmark::kMillisecond);

void BM_PopoverLaterOpen(benchmark::State& state)
{
    MenuBarWorld world(3, 16, 10);
    MenuPopoverController popover(InertCommands::shared(), Updates::shared());
    popover.show(QRectF(1400, 958, 40, 24), PopoverPage::list());
    world.clock().runPending();
    for (auto _ : state) {
        state.PauseTiming();
        popover.close();
        world.clock().runPending(); // the app re-read queued by the last opening
        state.ResumeTiming();
        popover.show(QRectF(1400, 958, 40, 24), PopoverPage::list());
    }
    BenchTarget::report(state, popover.view()->rows().size() == 48, "the list did not hold 48 rows");
}
BENCHMARK(BM_PopoverLaterOpen)->Unit(benchmark::kMillisecond);

// Hotkey press -> hotkey handler -> engine step -> switcher -> window
// server -> engine refresh -> tile redrawn. The simulated animation delay
// passes on the manual clock and costs no real time.
void BM_SwitchEndToEnd(benchmark::State& state)
{
    MenuBarWorld world(1, 16, 3);
    DesktopSwitcher::installAsEngineSwitcher();
    SpaceEngine::shared().setSwitcher(nullptr);
    const Hotkey next{124, 0x1800}; // Control-Option-Right
    HotkeyCenter::shared().registerHotkey(next, [] { SpaceEngine::shared().step(1); });
    StatusBarController tile(InertCommands::shared());
    tile.render();
    int redrawn = 0;
    for (auto _ : state) {
        const auto before = tile.rendered();
        for (bool down : {true, false}) {
            auto event = platform::KeyEvents::createKeyboardEvent(nullptr, quint16(next.keyCode), down);
            platform::KeyEvents::setFlags(*event, next.eventModifiers());
            platform::KeyEvents::post(platform::EventTapLocation::hid, *event);
        }
        world.clock().advance(1.0);
        if (tile.rendered() != before)
            ++redrawn;
    }
    state.counters["redrawn"] = double(redrawn) / double(state.iterations());
}
BENCHMARK(BM_SwitchEndToEnd)->Unit(benchmark::kMillisecond);

} // namespace
