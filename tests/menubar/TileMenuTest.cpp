/*
 * Tests the status-bar tile's menu through the simulated platform: which click reaches the popover
 * and which the menu, the rows built for desktops and commands, what choosing a row does, and how
 * rows become a Qt menu with a shortcut column and shortened titles. The fixture sets up one
 * display "D1" holding desktops 11, 12 and 13, with 11 current and named "Mail". The controller is
 * made on the first call to tile(), so anything a test sets before that call is in place when it
 * is built. Commands land in commands.calls as strings, and desktop switches land in switches as
 * "id:reason". Rows are read after buildMenu or after opening the menu.
 */
#include "MenuBarTest.h"

#include "menubar/StatusBarController.h"
#include "platform/Graphemes.h"
#include "store/SpaceStore.h"
#include "support/Literals.h"
#include "support/ShownText.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMap>
#include <QMenu>
#include <QPixmap>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

using platform::EventFlag::control;
using platform::EventType;
using platform::MenuItem;

class TileMenuTest : public MenuBarTest {
protected:
    TileMenuTest()
    {
        // Desktops 11, 12 and 13, with 11 current; later tests rely on these ids, so "Desktop 2"
        // is 12 and "Desktop 3" is 13.
        addDisplay(QStringLiteral("D1"), {11, 12, 13}, 11);
        // The name gives the heading "Mail  ·  Desktop 1" and the "Edit “Mail”…" row.
        name(11, QStringLiteral("Mail"));
        // The engine must see the new display before any controller reads it.
        refresh();
    }

    // Later calls reuse the same controller, so an open menu and its rows persist across calls
    // within one test.
    StatusBarController& tile()
    {
        if (!tile_)
            tile_ = std::make_unique<StatusBarController>(commands);
        return *tile_;
    }
    // Replays a mouse event on the tile's status item; flags carries modifiers such as control.
    void click(EventType type, quint64 flags = 0)
    {
        platform::sim::clickStatusButton(tile().item(), type, flags);
    }
    // Separators become "---", so a whole menu can be compared as one list in order.
    QStringList titles()
    {
        QStringList result;
        for (const MenuItem& item : tile().menu().items())
            result << (item.isSeparator ? QStringLiteral("---") : item.title);
        return result;
    }
    // Returns the first row whose title matches exactly. On a miss it records a non-fatal failure
    // and still returns a usable default row, so the caller's expectations fail instead of
    // crashing.
    const MenuItem& itemTitled(const QString& title)
    {
        for (const MenuItem& item : tile().menu().items()) {
            if (item.title == title)
                return item;
        }
        // Static so that the returned reference outlives the call.
        static const MenuItem none;
        ADD_FAILURE() << "no item " << title.toStdString();
        return none;
    }
    // Gives -1 when no row has that title; tests pass the result straight to choose.
    qsizetype indexOf(const QString& title) { return titles().indexOf(title); }

    // Stays null until tile() is first called.
    std::unique_ptr<StatusBarController> tile_;
};

} // namespace

// --- clicks ---

TEST_F(TileMenuTest, ALeftClickTogglesThePopover)
{
    // A plain left release sends exactly one command and leaves no menu open.
    click(EventType::leftMouseUp);
    EXPECT_EQ(commands.calls, QStringList{QStringLiteral("togglePopover")});
    EXPECT_EQ(platform::sim::openMenu(), nullptr);
}

TEST_F(TileMenuTest, ARightClickOrControlClickOpensTheMenuNotThePopover)
{
    // A right release opens the menu and attaches it to the status item while it is open.
    click(EventType::rightMouseUp);
    EXPECT_EQ(platform::sim::openMenu(), &tile().menu());
    EXPECT_EQ(tile().item().menu(), &tile().menu());
    // The menu is dismissed so that the control-click below starts from a closed menu.
    tile().menu().dismiss();

    click(EventType::leftMouseUp, control);
    EXPECT_EQ(platform::sim::openMenu(), &tile().menu());
    // Neither kind of click sends a command, because both go to the menu.
    EXPECT_TRUE(commands.calls.isEmpty());
}

TEST_F(TileMenuTest, AfterTheMenuClosesALeftClickReachesThePopoverAgain)
{
    click(EventType::rightMouseUp);
    // closeMenu detaches the menu from the item; after that, the next left click is handled as a
    // popover toggle again.
    tile().closeMenu();
    EXPECT_EQ(tile().item().menu(), nullptr);
    EXPECT_EQ(platform::sim::openMenu(), nullptr);
    click(EventType::leftMouseUp);
    EXPECT_EQ(commands.calls, QStringList{QStringLiteral("togglePopover")});
}

// --- the items ---

TEST_F(TileMenuTest, ListsTheHeadingEveryDesktopAndTheCommandsInOrder)
{
    tile().buildMenu();
    // The order is: heading, separator, one row per desktop, separator, four commands, separator,
    // Settings and Quit.
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Mail  ·  Desktop 1"), QStringLiteral("---"), QStringLiteral("Mail"),
                                     QStringLiteral("Desktop 2"), QStringLiteral("Desktop 3"), QStringLiteral("---"),
                                     QStringLiteral("Edit “Mail”…"), QStringLiteral("Quick Switcher"),
                                     QStringLiteral("Open Mission Control"), QStringLiteral("Presentation Mode"),
                                     QStringLiteral("---"), QStringLiteral("Settings…"),
                                     QStringLiteral("Quit Tessaroom")}));
    const auto& items = tile().menu().items();
    // The heading is disabled and carries a picture.
    EXPECT_FALSE(items[0].enabled);
    EXPECT_FALSE(items[0].image.isNull());
    // Desktop rows carry their desktop id, and the current desktop is checked.
    EXPECT_EQ(items[2].representedObject.toULongLong(), 11u);
    EXPECT_EQ(items[2].state, MenuItem::State::on);
    EXPECT_EQ(items[3].state, MenuItem::State::off);
    // Each desktop row's picture is 32 by 32.
    EXPECT_EQ(items[3].image.size(), QSize(32, 32));
    EXPECT_EQ(itemTitled(QStringLiteral("Settings…")).keyEquivalent, QStringLiteral(","));
    EXPECT_EQ(itemTitled(QStringLiteral("Settings…")).keyEquivalentModifierMask, MenuItem::commandMask);
    EXPECT_EQ(itemTitled(QStringLiteral("Quit Tessaroom")).keyEquivalent, QStringLiteral("q"));
    // The Quick Switcher key is not fixed: it follows the hotkey configured in settings.
    const auto switcherKey = settings().switcherHotkey()->menuEquivalent();
    EXPECT_EQ(itemTitled(QStringLiteral("Quick Switcher")).keyEquivalent, switcherKey.key);
    EXPECT_EQ(itemTitled(QStringLiteral("Quick Switcher")).keyEquivalentModifierMask, switcherKey.modifierFlags);
}

TEST_F(TileMenuTest, WithoutAnActiveDesktopThereIsNoHeadingAndNoEditItem)
{
    // Makes space 14 current on D1; the assertion below confirms that the engine then reports no
    // active desktop.
    world().addSpace(QStringLiteral("D1"), {14, 14, 4, {}});
    world().setCurrentSpace(QStringLiteral("D1"), 14);
    refresh();
    ASSERT_FALSE(engine().activeDesktop());
    tile().buildMenu();
    // With no heading, the first row is the first desktop, and index 3 is the separator after the
    // three desktop rows.
    EXPECT_EQ(titles().first(), QStringLiteral("Mail"));
    EXPECT_EQ(titles()[3], QStringLiteral("---"));
    // No row mentions Edit, so the edit command is absent.
    EXPECT_FALSE(titles().join(u'|').contains(QStringLiteral("Edit")));
}

// A machine whose window server lists no desktops at all.
class EmptyMenuTest : public MenuBarTest {};

TEST_F(EmptyMenuTest, WithNoDesktopsAtAllTheMenuStartsWithASeparator)
{
    // The base fixture adds no display here, so the engine lists no desktops.
    ASSERT_TRUE(engine().desktops().isEmpty());
    StatusBarController fresh(commands);
    fresh.buildMenu();
    ASSERT_FALSE(fresh.menu().items().isEmpty());
    // The menu still has rows, since the commands remain, but it opens on a separator with no
    // heading and no desktop rows.
    EXPECT_TRUE(fresh.menu().items().first().isSeparator);
}

TEST_F(TileMenuTest, TheCurrentDesktopOfEveryDisplayIsChecked)
{
    // A second display, D2, with desktops 21 and 22, where 22 is current.
    addDisplay(QStringLiteral("D2"), {21, 22}, 22, {}, 1512);
    tile().buildMenu();
    QList<quint64> checked;
    for (const MenuItem& item : tile().menu().items()) {
        // The presentation row can also be checked, but it carries no represented object; the
        // validity test keeps only desktop rows.
        if (item.state == MenuItem::State::on && item.representedObject.isValid())
            checked << item.representedObject.toULongLong();
    }
    // One checked row per display, in display order.
    EXPECT_EQ(checked, (QList<quint64>{11, 22}));
}

TEST_F(TileMenuTest, OwnShortcutsAlwaysShowNumberShortcutsOnlyWhenAsked)
{
    // Desktop 12 gets its own hotkey, stored in the shared SpaceStore.
    const Hotkey own{12, Hotkey::defaultModifiers};
    SpaceStore::shared().change(12, [&](SpaceMeta& meta) { meta.hotkey = own; });
    settings().setShowShortcutsInMenu(false);
    tile().buildMenu();
    // A desktop's own hotkey is shown even with number shortcuts switched off, while a desktop
    // without one shows no key.
    EXPECT_EQ(itemTitled(QStringLiteral("Desktop 2")).keyEquivalent, own.menuEquivalent().key);
    EXPECT_TRUE(itemTitled(QStringLiteral("Desktop 3")).keyEquivalent.isEmpty());

    settings().setShowShortcutsInMenu(true);
    tile().buildMenu();
    // With number shortcuts on, the third desktop shows the key "3".
    EXPECT_EQ(itemTitled(QStringLiteral("Desktop 3")).keyEquivalent, QStringLiteral("3"));
    settings().setDirectJumpEnabled(false);
    tile().buildMenu();
    // Turning direct jumps off removes the number keys even when showing them is enabled.
    EXPECT_TRUE(itemTitled(QStringLiteral("Desktop 3")).keyEquivalent.isEmpty());
}

TEST_F(TileMenuTest, PresentationModeChecksItsItemAndShowsNumbersOnly)
{
    settings().setPresenting(true);
    tile().buildMenu();
    EXPECT_EQ(itemTitled(QStringLiteral("Presentation Mode")).state, MenuItem::State::on);
    // In presentation mode the heading and the desktop rows use numbers only, so the name "Mail"
    // is hidden.
    EXPECT_EQ(titles()[0], QStringLiteral("Desktop 1  ·  Desktop 1"));
    EXPECT_EQ(titles()[2], QStringLiteral("Desktop 1"));
}

// --- the actions ---

TEST_F(TileMenuTest, ChoosingADesktopSwitchesWithReasonMenu)
{
    click(EventType::rightMouseUp);
    // The menu was opened by the right click, so indexOf looks at the rows that are now shown.
    tile().menu().choose(indexOf(QStringLiteral("Desktop 3")));
    EXPECT_EQ(switches, QStringList{QStringLiteral("13:menu")});
    // After a choice the menu is no longer attached to the status item.
    EXPECT_EQ(tile().item().menu(), nullptr);
}

TEST_F(TileMenuTest, ADesktopRemovedBeforeItIsChosenIsNotSwitchedTo)
{
    click(EventType::rightMouseUp);
    // The desktop disappears after its row was built; runPending delivers the change and refresh
    // updates the engine, while the open menu keeps its old row.
    world().removeSpace(13);
    clock().runPending();
    refresh();
    tile().menu().choose(indexOf(QStringLiteral("Desktop 3")));
    // Choosing a row for a desktop that no longer exists switches nowhere.
    EXPECT_TRUE(switches.isEmpty());
}

TEST_F(TileMenuTest, CommandItemsGoThroughTheCommands)
{
    bool quitCalled = false;
    // The quit row calls this hook instead of ending the test process.
    tile().setTerminate([&] { quitCalled = true; });
    for (const QString& title : {QStringLiteral("Edit “Mail”…"), QStringLiteral("Quick Switcher"),
                                 QStringLiteral("Open Mission Control"), QStringLiteral("Presentation Mode"),
                                 QStringLiteral("Settings…"), QStringLiteral("Quit Tessaroom")}) {
        // The menu is reopened before each choice so that every row is chosen from an open menu.
        tile().openMenu();
        ASSERT_TRUE(tile().menu().isOpen());
        tile().menu().choose(indexOf(title));
    }
    // Edit quotes the current desktop's id (11), and Settings opens with no page. Quit adds no
    // command; it only calls the terminate hook.
    EXPECT_EQ(commands.calls, (QStringList{QStringLiteral("showPopover:edit:11"), QStringLiteral("toggleQuickSwitcher"),
                                           QStringLiteral("openMissionControl"), QStringLiteral("togglePresentation"),
                                           QStringLiteral("openSettings:none")}));
    EXPECT_TRUE(quitCalled);
}

TEST_F(TileMenuTest, TheHeadingAndSeparatorsDoNothing)
{
    tile().openMenu();
    // Row 0 is the disabled heading and row 1 is a separator.
    tile().menu().choose(0);
    tile().openMenu();
    tile().menu().choose(1);
    EXPECT_TRUE(commands.calls.isEmpty());
    EXPECT_TRUE(switches.isEmpty());
}

TEST_F(TileMenuTest, PopsUpAtTheTopLeftOfAView)
{
    QWidget label;
    label.resize(120, 30);
    // Opening beside a widget leaves the menu unattached to the status item.
    tile().popUpMenu(&label);
    ASSERT_TRUE(tile().menu().isOpen());
    EXPECT_EQ(tile().item().menu(), nullptr);
    const QRectF bounds = platform::Popover::screenRect(&label);
    // The menu opens at the (left, bottom) point of the widget's rectangle as Popover::screenRect
    // reports it.
    EXPECT_EQ(tile().menu().openedAt(), QPointF(bounds.left(), bounds.bottom()));
}

TEST_F(TileMenuTest, AScreenChangeWhileTheMenuIsOpenKeepsItWorking)
{
    click(EventType::rightMouseUp);
    // The display's frame changes while the menu is open; runPending and refresh carry the change
    // into the engine.
    world().setDisplayFrame(QStringLiteral("D1"), QRectF(0, 0, 1024, 768), QRectF(0, 0, 1024, 731));
    clock().runPending();
    refresh();
    ASSERT_TRUE(tile().menu().isOpen());
    // Rows chosen after the change still switch to the right desktop, here 12.
    tile().menu().choose(indexOf(QStringLiteral("Desktop 2")));
    EXPECT_EQ(switches, QStringList{QStringLiteral("12:menu")});
}

TEST_F(TileMenuTest, FortyDesktopsOnOneDisplayAreAllListed)
{
    QList<quint64> ids;
    // Ids 100 to 139.
    for (quint64 i = 0; i < 40; ++i)
        ids << 100 + i;
    // Removes the fixture's display so that D1 can be added again with only the forty desktops.
    world().clear();
    addDisplay(QStringLiteral("D1"), ids, 100);
    tile().buildMenu();
    // 2 for heading and separator, 40 desktops, a separator, 4 commands, a separator, then
    // Settings and Quit: 50 rows.
    EXPECT_EQ(tile().menu().items().size(), 2 + 40 + 1 + 4 + 1 + 2);
    // The fortieth row carries id 100 + 39 = 139.
    EXPECT_EQ(itemTitled(QStringLiteral("Desktop 40")).representedObject.toULongLong(), 139u);
}

TEST_F(TileMenuTest, EveryItemCarriesWhatANativeMenuNeedsToDrawIt)
{
    // With no presentation hotkey set, that row shows no key.
    settings().setPresentationHotkey(std::nullopt);
    tile().buildMenu();
    std::unique_ptr<QMenu> shown(platform::sim::makeQtMenu(tile().menu().items()));
    // makeQtMenu makes one action per row, separators included.
    EXPECT_EQ(shown->actions().size(), tile().menu().items().size());
    EXPECT_TRUE(itemTitled(QStringLiteral("Presentation Mode")).keyEquivalent.isEmpty());
    // Rows 2 to 4 are the three desktop rows, and each has a picture.
    for (qsizetype i = 2; i < 5; ++i)
        EXPECT_FALSE(tile().menu().items()[i].image.isNull());
    // Saves a render at scale 2 as menu.png.
    savePicture(render(*shown, 2), QStringLiteral("menu.png"));

    // Titles are drawn from pictures kept of them: the menu is as wide and
    // looks as the style itself draws it, pixel for pixel, in every state.
    for (const QString& title :
         {QStringLiteral("R&D plan"), QStringLiteral("פרויקט שלום עולם"), QStringLiteral("👩‍👩‍👧‍👦 Team 👍🏽🇯🇵")}) {
        // One row per state: with a key, disabled, and checked. Titles include an ampersand, a
        // right-to-left script and multi-code-point emoji.
        QList<MenuItem> items(3); // keyed, disabled, checked
        for (MenuItem& item : items)
            item.title = title;
        items[0].keyEquivalent = QStringLiteral("1");
        items[1].enabled = false;
        items[2].state = MenuItem::State::on;
        std::unique_ptr<QMenu> ours(platform::sim::makeQtMenu(items));
        QMenu plain;
        // plain holds the very same actions, so only the menu that draws them differs.
        plain.addActions(ours->actions());
        for (const qsizetype active : {-1, 0}) {
            // value(-1) gives a null pointer, so -1 means no active row and 0 means the first row
            // is active.
            ours->setActiveAction(ours->actions().value(active));
            plain.setActiveAction(ours->actions().value(active));
            // Width and look must match the style's own drawing, both with and without an active
            // row, at scale 1 and at scale 2.
            EXPECT_EQ(ours->sizeHint(), plain.sizeHint()) << title.toStdString();
            ours->resize(ours->sizeHint());
            plain.resize(plain.sizeHint());
            for (const double scale : {1.0, 2.0})
                EXPECT_EQ(render(*ours, scale), render(plain, scale)) << title.toStdString() << " at " << scale;
        }
    }
}

// The text a desktop session's menu shows in its shortcut column, by title.
QMap<QString, QString> shortcutColumn(const QMenu& menu)
{
    // Each action's text is split at its first tab: the title comes before the tab and the key
    // text after it. A row with no tab maps to an empty string.
    QMap<QString, QString> keys;
    for (const QAction* action : menu.actions()) {
        // Keys appear only as label text; no QAction shortcut is set, so the menu does not catch
        // the keys itself.
        EXPECT_TRUE(action->shortcut().isEmpty()) << "the item labels keys, it does not catch them";
        const QStringList parts = action->text().split(QLatin1Char('\t'));
        if (!action->isSeparator())
            keys.insert(parts.first(), parts.size() > 1 ? parts[1] : QString());
    }
    return keys;
}

TEST_F(TileMenuTest, ADesktopSessionsMenuShowsShortcutsInTheAppsOwnKeyNamesAndKeepsThemInView)
{
    // Number shortcuts must be on for the desktop rows to show keys.
    settings().setShowShortcutsInMenu(true);
    tile().buildMenu();
    std::unique_ptr<QMenu> shown(platform::sim::makeQtMenu(tile().menu().items()));
    const QMap<QString, QString> keys = shortcutColumn(*shown);
    EXPECT_EQ(keys.value(QStringLiteral("Mail")), QStringLiteral("⌃⌥1"));
    EXPECT_EQ(keys.value(QStringLiteral("Desktop 3")), QStringLiteral("⌃⌥3"));
    EXPECT_EQ(keys.value(QStringLiteral("Quick Switcher")), QStringLiteral("⌃⌥Space"));
    EXPECT_EQ(keys.value(QStringLiteral("Presentation Mode")), QStringLiteral("⌃⌥P"));
    EXPECT_EQ(keys.value(QStringLiteral("Settings…")), QStringLiteral("⌘,"));
    EXPECT_EQ(keys.value(QStringLiteral("Quit Tessaroom")), QStringLiteral("⌘Q"));
    // The "?" default tells an absent row from one with an empty key column; the row is expected
    // to be present with no key.
    EXPECT_EQ(keys.value(QStringLiteral("Open Mission Control"), QStringLiteral("?")), QString());
    // No Qt key names and no "+" joiners appear; keys are written only as symbols.
    for (const QString& text : keys) {
        for (const char* qtName : {"Ctrl", "Alt", "Meta", "Shift", "+"})
            EXPECT_FALSE(text.contains(QLatin1String(qtName))) << text.toStdString();
    }

    // Too wide for where it opens: a long name ends in "…", its keys stay.
    MenuItem longName = itemTitled(QStringLiteral("Mail"));
    // "R&D " followed by 200 'm's, which is far too wide for 400.
    longName.title = QStringLiteral("R&D ") + QString(200, QLatin1Char('m'));
    const QList<MenuItem> items{longName, itemTitled(QStringLiteral("Quick Switcher"))};
    // The second argument caps the menu's width.
    std::unique_ptr<QMenu> narrow(platform::sim::makeQtMenu(items, 400));
    EXPECT_LE(narrow->sizeHint().width(), 400);
    const QStringList first = narrow->actions().first()->text().split(QLatin1Char('\t'));
    // The ampersand shows doubled, so Qt does not treat it as a mnemonic. The shortened title
    // keeps its start and ends in "…".
    EXPECT_TRUE(first.first().startsWith(QStringLiteral("R&&D m")) && first.first().endsWith(QStringLiteral("…")))
        << first.first().toStdString();
    // The key text after the tab survives the shortening.
    EXPECT_EQ(first.last(), QStringLiteral("⌃⌥1"));
    EXPECT_EQ(narrow->actions().last()->text(), QStringLiteral("Quick Switcher\t⌃⌥Space"));
    std::unique_ptr<QMenu> wide(platform::sim::makeQtMenu(items));
    // Without a cap, the same rows are wider than 400, so the cap is what made the title shorter.
    EXPECT_GT(wide->sizeHint().width(), 400);

    // Names are stored as given: a line break, tab or control character
    // shows as a space, opens no key column and empties no other title.
    const auto texts = [](const QMenu& menu) {
        QStringList result;
        for (const QAction* action : menu.actions())
            result << action->text();
        return result;
    };
    MenuItem odd = itemTitled(QStringLiteral("Mail"));
    const QList<MenuItem> others{itemTitled(QStringLiteral("Desktop 2")), itemTitled(QStringLiteral("Quick Switcher")),
                                 itemTitled(QStringLiteral("Quit Tessaroom"))};
    // Each pair is a stored title and the start of the text expected in the menu. For example,
    // "Work" followed by 110 carriage returns shows as "Work " and then the tab, so a run of
    // control characters becomes a single space; a tab inside a title becomes a space rather than
    // a second column.
    for (const auto& [title, start] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("Work") + QString(110, u'\r'), QStringLiteral("Work \t")},
             {QStringLiteral("Work") + QString(110, u'\n') + QStringLiteral("Mail"), QStringLiteral("Work Mail\t")},
             {QStringLiteral("Work\t") + QString(100, u'm'), QStringLiteral("Work mmm")},
             {QStringLiteral("Work\u009C\u0085"), QStringLiteral("Work \t")},
             {QStringLiteral("Work\u009C") + QString(100, u'm'), QStringLiteral("Work mmm")},
             {QStringLiteral("Mail\tWork"), QStringLiteral("Mail Work\t")}}) {
        odd.title = title;
        // The odd row comes first and three ordinary rows follow, all capped at 300 wide.
        std::unique_ptr<QMenu> menu(platform::sim::makeQtMenu(QList<MenuItem>{odd} + others, 300));
        const QStringList shownTexts = texts(*menu);
        EXPECT_TRUE(shownTexts.first().startsWith(start)) << shownTexts.first().toStdString();
        // Exactly one tab, which is the one before the row's own key.
        EXPECT_TRUE(shownTexts.first().endsWith(QStringLiteral("\t⌃⌥1")) && shownTexts.first().count(u'\t') == 1);
        // The other rows are untouched by their neighbour's title.
        EXPECT_EQ(shownTexts.mid(1), (QStringList{QStringLiteral("Desktop 2\t⌃⌥2"), QStringLiteral("Quick Switcher\t⌃⌥Space"),
                                                  QStringLiteral("Quit Tessaroom\t⌘Q")}));
        EXPECT_LE(menu->sizeHint().width(), 300);
    }

    // With the tray's own titles and one long name, the shortened menu fits
    // wherever titles of "…" would (the heading and the Edit row keeping
    // their words), and cuts between graphemes: a name among words in the
    // name, "…" at its own end in its own direction.
    const QString family = u(u"\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    // One long Latin name and one made of repeated multi-code-point graphemes, plus long names in
    // both writing directions from the base fixture.
    for (const QString& longer : QStringList{QStringLiteral("R&D ") + QString(200, u'm'), family + u(u"\U0001F1E9\U0001F1EA").repeated(30)}
             + longNamesOfBothDirections()) {
        // Renaming desktop 11 changes both the heading and the Edit row.
        name(11, longer);
        // The rows that quote the name among words.
        const platform::OneLineText::Quote heading{QString(), longer, QStringLiteral("  ·  Desktop 1")};
        const platform::OneLineText::Quote edit{QStringLiteral("Edit “"), longer, QStringLiteral("”…")};
        tile().buildMenu();
        const QList<MenuItem> tray = tile().menu().items();
        // A copy where every name is just "…" but quoted rows keep their words. It is the
        // narrowest the menu could be made, so the real menu must fit a limit only when this copy
        // fits it.
        QList<MenuItem> dots = tray;
        for (MenuItem& item : dots) {
            if (item.quotedTitle)
                item.setTitle({item.quotedTitle->before, QStringLiteral("…"), item.quotedTitle->after});
            else
                item.title = QStringLiteral("…");
        }
        // Limits run from 180 to 400 in steps of 20, which is 12 widths.
        for (int limit = 180; limit <= 400; limit += 20) {
            std::unique_ptr<QMenu> least(platform::sim::makeQtMenu(dots, limit));
            std::unique_ptr<QMenu> menu(platform::sim::makeQtMenu(tray, limit));
            if (least->sizeHint().width() <= limit) {
                EXPECT_LE(menu->sizeHint().width(), limit) << "at " << limit;
            }
            const QStringList shownTexts = texts(*menu);
            for (qsizetype i = 0; i < tray.size(); ++i) {
                // The shown title is the text before the tab, with doubled ampersands turned back
                // into single ones.
                const QString title = shownTexts[i].section(u'\t', 0, 0).replace(QStringLiteral("&&"), QStringLiteral("&"));
                // No shortening empties a row that is not a separator.
                EXPECT_FALSE(title.isEmpty() && !tray[i].isSeparator);
                std::optional<platform::OneLineText::Quote> amongWords;
                // Row 0 is the heading; rows starting with "Edit “" quote the name among words.
                if (i == 0)
                    amongWords = heading;
                else if (title.startsWith(edit.before))
                    amongWords = edit;
                if (amongWords) {
                    // quotesName must find the words kept around the shortened name, measured in
                    // the menu's font. The name is long enough that it is always cut.
                    EXPECT_TRUE(quotesName(title, *amongWords, menu->font())) << "at " << limit;
                    EXPECT_TRUE(title.contains(u'…')) << "a long name is cut";
                } else if (title.endsWith(u'…') && title != tray[i].title) {
                    EXPECT_TRUE(tray[i].title.startsWith(title.chopped(1))
                                && platform::Graphemes::isBoundary(tray[i].title, title.size() - 1))
                        << "at " << limit << ": " << title.toStdString();
                }
            }
        }
    }
}

TEST_F(TileMenuTest, TheKeysShownInAnOpenMenuChooseTheirItem)
{
    settings().setShowShortcutsInMenu(true);
    tile().buildMenu();
    // Keys are sent to the menu object directly, without popping it up.
    std::unique_ptr<QMenu> shown(platform::sim::makeQtMenu(tile().menu().items()));
    QStringList chosen;
    for (QAction* action : shown->actions())
        QObject::connect(action, &QAction::triggered, [&chosen, action] { chosen << action->text().section('\t', 0, 0); });
    // Command is Ctrl, as is Control; keys no item shows choose nothing.
    for (const auto& [key, modifiers] : std::vector<std::pair<int, Qt::KeyboardModifiers>>{
             {Qt::Key_Comma, Qt::ControlModifier},
             {Qt::Key_K, Qt::ControlModifier},
             {Qt::Key_3, Qt::ControlModifier | Qt::AltModifier},
             {Qt::Key_Q, Qt::MetaModifier},
             {Qt::Key_Q, Qt::ControlModifier}}) {
        // Each key arrives first as a shortcut override and then as a key press, so both paths are
        // exercised.
        for (const QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress}) {
            QKeyEvent event(type, key, modifiers);
            QCoreApplication::sendEvent(shown.get(), &event);
        }
    }
    // Only three of the five keys choose a row: Ctrl+K matches no shown key, and Meta+Q chooses
    // nothing either.
    EXPECT_EQ(chosen, (QStringList{QStringLiteral("Settings…"), QStringLiteral("Desktop 3"),
                                   QStringLiteral("Quit Tessaroom")}));
}

TEST_F(TileMenuTest, TheModifiersOfAKeyShownLeaveTheMenuOpenUntilTheKeyChoosesItsItem)
{
    settings().setShowShortcutsInMenu(true);
    tile().buildMenu();
    std::unique_ptr<QMenu> shown(platform::sim::makeQtMenu(tile().menu().items()));
    QStringList chosen;
    for (QAction* action : shown->actions())
        QObject::connect(action, &QAction::triggered, [&chosen, action] { chosen << action->text().section('\t', 0, 0); });
    // Unlike the test above, the menu is popped up and keys reach its window.
    shown->popup(QPoint(100, 100));
    // Ctrl+Alt+3 arrives key by key at the menu's window, as the session
    // hands it over: Control, then Alt, then 3.
    const auto type = [&](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        // Marked spontaneous so the event is handled as if it came from the system rather than
        // from the application.
        QSpontaneKeyEvent::setSpontaneous(&event);
        QCoreApplication::sendEvent(shown->windowHandle(), &event);
    };
    type(Qt::Key_Control, Qt::ControlModifier);
    type(Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    // Control and Alt pressed alone must not close the menu.
    ASSERT_TRUE(shown->isVisible()) << "a modifier closed the menu";
    type(Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
    // The full Ctrl+Alt+3 chooses the third desktop and closes the menu.
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Desktop 3")});
    EXPECT_FALSE(shown->isVisible());
}

TEST_F(TileMenuTest, KeysThatTypeNoCharacterAreNamedAndAmpersandsStayInTheTitle)
{
    // Each key string is paired with the name the shortcut column must show for it under this
    // test's modifier mask.
    for (const auto& [key, name] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral(" "), QStringLiteral("⌥Space")},
             {QString(QChar(0xF702)), QStringLiteral("⌥←")},
             {QStringLiteral("\r"), QStringLiteral("⌥↩")},
             {QString(QChar(0xF708)), QStringLiteral("⌥F5")},
             {QStringLiteral("k"), QStringLiteral("⌥K")}}) {
        MenuItem item;
        item.title = QStringLiteral("R&D");
        item.keyEquivalent = key;
        // Every expected name renders this mask as ⌥.
        item.keyEquivalentModifierMask = 1ull << 19;
        EXPECT_EQ(platform::sim::shortcutText(item), name);
        std::unique_ptr<QMenu> shown(platform::sim::makeQtMenu({item}));
        // The title's ampersand is doubled in the action text, and the key name follows the tab.
        EXPECT_EQ(shown->actions().first()->text(), QStringLiteral("R&&D\t") + name);
    }
}

TEST_F(EmptyMenuTest, WithNoDisplaysTheTileReadsSpacesAndNeverCrashesItsChecks)
{
    // Built with no display at all.
    StatusBarController tile(commands);
    // With no desktop to show, the button reads "Spaces".
    EXPECT_EQ(tile.button()->title(), QStringLiteral("Spaces"));
    EXPECT_FALSE(tile.isOnScreen());
    // After 10 time units the tile counts as hidden.
    advance(10);
    EXPECT_TRUE(tile.tileHidden());
    // Even hidden, the tile still opens its menu on a right click and toggles the popover on a
    // left click.
    platform::sim::clickStatusButton(tile.item(), EventType::rightMouseUp);
    ASSERT_TRUE(tile.menu().isOpen());
    tile.menu().dismiss();
    platform::sim::clickStatusButton(tile.item(), EventType::leftMouseUp);
    EXPECT_EQ(commands.calls, QStringList{QStringLiteral("togglePopover")});
}
