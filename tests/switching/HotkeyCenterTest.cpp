/*
 * Checks HotkeyCenter, the shared registry that registers hotkeys with the simulated system under
 * its own signature and numbered ids, and that runs the action of the entry whose id a delivered
 * hotkey event carries. Each press posts a key-down and a key-up at the HID tap and then runs the
 * manual clock's pending work, so delivery happens inside press(). The tests cover id numbering,
 * suspension and resumption, duplicate combinations that the system refuses, and events whose
 * entry is gone or unknown.
 */
#include "SwitchingWorld.h"

#include "platform/KeyCodes.h"
#include "platform/KeyEvents.h"
#include "platform/SystemLog.h"
#include "platform/sim/HotKeys.h"
#include "switching/HotkeyCenter.h"

namespace KeyCode = platform::KeyCode;

using namespace switching_test;

namespace {

const Hotkey controlOptionSpace{49, 0x1800};
const Hotkey controlOptionA{0, 0x1800};

// Presses the combination on the simulated keyboard and lets the event
// manager deliver it.
void press(const Hotkey& hotkey, platform::ManualScheduler& clock)
{
    // Both the down and the up event are posted before the clock runs.
    for (bool down : {true, false}) {
        auto event = platform::KeyEvents::createKeyboardEvent(nullptr, quint16(hotkey.keyCode), down);
        platform::KeyEvents::setFlags(*event, hotkey.eventModifiers());
        platform::KeyEvents::post(platform::EventTapLocation::hid, *event);
    }
    clock.runPending();
}

QList<quint32> registeredOwnIDs()
{
    QList<quint32> ids;
    for (const auto& hotkey : platform::sim::registeredHotKeys()) {
        // Every registration seen must carry the center's signature, so any registration made
        // elsewhere fails the test.
        EXPECT_EQ(hotkey.id.signature, platform::fourCharCode("QVLN"));
        ids.append(hotkey.id.id);
    }
    return ids;
}

class HotkeyCenterTest : public SwitchingWorld {
protected:
    HotkeyCenter& center() { return HotkeyCenter::shared(); }
    QStringList fired;
};

} // namespace

TEST_F(HotkeyCenterTest, RegisteredHotkeyRunsItsActionWhenPressed)
{
    center().registerHotkey(controlOptionSpace, [this] { fired << "space"; });
    center().registerHotkey(controlOptionA, [this] { fired << "a"; });
    // Ids start at 1 and follow registration order.
    EXPECT_EQ(registeredOwnIDs(), (QList<quint32>{1, 2}));
    press(controlOptionSpace, clock());
    press(controlOptionA, clock());
    // The same key with other modifiers is not a registered combination and runs nothing.
    press(Hotkey{KeyCode::space, 0x1000}, clock());
    EXPECT_EQ(fired, (QStringList{"space", "a"}));
}

TEST_F(HotkeyCenterTest, SuspendedRegistryStoresAndResumeRegistersUnderTheSameIds)
{
    center().registerHotkey(controlOptionSpace, [this] { fired << "space"; });
    center().suspend();
    // Suspending takes the registrations off the system but keeps the entries.
    EXPECT_TRUE(registeredOwnIDs().isEmpty());
    center().registerHotkey(controlOptionA, [this] { fired << "a"; });
    EXPECT_TRUE(registeredOwnIDs().isEmpty());
    // The entry registered before suspension and the one stored during it.
    EXPECT_EQ(center().entryCount(), 2u);
    press(controlOptionSpace, clock());
    // Nothing is registered while suspended, so the press runs no action.
    EXPECT_TRUE(fired.isEmpty());

    center().suspend();
    center().resume();
    center().resume();
    // Two suspends followed by two resumes end unsuspended, with both entries back under ids 1 and
    // 2.
    EXPECT_EQ(registeredOwnIDs(), (QList<quint32>{1, 2}));
    EXPECT_FALSE(center().isSuspended());
    press(controlOptionA, clock());
    EXPECT_EQ(fired, QStringList{"a"});
    EXPECT_TRUE(platform::SystemLog::lines().isEmpty());
}

TEST_F(HotkeyCenterTest, IdsKeepGrowingAfterUnregisterAll)
{
    center().registerHotkey(controlOptionSpace, [] {});
    center().registerHotkey(controlOptionA, [] {});
    center().unregisterAll();
    EXPECT_TRUE(registeredOwnIDs().isEmpty());
    EXPECT_EQ(center().entryCount(), 0u);
    center().registerHotkey(controlOptionSpace, [] {});
    // unregisterAll empties the entries, but the next id continues at 3.
    EXPECT_EQ(registeredOwnIDs(), QList<quint32>{3});
}

TEST_F(HotkeyCenterTest, SecondRegistrationOfACombinationIsLoggedAndNeverFires)
{
    center().registerHotkey(controlOptionSpace, [this] { fired << "first"; });
    center().registerHotkey(controlOptionSpace, [this] { fired << "second"; });
    // Only the first reaches the system; the second is logged together with the status it failed
    // with.
    EXPECT_EQ(registeredOwnIDs(), QList<quint32>{1});
    EXPECT_EQ(platform::SystemLog::lines(),
              QStringList{QString::fromUtf8("Tessaroom: could not register hotkey \u2303\u2325Space (status -9878)")});
    press(controlOptionSpace, clock());
    EXPECT_EQ(fired, QStringList{"first"});
    // The combination is held, by the first: not refused.
    EXPECT_FALSE(center().isRefused(controlOptionSpace));
    // A combination that was never registered is not refused either.
    EXPECT_FALSE(center().isRefused(Hotkey{49, Hotkey::commandKey}));
}

TEST_F(HotkeyCenterTest, PressArrivingAfterItsEntryWasRemovedRunsNothing)
{
    center().registerHotkey(controlOptionSpace, [this] { fired << "old"; });
    auto event = platform::KeyEvents::createKeyboardEvent(nullptr, 49, true);
    platform::KeyEvents::setFlags(*event, controlOptionSpace.eventModifiers());
    platform::KeyEvents::post(platform::EventTapLocation::hid, *event);
    // The press is queued before the entries are replaced. The new entry gets id 2 because ids are
    // not reused, so the queued event, which carries id 1, finds no entry.
    center().unregisterAll();
    center().registerHotkey(controlOptionSpace, [this] { fired << "new"; });
    clock().runPending();
    EXPECT_TRUE(fired.isEmpty());
}

TEST_F(HotkeyCenterTest, EventsForUnknownIdsOrWithoutIdAreIgnored)
{
    center().registerHotkey(controlOptionSpace, [this] { fired << "space"; });
    platform::sim::deliverHotKeyEvent(std::nullopt);
    // First an event with no id at all, then one with an id that no entry has.
    platform::sim::deliverHotKeyEvent(platform::EventHotKeyID{HotkeyCenter::signature, 77});
    // The signature is not compared, only the id.
    platform::sim::deliverHotKeyEvent(platform::EventHotKeyID{0, 1});
    clock().runPending();
    // Only the event carrying id 1 runs the action.
    EXPECT_EQ(fired, QStringList{"space"});
}

TEST_F(HotkeyCenterTest, ActionMayReplaceEveryEntryWhileItRuns)
{
    center().registerHotkey(controlOptionSpace, [this] {
        fired << "space";
        // Replacing every entry from inside a running action must not disturb that run, and the
        // new entry must work on the next press.
        center().unregisterAll();
        center().registerHotkey(controlOptionA, [this] { fired << "a"; });
    });
    press(controlOptionSpace, clock());
    press(controlOptionA, clock());
    EXPECT_EQ(fired, (QStringList{"space", "a"}));
}
