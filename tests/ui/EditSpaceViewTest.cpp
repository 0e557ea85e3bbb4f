/*
 * Checks EditSpaceView, the editor for one desktop's name, icon, colour and own shortcut, against
 * what it writes to the shared SpaceStore. Each test stores desktop 2's starting values with
 * storedDesktop, which flushes the store and zeroes the change count, so announced_ afterwards
 * counts only the view's own writes. Widgets are found by object name, by tooltip or by colour
 * choice. Open panels, alerts, key events and the character palette come from the platform
 * simulator and are scripted before each click. Tests that check positions, focus or drawn pixels
 * show or render the view first, so that it is laid out.
 */
#include "UiTest.h"

#include "platform/AtomicFile.h"
#include "platform/KeyCodes.h"
#include "platform/Lifetime.h"
#include "platform/NotificationCenter.h"
#include "platform/sim/DialogScript.h"
#include "platform/sim/Keyboard.h"
#include "platform/sim/World.h"
#include "store/Palette.h"
#include "support/ShownText.h"
#include "store/Settings.h"
#include "store/SpaceStore.h"
#include "ui/ColorSwatch.h"
#include "ui/EditSpaceView.h"
#include "ui/ElidedLabel.h"
#include "ui/Glyph.h"
#include "ui/HotkeyRecorder.h"
#include "ui/IconCell.h"
#include "ui/PlainSymbolButton.h"
#include "ui/RecorderButton.h"
#include "ui/Theme.h"
#include "ui/TilePreview.h"
#include "ui/TintPalette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>

using platform::ModalResponse;

namespace {

// Counts the Escape presses that reach a window unhandled.
class EscapeWatch : public QObject {
public:
    // Installs itself on the window it watches.
    explicit EscapeWatch(QWidget& window) : window_(window) { window.installEventFilter(this); }
    int reached = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            ++reached;
        // Returning false lets every event go on, so the watch never changes what the window does.
        return false;
    }

private:
    QWidget& window_;
};

namespace KeyCode = platform::KeyCode;
// The shortcut that mail() gives: M with the default modifiers.
const Hotkey controlOptionM{KeyCode::m, Hotkey::defaultModifiers};

class EditSpaceViewTest : public UiTest {
protected:
    EditSpaceViewTest()
        : changes_(platform::NotificationCenter::defaultCenter().observe(SpaceStore::changedNotification,
                                                                        [this] { ++announced_; }))
    {
    }

    // Desktop 2, stored with what the test gives it; the store written and
    // the announcements counted from here on.
    Desktop storedDesktop(const SpaceMeta& meta)
    {
        Desktop made = desktop(2);
        // Replaces the whole stored meta, not just some of its fields.
        SpaceStore::shared().change(made.managedID(), [&](SpaceMeta& stored) { stored = meta; });
        // Writing now means no delayed write is pending when the view opens.
        SpaceStore::shared().flushNow();
        // Zeroed last, so the write made here is not counted.
        announced_ = 0;
        return made;
    }

    static SpaceMeta mail()
    {
        SpaceMeta meta;
        meta.name = QStringLiteral("Mail");
        meta.icon = SpaceIcon::symbol(QStringLiteral("envelope.fill"));
        meta.color = TileColor::palette(4);
        meta.hotkey = controlOptionM;
        return meta;
    }

    // Reads straight from the store, not from the view.
    static SpaceMeta stored(const Desktop& desktop) { return SpaceStore::shared().meta(desktop.managedID()); }

    template <typename T>
    static T* child(const EditSpaceView& view, const char* name)
    {
        // Looks a child up by its object name; a missing one fails the test and yields null.
        T* found = view.findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    static QList<IconCell*> visibleCells(const EditSpaceView& view)
    {
        QList<IconCell*> visible;
        for (IconCell* cell : view.findChildren<IconCell*>()) {
            // Hidden cells are skipped, so counts and positions reflect only what the grid shows.
            if (!cell->isHidden())
                visible.append(cell);
        }
        return visible;
    }

    static IconCell* cell(const EditSpaceView& view, const QString& title)
    {
        for (IconCell* found : visibleCells(view)) {
            // Cells are matched by tooltip, which holds a symbol name or a label such as "Number".
            if (found->toolTip() == title)
                return found;
        }
        return nullptr;
    }

    static ColorSwatch* swatch(const EditSpaceView& view, const TileColor& choice)
    {
        for (ColorSwatch* found : view.findChildren<ColorSwatch*>()) {
            if (found->choice() == choice)
                return found;
        }
        return nullptr;
    }

    static QList<QString> selectedCells(const EditSpaceView& view)
    {
        QList<QString> selected;
        for (IconCell* found : visibleCells(view)) {
            if (found->isSelected())
                selected.append(found->toolTip());
        }
        return selected;
    }

    // A picture file on disk, outside the icons folder.
    QString pictureFile(const QString& name, QColor color = Qt::red)
    {
        // 80 by 40, wider than it is tall.
        QImage picture(80, 40, QImage::Format_ARGB32);
        picture.fill(color);
        // Saved in the test's temporary folder, outside the icons folder, so an import has to copy
        // it there.
        const QString path = files_.filePath(name);
        EXPECT_TRUE(picture.save(path));
        return path;
    }

    // Shows the view in an active window, so its keyboard shortcuts work.
    static void showActive(EditSpaceView& view)
    {
        view.show();
        view.activateWindow();
        // processEvents lets the show and the activation take effect before the test goes on.
        QApplication::processEvents();
    }

    // Lays the view out as it would be on screen.
    static void layOut(EditSpaceView& view)
    {
        view.show();
        QApplication::processEvents();
    }

    int announced_ = 0;
    // Declared after announced_, which its callback increments.
    platform::NotificationCenter::Subscription changes_;
    // Temporary folder for picture files, removed together with the fixture.
    QTemporaryDir files_;
};

TEST_F(EditSpaceViewTest, OpensWithTheStoredValuesAndWritesNothing)
{
    SpaceMeta meta = mail();
    meta.icon = SpaceIcon::emoji(QStringLiteral("🚀"));
    const Desktop desktop = storedDesktop(meta);
    EditSpaceView view(desktop);

    // Opening the view alone announces nothing and schedules no write.
    EXPECT_EQ(announced_, 0);
    EXPECT_FALSE(SpaceStore::shared().hasPendingWrite());
    EXPECT_EQ(view.width(), 350);
    EXPECT_EQ(child<QLabel>(view, "title")->text(), "Desktop 2");
    EXPECT_EQ(child<QLabel>(view, "caption")->text(), "Desktop 2");
    // A standalone view has no back button; the embedded one below has one.
    EXPECT_EQ(view.findChild<QAbstractButton*>("backButton"), nullptr);
    EXPECT_EQ(child<QLineEdit>(view, "nameField")->text(), "Mail");
    // The placeholder is the number name, shown while the field is empty.
    EXPECT_EQ(child<QLineEdit>(view, "nameField")->placeholderText(), "Desktop 2");
    EXPECT_EQ(child<QLineEdit>(view, "emojiField")->text(), "🚀");
    // An emoji icon selects none of the icon cells.
    EXPECT_TRUE(selectedCells(view).isEmpty());
    EXPECT_TRUE(swatch(view, TileColor::palette(4))->isSelected());
    EXPECT_EQ(view.findChild<HotkeyRecorder*>()->recorderButton()->text(), "⌃⌥M");
    // The caption spells the recorded shortcut out in words.
    EXPECT_EQ(child<QLabel>(view, "shortcutCaption")->text(), "Control + Option + M");
    EXPECT_FALSE(child<QAbstractButton>(view, "resetButton")->isHidden());

    // The second argument makes the view embedded: it is titled "Edit space", has a back button
    // and still writes nothing.
    EditSpaceView embedded(desktop, true);
    EXPECT_EQ(child<QLabel>(embedded, "title")->text(), "Edit space");
    EXPECT_TRUE(child<QAbstractButton>(embedded, "backButton"));
    EXPECT_EQ(announced_, 0);
}

TEST_F(EditSpaceViewTest, DoneSavesTheOpeningValuesWithTheNameTrimmed)
{
    SpaceMeta meta = mail();
    meta.name = QStringLiteral("  Mail \n");
    meta.seconds = 90;
    const Desktop desktop = storedDesktop(meta);
    int finished = 0;
    EditSpaceView view(desktop, false, [&] {
        ++finished;
        // Checked inside the callback, so it proves the save happens before the caller is told.
        EXPECT_EQ(stored(desktop).name, "Mail") << "saved before the caller is told";
    });
    child<QAbstractButton>(view, "doneButton")->click();
    EXPECT_EQ(finished, 1);
    SpaceMeta expected = mail();
    expected.seconds = 90;
    // Only the name changes, trimmed; seconds and every other field stay as stored.
    EXPECT_EQ(stored(desktop), expected);
    // The view keeps the text as typed; only the stored copy is trimmed.
    EXPECT_EQ(view.name(), "  Mail \n");
}

TEST_F(EditSpaceViewTest, TheNameIsStoredTrimmedAtEveryKeystrokeInOneDelayedWrite)
{
    const Desktop desktop = storedDesktop(SpaceMeta::empty());
    EditSpaceView view(desktop);
    QLineEdit* field = child<QLineEdit>(view, "nameField");
    field->setText(QStringLiteral("  Mai"));
    field->setText(QStringLiteral("  Mail  "));
    // Each setText is stored at once and trimmed, while the field keeps its blanks.
    EXPECT_EQ(stored(desktop).name, "Mail");
    EXPECT_EQ(field->text(), "  Mail  ");
    // Two edits give two announcements, but only one delayed write is pending.
    EXPECT_EQ(announced_, 2);
    EXPECT_TRUE(SpaceStore::shared().hasPendingWrite());
    // Once saveDelay has passed, the single write has gone out.
    advance(SpaceStore::saveDelay);
    EXPECT_FALSE(SpaceStore::shared().hasPendingWrite());

    // Blanks only: the desktop is unnamed again and, with nothing else
    // stored, loses its entry.
    field->setText(QStringLiteral("   "));
    // displayName falls back to the number name.
    EXPECT_EQ(desktop.displayName(), "Desktop 2");
    EXPECT_FALSE(SpaceStore::shared().metas().contains(desktop.managedID()));
    // With nothing left to reset, the reset button hides.
    EXPECT_TRUE(child<QAbstractButton>(view, "resetButton")->isHidden());
}

TEST_F(EditSpaceViewTest, TheEmojiFieldDrawsTheEmojiInColourAsTheTileDoes)
{
    SpaceMeta meta = mail();
    meta.icon = SpaceIcon::emoji(QStringLiteral("\u26a1"));
    EditSpaceView view(storedDesktop(meta));
    // The whole view is rendered first, so the well has its laid-out size.
    render(view, Theme::canvas(), 2);
    QWidget* well = child<QLineEdit>(view, "emojiField")->parentWidget();
    const QImage image = render(*well, Theme::canvas(), 2);
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y).toHsv();
            // Counts strongly saturated, bright pixels; a glyph in the text colour would give few
            // or none.
            coloured += pixel.hsvSaturationF() > 0.6f && pixel.valueF() > 0.6f ? 1 : 0;
        }
    }
    EXPECT_GT(coloured, 20) << "a yellow bolt, not a glyph in the text colour";
}

TEST_F(EditSpaceViewTest, TheEmojiFieldKeepsAtMostTwoEmojiAndNothingElse)
{
    const Desktop desktop = storedDesktop(mail());
    EditSpaceView view(desktop);
    QLineEdit* field = child<QLineEdit>(view, "emojiField");

    field->setText(QStringLiteral("ab"));
    // Text that is not emoji is rejected whole, leaving the stored icon and the announcement count
    // untouched.
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(stored(desktop).icon, mail().icon);
    EXPECT_EQ(announced_, 0);

    field->setText(QStringLiteral("🐱🐶🦊"));
    // A third emoji is dropped.
    EXPECT_EQ(field->text(), "🐱🐶");
    EXPECT_EQ(stored(desktop).icon, SpaceIcon::emoji(QStringLiteral("🐱🐶")));
    EXPECT_TRUE(selectedCells(view).isEmpty());

    field->setText(QStringLiteral("👩‍💻x"));
    // A joined emoji sequence counts as one emoji, and the letter after it is dropped.
    EXPECT_EQ(field->text(), "👩‍💻");
    EXPECT_EQ(stored(desktop).icon, SpaceIcon::emoji(QStringLiteral("👩‍💻")));

    // Emptying the field leaves the emoji; choosing a cell empties the field.
    field->clear();
    EXPECT_EQ(stored(desktop).icon, SpaceIcon::emoji(QStringLiteral("👩‍💻")));
    field->setText(QStringLiteral("🐱"));
    // The emoji typed just before is dropped once a cell is chosen.
    cell(view, QStringLiteral("star.fill"))->click();
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(stored(desktop).icon, SpaceIcon::symbol(QStringLiteral("star.fill")));
}

TEST_F(EditSpaceViewTest, IconCellsSetTheIconAndShowWhichIsChosen)
{
    const Desktop desktop = storedDesktop(mail());
    EditSpaceView view(desktop);
    layOut(view);
    const QList<IconCell*> cells = visibleCells(view);
    // 51 cells: the Number cell and the symbol cells; a picture cell shows only when a picture is
    // the icon, as the import test below finds.
    ASSERT_EQ(cells.size(), 51);
    EXPECT_EQ(selectedCells(view), QList<QString>{"envelope.fill"});
    IconCell* number = cell(view, QStringLiteral("Number"));
    ASSERT_TRUE(number);
    // Cells sit on a 32-pixel grid: house.fill is second on the first row and doc.text.fill starts
    // the second row.
    EXPECT_EQ(number->pos(), QPoint(0, 0));
    EXPECT_EQ(cell(view, QStringLiteral("house.fill"))->pos(), QPoint(32, 0));
    EXPECT_EQ(cell(view, QStringLiteral("doc.text.fill"))->pos(), QPoint(0, 32));

    cell(view, QStringLiteral("house.fill"))->click();
    EXPECT_EQ(stored(desktop).icon, SpaceIcon::symbol(QStringLiteral("house.fill")));
    EXPECT_EQ(selectedCells(view), QList<QString>{"house.fill"});
    number->click();
    EXPECT_EQ(stored(desktop).icon, SpaceIcon::none());
    EXPECT_EQ(selectedCells(view), QList<QString>{"Number"});
}

TEST_F(EditSpaceViewTest, ColourSwatchesOfferAutomaticTheTenColoursAndTransparent)
{
    const Desktop desktop = storedDesktop(mail());
    EditSpaceView view(desktop);
    const QList<ColorSwatch*> swatches = view.findChildren<ColorSwatch*>();
    // Automatic, the ten palette colours and transparent: 1 + 10 + 1 = 12.
    ASSERT_EQ(swatches.size(), 12);
    EXPECT_EQ(swatches.first()->toolTip(), "Automatic");
    EXPECT_EQ(swatches[1]->toolTip(), "Blue");
    EXPECT_EQ(swatches[10]->toolTip(), "Slate");
    EXPECT_EQ(swatches.last()->toolTip(), "Transparent — just your icon or picture");
    // Desktop 2's own colour is purple.
    EXPECT_EQ(swatches.first()->color(), Palette::color(1));
    // Transparent is drawn in the same colour as the automatic swatch.
    EXPECT_EQ(swatches.last()->color(), Palette::color(1));

    swatch(view, TileColor::palette(5))->click();
    EXPECT_EQ(stored(desktop).color, TileColor::palette(5));
    EXPECT_EQ(announced_, 1);
    // Clicking the swatch that is already chosen.
    swatch(view, TileColor::palette(5))->click();
    EXPECT_EQ(announced_, 1) << "choosing the chosen colour writes nothing";

    swatch(view, TileColor::transparent())->click();
    EXPECT_EQ(stored(desktop).color, TileColor::transparent());
    // The number cell stays in the automatic colour; the preview's shadow too.
    cell(view, QStringLiteral("Number"))->click();
    // Even with transparent stored, the Number cell's image is built with the automatic colour, at
    // size 20.
    EXPECT_EQ(cell(view, QStringLiteral("Number"))->image(),
              Glyph::tileImage(2, SpaceIcon::none(), TileColor::automatic(), std::nullopt, 20));
    const TilePreview* preview = child<TilePreview>(view, "preview");
    // The preview, at size 46, uses the stored transparent colour.
    EXPECT_EQ(preview->tile(), Glyph::tileImage(2, SpaceIcon::none(), TileColor::transparent(), std::nullopt, 46));
    EXPECT_TRUE(sameColor(preview->shadowColor(), QColor::fromRgbF(0.55f, 0.36f, 0.96f, 0.5f)));
}

TEST_F(EditSpaceViewTest, TheOwnShortcutIsRecordedAndRemovedThroughTheRecorder)
{
    const Desktop desktop = storedDesktop(SpaceMeta::empty());
    EditSpaceView view(desktop);
    QLabel* caption = child<QLabel>(view, "shortcutCaption");
    EXPECT_EQ(caption->text(), "Jump here from anywhere");
    HotkeyRecorder* recorder = view.findChild<HotkeyRecorder*>();
    // Clicking starts recording and writes nothing yet.
    recorder->recorderButton()->click();
    EXPECT_EQ(announced_, 0);
    // A key-down that arrives while recording becomes the shortcut; control and option here are
    // stored as the default modifiers.
    platform::sim::deliverLocalEvent(
        {platform::KeyEventType::keyDown, KeyCode::k, platform::EventFlag::control | platform::EventFlag::option, {}});
    EXPECT_EQ(stored(desktop).hotkey, (Hotkey{KeyCode::k, Hotkey::defaultModifiers}));
    EXPECT_EQ(caption->text(), "Control + Option + K");
    // A stored shortcut is something to reset, so the reset button shows.
    EXPECT_FALSE(child<QAbstractButton>(view, "resetButton")->isHidden());

    // The clear button removes the shortcut, and the caption returns to its prompt.
    recorder->clearButton()->click();
    EXPECT_EQ(stored(desktop).hotkey, std::nullopt);
    EXPECT_EQ(caption->text(), "Jump here from anywhere");
}

TEST_F(EditSpaceViewTest, AShortcutCaptionTooLongForTheRowIsCutWithAnEllipsis)
{
    SpaceMeta meta = SpaceMeta::empty();
    // Four modifier values together with forward delete make a caption longer than the row.
    meta.hotkey = Hotkey{KeyCode::forwardDelete, 0x1000 | 0x800 | 0x200 | 0x100};
    EditSpaceView view(storedDesktop(meta));
    // Rendering lays the view out, so the label has a width to cut the text to.
    render(view, Theme::canvas(), 2);
    const auto* caption = view.findChild<ElidedLabel*>(QStringLiteral("shortcutCaption"));
    ASSERT_NE(caption, nullptr);
    const QString full = QStringLiteral("Control + Option + Shift + Command + Forward Delete");
    // The label keeps the full text while it shows a shortened one.
    EXPECT_EQ(caption->fullText(), full);
    const QString shown = caption->displayedText();
    ASSERT_TRUE(shown.endsWith(QStringLiteral("\u2026"))) << shown.toStdString();
    // Without the ellipsis, the shown text is a leading part of the full text.
    EXPECT_TRUE(full.startsWith(shown.chopped(1).trimmed()));
    EXPECT_LE(caption->fontMetrics().horizontalAdvance(shown), caption->width());
    // The label's right edge stays inside the view.
    EXPECT_LE(caption->mapTo(&view, QPoint(caption->width(), 0)).x(), view.width());

    // A short one shows whole.
    meta.hotkey = controlOptionM;
    EditSpaceView shorter(storedDesktop(meta));
    render(shorter, Theme::canvas(), 2);
    EXPECT_EQ(shorter.findChild<ElidedLabel*>(QStringLiteral("shortcutCaption"))->displayedText(),
              QStringLiteral("Control + Option + M"));
}

TEST_F(EditSpaceViewTest, AChosenPictureIsImportedAndBecomesTheIcon)
{
    const Desktop desktop = storedDesktop(mail());
    EditSpaceView view(desktop);
    // An emoji is typed first, so the test can see the picture clear it.
    child<QLineEdit>(view, "emojiField")->setText(QStringLiteral("🐱"));
    // The next open panel answers OK with a picture from outside the icons folder.
    platform::sim::answerNextOpenPanel({ModalResponse::ok, {QUrl::fromLocalFile(pictureFile("wide.png"))}});
    child<QAbstractButton>(view, "pictureButton")->click();

    const auto panels = platform::sim::shownOpenPanels();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].message, "Choose a picture for “Mail”");
    EXPECT_EQ(panels[0].allowedContentTypes,
              QStringList({"public.png", "public.jpeg", "public.tiff", "public.heic", "com.apple.icns",
                           "com.compuserve.gif", "com.microsoft.bmp", "org.webmproject.webp"}));
    EXPECT_FALSE(panels[0].allowsMultipleSelection);
    // Exactly one activate call is made for the panel.
    EXPECT_EQ(platform::sim::World::shared().callCount(QStringLiteral("activate")), 1);

    const SpaceIcon icon = stored(desktop).icon;
    ASSERT_EQ(icon.kind(), SpaceIcon::Kind::picture);
    // The picture is copied into the icons folder under the file name the icon stores.
    EXPECT_TRUE(QFile::exists(Glyph::iconsFolder() + QLatin1Char('/') + icon.payload()));
    EXPECT_EQ(child<QLineEdit>(view, "emojiField")->text(), "");
    // A picture cell appears, making 52 visible cells.
    EXPECT_EQ(visibleCells(view).size(), 52);
    // Laid out again, so the new cell has its real position.
    layOut(view);
    EXPECT_EQ(selectedCells(view), QList<QString>{"Your picture"});
    // The picture cell takes the second place, right after Number.
    EXPECT_EQ(cell(view, QStringLiteral("Your picture"))->pos(), QPoint(32, 0));
    // A picture that imports without trouble raises no alert.
    EXPECT_TRUE(platform::sim::shownAlerts().empty());

    // Another icon takes the picture cell away; the file stays.
    cell(view, QStringLiteral("flag.fill"))->click();
    EXPECT_EQ(visibleCells(view).size(), 51);
    EXPECT_EQ(cell(view, QStringLiteral("Your picture")), nullptr);
    // Leaving the picture deletes nothing from the icons folder.
    EXPECT_TRUE(QFile::exists(Glyph::iconsFolder() + QLatin1Char('/') + icon.payload()));
}

TEST_F(EditSpaceViewTest, APictureThatCannotBeUsedOrACancelledPanelChangesNothing)
{
    const Desktop desktop = storedDesktop(mail());
    EditSpaceView view(desktop);
    // A file with a picture's extension but plain text inside.
    QFile text(files_.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    // Three answers are queued and used one per click, in order: the text file, a cancel, and OK
    // with no file chosen.
    platform::sim::answerNextOpenPanel({ModalResponse::ok, {QUrl::fromLocalFile(text.fileName())}});
    platform::sim::answerNextOpenPanel({ModalResponse::cancel, {}});
    platform::sim::answerNextOpenPanel({ModalResponse::ok, {}});
    for (int run = 0; run < 3; ++run)
        child<QAbstractButton>(view, "pictureButton")->click();

    const auto alerts = platform::sim::shownAlerts();
    // Only the unreadable file raises an alert; the cancel and the empty answer pass without one.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Could not use that picture");
    EXPECT_EQ(alerts[0].informativeText, "That file is not a picture macOS can open.");
    EXPECT_EQ(platform::sim::shownOpenPanels().size(), 3u);
    EXPECT_EQ(stored(desktop), mail());
    EXPECT_EQ(view.icon(), mail().icon);
    // None of the three attempts wrote to the store.
    EXPECT_EQ(announced_, 0);
    EXPECT_EQ(selectedCells(view), QList<QString>{"envelope.fill"});
}

TEST_F(EditSpaceViewTest, APictureThatCannotBeSavedOnAFullDiskIsReportedAndChangesNothing)
{
    const Desktop desktop = storedDesktop(mail());
    EditSpaceView view(desktop);
    platform::sim::answerNextOpenPanel({ModalResponse::ok, {QUrl::fromLocalFile(pictureFile("wide.png"))}});
    // The next atomic write fails at its flush step; the failure is cleared right after the click
    // so later writes work.
    platform::AtomicFile::failNextWrite({.step = platform::AtomicFile::Step::flush});
    child<QAbstractButton>(view, "pictureButton")->click();
    platform::AtomicFile::clearInjectedFailure();

    const auto alerts = platform::sim::shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Could not use that picture");
    // The alert carries the write error's own text.
    EXPECT_EQ(alerts[0].informativeText, "The picture could not be saved: could not write: No space left on device");
    EXPECT_EQ(stored(desktop), mail());
    EXPECT_EQ(view.icon(), mail().icon);
    // Hidden entries are listed too, so no half-written or temporary file may be left in the icons
    // folder.
    EXPECT_EQ(QDir(Glyph::iconsFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(EditSpaceViewTest, InPresentationModeOnlyThePanelMessageUsesTheShownName)
{
    const Desktop desktop = storedDesktop(mail());
    Settings::shared().setPresenting(true);
    EditSpaceView view(desktop);
    // Presenting leaves the editor itself alone: the field holds the real name and the stored icon
    // stays chosen.
    EXPECT_EQ(child<QLineEdit>(view, "nameField")->text(), "Mail");
    EXPECT_EQ(selectedCells(view), QList<QString>{"envelope.fill"});
    platform::sim::answerNextOpenPanel({ModalResponse::cancel, {}});
    child<QAbstractButton>(view, "pictureButton")->click();
    // Only the panel message swaps in the number name.
    EXPECT_EQ(platform::sim::shownOpenPanels().at(0).message, "Choose a picture for “Desktop 2”");
    // Presenting is a shared setting, so it is switched off before the next views are made.
    Settings::shared().setPresenting(false);

    // The panel shows it above its files: a long name is cut in the name,
    // "…" at its own end, the words whole.
    for (const QString& name : longNamesOfBothDirections()) {
        SpaceMeta meta = mail();
        meta.name = name;
        EditSpaceView named(storedDesktop(meta));
        platform::sim::answerNextOpenPanel({ModalResponse::cancel, {}});
        child<QAbstractButton>(named, "pictureButton")->click();
        const platform::sim::ShownOpenPanel shown = platform::sim::shownOpenPanels().back();
        // The shown message and its quote are copied into a panel, so the simulator can build the
        // dialog a user would see.
        platform::OpenPanel panel;
        panel.message = shown.message;
        panel.quotedMessage = shown.quotedMessage;
        const std::unique_ptr<QDialog> dialog(platform::sim::openPanelDialog(panel));
        // A fixed size, so the cut depends only on the name.
        dialog->resize(700, 450);
        const QStringList drawn = drawnTexts(*dialog);
        const auto* message = dialog->findChild<QLabel*>(QStringLiteral("message"));
        // The message label exists and the opening words of the message are drawn.
        ASSERT_TRUE(message && !drawn.filter(QStringLiteral("Choose a picture for “")).isEmpty());
        EXPECT_TRUE(message->text().contains(u'…'));
        // The cut keeps the opening words, both quote marks and whole words of the name.
        EXPECT_TRUE(quotesName(message->text(), {QStringLiteral("Choose a picture for “"), name, QStringLiteral("”")}, message->font()));
        // The cut text fits inside the label's contents.
        EXPECT_LE(QFontMetricsF(message->font()).horizontalAdvance(message->text()), message->contentsRect().width());
    }
}

TEST_F(EditSpaceViewTest, ResetClearsEverythingButTheTrackedTime)
{
    SpaceMeta meta = mail();
    meta.seconds = 600;
    const Desktop desktop = storedDesktop(meta);
    EditSpaceView view(desktop);
    QAbstractButton* resetButton = child<QAbstractButton>(view, "resetButton");
    ASSERT_FALSE(resetButton->isHidden());
    resetButton->click();

    SpaceMeta expected;
    expected.seconds = 600;
    // Only the tracked seconds survive; every other field is back to empty.
    EXPECT_EQ(stored(desktop), expected);
    EXPECT_TRUE(resetButton->isHidden());
    EXPECT_EQ(view.name(), "");
    EXPECT_EQ(view.icon(), SpaceIcon::none());
    EXPECT_EQ(view.color(), TileColor::automatic());
    EXPECT_EQ(view.hotkey(), std::nullopt);
    EXPECT_EQ(selectedCells(view), QList<QString>{"Number"});
    EXPECT_TRUE(swatch(view, TileColor::automatic())->isSelected());
    // The recorder shows its prompt again.
    EXPECT_EQ(view.findChild<HotkeyRecorder*>()->recorderButton()->text(), "Click to record");
    EXPECT_EQ(child<QLabel>(view, "shortcutCaption")->text(), "Jump here from anywhere");

    // A desktop with nothing but tracked time offers no reset.
    EditSpaceView timed(desktop);
    EXPECT_TRUE(child<QAbstractButton>(timed, "resetButton")->isHidden());
}

TEST_F(EditSpaceViewTest, ReturnAndTheBackButtonSaveThenFinishAndEscapeIsLeftToTheHolder)
{
    const Desktop desktop = storedDesktop(SpaceMeta::empty());
    int finished = 0;
    // Embedded, so a back button exists; finished counts every finish.
    EditSpaceView view(desktop, true, [&] { ++finished; });
    showActive(view);
    QLineEdit* field = child<QLineEdit>(view, "nameField");
    ASSERT_TRUE(field->hasFocus()) << "the name field has the focus when the editor shows";

    field->setText(QStringLiteral("Code"));
    // Return finishes the edit from inside the field.
    keyPress(field, Qt::Key_Return);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(field->text(), "Code") << "Return is not typed into the field";
    child<QAbstractButton>(view, "backButton")->click();
    EXPECT_EQ(finished, 2);
    // Both finishes saved the same name.
    EXPECT_EQ(stored(desktop).name, "Code");

    // Escape goes up to the window that holds the editor (the popover closes
    // on it).
    EscapeWatch watch(view);
    keyPress(field, Qt::Key_Escape);
    EXPECT_EQ(finished, 2);
    // The editor leaves Escape unhandled, so it reaches the view's window once and finishes
    // nothing.
    EXPECT_EQ(watch.reached, 1);

    // While a shortcut is recorded, Escape only cancels the recording.
    HotkeyRecorder* recorder = view.findChild<HotkeyRecorder*>();
    recorder->recorderButton()->click();
    keyPress(recorder->recorderButton(), Qt::Key_Escape);
    // While recording, the recorder takes Escape and it never reaches the window.
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(watch.reached, 1);
}

TEST_F(EditSpaceViewTest, TheEmojiButtonOpensThePaletteForTheEmojiField)
{
    const Desktop desktop = storedDesktop(mail());
    EditSpaceView view(desktop);
    showActive(view);
    child<QAbstractButton>(view, "emojiButton")->click();
    QLineEdit* field = child<QLineEdit>(view, "emojiField");
    // The click first gives the emoji field the focus.
    EXPECT_TRUE(field->hasFocus());
    // The palette is not asked for at once, only after a short delay.
    EXPECT_EQ(platform::sim::characterPaletteRequests(), 0);
    advance(0.05);
    // After 0.05 seconds the single request has been made.
    EXPECT_EQ(platform::sim::characterPaletteRequests(), 1);

    platform::sim::pickFromCharacterPalette(QStringLiteral("🌵"));
    // The picked character lands in the emoji field and is stored as the icon.
    EXPECT_EQ(view.emoji(), "🌵");
    EXPECT_EQ(stored(desktop).icon, SpaceIcon::emoji(QStringLiteral("🌵")));
}

TEST_F(EditSpaceViewTest, EveryEditSurvivesARestart)
{
    const Desktop desktop = storedDesktop(SpaceMeta::empty());
    {
        EditSpaceView view(desktop);
        // The blanks around the name are stored trimmed, as the expected meta below shows.
        child<QLineEdit>(view, "nameField")->setText(QStringLiteral(" Studio "));
        swatch(view, TileColor::palette(7))->click();
        child<QLineEdit>(view, "emojiField")->setText(QStringLiteral("🎧"));
        view.findChild<HotkeyRecorder*>()->recorderButton()->click();
        // Recorded with command and shift, and stored as commandKey | shiftKey.
        platform::sim::deliverLocalEvent(
            {platform::KeyEventType::keyDown, KeyCode::k, platform::EventFlag::command | platform::EventFlag::shift, {}});
        // Flushed inside the scope, so the files hold every edit before the view is destroyed.
        SpaceStore::shared().flushNow();
    }
    // A new process: every shared instance made afresh from the files.
    changes_.reset();
    platform::resetSharedInstances();

    SpaceMeta expected;
    expected.name = QStringLiteral("Studio");
    expected.icon = SpaceIcon::emoji(QStringLiteral("🎧"));
    expected.color = TileColor::palette(7);
    expected.hotkey = Hotkey{KeyCode::k, Hotkey::commandKey | Hotkey::shiftKey};
    // The meta read back from the files equals the edits, with the name trimmed.
    EXPECT_EQ(stored(desktop), expected);
    EditSpaceView reopened(desktop);
    EXPECT_EQ(child<QLineEdit>(reopened, "emojiField")->text(), "🎧");
    // The reopened view shows the read-back shortcut in symbols.
    EXPECT_EQ(reopened.findChild<HotkeyRecorder*>()->recorderButton()->text(), "⇧⌘K");
}

TEST_F(EditSpaceViewTest, RendersANamedDesktopWithItsIconColourAndShortcut)
{
    const Desktop desktop = storedDesktop(mail());
    EditSpaceView view(desktop, true);
    layOut(view);
    // At scale 2, the 350-wide view gives a 700-wide image.
    const QImage image = render(view, Qt::black, 2);
    EXPECT_EQ(image.size(), QSize(700, view.height() * 2));

    // Maps a point in a child widget into the view's coordinates.
    const auto point = [&view](const QWidget* widget, QPointF at) { return widget->mapTo(&view, at.toPoint()); };
    // Background, and the tile's fill below its highlight, beside the symbol.
    EXPECT_TRUE(sameColor(UiTest::at(image, QPointF(4, 4)), Theme::canvas()));
    const TilePreview* preview = child<TilePreview>(view, "preview");
    // A point low on the tile's left side, below the highlight, has the plain palette colour.
    EXPECT_TRUE(sameColor(UiTest::at(image, point(preview, QPointF(8, 30))), Palette::color(4)));
    // The symbol is drawn in white in the tile's middle.
    int white = 0;
    // The square from 13 to 33 holds 400 points; more than 100 near-white points mean a symbol is
    // drawn there.
    for (int y = 13; y < 33; ++y) {
        for (int x = 13; x < 33; ++x)
            white += sameColor(UiTest::at(image, point(preview, QPointF(x, y))), Qt::white, 40) ? 1 : 0;
    }
    EXPECT_GT(white, 100);

    // The chosen swatch is ringed in white, the others are not.
    const ColorSwatch* green = swatch(view, TileColor::palette(4));
    const ColorSwatch* teal = swatch(view, TileColor::palette(5));
    // A point just inside the swatch frame's left edge, at its middle height.
    const QPointF ring(green->frame().left() + 1, green->frame().center().y());
    EXPECT_TRUE(sameColor(UiTest::at(image, point(green, ring)), Qt::white, 30));
    // The same point on an unchosen swatch shows the canvas, so it has no ring.
    EXPECT_TRUE(sameColor(UiTest::at(image, point(teal, ring)), Theme::canvas()));
    // Inside its ring, the chosen swatch shows its own colour.
    EXPECT_TRUE(sameColor(UiTest::at(image, point(green, green->frame().center() + QPointF(6, 0))),
                          Palette::color(4)));

    // The chosen icon cell carries the accent border.
    const IconCell* envelope = cell(view, QStringLiteral("envelope.fill"));
    // A point on the cell's top edge has the accent border colour.
    EXPECT_TRUE(sameColor(UiTest::at(image, point(envelope, QPointF(13, 0.5))), TintPalette::blue().color, 30));

    EXPECT_EQ(child<QLineEdit>(view, "nameField")->text(), "Mail");
    EXPECT_EQ(view.findChild<HotkeyRecorder*>()->recorderButton()->text(), "⌃⌥M");
    EXPECT_EQ(child<QLabel>(view, "shortcutCaption")->text(), "Control + Option + M");

    // The name, the shortcut and its caption are drawn, not only held.
    const auto inkOf = [&](const QWidget* widget, const QColor& ink) {
        // Counts the pixels inside the widget's rectangle that are within tolerance of the ink.
        int count = 0;
        for (int y = 0; y < widget->height(); ++y) {
            for (int x = 0; x < widget->width(); ++x)
                count += sameColor(UiTest::at(image, point(widget, QPointF(x, y))), ink, 40) ? 1 : 0;
        }
        return count;
    };
    EXPECT_GT(inkOf(child<QLineEdit>(view, "nameField"), Theme::text()), 20);
    EXPECT_GT(inkOf(view.findChild<HotkeyRecorder*>()->recorderButton(), Theme::text()), 10);
    // The caption's tertiary colour is blended over the canvas before it is compared.
    EXPECT_GT(inkOf(child<QLabel>(view, "shortcutCaption"), over(Theme::textTertiary(), Theme::canvas())), 10);
}

} // namespace
