/*
 * Drives the shortcuts settings page against the fixture's settings store and simulated desktops,
 * checking its texts, the number-shortcut grid, the global hotkey rows and the system-shortcut
 * row. Most tests change a setting through a widget or through the shared Settings, then call
 * clock().runPending() before reading the page again, because the page redraws only after pending
 * work runs; an assertion made before that step sees the old state. layOut takes one desktop count
 * per display, and a page built without calling it sees no desktops.
 */
#include "SettingsTest.h"

#include "platform/PreferenceDomain.h"
#include "settings/SettingsTexts.h"
#include "settings/ShortcutGrid.h"
#include "settings/ShortcutsPage.h"
#include "settings/SystemShortcutRow.h"
#include "store/KeyNames.h"
#include "store/Settings.h"
#include "support/ShownText.h"
#include "switching/SystemShortcuts.h"
#include "ui/AccentButton.h"
#include "ui/DarkToggle.h"
#include "ui/HotkeyRecorder.h"
#include "ui/KeyCap.h"
#include "ui/PlainSymbolButton.h"
#include "ui/SegmentPicker.h"
#include "ui/SettingRow.h"

#include <QLabel>

namespace {

class ShortcutsPageTest : public SettingsTest {
protected:
    // Renders each grid cell as its key cap text, a space, then the text of its label named
    // cellName, in the grid's cell order; returns an empty list when the page has no grid.
    static QStringList cellTexts(const ShortcutsPage& page)
    {
        QStringList texts;
        if (!page.grid())
            return texts;
        for (QWidget* cell : page.grid()->cells())
            texts << cell->findChild<KeyCap*>()->text() + " " + cell->findChild<QLabel*>("cellName")->text();
        return texts;
    }
};

} // namespace

// --- texts -------------------------------------------------------------------------

TEST_F(ShortcutsPageTest, SystemShortcutCaptionsAndModifierChoices)
{
    // The third argument fills the last digit of the range in the all-on caption, so zero needed
    // desktops still counts as all on and reads with a 0, as the second case shows.
    const auto allOn = SettingsTexts::systemShortcutState(3, 3, "3");
    EXPECT_TRUE(allOn.allOn);
    EXPECT_EQ(allOn.caption, QStringLiteral("\u23031\u2013\u23033 are on. This is what makes switching instant."));
    const auto none = SettingsTexts::systemShortcutState(0, 0, "0");
    EXPECT_TRUE(none.allOn);
    EXPECT_EQ(none.caption, QStringLiteral("\u23031\u2013\u23030 are on. This is what makes switching instant."));
    // With 4 of 6 enabled the flag is off and the caption switches to the count form that names
    // the path to the system setting.
    const auto some = SettingsTexts::systemShortcutState(4, 6, "6");
    EXPECT_FALSE(some.allOn);
    EXPECT_EQ(some.caption, QStringLiteral("4 of 6 desktops have a system shortcut. Turn them on for instant switching "
                                           "(System Settings \u2192 Keyboard \u2192 Shortcuts \u2192 Mission "
                                           "Control)."));
    QList<quint32> masks;
    QStringList labels;
    // Options come as mask and label pairs in a fixed order; the picker's segment index follows
    // this order, which is why segment 4 further down selects 0x1900.
    for (const auto& [mask, label] : SettingsTexts::modifierOptions()) {
        masks << mask;
        labels << label;
    }
    EXPECT_EQ(masks, QList<quint32>({0x1800, 0x0800, 0x1100, 0x0900, 0x1900}));
    EXPECT_EQ(labels, QStringList({"\u2303\u2325", "\u2325", "\u2303\u2318", "\u2325\u2318", "\u2303\u2325\u2318"}));
    EXPECT_EQ(SettingsTexts::hotkeyCaption(std::nullopt), "No shortcut");
}

TEST_F(ShortcutsPageTest, GridColumnsAreAtLeast170Wide)
{
    // The expected values pin the exact width where a second column appears, between 347 and 348,
    // and 790 giving 4; changing the column width or spacing in ShortcutGrid moves these edges.
    EXPECT_EQ(ShortcutGrid::columns(100), 1);
    EXPECT_EQ(ShortcutGrid::columns(347), 1);
    EXPECT_EQ(ShortcutGrid::columns(348), 2);
    EXPECT_EQ(ShortcutGrid::columns(790), 4);
}

// --- global shortcuts -----------------------------------------------------------------

TEST_F(ShortcutsPageTest, GlobalRowsCaptionTheirShortcutAndTheClearButtonEmptiesIt)
{
    layOut({2});
    ShortcutsPage page(services());
    ASSERT_EQ(page.globalRows().size(), 5);
    QStringList titles;
    for (SettingRow* row : page.globalRows())
        titles << row->titleLabel()->text();
    EXPECT_EQ(titles, QStringList({"Quick Switcher", "Jump back to the previous space", "Next space", "Previous space",
                                   "Presentation mode"}));
    const Hotkey next = *Settings::shared().nextHotkey();
    EXPECT_EQ(page.globalRows()[2]->captionLabel()->text(), KeyNames::describe(next));

    // Clearing writes the setting at once, but the caption changes only after pending work runs.
    click(*page.recorder(2)->clearButton());
    EXPECT_EQ(Settings::shared().nextHotkey(), std::nullopt);
    clock().runPending();
    EXPECT_EQ(page.globalRows()[2]->captionLabel()->text(), "No shortcut");

    // A shortcut another row already uses is stored without a word.
    const Hotkey previous = *Settings::shared().prevHotkey();
    // Giving the next-space row the previous-space hotkey as well is accepted: both the caption
    // and the recorder show it, with no conflict message.
    Settings::shared().setNextHotkey(previous);
    clock().runPending();
    EXPECT_EQ(page.globalRows()[2]->captionLabel()->text(), KeyNames::describe(previous));
    EXPECT_EQ(page.recorder(2)->hotkey(), previous);
}

// --- number shortcuts ------------------------------------------------------------------

TEST_F(ShortcutsPageTest, TheGridShowsTheFirstTenDesktopsAndFollowsTheModifiers)
{
    layOut({12});
    SpaceMeta own;
    own.name = "Code";
    own.hotkey = Hotkey{40, 0x100};
    // Desktop 2 gets its own hotkey, which its cell shows instead of a number shortcut, with its
    // name in place of the default.
    store(2, own);
    SpaceMeta taking; // desktop 1's number shortcut once the modifiers are ⌃⌥⌘
    taking.hotkey = Hotkey::digit(1, 0x1900);
    store(3, taking);
    ShortcutsPage page(services());
    page.resize(790, page.sizeHint().height());
    const QStringList cells = cellTexts(page);
    // Twelve desktops but only ten cells, since the grid covers the first ten; under the starting
    // modifiers desktop 3's own digit-1 shortcut does not clash with desktop 1's number shortcut,
    // so both show.
    ASSERT_EQ(cells.size(), 10);
    EXPECT_EQ(cells[0], QStringLiteral("⌃⌥1 Desktop 1"));
    EXPECT_EQ(cells[1], own.hotkey->display() + " Code");
    EXPECT_EQ(cells[2], QStringLiteral("⌃⌥⌘1 Desktop 3"));

    // Desktop 3's own shortcut now takes desktop 1's number key: desktop 1
    // gets no cell.
    auto& picker = *page.findChild<SegmentPicker*>("modifierPicker");
    // Segment 4 is the fifth modifier option, mask 0x1900, the same modifiers desktop 3's own
    // shortcut uses.
    leftClick(picker, picker.segmentRect(4).center());
    EXPECT_EQ(Settings::shared().directJumpModifiers(), 0x1900u);
    clock().runPending();
    const QStringList after = cellTexts(page);
    // With desktop 1 dropped the cells start at desktop 2, and desktop 4 shows its number shortcut
    // under the new modifiers.
    ASSERT_EQ(after.size(), 9);
    EXPECT_EQ(after.mid(0, 3), (QStringList{cells[1], cells[2], QStringLiteral("⌃⌥⌘4 Desktop 4")}));
    keep(page, "shortcuts");
}

TEST_F(ShortcutsPageTest, EveryNameInTheGridShowsOnOneLineInItsCell)
{
    layOut({6});
    const QStringList names = awkwardNames();
    SpaceMeta meta;
    for (int i = 0; i < names.size(); ++i) {
        meta.name = names[i];
        store(i + 1, meta);
    }
    ShortcutsPage page(services());
    page.resize(790, page.sizeHint().height());
    const QList<QWidget*>& cells = page.grid()->cells();
    ASSERT_EQ(cells.size(), 6);
    for (int i = 0; i < names.size(); ++i) {
        // Each awkward name must draw on a single line, and every cell keeps the height of the
        // last one, so long names neither wrap nor stretch their cell.
        EXPECT_TRUE(showsOnOneLine(drawnTexts(*cells[i]), names[i]));
        EXPECT_EQ(cells[i]->height(), cells[5]->height());
    }
}

TEST_F(ShortcutsPageTest, NumberShortcutsOffHideTheGridButNotTheModifiers)
{
    layOut({3});
    ShortcutsPage page(services());
    // Number shortcuts start on; after the refresh the grid's container is hidden and its cells
    // are removed, while the modifier picker stays visible.
    click(*page.findChild<DarkToggle*>("numberShortcutsToggle"));
    EXPECT_FALSE(Settings::shared().directJumpEnabled());
    clock().runPending();
    EXPECT_TRUE(page.findChild<ShortcutGrid*>()->parentWidget()->isHidden());
    EXPECT_TRUE(page.grid()->cells().isEmpty());
    EXPECT_FALSE(page.findChild<SegmentPicker*>("modifierPicker")->isHidden());
}

// --- system shortcuts ------------------------------------------------------------------

TEST_F(ShortcutsPageTest, TurnOnWritesTheShortcutsAndRereadsNowAndLater)
{
    layOut({6});
    ShortcutsPage page(services());
    SystemShortcutRow* row = page.systemRow();
    // The simulated system starts with fewer than six desktop shortcuts on, so the row shows the
    // count caption and a turn-on button.
    const int before = row->enabled();
    ASSERT_LT(before, 6);
    EXPECT_EQ(row->needed(), 6);
    EXPECT_TRUE(row->caption().startsWith(QString::number(before) + " of 6 desktops"));
    ASSERT_NE(row->turnOnButton(), nullptr);
    // Clicking writes the system shortcuts and the row reads the count back straight away; the
    // button disappears once all are on.
    click(*row->turnOnButton());
    EXPECT_GE(SystemShortcuts::enabledDesktopCount(), 6);
    EXPECT_EQ(row->enabled(), SystemShortcuts::enabledDesktopCount());
    EXPECT_TRUE(row->allOn());
    EXPECT_EQ(row->turnOnButton(), nullptr);
    EXPECT_TRUE(row->caption().startsWith(QStringLiteral("\u23031\u2013\u2303")));
    // The row reads again after rereadDelay and must still find all of them on.
    advance(SystemShortcutRow::rereadDelay);
    EXPECT_TRUE(row->allOn());
}

TEST_F(ShortcutsPageTest, WithNoDesktopsTheRowIsAllOnWithTheDigitZero)
{
    // No layOut call, so no desktops: nothing is needed, the row is all on, and the grid has no
    // cells.
    ShortcutsPage page(services());
    EXPECT_EQ(page.systemRow()->needed(), 0);
    EXPECT_TRUE(page.systemRow()->allOn());
    EXPECT_EQ(page.systemRow()->caption(),
              QStringLiteral("\u23031\u2013\u23030 are on. This is what makes switching instant."));
    EXPECT_TRUE(page.grid()->cells().isEmpty());
}

TEST_F(ShortcutsPageTest, MoveAndSwitchingTogglesWriteTheirSettings)
{
    layOut({1});
    ShortcutsPage page(services());
    // The native and move toggles start on and follow starts off; clicking follow after move is
    // off still flips its setting.
    click(*page.findChild<DarkToggle*>("nativeToggle"));
    EXPECT_FALSE(Settings::shared().nativeSwitching());
    click(*page.findChild<DarkToggle*>("moveToggle"));
    EXPECT_FALSE(Settings::shared().moveWindowEnabled());
    // Following stays usable with moving off.
    click(*page.findChild<DarkToggle*>("followToggle"));
    EXPECT_TRUE(Settings::shared().moveFollow());
    EXPECT_TRUE(page.findChild<QLabel*>("footer")->text().startsWith("A space's own shortcut"));
}
