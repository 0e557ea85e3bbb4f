#include "BenchClock.h"
#include "debug/Renders.h"
#include "engine/SpaceEngine.h"
#include "platform/Lifetime.h"
#include "settings/SettingsServices.h"
#include "store/SpaceStore.h"
#include "support/PlatformTest.h"
#include "ui/AppCommands.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The long emoji names of the tray menu's benchmark: 160 flags, 120 family
// emoji and 150 skin-toned thumbs, each laid out from a colour bitmap font.
QStringList longEmojiNames()
{
    QString flags;
    for (int i = 0; i < 160; ++i)
        flags += i % 2 ? QStringLiteral("\U0001F1EB\U0001F1F7") : QStringLiteral("\U0001F1EF\U0001F1F5");
    return {flags, QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466").repeated(120),
            QStringLiteral("\U0001F44D\U0001F3FD").repeated(150)};
}

// The whole "--render" run in the default simulated world, seven desktops
// named: every picture drawn, encoded and written. 0: plain words; 1: the
// first three named with long emoji names, so every surface cuts and draws
// them.
void RenderAllFourteenPictures(benchmark::State& state)
{
    QTemporaryDir home;
    startFreshProcess(home.path(), benchStartTime);
    SpaceEngine& engine = SpaceEngine::shared();
    engine.refresh(false);
    QStringList names{"Mail", "Code", "Research", "Design", "Music", "Chat", "Deep Work"};
    if (state.range(0) == 1) {
        const QStringList emoji = longEmojiNames();
        for (qsizetype i = 0; i < emoji.size(); ++i)
            names[i] = emoji[i];
    }
    for (qsizetype i = 0; i < engine.desktops().size() && i < names.size(); ++i) {
        SpaceStore::shared().change(engine.desktops()[i].managedID(),
                                    [&](SpaceMeta& meta) { meta.name = names[i]; });
    }
    const SettingsServices shared = SettingsServices::shared();
    InertCommands commands;
    const RenderSources sources{shared.engine, shared.settings, shared.store, shared.access, shared.updates, commands};
    QTemporaryDir out;
    int written = 0;
    for (auto _ : state) {
        written = 0;
        Renders::renderAll(out.path(), sources, [&](const QString& line) { written += line.startsWith("wrote"); });
    }
    state.counters["pictures"] = written;
    platform::resetSharedInstances();
}
BENCHMARK(RenderAllFourteenPictures)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
