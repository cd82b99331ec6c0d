#include "ui/dialogs/about_program_dialog.h"

#include "ui/dialogs/about_settings.h"
#include "ui/dialogs/dialog_size.h"
#include "ui/dialogs/window_logo.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

QLabel* centred_label(const QString& text, const char* name)
{
    auto label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

AboutProgramDialog::AboutProgramDialog()
{
    setModal(true);
    setWindowTitle(QStringLiteral("О программе"));
    set_window_logo(*this);
    // The title bar offers only the close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // A missing picture leaves the line empty.
    label_picture = centred_label(QString(), "label_picture");
    label_picture->setPixmap(QPixmap(QStringLiteral("logo/varden-main.png")));
    label_description =
        centred_label(QStringLiteral("Описание: программа для чтения журнала МЗО-И"), "label_description");
    label_version = centred_label(QStringLiteral("Версия: 1.0"), "label_version");

    // The link's visible text is the address with one space on either side;
    // plain spaces there would collapse into the one before the link.
    const QString site = MAKER_SITE.toHtmlEscaped();
    label_site = centred_label(
        QStringLiteral("Сайт компании: <a href=\"%1\">&nbsp;%1&nbsp;</a>").arg(site), "label_site");
    label_site->setTextFormat(Qt::RichText);
    label_site->setOpenExternalLinks(true);

    // The only line that keeps the label's own alignment: left, vertically centred.
    label_support = new QLabel(QStringLiteral("Техническая поддержка: ") + SUPPORT_EMAIL);
    label_support->setObjectName(QStringLiteral("label_support"));
    label_support->setTextFormat(Qt::PlainText);
    label_phone = centred_label(QStringLiteral("Телефон офиса: ") + OFFICE_PHONE, "label_phone");
    label_phone->setTextFormat(Qt::PlainText);

    auto layout = new QVBoxLayout(this);
    for (QLabel* line : {label_picture, label_description, label_version, label_site, label_support, label_phone})
        layout->addWidget(line);
    // A line too long for the dialog (a long address) goes on to a further
    // line rather than widening it.
    for (QLabel* line : {label_description, label_site, label_support, label_phone})
        line->setWordWrap(true);
    keep_stated_size_or_content(*this, QSize(270, 280));
}
