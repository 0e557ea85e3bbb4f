/*
 * Builds the Spaces settings page: a column of cards, one per display, each holding one row per
 * desktop with dividers between them, and a hint label below the cards. A section header is added
 * above each card only when there are two or more displays. Every reload compares the per-display
 * lists of desktop ids with the ones last built. A changed structure rebuilds the cards and reuses
 * existing rows by desktop id, while an unchanged one only refreshes each row in place. rows()
 * returns the rows in that built order.
 */
#include "settings/SpacesPage.h"

#include "engine/SpaceEngine.h"
#include "settings/EditorPopover.h"
#include "settings/SettingsTexts.h"
#include "settings/SettingsWidgets.h"
#include "settings/SpaceSettingsRow.h"
#include "store/SpaceStore.h"
#include "switching/HotkeyPlan.h"
#include "ui/RowDivider.h"
#include "ui/SectionHeader.h"
#include "ui/SettingsCard.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

const QString SpacesPage::hint = QStringLiteral("Click a tile for icon, color and shortcut. Names save as you type. "
                                                "Add or remove desktops in Mission Control as usual.");

SpacesPage::SpacesPage(const SettingsServices& services, QWidget* parent)
    : QWidget(parent)
    , services_(services)
{
    setObjectName(QStringLiteral("spacesPage"));
    auto* layout = SettingsWidgets::column(this);
    auto* cardsHolder = new QWidget;
    // The cards get their own column so rebuild can clear it without touching the hint label
    // below.
    cards_ = SettingsWidgets::column(cardsHolder);
    layout->addWidget(cardsHolder);
    QLabel* hintLabel =
        SettingsWidgets::label(hint, Theme::font(11.5), Theme::textTertiary(), SettingsWidgets::Wrap::wrapping);
    hintLabel->setObjectName(QStringLiteral("hint"));
    layout->addWidget(hintLabel);

    // Engine changes, store notifications and settings changes all end in reload, which decides
    // between a rebuild and a refresh.
    connect(&services_.engine, &SpaceEngine::changed, this, &SpacesPage::reload);
    // Rows follow the stored names even before the engine passes a change on.
    metaChanged_ = platform::NotificationCenter::defaultCenter().observe(SpaceStore::changedNotification,
                                                                       [this] { reload(); });
    SettingsWidgets::afterSettingsChange(services_.settings, this, [this] { reload(); });
    // builtOnce_ is still false here, so this first call always builds the cards.
    reload();
}

QList<SpaceSettingsRow*> SpacesPage::rows() const
{
    // Display by display, in the order last built; an id that has no row in rows_ gives a null
    // entry, because QHash::value returns a default.
    QList<SpaceSettingsRow*> ordered;
    for (const QList<quint64>& display : built_) {
        for (quint64 id : display)
            ordered.append(rows_.value(id));
    }
    return ordered;
}

QList<QList<quint64>> SpacesPage::structure() const
{
    // Desktop ids grouped by display, in engine order; comparing two such lists catches an added,
    // removed or moved desktop or display.
    QList<QList<quint64>> ids;
    for (const SkyLight::Display& display : services_.engine.displays()) {
        QList<quint64> desktops;
        for (const Desktop& desktop : services_.engine.desktopsOnDisplay(display.uuid))
            desktops.append(desktop.id());
        ids.append(desktops);
    }
    return ids;
}

void SpacesPage::reload()
{
    const QList<QList<quint64>> now = structure();
    // builtOnce_ is needed because a page with no displays gives an empty structure, which equals
    // the empty built_; without it the first reload would never build.
    if (!builtOnce_ || now != built_) {
        built_ = now;
        builtOnce_ = true;
        rebuild();
        return;
    }
    // Shortcuts are worked out again from the current settings and all desktops, so a changed
    // shortcut reaches rows that stay.
    const HotkeyPlan keys(services_.settings, services_.engine.desktops());
    for (const Desktop& desktop : services_.engine.desktops()) {
        if (SpaceSettingsRow* row = rows_.value(desktop.id()))
            row->refresh(desktop, keys.keyFor(desktop), services_.engine.apps(desktop));
    }
}

void SpacesPage::rebuild()
{
    // Rows that stay are lifted out of their cards before the cards go.
    for (SpaceSettingsRow* row : std::as_const(rows_))
        row->setParent(nullptr);
    SettingsWidgets::clear(cards_);

    QHash<quint64, SpaceSettingsRow*> kept;
    const QList<SkyLight::Display>& displays = services_.engine.displays();
    const HotkeyPlan keys(services_.settings, services_.engine.desktops());
    for (qsizetype i = 0; i < displays.size(); ++i) {
        // A single display gets no header; with two, each card gets one, indexed 0 and 1.
        if (displays.size() >= 2) {
            auto* header = new SectionHeader(SettingsTexts::displayHeader(i));
            header->setObjectName(QStringLiteral("displayHeader"));
            cards_->addWidget(header);
        }
        auto* card = new SettingsCard;
        card->setObjectName(QStringLiteral("displayCard"));
        const QList<Desktop> desktops = services_.engine.desktopsOnDisplay(displays[i].uuid);
        for (qsizetype k = 0; k < desktops.size(); ++k) {
            const Desktop& desktop = desktops[k];
            const QList<SpaceApp> apps = services_.engine.apps(desktop);
            // take() removes the row from rows_, so after the loop rows_ holds only rows of
            // desktops that are gone, and those are deleted below.
            SpaceSettingsRow* row = rows_.take(desktop.id());
            if (row)
                row->refresh(desktop, keys.keyFor(desktop), apps);
            else
                row = new SpaceSettingsRow(desktop, keys.keyFor(desktop), apps, services_);
            card->addRow(row);
            kept.insert(desktop.id(), row);
            // Dividers go only between rows: three desktops get two.
            if (k + 1 < desktops.size())
                card->addRow(new RowDivider);
        }
        cards_->addWidget(card);
    }
    for (SpaceSettingsRow* gone : std::as_const(rows_))
        delete gone;
    // kept holds exactly the desktops just laid out, keyed by id.
    rows_ = kept;
}

void SpacesPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only a show the application itself causes, not one the window system reports, calls the
    // engine's appsByDesktop(true).
    if (!event->spontaneous())
        services_.engine.appsByDesktop(true);
}
