/*
 * A push button that records a keyboard shortcut. A click starts recording: the global hotkeys are
 * suspended and a local key monitor routes key-down and modifier-change events to handle(). The
 * next key-down with modifiers, or a function key alone, becomes the hotkey and is reported
 * through onChange_. Escape without modifiers cancels, and any other plain key beeps and keeps
 * recording. The shared activeRecorder() pointer lets a new recording stop another button's
 * recording first. Stopping, hiding or destroying the button removes the monitor and resumes the
 * hotkeys.
 */
#include "ui/RecorderButton.h"

#include "platform/Dialogs.h"
#include "platform/OneLineText.h"
#include "store/KeyNames.h"
#include "switching/HotkeyCenter.h"
#include "ui/KitFocus.h"
#include "ui/KitFonts.h"
#include "ui/KitShapes.h"
#include "ui/KitText.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

namespace {

constexpr double radius = 6;
constexpr double labelInset = 8;

const QString recordingTitle = QStringLiteral("Press shortcut\u2026");
const QString emptyTitle = QStringLiteral("Click to record");

// The one button that records right now.
QPointer<RecorderButton>& activeRecorder()
{
    // A QPointer becomes null when its button is destroyed, so a deleted recorder is never reached
    // through it.
    static QPointer<RecorderButton> active;
    return active;
}

// Modifier changes are monitored too, but handle() returns them unchanged and acts only on
// key-downs.
platform::KeyEvents::EventMask recordedEvents()
{
    return platform::KeyEvents::maskFor(platform::KeyEventType::keyDown)
        | platform::KeyEvents::maskFor(platform::KeyEventType::flagsChanged);
}

} // namespace

RecorderButton::RecorderButton(QWidget* parent)
    : QPushButton(parent)
{
    KitFocus::pressesOnReturn(*this);
    setFont(KitFonts::system(12, QFont::Medium));
    connect(this, &QPushButton::clicked, this, &RecorderButton::toggleRecording);
    updateLabel();
}

// Only a recording button holds a monitor and a suspension, so only then is there anything to
// undo; onRecordingChange_ is not called here.
RecorderButton::~RecorderButton()
{
    if (!recording_)
        return;
    detachMonitor();
    HotkeyCenter::shared().resume();
}

void RecorderButton::setHotkey(std::optional<Hotkey> hotkey)
{
    hotkey_ = hotkey;
    updateLabel();
}

void RecorderButton::setOnChange(std::function<void(std::optional<Hotkey>)> onChange)
{
    onChange_ = std::move(onChange);
}

void RecorderButton::setOnRecordingChange(std::function<void(bool)> onRecordingChange)
{
    onRecordingChange_ = std::move(onRecordingChange);
}

QColor RecorderButton::accentColor()
{
    return Theme::recording();
}

void RecorderButton::updateLabel()
{
    if (recording_)
        setText(recordingTitle);
    else if (!hotkey_)
        setText(emptyTitle);
    else
        setText(hotkey_->display());
    update();
}

void RecorderButton::toggleRecording()
{
    if (recording_)
        stopRecording();
    else
        startRecording();
}

void RecorderButton::startRecording()
{
    // A second recorder would leave the first one waiting with the hotkeys
    // live again once either stops.
    if (RecorderButton* other = activeRecorder(); other && other != this && other->isRecording())
        other->stopRecording();
    // Set before updateLabel() so the label switches to the recording title.
    recording_ = true;
    activeRecorder() = this;
    if (onRecordingChange_)
        onRecordingChange_(true);
    updateLabel();
    HotkeyCenter::shared().suspend();
    // The monitor may deliver an event after this button is gone; the lambda then passes the event
    // on untouched.
    QPointer<RecorderButton> button(this);
    monitor_ = platform::KeyEvents::addLocalMonitor(
        recordedEvents(), [button](const platform::KeyEvent& event) -> std::optional<platform::KeyEvent> {
            if (!button)
                return event;
            return button->handle(event);
        });
}

void RecorderButton::stopRecording()
{
    // detachMonitor() clears recording_ first, so the label update below shows the hotkey or the
    // empty title again.
    detachMonitor();
    if (onRecordingChange_)
        onRecordingChange_(false);
    updateLabel();
    HotkeyCenter::shared().resume();
}

// Shared by stopRecording() and the destructor. activeRecorder() is cleared only when it is this
// button, so a newer recorder stays registered.
void RecorderButton::detachMonitor()
{
    if (monitor_)
        platform::KeyEvents::removeMonitor(*monitor_);
    monitor_.reset();
    recording_ = false;
    if (activeRecorder() == this)
        activeRecorder() = nullptr;
}

// Returns std::nullopt for the keys it acts on, and the event itself for everything else.
std::optional<platform::KeyEvent> RecorderButton::handle(const platform::KeyEvent& event)
{
    if (!recording_ || event.type != platform::KeyEventType::keyDown)
        return event;
    if (event.keyCode == escapeKeyCode && (event.flags & modifierFlagsMask) == 0) {
        stopRecording();
        return std::nullopt;
    }
    const quint32 modifiers = Hotkey::carbonModifiers(event.flags);
    // For example, F5 alone is accepted as a hotkey, while a plain 'A' beeps and recording
    // continues.
    if (modifiers == 0 && !KeyNames::functionKeyCodes().contains(event.keyCode)) {
        platform::beep();
        return std::nullopt;
    }
    // The hotkey is stored before onChange_ runs, and stopRecording() afterwards shows it in the
    // label.
    hotkey_ = Hotkey{event.keyCode, modifiers};
    if (onChange_)
        onChange_(hotkey_);
    stopRecording();
    return std::nullopt;
}

// Without this, a hidden button would leave the global hotkeys suspended.
void RecorderButton::hideEvent(QHideEvent* event)
{
    if (recording_)
        stopRecording();
    QPushButton::hideEvent(event);
}

void RecorderButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF bounds = rect();
    const QColor face = isDown() ? Theme::keyFacePressed() : Theme::keyFace();
    KitShapes::fill(painter, KitShapes::roundedRect(bounds, radius), face);
    KitShapes::strokeBorder(painter, bounds, radius, hasFocus() ? accentColor() : Theme::hairline());
    // The label's room is the width minus both insets. For example, a 100-pixel button leaves 84;
    // std::max keeps a very narrow button from giving a negative room.
    const QString shown =
        platform::OneLineText::elided(text(), QFontMetricsF(font()), std::max(0.0, bounds.width() - 2 * labelInset));
    KitText::drawCentred(painter, shown, font(), recording_ ? accentColor() : Theme::text(), bounds.center());
}
