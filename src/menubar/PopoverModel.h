#pragma once

#include "platform/Workspace.h"
#include "ui/PopoverPage.h"

#include <QObject>
#include <QString>

#include <optional>

// What the popover shows: its page, and the app that was in front when it
// last opened (the rows offer to send that app's window).
class PopoverModel final : public QObject {
    Q_OBJECT
public:
    PopoverModel() = default;

    const PopoverPage& page() const { return page_; }
    void setPage(const PopoverPage& page);

    // Plain state: no signal.
    std::optional<platform::RunningApplication> frontApp;

signals:
    void pageChanged();

private:
    PopoverPage page_;
};
