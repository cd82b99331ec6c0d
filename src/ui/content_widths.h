#pragma once
// Stated widths fit the fonts of Windows, where users run the program. With
// other platforms' fonts some of them would cut their text, so there a widget
// or column grows to its content's size hint; the stated width stays the
// minimum. Windows keeps the stated widths exactly.

class QDateTimeEdit;
class QTableView;

// `stated_width`, or on platforms other than Windows the larger of it and `content_width`.
int width_for_content(int stated_width, int content_width);

// Sets the edit's minimum width by the rule above.
void set_minimum_width_for_content(QDateTimeEdit& edit, int stated_width);

// Sets column `column` of `table` by the rule above; the content is the
// header's text (with room for the sort arrow) and, for an event column, its
// widest ordinary value (EVENT_COLUMNS).
void set_column_width_for_content(QTableView& table, int column, int stated_width);
