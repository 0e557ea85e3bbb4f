/*
 * Tests the time-tracking settings page. Its toggle and idle picker write to Settings and follow
 * later changes. Each desktop gets a totals row with a duration label and a bar sized by its share
 * of all time. Reset zeroes the times, and CSV export goes through a simulated save panel that
 * raises an alert when a write fails. Each test lays out desktops and stores metadata, then builds
 * the page from services() and drives it by clicks or exportCSV(). Any save-panel answer is queued
 * before the call that shows the panel.
 */
#include "SettingsTest.h"

#include "platform/AtomicFile.h"
#include "platform/EventSource.h"
#include "platform/sim/DialogScript.h"
#include "settings/TimeBar.h"
#include "settings/TimeTotalsRow.h"
#include "settings/TimeTrackingPage.h"
#include "store/Settings.h"
#include "support/ShownText.h"
#include "ui/AccentButton.h"
#include "ui/DarkToggle.h"
#include "ui/SegmentPicker.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QUrl>

using platform::ModalResponse;
using platform::sim::SavePanelAnswer;

namespace {

class TimeTrackingPageTest : public SettingsTest {
protected:
    // Builds metadata that carries only a name and a tracked time, which is all the totals rows
    // and the CSV read.
    static SpaceMeta timed(const QString& name, double seconds)
    {
        SpaceMeta meta;
        meta.name = name;
        meta.seconds = seconds;
        return meta;
    }

    static QByteArray read(const QString& path)
    {
        QFile file(path);
        // An unopenable file yields an empty array, so a missing export matches only an expected
        // empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void answerSave(const QString& path)
    {
        // Queues an OK answer pointing at the path for the next save panel; it must run before the
        // export that shows that panel.
        platform::sim::answerNextSavePanel({ModalResponse::ok, QUrl::fromLocalFile(path)});
    }

    static QStringList durations(const TimeTrackingPage& page)
    {
        QStringList texts;
        // Collects the duration label of each row in row order, for comparing whole lists at once.
        for (TimeTotalsRow* row : page.totals())
            texts << row->durationLabel()->text();
        return texts;
    }
};

} // namespace

// --- controls ------------------------------------------------------------------

TEST_F(TimeTrackingPageTest, ToggleAndIdlePickerWriteTheirSettingsAndFollowThem)
{
    // Two desktops and no stored settings: the page shows the defaults, tracking on and 3 minutes
    // idle.
    layOut({2});
    TimeTrackingPage page(services());
    EXPECT_TRUE(page.trackToggle()->isOn());
    EXPECT_EQ(page.idlePicker()->selection().toLongLong(), 3);
    QStringList labels;
    for (const auto& option : page.idlePicker()->options())
        labels << option.second;
    EXPECT_EQ(labels, QStringList({"1 min", "3 min", "5 min", "10 min"}));

    click(*page.trackToggle());
    EXPECT_FALSE(Settings::shared().trackTime());
    // Segment 3 is the fourth option, "10 min".
    const QRectF tenMinutes = page.idlePicker()->segmentRect(3);
    leftClick(*page.idlePicker(), tenMinutes.center());
    EXPECT_EQ(Settings::shared().idleMinutes(), 10);

    // Settings changed elsewhere reach the page only once the clock runs its pending work, so the
    // checks come after runPending().
    Settings::shared().setTrackTime(true);
    Settings::shared().setIdleMinutes(1);
    clock().runPending();
    EXPECT_TRUE(page.trackToggle()->isOn());
    EXPECT_EQ(page.idlePicker()->selection().toLongLong(), 1);
}

// --- totals --------------------------------------------------------------------

TEST_F(TimeTrackingPageTest, RowsShowNamesOnOneLineDurationsAndSharesOfAllTime)
{
    const QStringList names = awkwardNames() + QStringList{longName()};
    // Three plain desktops plus one per awkward name; desktop 3 gets no metadata and desktops 4 on
    // carry the names.
    layOut({3 + int(names.size())});
    // 3725.9 s shows as "1h 2m": 3600 s make the hour and 125.9 s leave 2 whole minutes, with
    // seconds dropped. 59.9 s shows as "59s", so seconds are cut, not rounded.
    store(1, timed("Code", 3725.9));
    store(2, timed({}, 59.9));
    for (int i = 0; i < names.size(); ++i)
        store(4 + i, timed(names[i], 60));
    TimeTrackingPage page(services());
    page.resize(824, page.sizeHint().height());
    render(page);
    const QList<TimeTotalsRow*>& rows = page.totals();
    ASSERT_EQ(rows.size(), 3 + names.size());
    EXPECT_EQ(rows[0]->nameLabel()->text(), "Code");
    // An unnamed desktop shows the fallback "Desktop N".
    EXPECT_EQ(rows[1]->nameLabel()->text(), "Desktop 2");
    EXPECT_EQ(durations(page), QStringList({"1h 2m", "59s", "0s"}) + QStringList(names.size(), "1m"));
    // Each name on one line of a row as high as any; only a cut one has a tip.
    EXPECT_TRUE(eachShowsOnOneLine([&](const QString& one) {
        TimeTotalsRow& row = *rows[3 + names.indexOf(one)];
        EXPECT_EQ(row.height(), rows[0]->height());
        return drawnTexts(row);
    }));
    EXPECT_TRUE(rows.last()->nameLabel()->toolTip().startsWith(QStringLiteral("Start xxx")));
    EXPECT_TRUE(tipStaysOnTheScreen(*rows.last()->nameLabel()));
    EXPECT_TRUE(rows[0]->nameLabel()->toolTip().isEmpty());

    // A bar's fill is its row's share of the sum over every desktop; desktop 3, with no time,
    // still gets the 4-pixel minimum.
    const double total = 3725.9 + 59.9 + 60 * names.size();
    const TimeBar* first = rows[0]->bar();
    EXPECT_GT(first->width(), 100);
    EXPECT_NEAR(first->fillWidth(), first->width() * 3725.9 / total, 1e-9);
    EXPECT_DOUBLE_EQ(rows[2]->bar()->fillWidth(), 4);
    keep(page, "time_tracking");
}

TEST_F(TimeTrackingPageTest, NothingTrackedShowsStubsAndZeroDurations)
{
    layOut({2});
    TimeTrackingPage page(services());
    EXPECT_EQ(durations(page), QStringList({"0s", "0s"}));
    // With no time tracked the scale is 1, a zero share fills the 4-pixel minimum, and a share of
    // 0.5 on 500 fills 250.
    EXPECT_DOUBLE_EQ(TimeBar::scale(0), 1);
    EXPECT_DOUBLE_EQ(TimeBar::fillWidth(500, 0, 1), 4);
    EXPECT_DOUBLE_EQ(TimeBar::fillWidth(500, 0.5, 1), 250);
}

TEST_F(TimeTrackingPageTest, ResetTimesZeroesEveryDesktopAtOnceAndKeepsTheNames)
{
    layOut({2});
    store(1, timed("Code", 4000));
    store(2, timed({}, 100));
    TimeTrackingPage page(services());
    // Reset acts on a single click with no confirmation, zeroing seconds while keeping names.
    click(*page.resetButton());
    EXPECT_EQ(desktop(1).meta().seconds, 0);
    EXPECT_EQ(desktop(1).meta().name, "Code");
    EXPECT_EQ(desktop(2).meta().seconds, 0);
    EXPECT_EQ(durations(page), QStringList({"0s", "0s"}));
    EXPECT_TRUE(platform::sim::shownConfirmations().empty());
}

// --- export ----------------------------------------------------------------------

TEST_F(TimeTrackingPageTest, ExportWritesEveryDesktopWhereTheUserChose)
{
    // Two groups give desktops 1 to 3. Entry 99999 exists in the store but is not laid out, so it
    // gets no CSV row.
    layOut({2, 1});
    store(1, timed("Code", 3725.9));
    store(3, timed("Mail \"work\"", 5400));
    // Metadata of a desktop that is gone is not exported.
    store().change(99999, [](SpaceMeta& meta) { meta.name = "Gone"; });
    TimeTrackingPage page(services());
    const QString path = home() + "/Tessaroom time.csv";
    answerSave(path);
    click(*page.exportButton());

    const auto panels = platform::sim::shownSavePanels();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].nameFieldStringValue, "Tessaroom time.csv");
    EXPECT_EQ(panels[0].allowedContentTypes, QStringList({platform::UTType::commaSeparatedText}));
    // Seconds are cut to whole numbers and hours rounded to two places: 3725.9 s gives 3725 and
    // 1.03, 5400 s gives 1.50. Names are quoted with inner quotes doubled, and an unnamed desktop
    // gets its fallback name.
    EXPECT_EQ(read(path), QByteArray("desktop,name,seconds,hours\n"
                                     "1,\"Code\",3725,1.03\n"
                                     "2,\"Desktop 2\",0,0.00\n"
                                     "3,\"Mail \"\"work\"\"\",5400,1.50\n"));
    EXPECT_TRUE(platform::sim::shownAlerts().empty());
    EXPECT_EQ(page.exportButton()->text(), QStringLiteral("Export CSV\u2026"));
    EXPECT_TRUE(page.exportButton()->isProminent());
    EXPECT_FALSE(page.resetButton()->isProminent());
}

TEST_F(TimeTrackingPageTest, TheSavePanelOpensInTheFolderUsedLastElseTheHomeFolder)
{
    layOut({1});
    TimeTrackingPage page(services());
    // The folder must exist before the first save so that saving there succeeds and the folder is
    // remembered.
    const QString exports = home() + "/exports";
    ASSERT_TRUE(QDir().mkpath(exports));
    answerSave(exports + "/t.csv");
    page.exportCSV();
    platform::sim::answerNextSavePanel({ModalResponse::cancel, {}});
    page.exportCSV();
    answerSave(exports + "/u.csv");
    page.exportCSV();
    // A folder where the save failed is not remembered.
    answerSave("/proc/t.csv");
    page.exportCSV();
    platform::sim::answerNextSavePanel({ModalResponse::cancel, {}});
    page.exportCSV();
    // A folder that is gone is not used.
    ASSERT_TRUE(QDir(exports).removeRecursively());
    platform::sim::answerNextSavePanel({ModalResponse::cancel, {}});
    page.exportCSV();

    QStringList folders;
    for (const platform::sim::ShownSavePanel& panel : platform::sim::shownSavePanels())
        folders << panel.directory;
    // Six panels in order: home before any save; exports after t.csv; exports after a cancel;
    // exports before the failing /proc save; exports again because the failed folder was not kept;
    // home once exports is gone.
    EXPECT_EQ(folders, QStringList({home(), exports, exports, exports, exports, home()}));
}

TEST_F(TimeTrackingPageTest, ExportIncludesTheTimeSinceTheLastSample)
{
    layOut({2});
    Settings::shared().setTrackTime(true);
    // A sample marks the start, input at zero seconds keeps the user active, and 12 s then pass
    // with no further sample. The export still counts them: 12 s, rounded to 0.00 hours.
    engine().sampleTime();
    world().setSecondsSinceLastEvent(platform::EventSource::EventType::anyInput, 0);
    advance(12);
    TimeTrackingPage page(services());
    const QString path = home() + "/t.csv";
    answerSave(path);
    page.exportCSV();
    EXPECT_EQ(read(path), QByteArray("desktop,name,seconds,hours\n1,\"Desktop 1\",12,0.00\n2,\"Desktop 2\",0,0.00\n"));
}

TEST_F(TimeTrackingPageTest, PresentationModeExportsTheShownNames)
{
    layOut({1});
    store(1, timed("Secret", 7200));
    // While presenting, the file holds the shown fallback name instead of the stored one.
    Settings::shared().setPresenting(true);
    TimeTrackingPage page(services());
    const QString path = home() + "/t.csv";
    answerSave(path);
    page.exportCSV();
    EXPECT_EQ(read(path), QByteArray("desktop,name,seconds,hours\n1,\"Desktop 1\",7200,2.00\n"));
}

TEST_F(TimeTrackingPageTest, CancellingThePanelWritesAndShowsNothing)
{
    layOut({1});
    TimeTrackingPage page(services());
    platform::sim::answerNextSavePanel({ModalResponse::cancel, {}});
    page.exportCSV();
    // An OK answer with an empty URL acts like a cancel: no file and no alert.
    platform::sim::answerNextSavePanel({ModalResponse::ok, QUrl()});
    page.exportCSV();
    EXPECT_EQ(platform::sim::shownSavePanels().size(), 2u);
    EXPECT_TRUE(platform::sim::shownAlerts().empty());
    EXPECT_EQ(QDir(home()).entryList(QDir::Files), QStringList());
}

TEST_F(TimeTrackingPageTest, AFailedWriteShowsTheAlertAndLeavesWhatWasThere)
{
    layOut({1});
    TimeTrackingPage page(services());
    // Three failures: a folder that does not exist, a path that is itself a folder, and a place
    // that cannot be written. The missing folder must not be created, and the existing folder must
    // stay empty.
    answerSave(home() + "/missing/Tessaroom time.csv");
    page.exportCSV();
    const QString folder = home() + "/Tessaroom time.csv";
    ASSERT_TRUE(QDir().mkpath(folder));
    answerSave(folder);
    page.exportCSV();
    answerSave("/proc/Tessaroom time.csv");
    page.exportCSV();

    const auto alerts = platform::sim::shownAlerts();
    ASSERT_EQ(alerts.size(), 3u);
    for (const auto& alert : alerts) {
        EXPECT_EQ(alert.messageText, "Could not save the CSV");
        EXPECT_TRUE(alert.informativeText.contains("Tessaroom time.csv")) << alert.informativeText.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(home() + "/missing"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST_F(TimeTrackingPageTest, AFullDiskShowsTheAlertAndKeepsTheEarlierExport)
{
    layOut({1});
    store(1, timed("Code", 60));
    TimeTrackingPage page(services());
    const QString path = home() + "/Tessaroom time.csv";
    answerSave(path);
    page.exportCSV();
    const QByteArray earlier = read(path);
    ASSERT_FALSE(earlier.isEmpty());

    store(1, timed("Code", 7200));
    answerSave(path);
    // The injected failure hits the flush step. The file from the first export must stay as it
    // was, and the alert carries the system's error text.
    platform::AtomicFile::failNextWrite({.step = platform::AtomicFile::Step::flush});
    page.exportCSV();
    // Cleared so nothing injected outlives this test.
    platform::AtomicFile::clearInjectedFailure();
    EXPECT_EQ(read(path), earlier);
    const auto alerts = platform::sim::shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Could not save the CSV");
    EXPECT_TRUE(alerts[0].informativeText.contains("No space left on device"))
        << alerts[0].informativeText.toStdString();
}

TEST_F(TimeTrackingPageTest, WithNoDesktopsTheFileHoldsTheHeaderAlone)
{
    // No layOut call, so there are no desktops: the page has no rows and the file holds only the
    // header.
    TimeTrackingPage page(services());
    EXPECT_TRUE(page.totals().isEmpty());
    const QString path = home() + "/t.csv";
    answerSave(path);
    page.exportCSV();
    EXPECT_EQ(read(path), QByteArray("desktop,name,seconds,hours\n"));
}
