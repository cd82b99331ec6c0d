#include "ui/styles.h"

#include <QLocale>

QString AsciiDigitsDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    // A locale that writes digits of its own (Arabic ones, say) gives way to
    // the C locale; one with ASCII digits keeps its grouping.
    const bool ascii_digits = locale.zeroDigit() == QLatin1Char('0');
    return QStyledItemDelegate::displayText(value, ascii_digits ? locale : QLocale::c());
}

// The base fills the option first (text, colours, the item's own alignment);
// the delegate's alignment then overrides whatever the item asked for.

void AlignCenterDelegate::initStyleOption(QStyleOptionViewItem* option,
                                          const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignCenter;
}

void AlignLeftDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
}
