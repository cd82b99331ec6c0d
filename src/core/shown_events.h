#pragma once
// The events a view shows, in its order, each with its row colour: what a
// report prints, read as events rather than as the view's texts.
#include "core/models.h"

#include <QString>

class ShownEvents {
public:
    virtual ~ShownEvents() = default;
    virtual int shown_event_count() const = 0;
    virtual Event shown_event(int row) const = 0;
    // The row colour's name, lower case, as the message file gives it; empty: none.
    virtual QString shown_colour(int row) const = 0;
};

// A cell of the event columns (EVENT_COLUMNS) as the table shows it: a whole
// number in ASCII digits, the date and time "%Y.%m.%d %H:%M:%S" (empty when
// there is none), the description.
QString event_cell_text(const Event& event, int column);
