/*
 * Turns the hotkey plan into live registrations with HotkeyCenter and gives each one its action.
 * apply() builds a signature string from every setting and desktop shortcut the plan depends on.
 * Only when the signature differs from the last one does it drop all registrations and register
 * each binding of a fresh HotkeyPlan in plan order. Switching actions find their desktop through
 * SpaceEngine when the key is pressed. The move-window action goes through moveFrontWindow(),
 * which reports the move with a toast through AppActions.
 */
#include "switching/HotkeyBindings.h"

#include "engine/SpaceEngine.h"
#include "platform/Workspace.h"
#include "store/Settings.h"
#include "switching/AppActions.h"
#include "switching/HotkeyCenter.h"

#include <QStringList>

namespace {

// An unset hotkey still fills its place in the signature, with "-".
QString signaturePart(const std::optional<Hotkey>& hotkey)
{
    return hotkey ? hotkey->display() : QStringLiteral("-");
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Sends the front window to desktop number; without following it, a toast
// tells where it went.
void moveFrontWindow(AppActions& app, qint64 number)
{
    SpaceEngine& engine = SpaceEngine::shared();
    const auto target = engine.desktopWithNumber(number);
    // Nothing happens when no desktop has that number.
    if (!target)
        return;
    const auto front = platform::Workspace::frontmostApplication();
    const bool follow = Settings::shared().moveFollow();
    // No toast is shown when the engine reports a failed move, or when the move follows the
    // window.
    if (!engine.moveFrontWindow(*target, front, follow) || follow)
        return;
    // Falls back to the word "window" when there is no front application or its name is missing or
    // empty.
    const QString name = front && front->localizedName && !front->localizedName->isEmpty() ? *front->localizedName
                                                                                            : QStringLiteral("window");
    // The Quote has three parts: the text before, the desktop's name, and an empty tail.
    // AppActions cuts the quoted name before the surrounding words.
    app.toast({QStringLiteral("Moved ") + name + QStringLiteral(" to "), target->displayName(), QString()},
              QStringLiteral("arrow.right.doc.on.clipboard"), HotkeyBindings::moveToastDuration);
}

} // namespace

HotkeyBindings::HotkeyBindings(AppActions& app)
    : app_(app)
{
}

void HotkeyBindings::apply()
{
    const QString signature = currentSignature();
    // An unchanged signature leaves every registration and id as it is, so apply() can be called
    // after any change.
    if (signature == signature_)
        return;
    signature_ = signature;
    // Everything is unregistered first, then registered in plan order. The system refuses a
    // combination already held, so this order decides which binding of a shared combination wins.
    HotkeyCenter::shared().unregisterAll();
    const HotkeyPlan plan(Settings::shared(), SpaceEngine::shared().desktops());
    for (const HotkeyPlan::Binding& binding : plan.bindings())
        HotkeyCenter::shared().registerHotkey(binding.hotkey, action(binding));
}

QString HotkeyBindings::currentSignature() const
{
    const Settings& settings = Settings::shared();
    QStringList desktopShortcuts;
    // Only desktops that have their own hotkey contribute, as "id:display". Desktop numbers are
    // left out because number actions look up their desktop when pressed.
    for (const Desktop& desktop : SpaceEngine::shared().desktops()) {
        if (const auto hotkey = desktop.hotkey())
            desktopShortcuts.append(QString::number(desktop.id()) + QStringLiteral(":") + hotkey->display());
    }
    const QStringList parts{
        signaturePart(settings.switcherHotkey()),
        signaturePart(settings.jumpBackHotkey()),
        signaturePart(settings.nextHotkey()),
        signaturePart(settings.prevHotkey()),
        signaturePart(settings.presentationHotkey()),
        flag(settings.directJumpEnabled()),
        QString::number(settings.directJumpModifiers()),
        flag(settings.moveWindowEnabled()),
        desktopShortcuts.join(QStringLiteral(",")),
    };
    // Nine parts in a fixed order. With no hotkeys set, direct jump and move off, modifiers 0 and
    // no desktop shortcuts, the signature is "-|-|-|-|-|false|0|false|".
    return parts.join(QStringLiteral("|"));
}

std::function<void()> HotkeyBindings::action(const HotkeyPlan::Binding& binding)
{
    using Action = HotkeyPlan::Action;
    // The closures keep this pointer, so the AppActions object must outlive the actions registered
    // with HotkeyCenter.
    AppActions* app = &app_;
    switch (binding.action) {
    case Action::quickSwitcher:
        return [app] { app->toggleQuickSwitcher(); };
    case Action::jumpBack:
        return [] { SpaceEngine::shared().jumpBack(); };
    case Action::nextDesktop:
        return [] { SpaceEngine::shared().step(1); };
    case Action::previousDesktop:
        return [] { SpaceEngine::shared().step(-1); };
    case Action::presentation:
        return [app] { app->togglePresentation(); };
    case Action::ownShortcut:
        // Looked up at the press: the desktop may have moved or gone since.
        return [id = binding.desktopID] {
            SpaceEngine& engine = SpaceEngine::shared();
            if (const auto target = engine.desktopWithID(id))
                engine.switchTo(*target, QStringLiteral("space hotkey"));
        };
    case Action::numberShortcut:
        // The number is resolved when the key is pressed, so the action goes to whichever desktop
        // has that number then.
        return [n = binding.number] {
            SpaceEngine& engine = SpaceEngine::shared();
            if (const auto target = engine.desktopWithNumber(n))
                engine.switchTo(*target, QStringLiteral("hotkey"));
        };
    case Action::moveWindow:
        return [app, n = binding.number] { moveFrontWindow(*app, n); };
    }
    // Reached only for a value outside the listed actions. The empty function it returns is
    // skipped by HotkeyCenter::runAction.
    return {};
}
