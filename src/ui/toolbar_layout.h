#pragma once
// The toolbar row: the filter row and the button group side by side while
// the width allows. On a narrower window the filter row gives up width first,
// down to what its fields and captions need; narrower still, the buttons go
// to a second row of their own, beneath the filter row.
#include <QLayout>

class ToolbarLayout : public QLayout {
public:
    // Takes both layouts as its children; neither may have a parent yet.
    ToolbarLayout(QLayout* filter_row, QLayout* button_group);
    ~ToolbarLayout() override;

    // True when `width` holds both parts side by side.
    bool fits_one_row(int width) const;

    // The two parts are fixed at construction; items added later are refused.
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    // Both parts are there: neither has been taken out.
    bool whole() const;
    // Between the two parts, side by side or one above the other.
    int gap() const;
    int horizontal_margins() const;
    int vertical_margins() const;

    QLayoutItem* filter_row_ = nullptr;
    QLayoutItem* button_group_ = nullptr;
};
