#pragma once

#include <QLabel>
#include <QPoint>
#include <QSize>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

class QPainter;
class QWidget;

// What a surface shows of a name: the texts it draws and its tooltip.

// Every run of text the widget and its children draw, in order; an unsized
// widget is laid out at its size hint first. Two lines are two runs; one
// line in several fonts (emoji among letters) is one.
QStringList drawnTexts(QWidget& widget);
// Every run paint draws on a device of that size.
QStringList drawnTexts(const std::function<void(QPainter&)>& paint, QSize size);

// The names every surface test shows, each awkward: a pasted line break and
// tab, a C1 control, line and paragraph separators, flags straight after a
// family emoji, a run of blanks where a cut would leave one before "…".
QStringList awkwardNames();
// "Start " and a word of 990 letters: a tip Qt alone lays out far wider than
// any screen.
QString longName();

// Whether runs show name once, on one line: whole, or cut between two
// graphemes with "…" and no blank before it. The run that shows it is the
// longest that starts with the name's first grapheme.
::testing::AssertionResult showsOnOneLine(const QStringList& runs, const QString& name);
// Whether every one of names shows so in the runs drawn(name) answers.
::testing::AssertionResult eachShowsOnOneLine(const std::function<QStringList(const QString&)>& drawn,
                                              const QStringList& names = awkwardNames() + QStringList{longName()});

// The tooltip shown when the pointer rests at a point of widget; null when
// none shows.
QLabel* shownToolTip(QWidget& widget, QPoint at);
// Whether the tip of the widget's centre, its window moved to put that point
// at the screen's right edge, lies inside the available area, every line
// inside the tip.
::testing::AssertionResult tipStaysOnTheScreen(QWidget& widget);
