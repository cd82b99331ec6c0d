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

MakerContacts built_maker_contacts()
{
    return MakerContacts{MAKER_SITE, SUPPORT_EMAIL, OFFICE_PHONE, MAKER_CONTACTS_GIVEN};
}

AboutProgramDialog::AboutProgramDialog(const MakerContacts& contacts)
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
    label_test_build = centred_label(QStringLiteral("Тестовая сборка: контакты технической поддержки не указаны"),
                                     "label_test_build");

    // The link's visible text is the address with one space on either side;
    // plain spaces there would collapse into the one before the link.
    const QString site = contacts.site.toHtmlEscaped();
    label_site = centred_label(
        QStringLiteral("Сайт компании: <a href=\"%1\">&nbsp;%1&nbsp;</a>").arg(site), "label_site");
    label_site->setTextFormat(Qt::RichText);
    label_site->setOpenExternalLinks(true);

    // The only line that keeps the label's own alignment: left, vertically centred.
    label_support = new QLabel(QStringLiteral("Техническая поддержка: ") + contacts.support_email);
    label_support->setObjectName(QStringLiteral("label_support"));
    label_support->setTextFormat(Qt::PlainText);
    label_phone = centred_label(QStringLiteral("Телефон офиса: ") + contacts.office_phone, "label_phone");
    label_phone->setTextFormat(Qt::PlainText);

    auto layout = new QVBoxLayout(this);
    for (QLabel* line : {label_picture, label_description, label_version, label_test_build, label_site,
                         label_support, label_phone})
        layout->addWidget(line);
    // A line too long for the dialog (a long address) goes on to a further
    // line rather than widening it.
    for (QLabel* line : {label_description, label_test_build, label_site, label_support, label_phone})
        line->setWordWrap(true);
    // A test build shows its own line in place of the contacts.
    label_test_build->setVisible(!contacts.given);
    for (QLabel* line : {label_site, label_support, label_phone})
        line->setVisible(contacts.given);
    keep_stated_size_or_content(*this, QSize(270, 280));
}
