/*
 * Builds one clickable row of the popover's desktop list and keeps it in step with the desktop,
 * shortcut, apps and front app it is handed. The constructor and update() store these values, and
 * build() deletes the content widget and makes a new one. update() calls build() only when
 * signature(), a text joining everything the row shows, differs from the one saved at the last
 * build. Hover state comes from enter and leave events and passes through showTrailing(). It
 * decides whether the shortcut key and current dot show, or the send and edit buttons, and it also
 * drives the highlight painted behind the row. Clicks and buttons go to the AppCommands found for
 * this widget, the shared engine, or the popover model held by reference.
 */
#include "menubar/PopoverSpaceRow.h"

#include "engine/SpaceEngine.h"
#include "menubar/PopoverModel.h"
#include "store/KeyNames.h"
#include "store/Settings.h"
#include "ui/AppCommands.h"
#include "ui/AppIconsRow.h"
#include "ui/ElidedLabel.h"
#include "ui/Glyph.h"
#include "ui/IconButton.h"
#include "ui/KeyCap.h"
#include "ui/RowHighlight.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// Factor passed to render() for the tile picture, which the label then shows at tileSide points
// square.
constexpr double imageScale = 2;
constexpr double dotSide = 7;

// Sets the text colour through the palette's WindowText role. The Ignored horizontal policy lets
// the layout, not the text length, decide the label's width, so a long name cannot widen the row.
QLabel* rowLabel(const QString& text, const QFont& font, const QColor& color, const QString& name, QWidget* parent)
{
    auto* label = new ElidedLabel(text, parent);
    label->setObjectName(name);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// The green dot of the current desktop.
class CurrentDot : public QWidget {
public:
    explicit CurrentDot(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("currentDot"));
        // The widget is dotSide + 2 = 9 wide by 7 high, and paintEvent draws the 7-point circle
        // from x = 2, leaving a two-point gap on its left.
        setFixedSize(int(dotSide + 2), int(dotSide));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::green());
        painter.drawEllipse(QRectF(2, 0, dotSide, dotSide));
    }
};

} // namespace

PopoverSpaceRow::PopoverSpaceRow(const Desktop& desktop, const std::optional<Hotkey>& shortcut,
                                 const QList<SpaceApp>& apps,
                                 const std::optional<platform::RunningApplication>& frontApp, PopoverModel& model,
                                 QWidget* parent)
    : QWidget(parent)
    , desktop_(desktop)
    , shortcut_(shortcut)
    , apps_(apps)
    , frontApp_(frontApp)
    , model_(model)
{
    setObjectName(QStringLiteral("spaceRow"));
    setMinimumHeight(int(minimumHeight));
    setMouseTracking(true);
    // layout_ lives as long as the row and holds only content_, which build() swaps out.
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    build();
}

void PopoverSpaceRow::update(const Desktop& desktop, const std::optional<Hotkey>& shortcut,
                             const QList<SpaceApp>& apps,
                             const std::optional<platform::RunningApplication>& frontApp)
{
    desktop_ = desktop;
    shortcut_ = shortcut;
    apps_ = apps;
    frontApp_ = frontApp;
    // The fields are stored first so signature() reads the new values. When nothing shown changed,
    // the existing widgets stay and builds_ does not grow.
    if (signature() != built_)
        build();
}

QString PopoverSpaceRow::signature() const
{
    const Settings& settings = Settings::shared();
    // The moveWindowEnabled setting is part of the key because offersSend() depends on it.
    // Example: desktop id 5, number 2, current, named Work gives "5|2|1|Work|1|…"; bools become
    // "1" or "0".
    QString text = QString::number(desktop_.id()) + u'|' + QString::number(desktop_.number) + u'|'
        + QString::number(desktop_.isCurrent) + u'|' + desktop_.displayName() + u'|'
        + QString::number(desktop_.hasName()) + u'|' + desktop_.icon().stringValue() + u'|'
        + QString::number(desktop_.color().intValue()) + u'|'
        + QString::number(settings.moveWindowEnabled());
    if (shortcut_)
        text += u'|' + shortcut_->display();
    // Only the front app's process identifier counts here; nothing after "front:" means no front
    // app.
    text += QStringLiteral("|front:") + (frontApp_ ? QString::number(frontApp_->processIdentifier) : QString());
    for (const SpaceApp& app : apps_)
        text += u'|' + QString::number(app.pid) + u':' + app.name + u':' + app.badge.value_or(QString());
    return text;
}

void PopoverSpaceRow::build()
{
    // Recorded before building so the next update() compares against what this build shows.
    built_ = signature();
    ++builds_;
    // Deleting content_ deletes its child widgets with it, so the pointers to them are cleared
    // below. On the first build content_ is null and the delete does nothing.
    delete content_;
    keyCap_ = nullptr;
    currentDot_ = nullptr;
    sendButton_ = nullptr;
    editButton_ = nullptr;

    content_ = new QWidget(this);
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(9, 6, 9, 6);
    row->setSpacing(10);

    auto* tile = new QLabel(content_);
    tile->setObjectName(QStringLiteral("rowTile"));
    QPixmap picture = QPixmap::fromImage(Glyph::image(desktop_, std::nullopt, false, tileSide)->render(imageScale));
    tile->setPixmap(picture);
    tile->setFixedSize(int(tileSide), int(tileSide));
    row->addWidget(tile);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->setContentsMargins(0, 0, 0, 0);
    const bool named = desktop_.hasName();
    // The current desktop's name is DemiBold. The name uses the primary text colour when the
    // desktop is current or named, and the secondary colour otherwise.
    text->addWidget(rowLabel(desktop_.displayName(),
                              Theme::font(13, desktop_.isCurrent ? QFont::DemiBold : QFont::Medium),
                              desktop_.isCurrent || named ? Theme::text() : Theme::textSecondary(),
                              QStringLiteral("nameLabel"), content_));
    // The second line is the app icons when there are apps, otherwise "Desktop N" for a named
    // desktop. An unnamed desktop with no apps gets no second line.
    if (!apps_.isEmpty()) {
        // A copy is captured so the icon callback switches to the desktop as it was at this build.
        const Desktop desktop = desktop_;
        auto* icons = new AppIconsRow(apps_, appIconSize, true, [this, desktop](const SpaceApp& app) {
            AppEnvironment::commands(this).switchTo(desktop, app);
        }, appLimit, content_);
        icons->setObjectName(QStringLiteral("appIcons"));
        // The row keeps room for badges around the icons; let it overlap.
        text->addWidget(icons, 0, Qt::AlignLeft);
    } else if (named) {
        text->addWidget(rowLabel(QStringLiteral("Desktop ") + QString::number(desktop_.number), Theme::font(10.5),
                                  Theme::textTertiary(), QStringLiteral("numberLabel"), content_));
    }
    // Stretch 1 gives the text column all spare width, pushing the trailing items to the right
    // edge.
    row->addLayout(text, 1);
    row->addSpacing(6);

    if (shortcut_) {
        keyCap_ = new KeyCap(shortcut_->display(), 10, content_);
        keyCap_->setObjectName(QStringLiteral("keyCap"));
        keyCap_->setToolTip(KeyNames::describe(*shortcut_));
        row->addWidget(keyCap_);
    }
    if (desktop_.isCurrent) {
        currentDot_ = new CurrentDot(content_);
        row->addWidget(currentDot_);
    }
    // offersSend() requires frontApp_, which is why it can be dereferenced below.
    if (offersSend()) {
        sendButton_ = new IconButton(QStringLiteral("arrow.right.doc.on.clipboard"), trailingButtonSize, content_);
        sendButton_->setObjectName(QStringLiteral("sendButton"));
        // With no localized name, or an empty one, the tooltip reads "Send the front window here".
        const QString name = frontApp_->localizedName && !frontApp_->localizedName->isEmpty()
            ? *frontApp_->localizedName
            : QStringLiteral("front");
        sendButton_->setToolTip(QStringLiteral("Send the ") + name + QStringLiteral(" window here"));
        connect(sendButton_, &QAbstractButton::clicked, this, [this] { sendWindow(); });
        row->addWidget(sendButton_);
    }
    editButton_ = new IconButton(QStringLiteral("slider.horizontal.3"), trailingButtonSize, content_);
    editButton_->setObjectName(QStringLiteral("editButton"));
    editButton_->setToolTip(QStringLiteral("Edit"));
    connect(editButton_, &QAbstractButton::clicked, this, [this] { edit(); });
    row->addWidget(editButton_);

    layout_->addWidget(content_);
    // New widgets start with default visibility, so the current hover state is applied again after
    // every rebuild.
    showTrailing();
}

bool PopoverSpaceRow::offersSend() const
{
    // Offered only when the setting is on, a front app is known, this is not the current desktop,
    // and the front app is not this process itself.
    return Settings::shared().moveWindowEnabled() && frontApp_ && !desktop_.isCurrent
        && frontApp_->processIdentifier != platform::Workspace::currentProcessIdentifier();
}

void PopoverSpaceRow::showTrailing()
{
    // Hovering hides the key cap and dot and shows the send and edit buttons; leaving reverses it.
    if (keyCap_)
        keyCap_->setVisible(!hovering_);
    if (currentDot_)
        currentDot_->setVisible(!hovering_);
    if (sendButton_)
        sendButton_->setVisible(hovering_);
    if (editButton_)
        editButton_->setVisible(hovering_);
}

void PopoverSpaceRow::setHovering(bool hovering)
{
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    showTrailing();
    // Qualified because this class's update() takes arguments and hides QWidget's repaint request.
    QWidget::update();
}

void PopoverSpaceRow::click()
{
    AppCommands& commands = AppEnvironment::commands(this);
    // Clicking the current desktop only closes the popover, as there is nothing to switch to.
    if (desktop_.isCurrent)
        commands.closePopover();
    else
        commands.switchTo(desktop_);
}

void PopoverSpaceRow::sendWindow()
{
    // The moveFollow setting is passed through, and the popover closes afterwards either way.
    SpaceEngine::shared().moveFrontWindow(desktop_, frontApp_, Settings::shared().moveFollow());
    AppEnvironment::commands(this).closePopover();
}

void PopoverSpaceRow::edit()
{
    platform::Workspace::activate(platform::Workspace::currentProcessIdentifier());
    model_.setPage(PopoverPage::edit(desktop_));
}

void PopoverSpaceRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Highlight corner radius is 10; the current desktop is marked even without hover.
    RowHighlight::paint(painter, rect(), hovering_, desktop_.isCurrent, 10);
}

void PopoverSpaceRow::enterEvent(QEnterEvent*)
{
    setHovering(true);
}

void PopoverSpaceRow::leaveEvent(QEvent*)
{
    setHovering(false);
}

void PopoverSpaceRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left release inside the row counts, so pressing and dragging off the row cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}
