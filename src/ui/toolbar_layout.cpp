/*
 * Places two child layouts in one row or in two. fits_one_row makes that choice both for the
 * height told by heightForWidth and for the placement in setGeometry, so the two agree at a given
 * width. Once either part has been taken out, whole() is false: the size methods give empty
 * answers and setGeometry places nothing.
 */
#include "ui/toolbar_layout.h"

#include <algorithm>

ToolbarLayout::ToolbarLayout(QLayout* filter_row, QLayout* button_group)
    : filter_row_(filter_row), button_group_(button_group)
{
    addChildLayout(filter_row);
    addChildLayout(button_group);
}

ToolbarLayout::~ToolbarLayout()
{
    // A part taken out is null by now and stays with whoever took it.
    delete filter_row_;
    delete button_group_;
}

void ToolbarLayout::addItem(QLayoutItem* item)
{
    // A layout owns the item handed to it, so refusing one means deleting it.
    delete item;
}

QLayoutItem* ToolbarLayout::itemAt(int index) const
{
    // A null part does not use up an index: with the filter row taken out, index 0 gives the
    // button group. A negative index never meets 0 and ends in null.
    for (QLayoutItem* part : {filter_row_, button_group_}) {
        if (part && index-- == 0)
            return part;
    }
    return nullptr;
}

QLayoutItem* ToolbarLayout::takeAt(int index)
{
    QLayoutItem* taken = itemAt(index);
    // Without the null check, an index out of range would match a field that is already null.
    if (taken && taken == filter_row_)
        filter_row_ = nullptr;
    else if (taken && taken == button_group_)
        button_group_ = nullptr;
    return taken;
}

int ToolbarLayout::count() const
{
    return (filter_row_ ? 1 : 0) + (button_group_ ? 1 : 0);
}

int ToolbarLayout::gap() const
{
    // Qt can report a negative spacing when none is set; it counts as 0 here.
    return std::max(0, spacing());
}

int ToolbarLayout::horizontal_margins() const
{
    const QMargins margins = contentsMargins();
    return margins.left() + margins.right();
}

int ToolbarLayout::vertical_margins() const
{
    const QMargins margins = contentsMargins();
    return margins.top() + margins.bottom();
}

bool ToolbarLayout::whole() const
{
    return filter_row_ && button_group_;
}

bool ToolbarLayout::fits_one_row(int width) const
{
    if (!whole())
        return true;
    // With minimum widths of 300 and 200, a gap of 6 and margins of 9 on each side, one row needs
    // at least 524: 524 - 18 = 300 + 6 + 200.
    return width - horizontal_margins() >= filter_row_->minimumSize().width() + gap() +
                                               button_group_->minimumSize().width();
}

QSize ToolbarLayout::sizeHint() const
{
    if (!whole())
        return QSize();
    const QSize filter = filter_row_->sizeHint();
    const QSize buttons = button_group_->sizeHint();
    return QSize(filter.width() + gap() + buttons.width() + horizontal_margins(),
                 std::max(filter.height(), buttons.height()) + vertical_margins());
}

// The narrowest form has two rows; its height is told by heightForWidth.
QSize ToolbarLayout::minimumSize() const
{
    if (!whole())
        return QSize();
    const QSize filter = filter_row_->minimumSize();
    const QSize buttons = button_group_->minimumSize();
    return QSize(std::max(filter.width(), buttons.width()) + horizontal_margins(),
                 std::max(filter.height(), buttons.height()) + vertical_margins());
}

// The button group's stretch takes the width that the filter row leaves.
Qt::Orientations ToolbarLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool ToolbarLayout::hasHeightForWidth() const
{
    return true;
}

int ToolbarLayout::heightForWidth(int width) const
{
    if (!whole())
        return 0;
    const int filter = filter_row_->sizeHint().height();
    const int buttons = button_group_->sizeHint().height();
    // Heights of 30 and 40 with a gap of 6 give 40 in one row and 76 in two, before the margins.
    const int rows = fits_one_row(width) ? std::max(filter, buttons) : filter + gap() + buttons;
    return rows + vertical_margins();
}

void ToolbarLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    if (!whole())
        return;
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int between = gap();
    const int filter_hint = filter_row_->sizeHint().width();
    // Say the filter's hint is 400 and its minimum 300, the buttons' hint 250 and the gap 6. An
    // inner width of 600 gives the filter 344 and the buttons 250; at 520 the filter stops at 300
    // and the buttons get 214.
    if (fits_one_row(rect.width())) {
        // The filter row keeps its natural width while the buttons' natural
        // width is left beside it, and shrinks before they do.
        const int filter_width =
            std::max(filter_row_->minimumSize().width(),
                     std::min(area.width() - between - button_group_->sizeHint().width(), filter_hint));
        filter_row_->setGeometry(QRect(area.left(), area.top(), filter_width, area.height()));
        button_group_->setGeometry(QRect(area.left() + filter_width + between, area.top(),
                                         area.width() - filter_width - between, area.height()));
        return;
    }
    const int filter_height = filter_row_->sizeHint().height();
    filter_row_->setGeometry(
        QRect(area.left(), area.top(), std::min(area.width(), filter_hint), filter_height));
    const int buttons_top = area.top() + filter_height + between;
    // QRect's bottom() is top + height - 1, hence the + 1. The buttons take all the height left,
    // or 0 when the filter row has used it up.
    button_group_->setGeometry(QRect(area.left(), buttons_top, area.width(),
                                     std::max(0, area.bottom() + 1 - buttons_top)));
}
