#include "ui/styles.h"

#include <QLocale>

QString AsciiDigitsDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    Q_UNUSED(locale);
    // The user's locale may write other digits (Arabic ones, say).
    return QStyledItemDelegate::displayText(value, QLocale::c());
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
