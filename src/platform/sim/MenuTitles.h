#pragma once

class QMenu;

namespace platform::sim {

// A Qt menu that draws its titles from pictures kept of them. A menu lays
// each title out to size itself and twice more to draw it, at every
// opening, and Qt decodes a colour emoji's bitmap afresh at every layout: a
// menu of long emoji names took a large part of a second to appear. This
// one sizes a title by its width as OneLineText measures it (each emoji
// once) and draws it from a picture made once per title, font, colour and
// scale; the rest of each item is the application style's own, and the
// menu looks as that style draws it, pixel for pixel. Titles are the
// actions' texts as in any QMenu ("&&" for "&", keys after a tab).
QMenu* newTitleMenu();

} // namespace platform::sim
