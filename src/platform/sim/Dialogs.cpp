/*
 * Runs the app's open panels, alerts, beeps and character palette on the simulated platform,
 * taking each answer from scripted queues before anything is shown. All of it shares one
 * DialogState, made on first use and deleted by the shared reset, so a reset drops queued answers,
 * the record and the palette window. Each runModal takes an answer (scripted, cancelled or
 * dismissed offscreen, or from a real Qt dialog) and then records what ran along with that
 * response. Tests queue answers with the answerNext functions before the run and read the shown
 * lists afterwards.
 */
#include "platform/Dialogs.h"
#include "platform/sim/DialogScript.h"

#include "platform/Lifetime.h"
#include "platform/sim/CharacterPalette.h"
#include "platform/sim/PopupPlacement.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <deque>
#include <memory>

namespace platform {

namespace {

// Answers are consumed oldest first and records are appended in run order. The palette is a
// QPointer, so it reads null once its window is deleted.
struct DialogState {
    std::deque<sim::OpenPanelAnswer> panelAnswers;
    std::deque<ModalResponse> alertAnswers;
    std::vector<sim::ShownOpenPanel> panels;
    std::vector<sim::ShownAlert> alerts;
    int beeps = 0;
    int paletteRequests = 0;
    QPointer<QWidget> palette;
};

DialogState*& dialogStateSlot()
{
    // A function static holds the pointer, so the reset lambda, which captures nothing, can both
    // reach it and null it.
    static DialogState* state = nullptr;
    return state;
}

DialogState& dialogState()
{
    auto*& slot = dialogStateSlot();
    // A reset is registered with each new state, so the first call after a reset builds a fresh
    // state and registers again.
    if (!slot) {
        slot = new DialogState;
        registerSharedReset([] {
            // Deleting the state would only drop the QPointer, so the palette window is deleted
            // first.
            delete dialogStateSlot()->palette;
            delete dialogStateSlot();
            dialogStateSlot() = nullptr;
        });
    }
    return *slot;
}

// Nobody can answer a dialog on a screen that does not exist.
bool unanswerable()
{
    return QGuiApplication::platformName() == QStringLiteral("offscreen");
}

// File name patterns of the types the panel knows; other types are skipped.
QStringList patterns(const QStringList& contentTypes)
{
    static const QHash<QString, QStringList> known{
        {UTType::png, {QStringLiteral("*.png")}},
        {UTType::jpeg, {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}},
        {UTType::tiff, {QStringLiteral("*.tif"), QStringLiteral("*.tiff")}},
        {UTType::heic, {QStringLiteral("*.heic"), QStringLiteral("*.heif")}},
        {UTType::icns, {QStringLiteral("*.icns")}},
        {UTType::gif, {QStringLiteral("*.gif")}},
        {UTType::bmp, {QStringLiteral("*.bmp")}},
        {UTType::webP, {QStringLiteral("*.webp")}},
    };
    // Types missing from the table add nothing: {png, jpeg} gives "*.png *.jpg *.jpeg", and an
    // empty result means no name filter at all.
    QStringList found;
    for (const QString& type : contentTypes)
        found += known.value(type);
    return found;
}

// A panel's message above its file list, on one line, cut to the width it
// is given: a name it quotes is cut, never the words around it.
class MessageLabel final : public QLabel {
public:
    MessageLabel(OneLineText::Quote quote, QWidget* parent)
        : QLabel(parent)
        , quote_(std::move(quote))
    {
        setObjectName(QStringLiteral("message"));
        setTextFormat(Qt::PlainText);
        // As wide as the panel, whatever the message's length.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The full text stands until the first resize gives the label a width to cut to.
        setText(OneLineText::shown(quote_));
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // The text is cut again on every resize, so the cut always follows the label's current
        // width.
        setText(OneLineText::elided(quote_, QFontMetricsF(font()), contentsRect().width()));
    }

private:
    OneLineText::Quote quote_;
};

sim::OpenPanelAnswer showFileDialog(const OpenPanel& panel)
{
    // The unique_ptr deletes the dialog, with the file dialog inside it, on either return.
    const std::unique_ptr<QDialog> dialog(sim::openPanelDialog(panel));
    if (dialog->exec() != QDialog::Accepted)
        return {};
    // openPanelDialog always adds a QFileDialog, so findChild finds one here.
    return {ModalResponse::ok, dialog->findChild<QFileDialog*>()->selectedUrls()};
}

sim::OpenPanelAnswer answer(const OpenPanel& panel)
{
    DialogState& s = dialogState();
    // A scripted answer wins even offscreen, so tests can answer panels there.
    if (!s.panelAnswers.empty()) {
        sim::OpenPanelAnswer next = s.panelAnswers.front();
        s.panelAnswers.pop_front();
        return next;
    }
    // A cancelled panel gives the default answer, cancel with no URLs.
    if (unanswerable()) {
        qWarning("platform: an open panel ran with no answer scripted; it is cancelled");
        return {};
    }
    return showFileDialog(panel);
}

ModalResponse showMessageBox(const Alert& alert)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    QList<QAbstractButton*> added;
    // With no titles, a single Ok button stands in as the first button.
    if (alert.buttons.isEmpty())
        added.append(box.addButton(QMessageBox::Ok));
    for (const QString& title : alert.buttons)
        added.append(box.addButton(title, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    // added is never empty here, so first() is valid.
    box.setDefaultButton(qobject_cast<QPushButton*>(added.first()));
    box.exec();
    // Quitting ends the box's loop with no button clicked: that is no answer,
    // and above all not the first button's.
    const qsizetype index = added.indexOf(box.clickedButton());
    if (index < 0)
        return ModalResponse::abort;
    // Responses count up from alertFirstButton, so clicking the third button gives
    // alertFirstButton + 2.
    return ModalResponse(int(ModalResponse::alertFirstButton) + int(index));
}

ModalResponse answer(const Alert& alert)
{
    DialogState& s = dialogState();
    if (!s.alertAnswers.empty()) {
        const ModalResponse next = s.alertAnswers.front();
        s.alertAnswers.pop_front();
        return next;
    }
    if (unanswerable()) {
        qWarning("platform: an alert ran with no answer scripted; it is dismissed");
        // Offscreen, the alert is dismissed as though its first button were clicked.
        return ModalResponse::alertFirstButton;
    }
    return showMessageBox(alert);
}

// Space between the palette and the window of the field it types into.
constexpr int paletteGap = 8;

// The palette's window. It opens beside the window of the field it types
// into and closes when that window goes away.
class PaletteWindow final : public QScrollArea {
public:
    PaletteWindow()
    {
        setWindowTitle(QStringLiteral("Emoji & Symbols"));
        setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        auto* grid = new sim::CharacterPalette;
        setWidget(grid);
        resize(grid->width() + 24, 320);
    }

    // Beside field's window (right of it, else left), level with the field,
    // within the screen.
    void attachTo(QWidget* field)
    {
        // Attaching again moves the filter from the old host to the new one, so the palette only
        // watches one window at a time.
        if (host_)
            host_->removeEventFilter(this);
        host_ = field ? field->window() : nullptr;
        // A null field just detaches and leaves the palette where it was.
        if (!host_)
            return;
        host_->installEventFilter(this);
        const QRect beside = host_->frameGeometry();
        const int top = field->mapToGlobal(QPoint(0, 0)).y();
        const std::optional<QRect> area = sim::availableAreaAt(beside.center());
        if (!area) {
            // Without a known work area, the palette goes right of the frame by the gap and is not
            // kept within any screen.
            move(beside.right() + 1 + paletteGap, top);
            return;
        }
        move(sim::placeBeside(beside, frameGeometry().size(), sim::PopupSide::right, top, *area, paletteGap)
                 .topLeft());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == host_ && (event->type() == QEvent::Hide || event->type() == QEvent::Close))
            close();
        // Returning false lets the host still handle its own hide or close.
        return false;
    }

private:
    QPointer<QWidget> host_;
};

} // namespace

ModalResponse OpenPanel::runModal()
{
    const sim::OpenPanelAnswer given = answer(*this);
    // URLs are kept only on ok, so any other response clears the ones from an earlier run.
    urls_ = given.response == ModalResponse::ok ? given.urls : QList<QUrl>();
    // The record is pushed after the answer, so a panel cancelled offscreen is still recorded.
    dialogState().panels.push_back({allowedContentTypes, message, quotedMessage, allowsMultipleSelection, given.response});
    return given.response;
}

QDialog* sim::openPanelDialog(const OpenPanel& panel)
{
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("openPanel"));
    dialog->setWindowTitle(QStringLiteral("Open"));
    auto* layout = new QVBoxLayout(dialog);
    if (!panel.message.isEmpty())
        layout->addWidget(new MessageLabel(OneLineText::quoteOf(panel.message, panel.quotedMessage), dialog));
    // Qt's own file dialog, as a part of the panel.
    auto* files = new QFileDialog(dialog);
    files->setOption(QFileDialog::DontUseNativeDialog);
    files->setWindowFlags(Qt::Widget);
    files->setFileMode(panel.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const QStringList allowed = patterns(panel.allowedContentTypes);
    if (!allowed.isEmpty())
        files->setNameFilter(QStringLiteral("Pictures (") + allowed.join(QLatin1Char(' ')) + QStringLiteral(")"));
    QObject::connect(files, &QDialog::finished, dialog, &QDialog::done);
    layout->addWidget(files);
    return dialog;
}

ModalResponse Alert::runModal()
{
    const ModalResponse response = answer(*this);
    dialogState().alerts.push_back({messageText, informativeText, buttons, response});
    return response;
}

void beep()
{
    ++dialogState().beeps;
    QApplication::beep();
}

void Application::orderFrontCharacterPalette()
{
    DialogState& s = dialogState();
    ++s.paletteRequests;
    // The one palette window is reused and is only built again after it has been deleted, as a
    // reset does.
    if (!s.palette)
        s.palette = new PaletteWindow;
    // Shown first, so its frame is known when it is placed.
    s.palette->show();
    // With no focus widget, attachTo only detaches and the palette stays where it was last placed.
    static_cast<PaletteWindow*>(s.palette.data())->attachTo(QApplication::focusWidget());
    s.palette->raise();
}

void sim::answerNextOpenPanel(OpenPanelAnswer next)
{
    dialogState().panelAnswers.push_back(std::move(next));
}

void sim::answerNextAlert(ModalResponse response)
{
    dialogState().alertAnswers.push_back(response);
}

std::vector<sim::ShownOpenPanel> sim::shownOpenPanels()
{
    return dialogState().panels;
}

std::vector<sim::ShownAlert> sim::shownAlerts()
{
    return dialogState().alerts;
}

int sim::beepCount()
{
    return dialogState().beeps;
}

int sim::characterPaletteRequests()
{
    return dialogState().paletteRequests;
}

bool sim::isCharacterPaletteOpen()
{
    // A closed palette still exists, so being open also requires it to be visible.
    return dialogState().palette && dialogState().palette->isVisible();
}

void sim::pickFromCharacterPalette(const QString& characters)
{
    CharacterPalette::type(characters);
    // A pick ends the palette, so it closes only after the characters have been typed.
    if (dialogState().palette)
        dialogState().palette->close();
}

} // namespace platform
