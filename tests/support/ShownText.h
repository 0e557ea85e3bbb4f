#pragma once

#include "platform/OneLineText.h"

#include <QFont>
#include <QLabel>
#include <QPoint>
#include <QSize>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

class QPainter;
class QWidget;

// What a surface shows of a name: the texts it draws and its tooltip.

// Every run of text the widget and its children draw, in order: a run per
// line, in however many fonts (emoji among letters).
QStringList drawnTexts(QWidget& widget);
// Every run paint draws on a device of that size.
QStringList drawnTexts(const std::function<void(QPainter&)>& paint, QSize size);

// Awkward names: a pasted line break and tab, a C1 control, line and
// paragraph separators, flags after a family emoji, blanks where a cut falls.
QStringList awkwardNames();
// "Start " and a word of 990 letters, far wider than any screen.
QString longName();

// Whether runs show name once, on one line: whole, or cut between two
// graphemes with "…" and no blank before it.
::testing::AssertionResult showsOnOneLine(const QStringList& runs, const QString& name);
// Whether each of names shows so in the runs drawn(name) answers.
::testing::AssertionResult eachShowsOnOneLine(const std::function<QStringList(const QString&)>& drawn,
                                              const QStringList& names = awkwardNames() + QStringList{longName()});

// Long names of both directions, far wider than a menu: Hebrew, Arabic,
// Hebrew among Latin words and emoji, and Latin with Hebrew and emoji.
QStringList longNamesOfBothDirections();

// Whether line, the text a surface draws in font, shows the words of quote
// whole around its name, and the name whole or cut between two graphemes
// with "…" at its own end: drawn, as Qt lays the line out, in the name's
// own direction, after its kept part; for a right-to-left name that is the
// left end of its run, left of every letter of the name.
::testing::AssertionResult quotesName(const QString& line, const platform::OneLineText::Quote& quote,
                                      const QFont& font);
// The drawing part of it: line, drawn in font, shows "…" at the end of a
// name of that direction.
::testing::AssertionResult ellipsisAtItsOwnEnd(const QString& line, bool rightToLeft, const QFont& font);
// The same of what paint draws on a device of that size.
::testing::AssertionResult ellipsisAtItsOwnEnd(const std::function<void(QPainter&)>& paint, QSize size, bool rightToLeft);

// The tooltip shown when the pointer rests at a point of widget, or null.
QLabel* shownToolTip(QWidget& widget, QPoint at);
// Whether the tip of the widget's centre, its window moved to put that point
// at the screen's right edge, lies inside the available area, every line in it.
::testing::AssertionResult tipStaysOnTheScreen(QWidget& widget);
