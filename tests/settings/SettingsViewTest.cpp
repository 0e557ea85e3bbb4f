/*
 * Checks the settings window view as a whole: its fixed size, header band, page tabs and scrolling
 * page area. It also checks the header's counts line and desktop tiles, the editor popovers that
 * tiles open, and the smaller shared widgets. The view reads and writes the selected page through
 * a SettingsModel that belongs to the fixture, so a page chosen in one view comes back in the
 * next. Desktops come from the fixture's simulated world and engine, and changes to the store or
 * to presenting mode reach the view after clock().runPending(). Timed effects such as hover growth
 * and the "Copied" reset advance through the simulated clock.
 */
#include "RecordingCommands.h"
#include "SettingsTest.h"

#include "platform/sim/CharacterPalette.h"
#include "platform/sim/DialogScript.h"
#include "settings/AccessibilityBadge.h"
#include "settings/CopyDiagnosticsButton.h"
#include "settings/EditorPopover.h"
#include "settings/ErrorAlert.h"
#include "settings/HeroStrip.h"
#include "settings/HeroTile.h"
#include "settings/PageTab.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsView.h"
#include "settings/SpaceSettingsRow.h"
#include "store/Settings.h"
#include "support/ShownText.h"
#include "switching/Accessibility.h"
#include "ui/EditSpaceView.h"
#include "ui/HintedScrollView.h"
#include "ui/HostedWindow.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

namespace {

// Builds on the settings fixture, which supplies the world, store, engine, clock and services, and
// adds lookup helpers for widgets found by object name.
class SettingsViewTest : public SettingsTest {
protected:
    // A SpaceMeta with only its name set, so the other fields keep their default values.
    static SpaceMeta named(const QString& name)
    {
        SpaceMeta meta;
        meta.name = name;
        return meta;
    }

    // A missing label returns a placeholder naming it, so a failed comparison shows which label
    // was absent instead of crashing.
    static QString label(const QWidget& root, const QString& name)
    {
        const QLabel* found = root.findChild<QLabel*>(name);
        return found ? found->text() : QStringLiteral("<missing %1>").arg(name);
    }

    // Returns nullptr when no tab has the page, and callers dereference the result directly, so
    // every page asked for must have a tab.
    static PageTab* tab(const SettingsView& view, SettingsPage page)
    {
        for (PageTab* each : view.tabs()) {
            if (each->page() == page)
                return each;
        }
        return nullptr;
    }

    // Sends the enter or leave event straight to the widget, so hover state changes without moving
    // a real pointer.
    static void hover(QWidget& widget, bool inside)
    {
        if (inside) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QGuiApplication::sendEvent(&widget, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QGuiApplication::sendEvent(&widget, &leave);
        }
    }

    // Declared in the fixture so it outlives every view built in a test; one test depends on this
    // to bring back the last page.
    SettingsModel model_;
};

} // namespace

// --- layout and pages ----------------------------------------------------------

TEST_F(SettingsViewTest, FixedWindowWithHeaderTabsAndTheSelectedPage)
{
    layOut({4});
    SettingsView view(model_, services());
    // The window has a fixed 880 x 640 size, and the header band takes the top 178 points of it.
    EXPECT_EQ(view.size(), QSize(880, 640));
    EXPECT_EQ(view.findChild<QWidget*>("headerBand")->height(), 178);
    ASSERT_EQ(view.tabs().size(), 8);
    QStringList labels;
    for (PageTab* each : view.tabs())
        labels << each->text();
    EXPECT_EQ(labels, QStringList({"Spaces", "Mission Control", "Switch Tag", "Hover", "Shortcuts", "Time", "General",
                                   "About"}));
    // The model starts on the Spaces page, so only that page's tab is selected.
    EXPECT_TRUE(tab(view, SettingsPage::spaces)->isSelected());
    EXPECT_FALSE(tab(view, SettingsPage::about)->isSelected());
    EXPECT_EQ(label(view, "appName"), "Tessaroom");
    EXPECT_EQ(label(view, "pageTitle"), "Your spaces");
    EXPECT_EQ(label(view, "pageSubtitle"), "Names, icons, colors and shortcuts for every desktop.");
    EXPECT_EQ(view.pageView()->objectName(), "spacesPage");
    keep(view, "settings_spaces");
}

TEST_F(SettingsViewTest, TabsSelectTheirPageAndTheSelectedTabChangesNothing)
{
    layOut({4});
    SettingsView view(model_, services());
    // Clicking a tab writes the page into the model, and the view follows the model for its title
    // and page widget.
    click(*tab(view, SettingsPage::timeTracking));
    EXPECT_EQ(model_.page(), SettingsPage::timeTracking);
    EXPECT_TRUE(tab(view, SettingsPage::timeTracking)->isSelected());
    EXPECT_FALSE(tab(view, SettingsPage::spaces)->isSelected());
    EXPECT_EQ(label(view, "pageTitle"), "Time tracking");
    EXPECT_EQ(view.pageView()->objectName(), "timeTrackingPage");

    QWidget* shown = view.pageView();
    click(*tab(view, SettingsPage::timeTracking));
    // Clicking the tab that is already selected keeps the same page widget rather than building it
    // again.
    EXPECT_EQ(view.pageView(), shown);

    click(*tab(view, SettingsPage::general));
    EXPECT_EQ(view.pageView()->objectName(), "generalPage");
    EXPECT_EQ(label(view, "pageSubtitle"), "Menu bar, camera notch, login and data.");
}

TEST_F(SettingsViewTest, SelectingATabMovesNoOtherTab)
{
    layOut({4});
    SettingsView view(model_, services());
    render(view);
    const auto places = [&view] {
        // Delivers pending layout requests first, so the geometry read reflects the selection just
        // made.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QList<QRect> rects;
        for (const PageTab* each : view.tabs())
            rects << each->geometry();
        return rects;
    };
    const QList<QRect> first = places();
    for (const SettingsPage page : {SettingsPage::missionControl, SettingsPage::shortcuts, SettingsPage::about,
                                    SettingsPage::spaces}) {
        click(*tab(view, page));
        // Streams the page's raw value, so a failure names the tab whose selection moved the
        // others.
        EXPECT_EQ(places(), first) << SettingsPages::rawValue(page).toStdString();
    }
}

TEST_F(SettingsViewTest, EveryTabStopInTheWindowIsAControlShowingItsRing)
{
    layOut({4});
    // The view is created with new and handed to the hosted window rather than being a local.
    auto* view = new SettingsView(model_, services());
    HostedWindow window(view, std::nullopt, std::nullopt, true);
    window.show();
    QApplication::processEvents();
    QList<QWidget*> stops;
    QImage before = render(*view);
    // Forty presses is a bound on the search. The loop ends as soon as focus returns to the first
    // stop.
    for (int i = 0; i < 40; ++i) {
        pressTab(*window.window());
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (!stops.isEmpty() && focused == stops.first())
            break;
        stops.append(focused);
        const char* kind = focused->metaObject()->className();
        // Buttons act on Space and Return, fields on Return.
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(focused) || qobject_cast<QLineEdit*>(focused)) << kind;
        const QImage after = render(*view);
        // More than 20 pixels must change between stops, which shows that the newly focused
        // control draws a visible ring.
        EXPECT_GT(differingPixels(before, after), 20) << kind;
        before = after;
    }
    // The badge, eight tabs, and per desktop its tile, its name field and,
    // but on the current one, its jump button.
    EXPECT_EQ(stops.size(), 1 + 8 + 4 * 3 - 1);
}

TEST_F(SettingsViewTest, TheHeaderShowsTheAppsOneIcon)
{
    layOut({2});
    SettingsView view(model_, services());
    // Renders at scale 2; showsAppIcon receives the icon's rect in view points, built from its
    // mapped origin and size.
    const QImage image = render(view, 2);
    const QWidget* icon = view.findChild<QWidget*>(QStringLiteral("appIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(showsAppIcon(image, QRectF(QPointF(icon->mapTo(&view, QPoint(0, 0))), QSizeF(icon->size()))));
}

TEST_F(SettingsViewTest, AboutTabShowsTheAboutPageUnderItsHeading)
{
    layOut({2});
    // Setting the page before the view exists makes the view open on that page.
    model_.setPage(SettingsPage::about);
    SettingsView view(model_, services());
    EXPECT_EQ(label(view, "pageTitle"), "About Tessaroom");
    EXPECT_EQ(view.pageView()->objectName(), "aboutPage");
    keep(view, "settings_about");
}

TEST_F(SettingsViewTest, TheModelOutlivesTheViewSoTheLastPageComesBack)
{
    layOut({2});
    {
        // This first view lives only in the inner scope; choosing a tab in it changes the shared
        // model.
        SettingsView first(model_, services());
        click(*tab(first, SettingsPage::timeTracking));
    }
    SettingsView again(model_, services());
    EXPECT_EQ(again.pageView()->objectName(), "timeTrackingPage");
    // A view that already exists follows later changes to the model, not only the page the model
    // held when the view was built.
    model_.setPage(SettingsPage::general);
    EXPECT_EQ(again.pageView()->objectName(), "generalPage");
}

TEST_F(SettingsViewTest, OnlyThePageAreaScrolls)
{
    // Sixteen desktops make the Spaces page taller than its area, so the scroll bar has room to
    // move.
    layOut({16});
    SettingsView view(model_, services());
    render(view);
    QScrollArea* scroll = view.pageArea()->scrollArea();
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    const QRect header = view.findChild<QWidget*>("headerBand")->geometry();
    const QRect tabs = view.findChild<QWidget*>("pageTabs")->geometry();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // Scrolling to the bottom leaves the header band and the tabs where they were, so only the
    // page area moves.
    EXPECT_EQ(view.findChild<QWidget*>("headerBand")->geometry(), header);
    EXPECT_EQ(view.findChild<QWidget*>("pageTabs")->geometry(), tabs);
    // A new page starts at its top.
    click(*tab(view, SettingsPage::timeTracking));
    // Changing page resets the scroll position to the top.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
}

// --- header ------------------------------------------------------------------

TEST_F(SettingsViewTest, CountsLineFollowsTheDesktopsAndTheirNames)
{
    // Three displays of 16 desktops give 48 in total.
    layOut({16, 16, 16});
    store(1, named("Code"));
    store(20, named("Mail"));
    SettingsView view(model_, services());
    EXPECT_EQ(label(view, "countsLine"), QStringLiteral("48 desktops \u00b7 2 named"));

    // Once the engine is started, storing a name updates the counts line without rebuilding the
    // view.
    engine().start();
    store(40, named("Music"));
    EXPECT_EQ(label(view, "countsLine"), QStringLiteral("48 desktops \u00b7 3 named"));

    Settings::shared().setPresenting(true);
    clock().runPending();
    // Presenting mode hides every name, so the named count falls to 0 once the pending update
    // runs.
    EXPECT_EQ(label(view, "countsLine"), QStringLiteral("48 desktops \u00b7 0 named"));
}

TEST_F(SettingsViewTest, WithNoDesktopsTheCountsAreZeroAndTheStripIsEmpty)
{
    SettingsView view(model_, services());
    EXPECT_EQ(label(view, "countsLine"), QStringLiteral("0 desktops \u00b7 0 named"));
    EXPECT_TRUE(view.heroStrip()->tiles().isEmpty());
    EXPECT_EQ(view.tabs().size(), 8);
}

TEST_F(SettingsViewTest, HeaderTilesShowNameOrNumberOnOneLineAndTheirTooltip)
{
    // Awkward names and one long name check that each tile caption stays on a single line.
    const QStringList names = awkwardNames() + QStringList{longName()};
    layOut({3 + int(names.size())}, 2);
    store(1, named("Code"));
    for (int i = 0; i < names.size(); ++i)
        store(4 + i, named(names[i]));
    SettingsView view(model_, services());
    const QList<HeroTile*>& tiles = view.heroStrip()->tiles();
    // Each desktop gets one tile, in desktop order, so tiles[3 + i] belongs to names[i].
    ASSERT_EQ(tiles.size(), 3 + names.size());
    EXPECT_EQ(tiles[0]->caption(), "Code");
    EXPECT_EQ(tiles[0]->toolTip(), QStringLiteral("Code \u00b7 click to edit"));
    // An unnamed tile shows its number, and its tooltip falls back to "Desktop N".
    EXPECT_EQ(tiles[1]->caption(), "2");
    EXPECT_EQ(tiles[1]->toolTip(), QStringLiteral("Desktop 2 \u00b7 click to edit"));
    // Tiles have a fixed width of 58 points whatever their caption.
    EXPECT_EQ(tiles[0]->width(), 58);
    EXPECT_TRUE(eachShowsOnOneLine([&](const QString& one) { return drawnTexts(*tiles[3 + names.indexOf(one)]); }));
    // The last tile's tooltip must fit on the screen instead of running past its edge.
    EXPECT_TRUE(tipStaysOnTheScreen(*tiles.last()));

    Settings::shared().setPresenting(true);
    clock().runPending();
    // In presenting mode a named tile falls back to its number, both in its caption and in its
    // tooltip.
    EXPECT_EQ(tiles[0]->caption(), "1");
    EXPECT_EQ(tiles[0]->toolTip(), QStringLiteral("Desktop 1 \u00b7 click to edit"));
}

TEST_F(SettingsViewTest, TheCurrentTileHasAWhiteBorderAndHoverGrowsATile)
{
    layOut({3}, 2);
    SettingsView view(model_, services());
    const QList<HeroTile*>& tiles = view.heroStrip()->tiles();
    ASSERT_EQ(tiles.size(), 3);
    // tiles[1] is the current desktop's tile here. Both tiles are rendered at scale 2, so the
    // sample point is doubled before use.
    const QImage current = render(*tiles[1], 2);
    const QImage other = render(*tiles[0], 2);
    // The border's middle, 0.75 points inside the tile's top edge.
    const QPointF onBorder(tiles[1]->tileRect().center().x(), tiles[1]->tileRect().top() + 0.75);
    // A gray value above 200 means the current tile's border is near white; the other tile is
    // darker at the same point.
    EXPECT_GT(qGray(current.pixel((onBorder * 2).toPoint())), 200);
    EXPECT_LT(qGray(other.pixel((onBorder * 2).toPoint())), 200);

    hover(*tiles[0], true);
    EXPECT_TRUE(tiles[0]->isHovering());
    // The hover growth is animated; after 0.2 seconds it has reached its full scale of 1.07.
    advance(0.2);
    EXPECT_DOUBLE_EQ(tiles[0]->scale(), 1.07);
    hover(*tiles[0], false);
    advance(0.2);
    // Leaving returns the tile to scale 1.0 over the same time.
    EXPECT_DOUBLE_EQ(tiles[0]->scale(), 1.0);
}

TEST_F(SettingsViewTest, ClickingATileOpensItsEditorBelowAndDoneClosesIt)
{
    layOut({3});
    SettingsView view(model_, services());
    view.show();
    HeroTile* tile = view.heroStrip()->tiles()[2];
    // Only a click inside the tile's rect opens its editor.
    leftClick(*tile, tile->tileRect().center());
    ASSERT_TRUE(tile->isEditing());
    EditSpaceView* editor = tile->popover()->editor();
    EXPECT_EQ(editor->desktop().id(), desktop(3).id());
    // The popover window's top is lower on the screen than the tile's top, so the editor opens
    // below the tile.
    EXPECT_GT(tile->popover()->popoverWindow()->y(), tile->mapToGlobal(QPoint(0, 0)).y());
    editor->done();
    // Done closes the editor through a queued step, so the pending work must run before the check.
    clock().runPending();
    EXPECT_FALSE(tile->isEditing());
    // The caption is no button.
    leftClick(*tile, QPointF(29, tile->height() - 3));
    EXPECT_FALSE(tile->isEditing());
}

// A settings window on a 1280 x 720 screen (its visible frame, in window
// coordinates, is 0,37 1280x683) whose header tiles lie by the screen's
// bottom-left corner.
TEST_F(SettingsViewTest, TheEditorOpensWithinTheScreenFlippedAndShiftedAndScrollsWhereItMust)
{
    world().clear();
    platform::sim::DisplaySpec small = displaySpec(0, 3, 1);
    small.frame = QRectF(0, 0, 1280, 720);
    world().addDisplay(small);
    engine().refresh(false);
    // The visible frame lies under a 37-point band at the top, leaving 720 - 37 = 683 points.
    const QRect area(0, 37, 1280, 683);
    SettingsView view(model_, services());
    view.show();
    HeroTile* tile = view.heroStrip()->tiles()[0];
    const QPoint tileAt = tile->mapTo(&view, QPoint(0, 0));
    // Moves the view so the first tile's left edge sits 20 points off the screen's left side and
    // its bottom sits on the area's bottom. The editor then has to shift right and open above the
    // tile.
    view.move(-tileAt.x() - 20, area.bottom() - tileAt.y() - tile->height());
    leftClick(*tile, tile->tileRect().center());
    ASSERT_TRUE(tile->isEditing());
    const QRect below = tile->popover()->popoverWindow()->frameGeometry();
    EXPECT_TRUE(area.contains(below)) << "the editor at " << below.x() << "," << below.y() << " " << below.width()
                                      << "x" << below.height();
    // Below the tile there is no room, so the editor flips to open above it.
    EXPECT_LT(below.bottom(), tile->mapToGlobal(QPoint(0, 0)).y()) << "above the tile: below has no room";
    tile->popover()->editor()->done();
    EXPECT_FALSE(tile->isEditing());

    // A screen lower than the editor: it keeps within it and scrolls to Done.
    world().clear();
    // A screen only 400 points high gives a visible area of 400 - 37 = 363 points, lower than the
    // editor.
    small.frame = QRectF(0, 0, 1280, 400);
    world().addDisplay(small);
    engine().refresh(false);
    // A refresh may rebuild the strip, so the tile is looked up again.
    HeroTile* again = view.heroStrip()->tiles()[0];
    view.move(0, 37);
    leftClick(*again, again->tileRect().center());
    ASSERT_TRUE(again->isEditing());
    const QWidget* window = again->popover()->popoverWindow();
    EXPECT_TRUE(QRect(0, 37, 1280, 363).contains(window->frameGeometry()));
    auto* scroll = window->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The editor's scroll range must cover at least the popover height beyond what the viewport
    // shows, so Done can still be scrolled into view.
    EXPECT_GE(scroll->verticalScrollBar()->maximum(), again->popover()->height() - scroll->viewport()->height());
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    again->popover()->editor()->done();
}

// The emoji palette's pick, as the window system delivers the click: a
// press on the palette's window while the editor is open.
TEST_F(SettingsViewTest, AnEmojiPickedForTheSettingsEditorSetsTheIconAndKeepsTheEditorOpen)
{
    layOut({3});
    SettingsView view(model_, services());
    view.show();
    HeroTile* tile = view.heroStrip()->tiles()[1];
    leftClick(*tile, tile->tileRect().center());
    ASSERT_TRUE(tile->isEditing());
    EditSpaceView* editor = tile->popover()->editor();
    // Makes the popover's window active, so the palette that opens works for this editor.
    QApplication::setActiveWindow(tile->popover()->popoverWindow());
    editor->findChild<QAbstractButton*>("emojiButton")->click();
    // The palette opens on the simulated clock, so a short advance is needed before it can be
    // found.
    advance(0.05);
    QWidget* palette = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowTitle() == QStringLiteral("Emoji & Symbols"))
            palette = window;
    }
    ASSERT_NE(palette, nullptr);
    // The palette window is a scroll area whose widget is the character grid.
    auto* grid = dynamic_cast<platform::sim::CharacterPalette*>(qobject_cast<QScrollArea*>(palette)->widget());
    ASSERT_NE(grid, nullptr);
    // The point is meant to land on the grid's third character, the one the checks below compare
    // against.
    const QPoint cell(16 + 32 * 2, 16);
    const QPointF inWindow = grid->mapTo(palette, cell);
    QMouseEvent press(QEvent::MouseButtonPress, inWindow, grid->mapToGlobal(QPointF(cell)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // Marking the events spontaneous and sending them to the window handle makes them pass through
    // the path a real window-system click takes, not the path of a synthetic widget event.
    QSpontaneKeyEvent::setSpontaneous(&press);
    QApplication::sendEvent(palette->windowHandle(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, inWindow, grid->mapToGlobal(QPointF(cell)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&release);
    QApplication::sendEvent(palette->windowHandle(), &release);
    clock().runPending();
    ASSERT_TRUE(tile->isEditing()) << "the pick closed the editor";
    // The pick reaches both the open editor and the store for desktop 2.
    EXPECT_EQ(editor->icon(), SpaceIcon::emoji(grid->characters()[2]));
    EXPECT_EQ(store().meta(desktop(2).managedID()).icon, SpaceIcon::emoji(grid->characters()[2]));
    tile->popover()->editor()->done();
}

// Closed by its close box or Ctrl+W, or hidden: the editor of a header tile
// or a Spaces row goes with the window, keeping what was typed as Done
// does, and so does the emoji palette it opened.
TEST_F(SettingsViewTest, ClosingOrHidingTheWindowClosesItsEditorsAndTheirPaletteKeepingWhatWasTyped)
{
    layOut({3});
    SettingsView view(model_, services());
    // The same steps run twice: once closing the window and once hiding it.
    for (const bool close : {true, false}) {
        view.show();
        HeroTile* tile = view.heroStrip()->tiles()[1];
        SpaceSettingsRow* row = view.findChildren<SpaceSettingsRow*>()[2];
        tile->openEditor();
        row->openEditor();
        ASSERT_TRUE(tile->isEditing() && row->isEditing());
        const QPointer<QWidget> editorWindow = tile->popover()->popoverWindow();
        // The leading and trailing spaces show that closing the window keeps the typed name,
        // trimmed as Done would store it.
        tile->popover()->editor()->findChild<QLineEdit*>("nameField")->setText(QStringLiteral(" Half typed "));
        QApplication::setActiveWindow(editorWindow);
        tile->popover()->editor()->findChild<QAbstractButton*>("emojiButton")->click();
        advance(0.05);
        ASSERT_TRUE(platform::sim::isCharacterPaletteOpen());
        // When close is set, view.close() is tried first, and the view is hidden only if the close
        // is refused. Otherwise the view is just hidden.
        if (!close || !view.close())
            view.hide();
        clock().runPending();
        EXPECT_FALSE(tile->isEditing()) << close;
        EXPECT_FALSE(row->isEditing()) << close;
        // The QPointer reads null if the editor's window was deleted, and a deleted window counts
        // as closed.
        EXPECT_TRUE(!editorWindow || !editorWindow->isVisible()) << close;
        EXPECT_FALSE(platform::sim::isCharacterPaletteOpen()) << close;
        // The typed name is stored trimmed, as " Half typed " becomes "Half typed".
        EXPECT_EQ(store().meta(desktop(2).managedID()).name, QStringLiteral("Half typed"));
    }
}

TEST_F(SettingsViewTest, TilesKeepTheirEditorWhileTheListRefreshes)
{
    layOut({3});
    SettingsView view(model_, services());
    view.show();
    HeroTile* tile = view.heroStrip()->tiles()[0];
    tile->openEditor();
    // Adding a space and refreshing must keep the existing first tile object and its open editor,
    // not rebuild the strip.
    world().addSpace("display-1", {104, 1104, 0, {}});
    engine().refresh(false);
    ASSERT_EQ(view.heroStrip()->tiles().size(), 4);
    EXPECT_EQ(view.heroStrip()->tiles()[0], tile);
    EXPECT_TRUE(tile->isEditing());
    world().removeSpace(101);
    engine().refresh(false);
    // Removing a space shrinks the strip back to three tiles.
    EXPECT_EQ(view.heroStrip()->tiles().size(), 3);
}

TEST_F(SettingsViewTest, AccessibilityBadgeOpensSettingsOnlyWhileNotTrusted)
{
    layOut({1});
    // Starts untrusted, so the badge asks for Accessibility and a click opens the privacy settings
    // URL.
    world().setTrusted(false);
    Accessibility::shared().refresh(false);
    SettingsView view(model_, services());
    AccessibilityBadge* badge = view.accessibilityBadge();
    EXPECT_EQ(badge->text(), "Allow Accessibility for Mission Control names");
    click(*badge);
    ASSERT_EQ(world().openedURLs().size(), 1);
    EXPECT_TRUE(world().openedURLs()[0].toString().contains("Privacy_Accessibility"));

    world().setTrusted(true);
    Accessibility::shared().refresh(false);
    EXPECT_EQ(badge->text(), "Mission Control names on");
    click(*badge);
    // Once trusted, the badge only reports its state: a click opens no further URL.
    EXPECT_EQ(world().openedURLs().size(), 1);
}

// --- shared pieces -------------------------------------------------------------

TEST_F(SettingsViewTest, CopyDiagnosticsPutsTheTextOnTheClipboardAndSaysCopiedForAMoment)
{
    RecordingCommands commands;
    commands.diagnostics = "engine: 4 desktops\n--- mission-control.log (tail) ---\n(no log yet)";
    QWidget root;
    // The button finds its commands through the root widget's environment, so it must be created
    // as a child of that root.
    AppEnvironment::setCommands(&root, commands);
    auto* button = new CopyDiagnosticsButton(QStringLiteral("Copy Diagnostics"), &root);
    // Seeds the clipboard with other text, so the check shows that the click replaced it.
    QGuiApplication::clipboard()->setText("old");
    EXPECT_EQ(button->text(), "Copy Diagnostics");

    click(*button);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), commands.diagnostics);
    // The button says "Copied" right after the copy and switches back later on the simulated
    // clock.
    EXPECT_EQ(button->text(), "Copied");
    advance(1.0);
    click(*button);
    advance(0.6);
    // The first click's reset ends the state, the second's changes nothing.
    EXPECT_EQ(button->text(), "Copy Diagnostics");
    advance(1.0);
    EXPECT_EQ(button->text(), "Copy Diagnostics");
    // No reset timer is left pending once both clicks have played out.
    EXPECT_EQ(clock().pendingCount(), 0);

    CopyDiagnosticsButton plain(QStringLiteral("Copy"));
    EXPECT_EQ(plain.text(), "Copy");
    // A button built with only a title and no parent is not prominent.
    EXPECT_FALSE(plain.isProminent());
}

TEST_F(SettingsViewTest, ErrorAlertShowsTheTitleAndTheErrorsDescription)
{
    ErrorAlert::show("Could not save the CSV", "The folder is gone.");
    // Alerts go to the simulator's list of shown alerts instead of opening a dialog, so the test
    // reads their texts back from there.
    const auto alerts = platform::sim::shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Could not save the CSV");
    EXPECT_EQ(alerts[0].informativeText, "The folder is gone.");
}
