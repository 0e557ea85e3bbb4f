/*
 * Checks the simulated status bar that the platform layer offers to tests. The fixture clears the
 * shared simulated world, adds one 1000 x 800 display and sets the app menus to 400 points wide.
 * Each test therefore starts with 600 points of room at the right of the bar. The tests cover
 * where items lie and when they count as visible, the notifications about their windows, the
 * positions that autosaved items store, and what clicks do through actions, menus and popovers.
 * Window notifications wait on the main queue, so a test must call clock().runPending() before it
 * reads them.
 */
#include "platform/NotificationCenter.h"
#include "platform/PreferenceDomain.h"
#include "platform/sim/StatusBar.h"
#include "platform/sim/World.h"
#include "support/ShownText.h"
#include "support/PlatformTest.h"

#include <QWidget>

namespace {

using namespace platform;

// Gives every test the same world of one display with one space, so frames can be compared as
// fixed numbers.
class StatusBarSimTest : public PlatformTest {
protected:
    StatusBarSimTest()
    {
        ensureTestApplication();
        // Clears the shared world first, because it outlives each test and would otherwise keep
        // earlier displays and status items.
        sim::World::shared().clear();
        sim::DisplaySpec display;
        display.uuid = QStringLiteral("D1");
        display.displayID = 1;
        display.frame = QRectF(0, 0, 1000, 800);
        display.spaces.append({1, 1, 0, {}});
        sim::World::shared().addDisplay(display);
        // With 400 points of menus on a 1000-point screen, items have 600 points to fill from the
        // right edge.
        sim::setAppMenusWidth(400);
    }

    // Replaces whatever the caller's pointer held with a fixed-width item and returns it. The
    // caller's unique_ptr owns the item, so it stays on the bar until that pointer goes out of
    // scope or is reset.
    static StatusItem& fixed(std::unique_ptr<StatusItem>& item, double width)
    {
        item = std::make_unique<StatusItem>(width);
        return *item;
    }
};

} // namespace

// --- layout ---

TEST_F(StatusBarSimTest, ItemsLieRightToLeftUnderTheTopOfTheFirstScreen)
{
    std::unique_ptr<StatusItem> first;
    std::unique_ptr<StatusItem> second;
    fixed(first, 50);
    fixed(second, 30);
    // The bar is 24 points tall at the top of an 800-point frame, so y is 800 - 24 = 776. The
    // first item takes the right edge: 1000 - 50 = 950.
    EXPECT_EQ(first->button()->window()->frame(), QRectF(950, 776, 50, 24));
    // Each later item lies to the left of the ones before it: 950 - 30 = 920.
    EXPECT_EQ(second->button()->window()->frame(), QRectF(920, 776, 30, 24));
    sim::addOtherStatusItem(100); // joins at the right end
    // An item added later goes to the right of the existing ones, so the first item's right edge
    // moves from 1000 to 1000 - 100 = 900.
    EXPECT_EQ(first->button()->window()->frame().right(), 900);
}

TEST_F(StatusBarSimTest, AnItemBeyondTheRoomLiesOnNoScreen)
{
    std::unique_ptr<StatusItem> item;
    fixed(item, 50);
    // Menus 960 wide leave 1000 - 960 = 40 points, too few for the 50-point item.
    sim::setAppMenusWidth(960);
    EXPECT_EQ(sim::statusBarRoom(), 40);
    // An item that does not fit is not squeezed in. Its window lies wholly off the screen and
    // reports itself occluded.
    EXPECT_FALSE(item->button()->window()->frame().intersects(QRectF(0, 0, 1000, 800)));
    EXPECT_FALSE(item->button()->window()->occlusionVisible());
    // At 40 points the item exactly fills the room, so it comes back on screen.
    item->setLength(40);
    EXPECT_TRUE(item->button()->window()->occlusionVisible());
}

TEST_F(StatusBarSimTest, TheNotchGapIsNotRoom)
{
    sim::DisplaySpec notched = *sim::World::shared().display(QStringLiteral("D1"));
    // The two top areas on either side of the notch leave a 200-point gap from x = 400 to x = 600.
    notched.notchLeft = QRectF(0, 770, 400, 30);
    notched.notchRight = QRectF(600, 770, 400, 30);
    // Adding a display with the same uuid takes the place of the fixture's display rather than
    // adding a second screen.
    sim::World::shared().addDisplay(notched);
    // Items cannot sit in the gap: 1000 points minus 400 of menus minus the 200-point gap leaves
    // 400.
    EXPECT_EQ(sim::statusBarRoom(), 1000 - 400 - 200);
}

TEST_F(StatusBarSimTest, AVariableItemIsAsWideAsItsContentAndCutsAFixedTitle)
{
    // A default-constructed item has variable length, so its width follows its button's content.
    StatusItem item;
    item.button()->setTitle(QStringLiteral("A long title for the bar"));
    const double wide = item.button()->intrinsicContentWidth();
    EXPECT_EQ(item.width(), wide);
    // Tail truncation matters only once a fixed length is narrower than the title. At 60 points
    // the shown title ends in an ellipsis.
    item.button()->setLineBreakMode(StatusBarButton::LineBreakMode::truncatingTail);
    item.setLength(60);
    EXPECT_TRUE(item.button()->displayedTitle().endsWith(QChar(0x2026)));
    // At variable length a line break in the title is shown as a single space, keeping the button
    // on one line.
    item.button()->setTitle(QStringLiteral("two\nlines"));
    item.setLength(StatusItem::variableLength);
    EXPECT_EQ(item.button()->displayedTitle(), QStringLiteral("two lines"));

    // A title that quotes a name keeps its words: a badge after a long name.
    item.setLength(160);
    // Each name is long enough that the title must be cut at 160 points. Names in both writing
    // directions check that eliding keeps the quoted form intact.
    for (const QString& name : longNamesOfBothDirections()) {
        // The quote is an empty prefix, the name and a badge suffix. title() gives the plain
        // joined text, and the displayed form is cut inside the name.
        const platform::OneLineText::Quote title{QString(), name, QStringLiteral(" · 3")};
        item.button()->setTitle(title);
        EXPECT_EQ(item.button()->title(), name + QStringLiteral(" · 3"));
        EXPECT_TRUE(quotesName(item.button()->displayedTitle(), title, item.button()->font()));
        EXPECT_TRUE(item.button()->displayedTitle().contains(QChar(0x2026)));
    }
}

// --- notifications and memory ---

TEST_F(StatusBarSimTest, MovesAndOcclusionChangesAreAnnouncedWithTheWindow)
{
    std::unique_ptr<StatusItem> item;
    fixed(item, 50);
    // Flushes the notifications queued when the item was created, so the lists below record only
    // the move caused by the menus width.
    clock().runPending();
    QList<qint64> moved;
    QList<qint64> occluded;
    // The observer tokens a and b must stay alive for the whole test; dropping them would stop the
    // callbacks that fill the lists.
    auto a = NotificationCenter::defaultCenter().observe(WindowNotifications::didMove,
                                                         [&] { moved << WindowNotifications::object(); });
    auto b = NotificationCenter::defaultCenter().observe(WindowNotifications::didChangeOcclusionState,
                                                         [&] { occluded << WindowNotifications::object(); });
    // Menus 990 wide leave 10 points, so the 50-point item moves off screen and its occlusion
    // state changes in the same step.
    sim::setAppMenusWidth(990);
    EXPECT_TRUE(moved.isEmpty()); // delivered on the main queue
    clock().runPending();
    EXPECT_EQ(moved, QList<qint64>{item->windowNumber()});
    EXPECT_EQ(occluded, QList<qint64>{item->windowNumber()});
    // The notification's object is only set while a callback runs; outside delivery it reads as 0.
    EXPECT_EQ(WindowNotifications::object(), 0);
}

TEST_F(StatusBarSimTest, AnAutosavedItemRemembersWhereItSat)
{
    std::unique_ptr<StatusItem> item;
    fixed(item, 50);
    // The other item joins to the right of ours, so ours moves 30 points in from the right edge.
    sim::addOtherStatusItem(30);
    // Setting the autosave name writes the item's current position under a key built from that
    // name. The value is 30, the width of the item now to its right.
    item->setAutosaveName(QStringLiteral("Tessaroom"));
    EXPECT_EQ(PreferenceDomain::standard().object(QStringLiteral("NSStatusItem Preferred Position Tessaroom")).toDouble(),
              30);
}

// --- clicks, menus, popovers ---

TEST_F(StatusBarSimTest, ClicksSendTheActionWithTheCurrentEventOrOpenTheAttachedMenu)
{
    StatusItem item;
    std::optional<CurrentEvent> seen;
    item.button()->setAction([&] { seen = Application::currentEvent(); });
    // Only left mouse-up sends the action, so the right mouse-up below must not reach it.
    item.button()->setSendActionOn(StatusBarButton::leftMouseUpMask);
    sim::clickStatusButton(item, EventType::rightMouseUp);
    EXPECT_FALSE(seen);
    sim::clickStatusButton(item, EventType::leftMouseUp, EventFlag::control);
    ASSERT_TRUE(seen);
    // The action sees the click's modifier flags through the current event. The current event is
    // cleared again once the action returns.
    EXPECT_EQ(seen->modifierFlags, EventFlag::control);
    EXPECT_FALSE(Application::currentEvent());

    Menu menu;
    int closed = 0;
    QStringList chosen;
    menu.setOnDidClose([&] { ++closed; });
    MenuItem entry;
    entry.title = QStringLiteral("One");
    entry.action = [&](const MenuItem& sender) { chosen << sender.title; };
    menu.addItem(entry);
    MenuItem off = entry;
    off.enabled = false;
    menu.addItem(off);
    // With a menu attached, a click opens the menu and the button's action no longer runs.
    item.setMenu(&menu);
    seen.reset();
    item.button()->performClick();
    EXPECT_FALSE(seen);
    ASSERT_EQ(sim::openMenu(), &menu);
    // Choosing a disabled entry closes the menu and counts one close, but runs no action.
    menu.choose(1); // disabled: closes, does nothing
    EXPECT_EQ(closed, 1);
    item.button()->performClick();
    // Choosing the enabled entry runs its action with the entry as sender and counts the second
    // close.
    menu.choose(0);
    EXPECT_EQ(chosen, QStringList{QStringLiteral("One")});
    item.button()->performClick();
    menu.cancelTracking();
    // A second cancel on a menu that is already closed does nothing, so the count ends at 3 rather
    // than 4.
    menu.cancelTracking();
    EXPECT_EQ(closed, 3);
    EXPECT_EQ(sim::openMenu(), nullptr);
}

TEST_F(StatusBarSimTest, APopoverClosesOnceByEveryPathAndHangsBelowItsAnchor)
{
    Popover popover;
    QWidget content;
    content.setFixedSize(200, 100);
    popover.setContentView(&content);
    int closed = 0;
    popover.setOnDidClose([&] { ++closed; });
    // The anchor is a bar-sized rect at the top of the screen. The minY edge places the popover
    // below it, so its top is at or under the anchor's bottom at y = 776.
    popover.show(QRectF(500, 776, 40, 24), Popover::Edge::minY);
    EXPECT_TRUE(popover.isShown());
    EXPECT_LE(popover.frame().top(), 776);
    // The popover takes the size of its content view.
    EXPECT_EQ(popover.frame().size(), QSizeF(200, 100));
    EXPECT_EQ(sim::shownPopover(), &popover);
    // A click outside closes only transient popovers, and the default behavior is not transient.
    sim::clickOutsidePopovers(); // not transient: stays
    EXPECT_TRUE(popover.isShown());
    popover.setBehavior(Popover::Behavior::transient);
    sim::clickOutsidePopovers();
    EXPECT_FALSE(popover.isShown());
    // performClose on a popover that is already closed does not fire the close callback again, so
    // the count stays at 1.
    popover.performClose();
    EXPECT_EQ(closed, 1);
    // Its window closed by another road (Ctrl+W closes the active window).
    popover.show(QRectF(500, 776, 40, 24), Popover::Edge::minY);
    // Closing the popover's window directly must end the popover too, and still counts exactly one
    // close.
    popover.window()->close();
    EXPECT_FALSE(popover.isShown());
    EXPECT_EQ(sim::shownPopover(), nullptr);
    EXPECT_EQ(closed, 2);
    // Detaches the content so the popover no longer points at it: content was declared after
    // popover, so it is destroyed first.
    popover.setContentView(nullptr);
}
