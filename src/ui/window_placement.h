#pragma once
// Where a top-level window opens.
class QWidget;

// Shows `window` at its set geometry (grown to its minimum size) when that
// lies within the available area of the screen under it. Otherwise shows it
// maximised, so that it takes that area, and cut to the area for when the
// user restores it.
void show_within_screen(QWidget& window);
