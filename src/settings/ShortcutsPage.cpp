/*
 * Builds the shortcuts settings page: an intro line, a card of global hotkey recorders, a card for
 * number shortcuts with a grid of the digit shortcuts now in effect, switching and window-moving
 * toggles, and a footer. The toggles and the modifier picker are given getter and setter lambdas
 * over Settings through bindings_. Each hotkey recorder writes its Settings field when it reports
 * a change. makeGlobalCard and makeJumpCard must run before refresh, because refresh and
 * refreshGrid index the recorders, rows and grid widgets those two create. A settings change
 * refreshes everything, while an engine change rebuilds only the grid.
 */
#include "settings/ShortcutsPage.h"

#include "engine/SpaceEngine.h"
#include "settings/SettingsTexts.h"
#include "settings/SettingsWidgets.h"
#include "settings/ShortcutGrid.h"
#include "settings/SystemShortcutRow.h"
#include "store/KeyNames.h"
#include "store/Settings.h"
#include "switching/HotkeyPlan.h"
#include "ui/ElidedLabel.h"
#include "ui/HotkeyRecorder.h"
#include "ui/KeyCap.h"
#include "ui/RowDivider.h"
#include "ui/SectionHeader.h"
#include "ui/SettingRow.h"
#include "ui/SettingsCard.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Vertical padding above and below the grid inside its card row.
constexpr int gridPadding = 10;

// One grid cell: the key cap, whose tooltip spells the hotkey out, and the desktop name, which
// takes the remaining width through stretch factor 1.
QWidget* shortcutCell(const Hotkey& hotkey, const QString& name)
{
    auto* cell = new QWidget;
    cell->setObjectName(QStringLiteral("shortcutCell"));
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* cap = new KeyCap(hotkey.display());
    cap->setToolTip(KeyNames::describe(hotkey));
    row->addWidget(cap, 0, Qt::AlignVCenter);
    // The name on one line, cut to the cell.
    auto* label = new ElidedLabel(name);
    label->setFont(Theme::font(12));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::textSecondary());
    label->setPalette(palette);
    label->setObjectName(QStringLiteral("cellName"));
    row->addWidget(label, 1, Qt::AlignVCenter);
    return cell;
}

} // namespace

ShortcutsPage::ShortcutsPage(const SettingsServices& services, QWidget* parent)
    : QWidget(parent)
    , services_(services)
    , bindings_(services.settings, this)
{
    setObjectName(QStringLiteral("shortcutsPage"));
    Settings& s = services_.settings;
    auto* layout = SettingsWidgets::column(this);
    layout->addWidget(SettingsWidgets::label(
        QStringLiteral("\u2303 is Control, \u2325 is Option, \u21e7 is Shift, \u2318 is Command. Click a field and "
                       "press the keys you want."),
        Theme::font(12), Theme::textSecondary(), SettingsWidgets::Wrap::wrapping));

    layout->addWidget(new SectionHeader(QStringLiteral("Global")));
    layout->addWidget(makeGlobalCard());
    layout->addWidget(new SectionHeader(QStringLiteral("Jump straight to a desktop")));
    layout->addWidget(makeJumpCard());

    layout->addWidget(new SectionHeader(QStringLiteral("Switching")));
    systemRow_ = new SystemShortcutRow(services_.engine);
    layout->addWidget(new SettingsCard({
        new SettingRow(QStringLiteral("Let macOS perform the switch"),
                       QStringLiteral("Uses the system's own desktop shortcuts (\u23031\u2013\u23030), stepping with "
                                      "\u2303\u2192 / \u2303\u2190 past the tenth desktop, falling back to Mission "
                                      "Control. Always sticks. Off uses a direct window-server call that is faster "
                                      "but can glitch."),
                       bindings_.toggle(
                           QStringLiteral("nativeToggle"), [&s] { return s.nativeSwitching(); },
                           [&s](bool on) { s.setNativeSwitching(on); })),
        new RowDivider,
        systemRow_,
    }));

    layout->addWidget(new SectionHeader(QStringLiteral("Move windows")));
    layout->addWidget(new SettingsCard({
        new SettingRow(QStringLiteral("Send the front window to a desktop"),
                       QStringLiteral("Modifier + \u21e7 + number moves the window you are using to that desktop. "
                                      "Also on hover in the menu."),
                       bindings_.toggle(
                           QStringLiteral("moveToggle"), [&s] { return s.moveWindowEnabled(); },
                           [&s](bool on) { s.setMoveWindowEnabled(on); })),
        new RowDivider,
        new SettingRow(QStringLiteral("Follow the window"), QStringLiteral("Switch to the destination after moving."),
                       bindings_.toggle(
                           QStringLiteral("followToggle"), [&s] { return s.moveFollow(); },
                           [&s](bool on) { s.setMoveFollow(on); })),
    }));

    QLabel* footer = SettingsWidgets::label(
        QStringLiteral("A space's own shortcut (set from its edit panel) overrides the number shortcut. In the Quick "
                       "Switcher: type a space or app name, \u2191\u2193 move, \u21a9 switch, 1\u20139 jump, \u21e5 "
                       "previous space."),
        Theme::font(11.5), Theme::textTertiary(), SettingsWidgets::Wrap::wrapping);
    footer->setObjectName(QStringLiteral("footer"));
    layout->addWidget(footer);

    SettingsWidgets::wrapCaptions(this);
    // Any settings change refreshes every recorder, caption and the grid; changes from the engine
    // only need the grid.
    SettingsWidgets::afterSettingsChange(s, this, [this] { refresh(); });
    connect(&services_.engine, &SpaceEngine::changed, this, &ShortcutsPage::refreshGrid);
    // Brings recorders, captions and grid in line with the stored settings once all widgets exist.
    refresh();
}

QWidget* ShortcutsPage::makeGlobalCard()
{
    Settings& s = services_.settings;
    // Each entry pairs a title with a reader and a writer over Settings; refresh and the loop
    // below rely on globals_, recorders_ and globalRows_ sharing one index order.
    globals_ = {
        {QStringLiteral("Quick Switcher"), [&s] { return s.switcherHotkey(); },
         [&s](const std::optional<Hotkey>& value) { s.setSwitcherHotkey(value); }},
        {QStringLiteral("Jump back to the previous space"), [&s] { return s.jumpBackHotkey(); },
         [&s](const std::optional<Hotkey>& value) { s.setJumpBackHotkey(value); }},
        {QStringLiteral("Next space"), [&s] { return s.nextHotkey(); },
         [&s](const std::optional<Hotkey>& value) { s.setNextHotkey(value); }},
        {QStringLiteral("Previous space"), [&s] { return s.prevHotkey(); },
         [&s](const std::optional<Hotkey>& value) { s.setPrevHotkey(value); }},
        {QStringLiteral("Presentation mode"), [&s] { return s.presentationHotkey(); },
         [&s](const std::optional<Hotkey>& value) { s.setPresentationHotkey(value); }},
    };
    auto* card = new SettingsCard;
    for (qsizetype i = 0; i < globals_.size(); ++i) {
        const GlobalShortcut& global = globals_[i];
        auto* recorder = new HotkeyRecorder(global.read());
        recorder->setObjectName(QStringLiteral("recorder%1").arg(i));
        // The writer is copied into the connection so the slot does not refer into globals_.
        const auto write = global.write;
        connect(recorder, &HotkeyRecorder::hotkeyChanged, this,
                [write](std::optional<Hotkey> hotkey) { write(hotkey); });
        auto* row = new SettingRow(global.title, SettingsTexts::hotkeyCaption(global.read()), recorder);
        // Dividers go only between rows, so the five rows get four dividers.
        if (i > 0)
            card->addRow(new RowDivider);
        card->addRow(row);
        globalRows_.append(row);
        recorders_.append(recorder);
    }
    return card;
}

QWidget* ShortcutsPage::makeJumpCard()
{
    Settings& s = services_.settings;
    QList<SegmentPicker::Option> options;
    // Each (mask, glyphs) pair becomes a picker option whose value holds the mask as quint32,
    // matching the getter and setter below.
    for (const auto& [mask, label] : SettingsTexts::modifierOptions())
        options.append({QVariant::fromValue<quint32>(mask), label});
    auto* card = new SettingsCard;
    card->addRow(new SettingRow(QStringLiteral("Number shortcuts"),
                                QStringLiteral("Modifier + 1\u20269 jumps to desktops 1\u20139, modifier + 0 to "
                                               "desktop 10."),
                                bindings_.toggle(
                                    QStringLiteral("numberShortcutsToggle"), [&s] { return s.directJumpEnabled(); },
                                    [&s](bool on) { s.setDirectJumpEnabled(on); })));
    card->addRow(new RowDivider);
    card->addRow(new SettingRow(QStringLiteral("Modifier keys"), std::nullopt,
                                bindings_.picker(
                                    QStringLiteral("modifierPicker"), options,
                                    [&s] { return QVariant::fromValue<quint32>(s.directJumpModifiers()); },
                                    [&s](const QVariant& value) { s.setDirectJumpModifiers(value.toUInt()); })));
    // The divider and the holder are kept so refreshGrid can hide them together when number
    // shortcuts are off.
    gridDivider_ = new RowDivider;
    card->addRow(gridDivider_);
    gridHolder_ = new QWidget;
    auto* holder = new QVBoxLayout(gridHolder_);
    holder->setContentsMargins(0, gridPadding, 0, gridPadding);
    grid_ = new ShortcutGrid;
    holder->addWidget(grid_);
    card->addRow(gridHolder_);
    jumpCard_ = card;
    return card;
}

HotkeyRecorder* ShortcutsPage::recorder(int index) const
{
    // QList::value returns a null pointer for an out-of-range index instead of failing.
    return recorders_.value(index);
}

void ShortcutsPage::refresh()
{
    for (qsizetype i = 0; i < globals_.size(); ++i) {
        const std::optional<Hotkey> hotkey = globals_[i].read();
        // A recorder in the middle of capturing keys keeps its own state; only its caption follows
        // the stored value.
        if (!recorders_[i]->isRecording())
            recorders_[i]->setHotkey(hotkey);
        globalRows_[i]->captionLabel()->setText(SettingsTexts::hotkeyCaption(hotkey));
    }
    refreshGrid();
}

void ShortcutsPage::refreshGrid()
{
    // With number shortcuts off, the grid and its divider are hidden and the cells emptied.
    const bool shown = services_.settings.directJumpEnabled();
    gridDivider_->setVisible(shown);
    gridHolder_->setVisible(shown);
    if (!shown) {
        grid_->setCells({});
        return;
    }
    QList<QWidget*> cells;
    const QList<Desktop>& desktops = services_.engine.desktops();
    // HotkeyPlan works out each desktop's key from the settings and the desktop list.
    const HotkeyPlan keys(services_.settings, desktops);
    // Only the first Hotkey::digitLimit desktops are considered, and any for which keyFor gives
    // nothing get no cell, so the grid can hold fewer cells than desktops.
    for (qsizetype i = 0; i < std::min<qsizetype>(desktops.size(), Hotkey::digitLimit); ++i) {
        if (const auto key = keys.keyFor(desktops[i]))
            cells.append(shortcutCell(key->hotkey, desktops[i].displayName()));
    }
    grid_->setCells(cells);
}
