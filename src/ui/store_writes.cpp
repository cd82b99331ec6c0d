/*
 * Runs a store write and turns a failure that comes back as advice into a warning box and false.
 */
#include "ui/store_writes.h"

#include "app/store_write.h"

#include <QMessageBox>

bool write_store(QWidget* parent, const QString& store_path, const std::function<void()>& write, const QString& then)
{
    const std::optional<QString> advice = store_write_failure(store_path, write, then);
    if (!advice)
        return true;
    QMessageBox::warning(parent, QStringLiteral("Ошибка"), *advice);
    return false;
}
