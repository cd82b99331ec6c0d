#pragma once
// Stated widths fit Windows' fonts at 96 dpi. A larger font (Windows at 125 or
// 150 %, whose fonts grow with the screen's dots per inch while pixel sizes do
// not) or another platform's font would cut some texts, so a widget or column
// grows to its content's size hint, measured in the font it is drawn with; the
// stated width stays the minimum.

class QDateTimeEdit;
class QTableView;

// The larger of `stated_width` and `content_width`.
int width_for_content(int stated_width, int content_width);

// Sets the edit's minimum width by the rule above.
void set_minimum_width_for_content(QDateTimeEdit& edit, int stated_width);

// The width column `column` of `table` needs to show its header (as it is
// now, with or without the sort arrow) and the values of all its rows whole,
// in the table's font.
int column_content_width(const QTableView& table, int column);

// Sets column `column` of `table` by the rule above; the content is the
// header's text (with room for the sort arrow) and, for an event column, its
// widest ordinary value (EVENT_COLUMNS).
void set_column_width_for_content(QTableView& table, int column, int stated_width);
