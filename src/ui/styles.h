#pragma once
// The shared look: the table's delegates (alignment, ASCII digits) and the style sheets of
// the link lamps and of progress bars.
#include <QString>
#include <QStyledItemDelegate>

// Shows numbers with ASCII digits under every locale, as the table's stated
// forms are; a locale whose digits are ASCII keeps its own number format.
class AsciiDigitsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};

// Shows a cell's value centred horizontally and vertically.
class AlignCenterDelegate : public AsciiDigitsDelegate {
    Q_OBJECT
public:
    using AsciiDigitsDelegate::AsciiDigitsDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// Shows a cell's value left-aligned and vertically centred.
class AlignLeftDelegate : public AsciiDigitsDelegate {
    Q_OBJECT
public:
    using AsciiDigitsDelegate::AsciiDigitsDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// A text-less label becomes a lamp: a circle 12 pixels across.
inline const QString rx_tx_white_stylesheet = QStringLiteral(
    "border-radius: 6px; min-height: 12px; max-height: 12px; min-width: 12px; max-width: 12px; "
    "background-color: white;");
inline const QString rx_stylesheet = QStringLiteral(
    "border-radius: 6px; min-height: 12px; max-height: 12px; min-width: 12px; max-width: 12px; "
    "background-color: green;");
inline const QString tx_stylesheet = QStringLiteral(
    "border-radius: 6px; min-height: 12px; max-height: 12px; min-width: 12px; max-width: 12px; "
    "background-color: red;");

inline const QString progressbar_stylesheet =
    QStringLiteral("QProgressBar::chunk {background-color: green;}");
