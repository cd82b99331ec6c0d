#include "ui/dialogs/dialog_size.h"

#include <QDialog>
#include <QEvent>
#include <QLayout>

#include <algorithm>

namespace {

// Sizes the dialog again whenever its layout asks for a new size (a text
// rewritten, a widget shown or hidden, a font changed). It sees the request
// before the layout does, and lays the children out itself first, so that
// the size hints it reads are the new ones.
class StatedSizeKeeper : public QObject {
public:
    StatedSizeKeeper(QDialog& dialog, QSize stated) : QObject(&dialog), dialog_(dialog), stated_(stated)
    {
        dialog.installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &dialog_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
            apply();
        return false;
    }

private:
    void apply()
    {
        const QSize size = size_now();
        if (dialog_.minimumSize() != size || dialog_.maximumSize() != size)
            dialog_.setFixedSize(size);
    }

    // The stated size, or what the layout needs for the content now, in
    // each direction the larger.
    QSize size_now()
    {
        QLayout* layout = dialog_.layout();
        if (!layout)
            return stated_;
        // A change deep inside (a label's text in a row) marks only the
        // rows' layouts as changed; activating the dialog's layout reads
        // them afresh (it does nothing when nothing changed).
        layout->activate();
        const QSize hint = layout->totalSizeHint();
        const int width = std::max(stated_.width(), hint.width());
        // Lines that wrap need their height at the width they get.
        const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : hint.height();
        return QSize(width, std::max(stated_.height(), height));
    }

    QDialog& dialog_;
    const QSize stated_;
};

}  // namespace

void keep_stated_size_or_content(QDialog& dialog, QSize stated)
{
    new StatedSizeKeeper(dialog, stated);
}
