// Cutting one long name to a label's width, as the tile, menus and rows do on
// the main thread: the longest name the field takes (32,767 characters), of
// letters or of flags, into a narrow label, and 5,000 flags into a width they
// just miss. Each cut should take well under 50 ms.
#include "platform/OneLineText.h"

#include <QFont>
#include <QFontMetricsF>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype longestName = 32767;

QString flags(qsizetype count)
{
    QString text;
    for (qsizetype i = 0; i < count; ++i)
        text += i % 2 ? QStringLiteral("\U0001F1EB\U0001F1F7") : QStringLiteral("\U0001F1EF\U0001F1F5");
    return text;
}

void cut(benchmark::State& state, const QString& text, double width)
{
    const QFontMetricsF metrics{QFont()};
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::OneLineText::elided(text, metrics, width));
}

void cutLongestNameOfLetters(benchmark::State& state)
{
    cut(state, QString(longestName, QLatin1Char('w')), 180);
}
BENCHMARK(cutLongestNameOfLetters)->Unit(benchmark::kMillisecond);

// The width in points is the argument: a narrow label, and wide ones up to
// where the cut is no longer measured as it shows.
void cutLongestNameOfFlags(benchmark::State& state)
{
    cut(state, flags(longestName / 4), double(state.range(0)));
}
BENCHMARK(cutLongestNameOfFlags)->Arg(180)->Arg(600)->Arg(1000)->Arg(1400)->Unit(benchmark::kMillisecond);

void cutLongestNameOfDistinctCharacters(benchmark::State& state)
{
    QString text;
    for (qsizetype i = 0; i < longestName; ++i)
        text += QChar(char16_t(0x4E00 + i % 20000));
    cut(state, text, 1200);
}
BENCHMARK(cutLongestNameOfDistinctCharacters)->Unit(benchmark::kMillisecond);

void cutFlagsThatJustMissFitting(benchmark::State& state)
{
    const QString text = flags(5000);
    cut(state, text, QFontMetricsF{QFont()}.horizontalAdvance(text) - 1);
}
BENCHMARK(cutFlagsThatJustMissFitting)->Unit(benchmark::kMillisecond);

} // namespace
