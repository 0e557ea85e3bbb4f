/*
 * Checks that the quick switcher list builds one row per desktop of a twelve-desktop model, and
 * how each row shows its title, number line, digit key cap and Current or Last tag. Each test
 * builds a SwitcherList over the fixture's model_, and the list keeps reading that model
 * afterwards: a new last desktop, an activation handler or a hover rule set later still reaches
 * rows already built. Settings are process-wide, so the test that changes the switcher hotkey
 * clears it again before building its last list.
 */
#include "surfaces/SwitcherList.h"

#include "store/Settings.h"
#include "surfaces/SwitcherModel.h"
#include "surfaces/SwitcherRow.h"
#include "support/ShownText.h"
#include "ui/UiTest.h"
#include "ui/ViewEnvironment.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>

namespace {

class SwitcherListTest : public UiTest {
protected:
    // Desktop 2 is named "Mail", 4 to 9 have the awkward names and the long one.
    SwitcherListTest()
    {
        QList<Desktop> all;
        // names_ is a member, so it is initialised before this constructor body runs and is ready
        // here. QList::value gives an empty QString for indices outside the list, so desktops 1
        // and 3, and any past the names, stay unnamed.
        for (int i = 1; i <= 12; ++i)
            all.append(desktop(i, SpaceIcon::none(), TileColor::automatic(),
                               i == 2 ? QStringLiteral("Mail") : names_.value(i - 4)));
        // Desktop 1 is current and no desktop is last.
        model_.load(all, {}, all[0].id(), std::nullopt);
    }

    const QStringList names_ = awkwardNames() + QStringList{longName()};
    SwitcherModel model_;
};

// --- scrolling ---

TEST_F(SwitcherListTest, AFlatRenderingStandsEveryRowWithoutScrolling)
{
    SwitcherList list(model_);
    ASSERT_NE(list.scrollArea(), nullptr);
    ViewEnvironment::setRendersFlat(&list, true);
    EXPECT_EQ(list.scrollArea(), nullptr);
    EXPECT_EQ(list.rows().size(), 12);
    // 6 on top, 12 rows of 44 with 11 gaps of 2, and the footer.
    list.resize(460, list.sizeHint().height());
    // 6 + 528 + 22 + 32 = 588 is the least height the flat list may ask for.
    EXPECT_GE(list.sizeHint().height(), 6 + 12 * 44 + 11 * 2 + 32);
}

// --- rows ---

TEST_F(SwitcherListTest, ANamedDesktopWithoutAppsShowsItsNumberAndItsNameOnOneLineAndAnUnnamedOneNothingMore)
{
    SwitcherList list(model_);
    const QList<SwitcherRow*> rows = list.rows();
    EXPECT_EQ(rows[1]->title(), QStringLiteral("Mail"));
    EXPECT_EQ(rows[1]->numberLine(), QStringLiteral("Desktop 2"));
    EXPECT_EQ(rows[2]->title(), QStringLiteral("Desktop 3"));
    EXPECT_TRUE(rows[2]->numberLine().isEmpty());
    // Digit keys exist for desktops 1 to 10 only.
    EXPECT_NE(rows[9]->keyCap(), nullptr);
    EXPECT_EQ(rows[9]->keyCap()->text(), QStringLiteral("0"));
    EXPECT_EQ(rows[10]->keyCap(), nullptr);
    // Desktops 4 to 9 show their names on one line, cut between whole characters.
    EXPECT_TRUE(eachShowsOnOneLine([&](const QString& name) {
        // A name's index in names_ plus 3 is its row, because desktop 4 (row 3) takes the first
        // name. The row gets its real height before its drawn text is read.
        rows[3 + names_.indexOf(name)]->resize(300, int(SwitcherRow::height));
        return drawnTexts(*rows[3 + names_.indexOf(name)]);
    }));

    // A hotkey on the bare 2 key takes that press before the list sees it;
    // number shortcuts on the bare digits go where the list would.
    Settings::shared().setSwitcherHotkey(Hotkey::digit(2, 0));
    SwitcherList taken(model_);
    EXPECT_EQ(taken.rows()[1]->keyCap(), nullptr);
    EXPECT_NE(taken.rows()[2]->keyCap(), nullptr);
    Settings::shared().setSwitcherHotkey(std::nullopt);
    Settings::shared().setDirectJumpModifiers(0);
    // With the switcher hotkey cleared and the number keys bare, desktop 2's row has a key cap
    // again.
    EXPECT_NE(SwitcherList(model_).rows()[1]->keyCap(), nullptr);
}

TEST_F(SwitcherListTest, TheCurrentDesktopIsTaggedCurrentEvenWhenItIsAlsoTheLast)
{
    QList<Desktop> all = model_.all();
    // The last desktop is the current one here, and the tag must still read Current.
    model_.load(all, {}, all[0].id(), all[0].id());
    SwitcherList list(model_);
    EXPECT_EQ(list.rows()[0]->tagText(), QStringLiteral("Current"));
    // The list already built picks up the model's new last desktop without being made again.
    model_.setLastID(all[3].id());
    EXPECT_EQ(list.rows()[3]->tagText(), QStringLiteral("Last"));
}

TEST_F(SwitcherListTest, AClickActivatesItsRowAndWithoutAHandlerDoesNothing)
{
    SwitcherList list(model_);
    SwitcherRow* row = list.rows()[4];
    const auto click = [row] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(row, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(row, &release);
    };
    // The row is sized so that the click point at 20,20 falls inside it.
    row->resize(400, 44);
    // No onActivate handler is set yet, so this click must pass without effect.
    click();
    QList<qint64> activated;
    model_.onActivate = [&](const Desktop& desktop) { activated.append(desktop.number); };
    click();
    // rows[4] is desktop 5, and only the click made after the handler was set is counted.
    EXPECT_EQ(activated, (QList<qint64>{5}));
}

TEST_F(SwitcherListTest, HoveringSelectsTheRowWhenAllowed)
{
    SwitcherList list(model_);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    bool allowed = false;
    model_.hoverAllowed = [&] { return allowed; };
    QCoreApplication::sendEvent(list.rows()[6], &enter);
    // With hover refused, the selection stays at its starting value.
    EXPECT_EQ(model_.selection(), 1);
    allowed = true;
    QCoreApplication::sendEvent(list.rows()[6], &enter);
    EXPECT_EQ(model_.selection(), 6);
    EXPECT_TRUE(list.rows()[6]->isSelected());
    EXPECT_FALSE(list.rows()[1]->isSelected());
}

} // namespace
