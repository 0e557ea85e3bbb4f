// Cutting and wrapping one long name as the tile, menus, rows and tooltips do
// on the main thread: the longest name the field takes (32,767 characters),
// of letters, of flags or of distinct characters, into labels of several
// widths; the names of emoji the tray menu was slow with; a name that just
// misses a screen-wide label. Every answer is measured, so a cut costs
// about three layouts of its shown width (whether the name fits, the cut,
// and the one after it), whatever the length of the name: a few
// milliseconds for letters, and about 0.1 ms per colour emoji and layout,
// since the toolkit decodes an emoji's bitmap afresh each time it lays one
// out. Labels up to a menu title's width should cut in well under 50 ms.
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

// The tray menu's names: 160 flags, 120 family emoji, 150 skin-toned thumbs.
QString emojiName(qsizetype kind)
{
    switch (kind) {
    case 0:
        return flags(160);
    case 1:
        return QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466").repeated(120);
    default:
        return QStringLiteral("\U0001F44D\U0001F3FD").repeated(150);
    }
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

// The width in points is the argument: a narrow label, and wide ones.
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

// The name of emoji (argument 0: flags, 1: families, 2: skin tones) into a
// menu title's room (360 points) and a screen-wide label.
void cutEmojiName(benchmark::State& state)
{
    cut(state, emojiName(state.range(0)), double(state.range(1)));
}
BENCHMARK(cutEmojiName)->ArgsProduct({{0, 1, 2}, {360, 1900}})->Unit(benchmark::kMillisecond);

// 150 flags into a label a point narrower: the sums say it may fit, so the
// name is measured whole, and then its cut.
void cutFlagsThatJustMissFitting(benchmark::State& state)
{
    const QString text = flags(150);
    cut(state, text, QFontMetricsF{QFont()}.horizontalAdvance(text) - 1);
}
BENCHMARK(cutFlagsThatJustMissFitting)->Unit(benchmark::kMillisecond);

// A tooltip's lines on a 1,900-point screen: the names of emoji, and the
// longest name of one word, all of which a tooltip shows.
void wrapName(benchmark::State& state)
{
    const QFontMetricsF metrics{QFont()};
    const QString text = state.range(0) < 3 ? emojiName(state.range(0))
                                            : QStringLiteral("Start ") + QString(longestName - 6, QLatin1Char('w'));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::OneLineText::wrapped(text, metrics, 1900));
}
BENCHMARK(wrapName)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
