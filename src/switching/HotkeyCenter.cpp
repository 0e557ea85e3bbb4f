/*
 * Keeps one process-wide table of hotkeys, each with its action under a numeric id, and mirrors
 * the table into system hot-key registrations. The constructor installs one handler for
 * hot-key-pressed events. The static handleEvent reads the id from the event and runs that entry's
 * action through shared(). suspend() withdraws the system registrations but keeps the entries.
 * resume() and registerHotkey() both go through registerWithSystem(), which skips an entry that is
 * already registered, so an entry's reference is nonzero exactly while the system holds it.
 */
#include "switching/HotkeyCenter.h"

#include "platform/Lifetime.h"
#include "platform/SystemLog.h"

#include <limits>

namespace {

void logRefused(const Hotkey& hotkey, const QString& reason)
{
    platform::SystemLog::write(QStringLiteral("Tessaroom: could not register hotkey ") + hotkey.display()
                               + QStringLiteral(" (") + reason + QStringLiteral(")"));
}

} // namespace

HotkeyCenter& HotkeyCenter::shared()
{
    // Created on first use through platform::Shared.
    static platform::Shared<HotkeyCenter> center([] { return new HotkeyCenter; });
    return center.get();
}

HotkeyCenter::HotkeyCenter()
{
    const std::vector<platform::EventTypeSpec> kinds{{platform::kEventClassKeyboard, platform::kEventHotKeyPressed}};
    // The system calls a plain function, so handleEvent is static and reaches the instance through
    // shared(). The handler reference is written to handler_.
    platform::HotKeys::installEventHandler(platform::HotKeys::applicationEventTarget(), &HotkeyCenter::handleEvent,
                                           kinds, &handler_);
}

void HotkeyCenter::registerHotkey(const Hotkey& hotkey, std::function<void()> action)
{
    // Ids are never reused, so a late event never reaches a newer entry; once
    // they run out nothing more can be registered.
    if (nextID_ > std::numeric_limits<quint32>::max()) {
        logRefused(hotkey, QStringLiteral("no hotkey ids left"));
        return;
    }
    const auto id = quint32(nextID_++);
    // A new entry is neither registered nor refused: it has not been tried yet.
    entries_[id] = Entry{hotkey, std::move(action), 0, false};
    if (!suspended_)
        registerWithSystem(id);
}

void HotkeyCenter::unregisterAll()
{
    // System registrations are withdrawn before the entries are dropped, so no reference is left
    // behind.
    unregisterFromSystem();
    entries_.clear();
}

void HotkeyCenter::suspend()
{
    suspended_ = true;
    // The flag is set first, so a hotkey stored during a suspension only goes into the table.
    unregisterFromSystem();
}

void HotkeyCenter::resume()
{
    suspended_ = false;
    // Entries the system refused earlier are tried again as well. Entries already registered are
    // skipped by registerWithSystem.
    for (auto& [id, entry] : entries_)
        registerWithSystem(id);
}

void HotkeyCenter::registerWithSystem(quint32 id)
{
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.reference != 0)
        return;
    Entry& entry = it->second;
    platform::EventHotKeyRef reference = 0;
    const platform::OSStatus status = platform::HotKeys::registerEventHotKey(
        entry.hotkey.keyCode, entry.hotkey.modifiers, {signature, id}, platform::HotKeys::applicationEventTarget(), 0,
        &reference);
    // Updated on every try, so a later success clears an earlier refusal.
    entry.refused = status != platform::Status::noErr;
    if (!entry.refused) {
        entry.reference = reference;
        return;
    }
    logRefused(entry.hotkey, QStringLiteral("status ") + QString::number(status));
}

bool HotkeyCenter::isRefused(const Hotkey& hotkey) const
{
    bool stored = false;
    // Any entry of this hotkey that is not refused, including one not tried yet, makes the answer
    // false. When the system accepts the first of two duplicates and refuses the second, the
    // result is false.
    for (const auto& [id, entry] : entries_) {
        if (entry.hotkey != hotkey)
            continue;
        if (!entry.refused)
            return false;
        stored = true;
    }
    return stored;
}

void HotkeyCenter::unregisterFromSystem()
{
    for (auto& [id, entry] : entries_) {
        if (entry.reference == 0)
            continue;
        platform::HotKeys::unregisterEventHotKey(entry.reference);
        // The reference goes back to 0 so it stays set only while registered. refused keeps the
        // outcome of the last try.
        entry.reference = 0;
    }
}

void HotkeyCenter::runAction(quint32 id)
{
    auto it = entries_.find(id);
    // An unknown id, for example one from registrations already replaced, is ignored, as is an
    // entry without an action.
    if (it == entries_.end() || !it->second.action)
        return;
    // The action may re-apply the bindings, which replaces the entries.
    const std::function<void()> action = it->second.action;
    action();
}

platform::OSStatus HotkeyCenter::handleEvent(platform::EventRef event)
{
    if (!event)
        return platform::Status::noErr;
    platform::EventHotKeyID hotKeyID;
    // A failed read leaves id 0, which no entry has.
    platform::HotKeys::getEventParameter(event, platform::kEventParamDirectObject, platform::typeEventHotKeyID,
                                         &hotKeyID);
    shared().runAction(hotKeyID.id);
    return platform::Status::noErr;
}
