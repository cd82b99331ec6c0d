#pragma once
// What a user would not see whole in a window: texts cut by a dialog too
// small for its font, columns narrower than their header or values.
#include <QStringList>

class QWidget;

enum class LastColumn { must_show_whole, may_elide };

// One line per cut text, naming the widget and what is cut; empty when every
// text of `window` shows whole. Looks at every visible widget inside it:
//  - each is at least the size its content needs (a layout squeezed below
//    that, in a window too small for its font, cuts its text) and lies
//    within the window;
//  - a word-wrapped label has the height of its wrapped lines;
//  - an item view shows no horizontal scroll bar, and each column is as wide
//    as its header and the values it shows and ends within the view (the
//    last one too, unless `last_column` lets it elide, as a description that
//    takes the rest does).
QStringList clipped_texts(const QWidget& window, LastColumn last_column = LastColumn::must_show_whole);
