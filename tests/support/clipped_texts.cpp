/*
 * Finds cut texts by comparing the geometry of the widgets with the room their content asks for.
 * clipped_texts() goes through all descendants of the window, passes over containers, hidden
 * widgets and the inner parts of other content widgets, and checks position, size and wrapped
 * height; tables go on to check_columns(). The findings gather in one list, so a single widget can
 * add several lines. Sizes are read as they stand, so the window must have been laid out before
 * the call.
 */
#include "support/clipped_texts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <QTableView>
#include <QWidget>

#include <algorithm>

namespace {

// The object name wins. Without one, a label goes by the first 40 characters of its text, a button
// by its text and anything else by its class, so that a report line can be traced to a widget.
QString name_of(const QWidget* widget)
{
    QString name = widget->objectName();
    if (name.isEmpty()) {
        if (auto label = qobject_cast<const QLabel*>(widget))
            name = QStringLiteral("label \"%1\"").arg(label->text().left(40));
        else if (auto button = qobject_cast<const QAbstractButton*>(widget))
            name = QStringLiteral("button \"%1\"").arg(button->text());
        else
            name = QString::fromLatin1(widget->metaObject()->className());
    }
    return name;
}

// The size below which the widget's content is cut: in each direction its
// minimum hint where its policy lets a layout shrink it, else its size hint;
// a set minimum counts instead of a hint.
QSize needed_size(const QWidget* widget)
{
    const QSizePolicy policy = widget->sizePolicy();
    const QSize hint = widget->sizeHint();
    const QSize minimum_hint = widget->minimumSizeHint();
    // With a hint of 120, a minimum hint of 40 and no set minimum, a Preferred policy needs 40 and
    // a Fixed one 120; a set minimum of 60 gives 60 for both. A hint of -1, Qt's "none", becomes
    // 0.
    const auto needed = [](bool may_shrink, int hint_value, int minimum_hint_value, int set_minimum) {
        if (set_minimum > 0)
            return set_minimum;
        return may_shrink ? std::max(0, minimum_hint_value) : std::max(0, hint_value);
    };
    // The maximum size caps the need, so a widget is not reported for lacking a size it may never
    // have.
    return QSize(needed(policy.horizontalPolicy() & QSizePolicy::ShrinkFlag, hint.width(), minimum_hint.width(),
                        widget->minimumWidth()),
                 needed(policy.verticalPolicy() & QSizePolicy::ShrinkFlag, hint.height(), minimum_hint.height(),
                        widget->minimumHeight()))
        .boundedTo(widget->maximumSize());
}

// Whether the widget shows a text or values of its own (containers do not).
bool shows_content(const QWidget* widget)
{
    // inherits() also matches base classes: a QPushButton counts through QAbstractButton.
    for (const char* kind : {"QLabel", "QAbstractButton", "QLineEdit", "QComboBox", "QAbstractSpinBox",
                             "QProgressBar", "QTableView"}) {
        if (widget->inherits(kind))
            return true;
    }
    return false;
}

bool is_part_of_content_widget(const QWidget* widget)
{
    // Stops below the nearest window, which is not tested itself.
    for (const QWidget* parent = widget->parentWidget(); parent && !parent->isWindow();
         parent = parent->parentWidget()) {
        if (shows_content(parent))
            return true;
    }
    return false;
}

void check_columns(const QTableView* view, LastColumn last_column, const QString& name, QStringList& cut)
{
    // isVisible() is true only while the window is really shown, unlike isVisibleTo() in
    // clipped_texts().
    if (view->horizontalScrollBar()->isVisible())
        cut << QStringLiteral("%1: a horizontal scroll bar hides part of its columns").arg(name);
    const QHeaderView* header = view->horizontalHeader();
    const int count = header->count();
    for (int column = 0; column < count; ++column) {
        if (header->isSectionHidden(column))
            continue;
        // Leaves out all the checks below for this column, its right edge included.
        if (column == count - 1 && last_column == LastColumn::may_elide)
            continue;
        const int header_width = header->sectionSizeHint(column);
        // Called through the base class, where the method is public; QTableView makes it
        // protected. The call is virtual, so the table's own version still runs.
        const int values_width = static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(column);
        const int width = header->sectionSize(column);
        if (width < header_width)
            cut << QStringLiteral("%1: column %2 is %3 px wide, its header \"%4\" needs %5")
                       .arg(name)
                       .arg(column)
                       .arg(width)
                       .arg(view->model()->headerData(column, Qt::Horizontal).toString())
                       .arg(header_width);
        // In viewport coordinates: a section at 180 that is 50 wide ends at 230, beyond a viewport
        // of 200.
        const int right = header->sectionViewportPosition(column) + width;
        if (right > view->viewport()->width())
            cut << QStringLiteral("%1: column %2 ends at %3 px, beyond the view's %4")
                       .arg(name)
                       .arg(column)
                       .arg(right)
                       .arg(view->viewport()->width());
        if (width < values_width)
            cut << QStringLiteral("%1: column %2 is %3 px wide, its values need %4")
                       .arg(name)
                       .arg(column)
                       .arg(width)
                       .arg(values_width);
    }
}

}  // namespace

QStringList clipped_texts(const QWidget& window, LastColumn last_column)
{
    QStringList cut;
    const QRect area = window.rect();
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // isVisibleTo() tells what would show if `window` were shown, so hidden pages drop out.
        // Child dialogs are windows of their own and are left out as well.
        if (!widget->isVisibleTo(&window) || widget->isWindow() || !shows_content(widget))
            continue;
        // The parts of a widget that shows content (a view's header, a date
        // edit's line edit) are that widget's.
        if (is_part_of_content_widget(widget))
            continue;
        const QString name = name_of(widget);
        // Mapped to the window's coordinates, since a widget's own position is relative to its
        // parent.
        const QRect rect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        if (!area.contains(rect))
            cut << QStringLiteral("%1 reaches beyond the window").arg(name);
        const QSize needed = needed_size(widget);
        if (widget->width() < needed.width() || widget->height() < needed.height())
            cut << QStringLiteral("%1 is %2x%3, its content needs %4x%5")
                       .arg(name)
                       .arg(widget->width())
                       .arg(widget->height())
                       .arg(needed.width())
                       .arg(needed.height());
        auto label = qobject_cast<const QLabel*>(widget);
        // The height of wrapped text depends on the width the label really got, which the size
        // hints above do not take into account.
        if (label && label->wordWrap() && label->height() < label->heightForWidth(label->width()))
            cut << QStringLiteral("%1 is %2 px high, its lines need %3")
                       .arg(name)
                       .arg(label->height())
                       .arg(label->heightForWidth(label->width()));
        if (auto view = qobject_cast<const QTableView*>(widget))
            check_columns(view, last_column, name, cut);
    }
    return cut;
}
