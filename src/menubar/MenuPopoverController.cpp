/*
 * Drives the menu-bar popover, which shows a page of the shared model. show() records the front
 * app, sets the page and refreshes the engine, and builds the view and its host only on first use,
 * reusing them afterwards. Any close resets the model to the list page through the close callback.
 * show() also defers a second engine call until after the popover appears. The destructor detaches
 * the callback and the content before the members go.
 */
#include "menubar/MenuPopoverController.h"

#include "engine/SpaceEngine.h"
#include "menubar/MenuPopoverView.h"
#include "platform/StatusBar.h"
#include "platform/Workspace.h"
#include "store/Timers.h"
#include "ui/AppCommands.h"
#include "ui/ClickThroughHostingView.h"
#include "ui/FirstMouseHostingController.h"

#include <QPointer>

MenuPopoverController::MenuPopoverController(AppCommands& commands, Updates& updates)
    : commands_(commands)
    , updates_(updates)
    , engine_(SpaceEngine::shared())
{
    popover_.setBehavior(platform::Popover::Behavior::transient);
    popover_.setAnimates(true);
    popover_.setAppearanceName(QStringLiteral("NSAppearanceNameDarkAqua"));
    // Every close, animated or not, ends in popoverDidClose, so the next show starts from a known
    // page.
    popover_.setOnDidClose([this] { popoverDidClose(); });
}

MenuPopoverController::~MenuPopoverController()
{
    // Cleared first, so a close during teardown cannot call into this object.
    popover_.setOnDidClose({});
    popover_.setContentView(nullptr);
}

void MenuPopoverController::toggle(const QRectF& anchor)
{
    if (popover_.isShown())
        popover_.performClose();
    else
        show(anchor, PopoverPage::list());
}

void MenuPopoverController::show(const QRectF& anchor, const PopoverPage& page)
{
    // Read before this process activates itself below, so it records the app that was in front
    // when the popover opened.
    model_.frontApp = platform::Workspace::frontmostApplication();
    model_.setPage(page);
    engine_.refresh(false);
    // A terminate callback given earlier is passed on here; one given later reaches the existing
    // view through setTerminate.
    if (!host_) {
        view_ = new MenuPopoverView(model_, updates_);
        if (terminate_)
            view_->setTerminate(terminate_);
        host_ = std::make_unique<FirstMouseHostingController>(AppEnvironment::withAppEnvironment(view_, commands_));
    }
    view_->reloadIfNeeded();
    popover_.setContentView(host_->view());
    popover_.show(anchor, platform::Popover::Edge::minY);
    platform::Workspace::activate(platform::Workspace::currentProcessIdentifier());
    // Deferred to the next loop pass; the QPointer skips the call if the controller is gone by
    // then.
    runAfter(0, [weak = QPointer<MenuPopoverController>(this)] {
        if (weak)
            weak->engine_.appsByDesktop(true);
    });
}

void MenuPopoverController::close()
{
    popover_.performClose();
}

void MenuPopoverController::closeWithoutAnimation()
{
    // Animation is off for this one close and restored at once.
    popover_.setAnimates(false);
    popover_.performClose();
    popover_.setAnimates(true);
}

void MenuPopoverController::popoverDidClose()
{
    model_.setPage(PopoverPage::list());
}

QRectF MenuPopoverController::anchorOf(const platform::StatusBarButton& button)
{
    // A button without a window gives an empty rectangle.
    return button.window() ? button.window()->frame() : QRectF();
}

QRectF MenuPopoverController::anchorOf(const QWidget* view)
{
    return platform::Popover::screenRect(view);
}

void MenuPopoverController::setTerminate(std::function<void()> terminate)
{
    terminate_ = std::move(terminate);
    if (view_)
        view_->setTerminate(terminate_);
}
