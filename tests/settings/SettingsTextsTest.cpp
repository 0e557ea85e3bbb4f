/*
 * Checks the pure text and geometry helpers behind the settings window, with no view built. The
 * checks cover the eight settings pages with their raw values, labels, titles, subtitles and
 * symbols; the header's counts line, tile captions and tooltips; the trimming of stored names;
 * captions and choices on the pages; and notch detection from a screen's top areas. Every check
 * calls a static function and compares the result with a literal. Only the platform test fixture
 * is shared.
 */
#include "settings/NotchScreens.h"
#include "settings/SettingsTexts.h"
#include "store/Hotkey.h"
#include "support/PlatformTest.h"
#include "ui/SettingsPage.h"

namespace {

// Needs nothing beyond the platform fixture, because every helper under test is a static function.
class SettingsTextsTest : public PlatformTest {};

} // namespace

// --- pages -----------------------------------------------------------------

TEST_F(SettingsTextsTest, EightPagesInTabOrderWithTheirTexts)
{
    const QList<SettingsPage>& all = SettingsPages::allCases();
    // allCases() fixes the tab order, so the first and last pages anchor it at both ends.
    ASSERT_EQ(all.size(), 8);
    EXPECT_EQ(all.first(), SettingsPage::spaces);
    EXPECT_EQ(all.last(), SettingsPage::about);
    QStringList raw;
    QStringList labels;
    for (SettingsPage page : all) {
        raw << SettingsPages::rawValue(page);
        labels << SettingsPages::label(page);
    }
    // The raw values are the strings that fromRawValue matches, so changing one breaks every
    // lookup by the old string.
    EXPECT_EQ(raw, QStringList({"spaces", "missionControl", "switchTag", "spaceHover", "shortcuts", "timeTracking",
                                "general", "about"}));
    EXPECT_EQ(labels, QStringList({"Spaces", "Mission Control", "Switch Tag", "Hover", "Shortcuts", "Time", "General",
                                   "About"}));
    EXPECT_EQ(SettingsPages::title(SettingsPage::spaces), "Your spaces");
    EXPECT_EQ(SettingsPages::title(SettingsPage::about), "About Tessaroom");
    EXPECT_EQ(SettingsPages::subtitle(SettingsPage::spaceHover),
              "Rest the pointer at the top of the screen to reveal every space.");
    EXPECT_EQ(SettingsPages::subtitle(SettingsPage::general), "Menu bar, camera notch, login and data.");
    EXPECT_EQ(SettingsPages::symbol(SettingsPage::timeTracking), "clock.fill");
    EXPECT_EQ(SettingsPages::symbol(SettingsPage::missionControl), "macwindow.on.rectangle");
}

TEST_F(SettingsTextsTest, RawValuesMatchExactlyAndCaseSensitively)
{
    EXPECT_EQ(SettingsPages::fromRawValue("timeTracking"), SettingsPage::timeTracking);
    // Matching is case-sensitive: the same word with a capital first letter finds no page.
    EXPECT_EQ(SettingsPages::fromRawValue("TimeTracking"), std::nullopt);
    // An empty string names no page and yields nullopt rather than a default page.
    EXPECT_EQ(SettingsPages::fromRawValue(""), std::nullopt);
    // Each page's raw value must map back to the same page, so no two pages can share one.
    for (SettingsPage page : SettingsPages::allCases())
        EXPECT_EQ(SettingsPages::fromRawValue(SettingsPages::rawValue(page)), page);
}

// --- header and rows --------------------------------------------------------

TEST_F(SettingsTextsTest, CountsLineAndHeaderTileTexts)
{
    // Both counts are shown even at zero, and the words stay plural: "0 desktops".
    EXPECT_EQ(SettingsTexts::countsLine(0, 0), QStringLiteral("0 desktops \u00b7 0 named"));
    EXPECT_EQ(SettingsTexts::countsLine(48, 3), QStringLiteral("48 desktops \u00b7 3 named"));
    // A named desktop shows its name. An unnamed one shows only its number, with the "Desktop"
    // prefix left off.
    EXPECT_EQ(SettingsTexts::heroCaption(true, "Code", 2), "Code");
    EXPECT_EQ(SettingsTexts::heroCaption(false, "Desktop 2", 2), "2");
    EXPECT_EQ(platform::OneLineText::shown(SettingsTexts::heroTooltip("Desktop 4")),
              QStringLiteral("Desktop 4 \u00b7 click to edit"));
    // Once shown on one line, the CR LF pair becomes one space and the tab another, giving "Two
    // lines and".
    EXPECT_EQ(platform::OneLineText::shown(SettingsTexts::heroTooltip("Two\r\nlines\tand")),
              QStringLiteral("Two lines and \u00b7 click to edit"));
    EXPECT_EQ(SettingsTexts::accessibilityBadge(true), "Mission Control names on");
    EXPECT_EQ(SettingsTexts::accessibilityBadge(false), "Allow Accessibility for Mission Control names");
    // The argument is a zero-based index, so index 0 is shown as "Display 1".
    EXPECT_EQ(SettingsTexts::displayHeader(0), "Display 1");
    EXPECT_EQ(SettingsTexts::displayHeader(1), "Display 2");
    EXPECT_EQ(SettingsTexts::desktopNumber(12), "Desktop 12");
}

TEST_F(SettingsTextsTest, StoredNameLosesWhiteSpaceAndLineBreaksAtBothEndsOnly)
{
    EXPECT_EQ(SettingsTexts::storedName("word "), "word");
    EXPECT_EQ(SettingsTexts::storedName(" a"), "a");
    // A name made only of white space and line breaks is stored as empty.
    EXPECT_EQ(SettingsTexts::storedName("  \t\n "), "");
    // Trimming uses Unicode white space, so a non-breaking space and a paragraph separator go as
    // well.
    EXPECT_EQ(SettingsTexts::storedName("\u00a0two words\u2029"), "two words");
    // Only the ends are trimmed; a double space inside the name stays.
    EXPECT_EQ(SettingsTexts::storedName("in  side"), "in  side");
}

// --- page captions and choices ----------------------------------------------

TEST_F(SettingsTextsTest, PresentationCaptionNamesTheHotkeyOrEndsWithAFullStop)
{
    const QString fixed = "For recordings and screen shares: names, icons and colors are hidden on every surface "
                          "until this is off. Shortcuts keep working";
    // With no hotkey the fixed sentence simply ends with a full stop.
    EXPECT_EQ(SettingsTexts::presentationCaption(std::nullopt), fixed + ".");
    const Hotkey controlOptionP{35, Hotkey::defaultModifiers};
    // With a hotkey the sentence goes on to name it, using the hotkey's own display text.
    EXPECT_EQ(SettingsTexts::presentationCaption(controlOptionP),
              fixed + ", and " + controlOptionP.display() + " toggles it.");
    // The default modifiers are shown as the control and option symbols in front of the key.
    EXPECT_TRUE(controlOptionP.display().startsWith(QStringLiteral("\u2303\u2325")));
}

TEST_F(SettingsTextsTest, NotchCaptionDependsOnAConnectedNotch)
{
    // The caption changes with the connected-notch flag: one text explains where the name sits,
    // the other says no notched screen is connected.
    EXPECT_TRUE(SettingsTexts::notchCaption(true).startsWith("The name sits in the menu bar band"));
    EXPECT_TRUE(SettingsTexts::notchCaption(false).startsWith("For MacBooks with a notch. None is connected"));
}

TEST_F(SettingsTextsTest, IdleChoicesAndWidthLabel)
{
    const auto& choices = SettingsTexts::idleChoices();
    ASSERT_EQ(choices.size(), 4);
    // Each choice pairs a number of minutes with its label; only the first and last of the four
    // are pinned here.
    EXPECT_EQ(choices[0], std::make_pair(qint64(1), QStringLiteral("1 min")));
    EXPECT_EQ(choices[3], std::make_pair(qint64(10), QStringLiteral("10 min")));
    EXPECT_EQ(SettingsTexts::widthLabel(240), "240 pt");
    // Fractional widths are shown without decimals: 100.4 becomes "100 pt".
    EXPECT_EQ(SettingsTexts::widthLabel(100.4), "100 pt");
}

// --- notch screens -----------------------------------------------------------

TEST_F(SettingsTextsTest, NotchNeedsBothTopAreasWithAGapBetween)
{
    platform::Screen plain;
    plain.frame = QRectF(0, 0, 1512, 982);
    // A screen with neither top area has no notch.
    EXPECT_FALSE(NotchScreens::notchRect(plain));

    platform::Screen notched = plain;
    notched.auxiliaryTopLeftArea = QRectF(0, 950, 660, 32);
    notched.auxiliaryTopRightArea = QRectF(852, 950, 660, 32);
    // The notch runs from the left area's right edge at 660 to the right area's left edge at 852,
    // giving width 192, with the areas' shared y and height.
    EXPECT_EQ(NotchScreens::notchRect(notched), QRectF(660, 950, 192, 32));

    platform::Screen touching = plain;
    touching.auxiliaryTopLeftArea = QRectF(0, 950, 756, 32);
    touching.auxiliaryTopRightArea = QRectF(756, 950, 756, 32);
    // Areas that meet at x = 756 leave a zero-width gap, which does not count as a notch.
    EXPECT_FALSE(NotchScreens::notchRect(touching));

    platform::Screen oneSided = plain;
    oneSided.auxiliaryTopLeftArea = notched.auxiliaryTopLeftArea;
    // Both areas are needed; a left area alone yields nothing.
    EXPECT_FALSE(NotchScreens::notchRect(oneSided));

    EXPECT_FALSE(NotchScreens::anyNotch({plain, touching}));
    EXPECT_TRUE(NotchScreens::anyNotch({plain, notched}));
    // With no screens at all, anyNotch is false.
    EXPECT_FALSE(NotchScreens::anyNotch({}));
}

// --- slider value texts --------------------------------------------------------

TEST_F(SettingsTextsTest, SliderValueTextsRoundAndTruncateAsEachRowSays)
{
    // The scale is shown as a whole percentage: 0.85 becomes 85%.
    EXPECT_EQ(SettingsTexts::pillScaleLabel(1.0), "100%");
    EXPECT_EQ(SettingsTexts::pillScaleLabel(0.85), "85%");
    EXPECT_EQ(SettingsTexts::pillScaleLabel(1.6), "160%");
    EXPECT_EQ(SettingsTexts::pillOffsetLabel(-12.0), "-12 pt");
    EXPECT_EQ(SettingsTexts::pillOffsetLabel(0), "0 pt");
    // Offsets drop their fraction toward zero, so -0.7 becomes "0 pt" without a minus sign, and
    // 79.9 becomes 79.
    EXPECT_EQ(SettingsTexts::pillOffsetLabel(-0.7), "0 pt");
    EXPECT_EQ(SettingsTexts::pillOffsetLabel(79.9), "79 pt");
    EXPECT_EQ(SettingsTexts::tagDurationLabel(1.2), "1.2 s");
    // Tag durations always show one decimal, even for a whole number: 4 becomes "4.0 s".
    EXPECT_EQ(SettingsTexts::tagDurationLabel(4), "4.0 s");
    EXPECT_EQ(SettingsTexts::hoverDelayLabel(0.45), "0.45 s");
    // Hover delays always show two decimals: 1.5 becomes "1.50 s".
    EXPECT_EQ(SettingsTexts::hoverDelayLabel(1.5), "1.50 s");
}
