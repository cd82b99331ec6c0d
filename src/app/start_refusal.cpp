#include "app/start_refusal.h"

#include "device/ports.h"
#include "logs_configs.h"

std::optional<QString> no_port_refusal(const QString& port)
{
    if (port != NO_PORT_SELECTED)
        return std::nullopt;
    log_warning(QStringLiteral("Не выбран порт при старте чтения"));
    return QStringLiteral("Выберите порт");
}
