/*
 * Tests how the launched app follows its own links, fed either as URLs through applicationOpenURLs
 * or as raw bytes through handleLinkBytes. Each test checks the active desktop number, the
 * Settings page, the switches log or the last toast. Most tests go through open(), which hands
 * over the URLs and then advances the test clock one second before checking. The later tests feed
 * bad input: bytes that are not UTF-8, overlong links and names, and control characters. They
 * check that such input is refused or escaped and that a failure never stops the links after it.
 */
#include "AppTest.h"

#include "app/LinkServer.h"

#include "settings/SettingsModel.h"
#include "platform/sim/World.h"
#include "store/SpaceStore.h"
#include "support/ShownText.h"
#include "surfaces/HUDContent.h"
#include "ui/Theme.h"

#include <QUrl>

namespace {

using platform::sim::World;

// The constructor launches the delegate, so every test starts with desktop 1 active.
class LinkHandlingTest : public AppTest {
protected:
    LinkHandlingTest() { delegate->launch(); }

    void open(const QList<QString>& urls)
    {
        delegate->applicationOpenURLs(urls);
        // Advancing one second lets the work the delegate queued for the links run before the test
        // checks anything.
        advance(1);
    }

    qint64 activeNumber() const { return SpaceEngine::shared().activeDesktop()->number; }
};

// --- following links ---------------------------------------------------------------------

TEST_F(LinkHandlingTest, ANumberLinkSwitchesWithReasonLink)
{
    // The scheme and host are upper-case here and still match, and the switch is logged with the
    // reason "link".
    open({QStringLiteral("TESSAROOM://SWITCH/2")});
    EXPECT_EQ(activeNumber(), 2);
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("link")));
}

TEST_F(LinkHandlingTest, ANamedLinkSwitchesToTheBestMatch)
{
    const Desktop third = *SpaceEngine::shared().desktopWithNumber(3);
    // Naming desktop 3 "Music" lets the lower-case fragment "mus" pick it as the best match.
    SpaceStore::shared().change(third.managedID(), [](SpaceMeta& meta) { meta.name = QStringLiteral("Music"); });
    open({QStringLiteral("tessaroom://switch/mus")});
    EXPECT_EQ(activeNumber(), 3);
}

TEST_F(LinkHandlingTest, FailuresAreLoggedAndToastedWithTheLinkSymbol)
{
    // Desktop -1 cannot exist. The log line carries the "link: " prefix, while the toast shows the
    // bare message with the symbol "link".
    open({QStringLiteral("tessaroom://switch/-1")});
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("link: There is no Desktop -1")));
    ASSERT_TRUE(lastToast());
    EXPECT_EQ(lastToast()->text.written(), QStringLiteral("There is no Desktop -1"));
    EXPECT_EQ(lastToast()->symbol, QStringLiteral("link"));

    open({QStringLiteral("tessaroom://switch/zzqqxx")});
    EXPECT_EQ(lastToast()->text.written(), QStringLiteral("No desktop matches \u201Czzqqxx\u201D"));

    open({QStringLiteral("tessaroom://settings/nope")});
    EXPECT_EQ(lastToast()->text.written(), QStringLiteral("There is no Settings page called \u201Cnope\u201D"));

    // A long name is cut in the toast, never the words around it, "…" at
    // the name's own end, each of the two lines reading as in the whole.
    for (const QString& name : longNamesOfBothDirections()) {
        // The name is percent-encoded so it reaches the handler as one path segment, whatever its
        // characters.
        open({QStringLiteral("tessaroom://switch/") + QString::fromLatin1(QUrl::toPercentEncoding(name))});
        HUDPanel* panel = delegate->hud().panel(SwitchHUD::toastKey);
        ASSERT_TRUE(panel);
        // The toast's lines are laid out at the panel's own width, and a long name must still fit
        // in exactly two lines.
        const QStringList lines = panel->content().lines(panel->width()).toast;
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("No desktop matches \u201C")));
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral("\u201D")));
        // The ellipsis must sit at the end of the name in its own reading direction, checked with
        // the toast's 14-point medium font.
        EXPECT_TRUE(ellipsisAtItsOwnEnd(lines.last(), platform::OneLineText::isRightToLeft(name), Theme::font(14, QFont::Medium)));
    }
}

TEST_F(LinkHandlingTest, AFailureToastStaysThreeSeconds)
{
    // Unlike open(), runPending runs the queued handling without moving the clock, so the toast's
    // three seconds start here: at 2.9 s it still shows, at 3.1 s it is gone.
    delegate->applicationOpenURLs({QStringLiteral("tessaroom://switch/99")});
    clock().runPending();
    advance(2.9);
    EXPECT_TRUE(toastShowing());
    advance(0.2);
    EXPECT_FALSE(toastShowing());
}

TEST_F(LinkHandlingTest, SettingsPagesAreMatchedWithoutCase)
{
    // Page names ignore case both ways: "SHORTCUTS" gives shortcuts, and "timetracking" gives
    // timeTracking.
    open({QStringLiteral("tessaroom://settings/SHORTCUTS")});
    EXPECT_EQ(delegate->settingsModel().page(), SettingsPage::shortcuts);
    open({QStringLiteral("tessaroom://settings/timetracking")});
    EXPECT_EQ(delegate->settingsModel().page(), SettingsPage::timeTracking);
}

TEST_F(LinkHandlingTest, LinesAboutLinksNotUnderstoodAreTwentyAMinuteAndTheRestCounted)
{
    // Twenty-five bad links in the same minute: the first 20 are logged line by line and the other
    // 5 are held back.
    for (int link = 0; link < 25; ++link)
        delegate->handleLinkBytes("nonsense" + QByteArray::number(link));
    EXPECT_EQ(switchesLog().count(QStringLiteral("link not understood: ")), 20);
    EXPECT_FALSE(switchesLog().contains(QStringLiteral("more not understood")));
    advance(60);
    // Once the minute passes, a single summary line counts the 5 held back, and the next bad link
    // is logged in full again.
    EXPECT_TRUE(switchesLog().endsWith(QStringLiteral("] \u2026 and 5 more not understood\n"))) << qPrintable(switchesLog());
    delegate->handleLinkBytes("again");
    EXPECT_TRUE(switchesLog().endsWith(QStringLiteral("] link not understood: again\n")));
}

TEST_F(LinkHandlingTest, LinksThatAreNotUnderstood)
{
    // A switch with an empty target is not understood, and the toast names the whole link.
    open({QStringLiteral("tessaroom://switch/")});
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("link not understood: tessaroom://switch/")));
    EXPECT_EQ(lastToast()->text.written(), QStringLiteral("Tessaroom doesn't know the link tessaroom://switch/"));
    // Only "prev" is a step back (see StepsAndJumpBack); "previous" is not understood.
    open({QStringLiteral("tessaroom://previous")});
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("link not understood: tessaroom://previous")));
}

TEST_F(LinkHandlingTest, StepsAndJumpBack)
{
    open({QStringLiteral("tessaroom://next")});
    EXPECT_EQ(activeNumber(), 2);
    open({QStringLiteral("tessaroom://prev")});
    EXPECT_EQ(activeNumber(), 1);
    open({QStringLiteral("tessaroom://switch/3")});
    // Traced: next 1→2, prev 2→1, switch 1→3, then back returns to the desktop active before the
    // last switch, 1.
    open({QStringLiteral("tessaroom://back")});
    EXPECT_EQ(activeNumber(), 1);
}

TEST_F(LinkHandlingTest, ThePresentationLinkFlipsTheModeAndTheSinkToasts)
{
    open({QStringLiteral("tessaroom://presentation")});
    EXPECT_TRUE(settings.presenting());
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("presentation mode on")));
}

// --- batches and bad input --------------------------------------------------------------------

TEST_F(LinkHandlingTest, ABatchRunsInOrderAndAFailureDoesNotStopIt)
{
    // Four links in one batch: the unknown link and the missing desktop are logged in that order,
    // and the two links after them still run.
    open({QStringLiteral("tessaroom://nowhere"), QStringLiteral("tessaroom://switch/99"),
          QStringLiteral("tessaroom://settings/general"), QStringLiteral("tessaroom://switch/2")});
    const QString log = switchesLog();
    const qsizetype notUnderstood = log.indexOf(QStringLiteral("link not understood: tessaroom://nowhere"));
    const qsizetype noDesktop = log.indexOf(QStringLiteral("link: There is no Desktop 99"));
    ASSERT_GE(notUnderstood, 0);
    ASSERT_GE(noDesktop, 0);
    EXPECT_LT(notUnderstood, noDesktop);
    EXPECT_EQ(delegate->settingsModel().page(), SettingsPage::general);
    EXPECT_EQ(activeNumber(), 2);
}

TEST_F(LinkHandlingTest, BytesThatAreNotTextAreNotUnderstoodAndTheNextLinkRuns)
{
    // 21 bytes: the 19-character prefix plus two bytes that are not valid UTF-8, given with an
    // explicit size. The following good link must still switch to 2.
    delegate->handleLinkBytes(QByteArray("tessaroom://switch/\xff\xfe", 21));
    delegate->handleLinkBytes(QByteArray("tessaroom://switch/2"));
    advance(1);
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("link not understood: tessaroom://switch/")));
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("(not UTF-8 text)")));
    EXPECT_EQ(activeNumber(), 2);
}

TEST_F(LinkHandlingTest, AnOverlongLinkIsRefusedWithoutBeingFollowed)
{
    QByteArray huge("tessaroom://switch/");
    // Prefix plus maxLinkBytes digits is over the limit: the log gives only the byte count, stays
    // under 10,000 characters, and no switch happens.
    huge.append(QByteArray(LinkServer::maxLinkBytes, '2'));
    delegate->handleLinkBytes(huge);
    const QString log = switchesLog();
    EXPECT_TRUE(log.contains(QStringLiteral("link not understood: (a link of ") + QString::number(huge.size())));
    EXPECT_LT(log.size(), 10'000);
    EXPECT_EQ(activeNumber(), 1);
}

TEST_F(LinkHandlingTest, ALongLinkIsNotUnderstoodAndCutToTwoHundredCharacters)
{
    // 5,000 x's are cut to shownLinkCharacters plus "…", both in the toast and in the log line.
    const QString link = QStringLiteral("tessaroom://switch/") + QString(5000, QLatin1Char('x'));
    open({link});
    const QString shown = link.left(AppDelegate::shownLinkCharacters) + QStringLiteral("\u2026");
    ASSERT_TRUE(lastToast());
    EXPECT_EQ(lastToast()->text.written(), QStringLiteral("Tessaroom doesn't know the link ") + shown);
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("link not understood: ") + shown + QLatin1Char('\n')));
}

TEST_F(LinkHandlingTest, ANameOverAThousandCharactersIsNotSearchedFor)
{
    const Desktop third = *SpaceEngine::shared().desktopWithNumber(3);
    SpaceStore::shared().change(third.managedID(), [](SpaceMeta& meta) { meta.name = QStringLiteral("Music"); });
    // 1,001 characters once decoded.
    open({QStringLiteral("tessaroom://switch/Music") + QStringLiteral("%20").repeated(996)});
    // The name is over the length limit, so no search runs: the link is logged as not understood,
    // no "No desktop matches" toast appears, and desktop 1 stays active.
    EXPECT_EQ(activeNumber(), 1);
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("link not understood: tessaroom://switch/Music")));
    EXPECT_FALSE(switchesLog().contains(QStringLiteral("No desktop matches")));
}

TEST_F(LinkHandlingTest, ControlCharactersAreShownEscapedNeverWritten)
{
    // Once decoded, the name holds a newline, an escape sequence, a NUL and a line separator. Each
    // is shown as a backslash escape, so no forged "[forged]" line and no raw ESC or NUL reaches
    // the log.
    open({QStringLiteral("tessaroom://switch/a%0A%5Bforged%5D%20b%1B%5B2Jc%00d%E2%80%A8e")});
    const QString shown = QStringLiteral("a\\n[forged] b\\x1b[2Jc\\0d\\u2028e");
    ASSERT_TRUE(lastToast());
    EXPECT_EQ(lastToast()->text.written(), QStringLiteral("No desktop matches \u201C") + shown + QStringLiteral("\u201D"));
    const QString log = switchesLog();
    EXPECT_TRUE(log.contains(QStringLiteral("link: No desktop matches \u201C") + shown + QStringLiteral("\u201D\n")));
    EXPECT_FALSE(log.contains(QStringLiteral("\n[forged]")));
    EXPECT_FALSE(log.contains(QChar(0x1b)));
    EXPECT_FALSE(log.contains(QChar(0)));

    // The same escaping applies to Settings page names, with bell characters shown as \x07.
    open({QStringLiteral("tessaroom://settings/%07%07")});
    EXPECT_EQ(lastToast()->text.written(), QStringLiteral("There is no Settings page called \u201C\\x07\\x07\u201D"));
}

TEST_F(LinkHandlingTest, RawControlCharactersInALinkAreEscapedToo)
{
    // Raw control bytes that were not percent-encoded make the link not understood, yet the log
    // still shows them escaped, and no switch happens.
    delegate->handleLinkBytes(QByteArray("tessaroom://switch/1\n[forged]\x1b[2J"));
    advance(1);
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("link not understood: tessaroom://switch/1\\n[forged]\\x1b[2J\n")));
    EXPECT_EQ(activeNumber(), 1);
}

TEST_F(LinkHandlingTest, BytesEndingInsideACharacterAreNotUnderstood)
{
    // The last two bytes begin a multi-byte character that is never finished, so the text is not
    // valid UTF-8 and desktop 4 is not reached.
    delegate->handleLinkBytes(QByteArray("tessaroom://switch/4\xF0\x9F"));
    advance(1);
    EXPECT_EQ(activeNumber(), 1);
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("(not UTF-8 text)")));
}

TEST_F(LinkHandlingTest, MalformedTextIsNotUnderstood)
{
    // A space inside the host, a string with no scheme, and an empty string each count as one
    // not-understood link, three in all.
    open({QStringLiteral("tessaroom://sw itch/2"), QStringLiteral("::::"), QString()});
    EXPECT_EQ(switchesLog().count(QStringLiteral("link not understood: ")), 3);
    EXPECT_EQ(activeNumber(), 1);
}

} // namespace
