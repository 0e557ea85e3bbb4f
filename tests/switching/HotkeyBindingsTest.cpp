/*
 * Checks how HotkeyBindings turns settings and per-desktop shortcuts into system hotkeys, and what
 * each registered hotkey does when pressed. The fixture sets up four desktops on the main display,
 * with ids 11 to 14, and stands on 11. It presses keys through the simulated HID event tap and
 * advances the clock so the hotkey event is delivered. FakeApp records app-level actions and
 * toasts instead of performing them. Registrations are read back from the simulator in order, so
 * their display and ids can be compared across calls to apply(). shownKeys ties the key a
 * HotkeyPlan reports for each desktop to what a press of it actually does.
 */
#include "SwitchingWorld.h"

#include "platform/KeyCodes.h"
#include "platform/KeyEvents.h"
#include "platform/SystemLog.h"
#include "platform/sim/HotKeys.h"
#include "store/Settings.h"
#include "store/SpaceStore.h"
#include "switching/AppActions.h"
#include "switching/HotkeyBindings.h"
#include "switching/HotkeyCenter.h"
#include "switching/HotkeyPlan.h"

#include <functional>

namespace KeyCode = platform::KeyCode;

using namespace switching_test;
using platform::sim::World;

namespace {

class FakeApp final : public AppActions {
public:
    void toggleQuickSwitcher() override { ++quickSwitcherToggles; }
    void togglePresentation() override { ++presentationToggles; }
    void toast(const platform::OneLineText::Quote& text, const QString& symbol, double duration) override
    {
        // The quoted name is put in brackets, so a test can see which part of the text was the
        // quote.
        toasts.append(text.before + "[" + text.name + "]" + text.after + " | " + symbol + " | " + QString::number(duration));
    }

    int quickSwitcherToggles = 0;
    int presentationToggles = 0;
    QStringList toasts;
};

// The modifier value of the default global and number shortcuts; the move shortcuts in these tests
// add 0x200 to it.
constexpr quint32 controlOption = 0x1800;

// Display strings of the simulator's registered hotkeys, in registration order.
QStringList registered()
{
    QStringList combos;
    for (const auto& hotkey : platform::sim::registeredHotKeys())
        combos.append(Hotkey{hotkey.keyCode, hotkey.modifiers}.display());
    return combos;
}

// The ids of the same registrations; they change only when something is registered anew.
QList<quint32> registeredIDs()
{
    QList<quint32> ids;
    for (const auto& hotkey : platform::sim::registeredHotKeys())
        ids.append(hotkey.id.id);
    return ids;
}

class HotkeyBindingsTest : public SwitchingWorld {
protected:
    HotkeyBindingsTest()
    {
        setUp({desktops(mainDisplay, 4, 11)}, {});
        Settings::shared().setNativeSwitching(false);
    }

    void press(const Hotkey& hotkey)
    {
        // Only a key-down is posted; advance(2) then runs the clock so the event reaches the
        // hotkey handler.
        auto event = platform::KeyEvents::createKeyboardEvent(nullptr, quint16(hotkey.keyCode), true);
        platform::KeyEvents::setFlags(*event, hotkey.eventModifiers());
        platform::KeyEvents::post(platform::EventTapLocation::hid, *event);
        advance(2);
    }

    void giveShortcut(qint64 number, std::optional<Hotkey> hotkey)
    {
        // Writes the desktop's own shortcut straight into the store; it takes effect at the next
        // apply().
        SpaceStore::shared().change(desktop(number).managedID(), [&](SpaceMeta& meta) { meta.hotkey = hotkey; });
    }

    void standOn(quint64 id)
    {
        World::shared().setCurrentSpace(mainDisplay, id);
        // The refresh lets the engine see the new current desktop before the next press.
        engine().refresh(false);
    }

    // What each desktop shows beside it: its key, " (n)" after a number
    // shortcut, "-" for none. On the way each shown key is pressed from
    // another desktop and must land there, and so must not the number
    // shortcut of a desktop that shows none.
    QStringList shownKeys()
    {
        // apply comes first, so the plan below and the registrations agree.
        bindings.apply();
        const QList<Desktop> all = engine().desktops();
        const HotkeyPlan plan(Settings::shared(), all);
        QStringList shown;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const auto key = plan.keyFor(all[i]);
            // " (n)" marks a key that comes from the number shortcut rather than from the
            // desktop's own shortcut.
            shown.append(key ? key->hotkey.display() + (key->own ? "" : " (n)") : QStringLiteral("-"));
            // A desktop that shows no key is tried with its number shortcut, and that press must
            // then not switch there. digit returns an optional, hence the dereference when
            // pressing; it exists for all four desktops.
            const auto tried = key ? key->hotkey : Hotkey::digit(all[i].number, controlOption);
            // Standing on the next desktop, and wrapping from the last one to the first, means
            // that a press which works always changes the current desktop.
            standOn(all[(i + 1) % all.size()].id());
            press(*tried);
            // Holds exactly when a press lands for a desktop that shows a key and misses for one
            // that shows none.
            EXPECT_EQ(current() == all[i].id(), key.has_value())
                << tried->display().toStdString() << " for desktop " << all[i].number;
        }
        return shown;
    }

    // Notes of the switches logged so far.
    static QStringList reasons()
    {
        QStringList notes;
        for (const QString& line : switchLog())
            notes.append(line.section(QStringLiteral(" ["), 0, 0));
        return notes;
    }

    FakeApp app;
    // Declared after app, which it is given, so app is constructed first.
    HotkeyBindings bindings{app};
};

} // namespace

TEST_F(HotkeyBindingsTest, DefaultsRegisterGlobalNumberAndMoveShortcutsInOrder)
{
    bindings.apply();
    const QStringList combos = registered();
    // 5 global hotkeys plus a number and a move shortcut for each of ten digits: 5 + 2 * 10 = 25.
    ASSERT_EQ(combos.size(), 25);
    EXPECT_EQ(combos.mid(0, 5), (QStringList{QString::fromUtf8("\u2303\u2325Space"), QString::fromUtf8("\u2303\u2325\u21E5"),
                                             QString::fromUtf8("\u2303\u2325\u2192"), QString::fromUtf8("\u2303\u2325\u2190"),
                                             QString::fromUtf8("\u2303\u2325P")}));
    // From index 5 on, the number and the move shortcut of each digit alternate, from digit 1 up
    // to digit 0 at indices 23 and 24.
    EXPECT_EQ(combos[5], QString::fromUtf8("\u2303\u23251"));
    EXPECT_EQ(combos[6], QString::fromUtf8("\u2303\u2325\u21E71"));
    EXPECT_EQ(combos[23], QString::fromUtf8("\u2303\u23250"));
    EXPECT_EQ(combos[24], QString::fromUtf8("\u2303\u2325\u21E70"));
    // The key code of the digit 0 registration is checked directly.
    EXPECT_EQ(platform::sim::registeredHotKeys()[23].keyCode, 29u);
}

TEST_F(HotkeyBindingsTest, ApplyingAgainWithNothingChangedRegistersNothing)
{
    bindings.apply();
    const QList<quint32> ids = registeredIDs();
    // A second apply with the same plan leaves the same ids, so nothing was unregistered and
    // registered again.
    bindings.apply();
    EXPECT_EQ(registeredIDs(), ids);
    // A new name changes nothing that matters.
    SpaceStore::shared().change(desktop(2).managedID(), [](SpaceMeta& meta) { meta.name = "Mail"; });
    bindings.apply();
    EXPECT_EQ(registeredIDs(), ids);

    // New number shortcut modifiers change what is registered, so the ids differ afterwards.
    Settings::shared().setDirectJumpModifiers(0x1100);
    bindings.apply();
    EXPECT_NE(registeredIDs(), ids);
    EXPECT_TRUE(registered().contains(QString::fromUtf8("\u2303\u23183")));
}

TEST_F(HotkeyBindingsTest, EveryGlobalHotkeyRunsItsAction)
{
    bindings.apply();
    press(Hotkey{KeyCode::space, controlOption});
    EXPECT_EQ(app.quickSwitcherToggles, 1);
    press(Hotkey{KeyCode::p, controlOption});
    EXPECT_EQ(app.presentationToggles, 1);

    press(Hotkey{KeyCode::rightArrow, controlOption}); // next
    // Starting on 11, next goes to 12.
    EXPECT_EQ(current(), 12u);
    press(Hotkey{KeyCode::leftArrow, controlOption}); // previous
    EXPECT_EQ(current(), 11u);
    press(Hotkey{KeyCode::leftArrow, controlOption}); // previous wraps to the last
    EXPECT_EQ(current(), 14u);
    press(Hotkey{KeyCode::tab, controlOption}); // jump back
    // Jump back returns to 11, which was current before 14.
    EXPECT_EQ(current(), 11u);
    // Each switch logs its note: three steps from the arrow keys, then one jump back.
    EXPECT_EQ(reasons(), (QStringList{"step", "step", "step", "jump back"}));
}

TEST_F(HotkeyBindingsTest, NumberShortcutsSwitchAndMissingDesktopsDoNothing)
{
    bindings.apply();
    press(*Hotkey::digit(3, controlOption));
    // Desktop n has id 10 + n here.
    EXPECT_EQ(current(), 13u);
    press(*Hotkey::digit(4, controlOption));
    EXPECT_EQ(current(), 14u);
    press(*Hotkey::digit(7, controlOption)); // there are four desktops
    press(*Hotkey::digit(10, controlOption));
    EXPECT_EQ(current(), 14u);
    // The presses for the missing desktops 7 and 10 switch nothing and log nothing.
    EXPECT_EQ(reasons(), (QStringList{"hotkey", "hotkey"}));
}

TEST_F(HotkeyBindingsTest, DesktopsOwnShortcutTakesItsNumberShortcutsPlace)
{
    const Hotkey controlOption3 = *Hotkey::digit(3, controlOption);
    giveShortcut(1, controlOption3);
    // Desktop 1's own shortcut is the number shortcut of desktop 3.
    bindings.apply();
    const QStringList combos = registered();
    // The combination is registered once, for the desktop that owns it, and nothing is logged as
    // refused.
    EXPECT_EQ(combos.count(controlOption3.display()), 1);
    // 5 globals + 9 number + 10 move + 1 own = 25.
    EXPECT_EQ(combos.size(), 25) << "nine number shortcuts, ten move shortcuts, one own";
    EXPECT_TRUE(platform::SystemLog::lines().isEmpty());
    standOn(14);
    press(controlOption3);
    // From 14 the press is logged with the note of a desktop's own hotkey, not the note of a
    // number shortcut.
    EXPECT_EQ(reasons(), QStringList{"space hotkey"});
}

TEST_F(HotkeyBindingsTest, DesktopShortcutFollowsItsDesktopAndIgnoresOneThatIsGone)
{
    giveShortcut(4, Hotkey{KeyCode::a, 0x1100}); // ⌃⌘A
    bindings.apply();
    World::shared().removeSpace(12); // desktop 4 is now number 3
    engine().refresh(false);
    press(Hotkey{KeyCode::a, 0x1100});
    // The shortcut stays with its desktop, not with its number, so after the renumbering it still
    // reaches id 14.
    EXPECT_EQ(current(), 14u);
    World::shared().setCurrentSpace(mainDisplay, 11);
    World::shared().removeSpace(14);
    engine().refresh(false);
    press(Hotkey{KeyCode::a, 0x1100});
    // With that desktop removed, the press leaves the current desktop alone and logs nothing.
    EXPECT_EQ(current(), 11u);
    EXPECT_EQ(reasons(), QStringList{"space hotkey"});
}

TEST_F(HotkeyBindingsTest, OnlyMoveShortcutsWhenNumberShortcutsAreOff)
{
    Settings::shared().setDirectJumpEnabled(false);
    Settings::shared().setSwitcherHotkey(std::nullopt);
    Settings::shared().setJumpBackHotkey(std::nullopt);
    Settings::shared().setNextHotkey(std::nullopt);
    Settings::shared().setPrevHotkey(std::nullopt);
    Settings::shared().setPresentationHotkey(std::nullopt);
    bindings.apply();
    QStringList expected;
    for (int n = 1; n <= 10; ++n)
        expected.append(Hotkey::digit(n, controlOption | 0x200)->display());
    // With number shortcuts off and every global hotkey cleared, only the ten move shortcuts
    // remain, in digit order.
    EXPECT_EQ(registered(), expected);
}

TEST_F(HotkeyBindingsTest, MoveShortcutSendsTheFrontWindowAndToastsWhenNotFollowing)
{
    World& world = World::shared();
    world.addApp({501, "com.example.mail", QString("Mail"), {}, platform::ActivationPolicy::regular, std::nullopt,
                  false, false});
    // Window 101 of app 501 is on desktop 11 only.
    world.addWindow({101, 501, 0, QRectF(100, 100, 800, 600), {11}});
    world.setFrontmostApp(501);
    bindings.apply();
    press(*Hotkey::digit(2, controlOption | 0x200));
    // The front app's window moves to desktop 2 (id 12) while the current desktop stays 11, so a
    // toast reports the move.
    EXPECT_EQ(world.window(101)->spaces, QList<quint64>{12});
    EXPECT_EQ(app.toasts, QStringList{"Moved Mail to [Desktop 2] | arrow.right.doc.on.clipboard | 1.4"});
    EXPECT_EQ(current(), 11u);

    // Following the window (on screen again): a switch, no toast.
    world.setCurrentSpace(mainDisplay, 12);
    engine().refresh(false);
    Settings::shared().setMoveFollow(true);
    // With moveFollow on, moving also switches to the target desktop, and no second toast is
    // shown.
    press(*Hotkey::digit(3, controlOption | 0x200));
    EXPECT_EQ(world.window(101)->spaces, QList<quint64>{13});
    EXPECT_EQ(current(), 13u);
    EXPECT_EQ(app.toasts.size(), 1);
    ASSERT_EQ(reasons().size(), 2);
    EXPECT_EQ(reasons()[0], "move window");
    // The second log line records bringing the app to the front after the switch, so reasons()
    // holds two entries.
    EXPECT_EQ(switchLog()[1], "brought Mail to the front: accessibility=ok activate=accepted");
}

TEST_F(HotkeyBindingsTest, MoveToastNamesAWindowWhenTheAppHasNoName)
{
    World& world = World::shared();
    world.addApp({502, "com.example.tool", std::nullopt, {}, platform::ActivationPolicy::regular, std::nullopt, false,
                  false});
    world.addWindow({102, 502, 0, QRectF(0, 0, 400, 300), {11}});
    world.setFrontmostApp(502);
    bindings.apply();
    press(*Hotkey::digit(4, controlOption | 0x200));
    // With no app name, the toast names a window instead.
    EXPECT_EQ(app.toasts, QStringList{"Moved window to [Desktop 4] | arrow.right.doc.on.clipboard | 1.4"});

    // Nothing in front: nothing moves, nothing is said.
    world.setFrontmostApp(std::nullopt);
    press(*Hotkey::digit(1, controlOption | 0x200));
    // With no front app the press neither moves anything nor toasts.
    EXPECT_EQ(app.toasts.size(), 1);
    // A move shortcut for a desktop that does not exist does nothing.
    world.setFrontmostApp(502);
    press(*Hotkey::digit(9, controlOption | 0x200));
    // Desktop 9 does not exist; the window stays where the digit 4 press put it, id 14.
    EXPECT_EQ(world.window(102)->spaces, QList<quint64>{14});
}

// --- the key shown beside a desktop ---

TEST_F(HotkeyBindingsTest, ADesktopShowsOnlyAKeyWhosePressGoesThere)
{
    const Hotkey controlOption2 = *Hotkey::digit(2, controlOption);
    const Hotkey controlOption4 = *Hotkey::digit(4, controlOption);
    // Handle of the combination held as another program's; the first step sets it, the second
    // releases it.
    platform::EventHotKeyRef other = 0;
    // Each step adds to the ones before.
    const struct {
        const char* what;
        std::function<void()> change;
        QStringList shown;
    } steps[] = {
        {"another program holds ⌃⌥4",
         [&] {
             // Registered directly with the system under a signature of its own, outside
             // HotkeyBindings.
             ASSERT_EQ(platform::HotKeys::registerEventHotKey(controlOption4.keyCode, controlOption,
                                                              {platform::fourCharCode("ELSE"), 0},
                                                              platform::HotKeys::applicationEventTarget(), 0, &other),
                       platform::Status::noErr);
         },
         {"⌃⌥1 (n)", "⌃⌥2 (n)", "⌃⌥3 (n)", "-"}},
        {"it lets go, and the try after a recorder's suspension takes it",
         [&] {
             HotkeyCenter::shared().suspend();
             const HotkeyPlan suspended(Settings::shared(), engine().desktops());
             // A plan made during suspension still treats the combination held elsewhere as taken
             // and a free one as available.
             EXPECT_EQ(suspended.keyFor(desktop(4)), std::nullopt) << "while suspended";
             EXPECT_TRUE(suspended.keyFor(desktop(3))) << "while suspended";
             platform::HotKeys::unregisterEventHotKey(other);
             // Resuming registers again, now that the other holder has let go.
             HotkeyCenter::shared().resume();
         },
         {"⌃⌥1 (n)", "⌃⌥2 (n)", "⌃⌥3 (n)", "⌃⌥4 (n)"}},
        {"desktop 3's own ⌃⌥2 takes desktop 2's number key", [&] { giveShortcut(3, controlOption2); },
         {"⌃⌥1 (n)", "-", "⌃⌥2", "⌃⌥4 (n)"}},
        {"desktop 4's same own shortcut never gets it", [&] { giveShortcut(4, controlOption2); },
         {"⌃⌥1 (n)", "-", "⌃⌥2", "⌃⌥4 (n)"}},
        {"global hotkeys come first, over an own and a number shortcut",
         [&] {
             giveShortcut(4, std::nullopt);
             giveShortcut(1, Hotkey{KeyCode::p, controlOption});
             Settings::shared().setNextHotkey(controlOption4);
         },
         {"⌃⌥1 (n)", "-", "⌃⌥2", "-"}},
        {"desktop 3 drops its own shortcut", [&] { giveShortcut(3, std::nullopt); },
         {"⌃⌥1 (n)", "⌃⌥2 (n)", "⌃⌥3 (n)", "-"}},
    };
    // The steps run in order on the same fixture, so each expected row assumes every earlier
    // change.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // shownKeys also presses every key, so a matching row also means each shown key lands on
        // its desktop.
        EXPECT_EQ(shownKeys(), step.shown);
    }
}
