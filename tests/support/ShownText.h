#pragma once

#include <QLabel>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

class QPainter;
class QWidget;

// What a surface shows of a text, for the widget tests of every folder: the
// texts it draws, as a person reads them line by line, and its tooltips.

// A run of text drawn in one go: where its baseline starts (in the painted
// widget's points) and what it says. A text laid out on two lines is two
// runs; one line in several fonts (emoji among letters) is one.
struct DrawnText {
    QPointF origin;
    QString text;
};

// Every run the widget and its children draw when painted, in drawing order;
// an unsized widget is laid out at its size hint first.
QList<DrawnText> drawnTexts(QWidget& widget);
// Every run paint draws on a device of that size.
QList<DrawnText> drawnTexts(const std::function<void(QPainter&)>& paint, QSize size);

// Names as a user pastes or types them, each awkward to show: line breaks
// and a tab, a C1 control, line and paragraph separators, flags straight
// after a family emoji, a run of blanks.
QStringList awkwardNames();
// Whether runs show name once, on one line: whole, or cut between two
// graphemes with "…" and no blank before it. The run that shows it is the
// longest that starts with the name's first grapheme.
::testing::AssertionResult showsOnOneLine(const QList<DrawnText>& runs, const QString& name);

// "Start " and a word of 990 letters: a tip Qt alone lays out far wider than
// any screen.
QString longName();
// The tooltip widget shows when the pointer rests at a point in it, as Qt
// asks for one; null when none shows.
QLabel* shownToolTip(QWidget& widget, QPoint at);
// Whether the tip of widget, shown with the pointer resting at a point in
// it, the widget's window moved so that point is at the right edge of the
// screen, lies inside the screen's available area with every line inside it.
::testing::AssertionResult tipStaysOnTheScreen(QWidget& widget, QPoint at);
