/*
 * Refuses a start while the port is NO_PORT_SELECTED: the caller's text is logged, a fixed one
 * returned.
 */
#include "app/start_refusal.h"

#include "device/ports.h"
#include "log/logs_configs.h"

std::optional<QString> no_port_refusal(const QString& port, const QString& log_text)
{
    if (port != NO_PORT_SELECTED)
        return std::nullopt;
    log_warning(log_text);
    return QStringLiteral("Выберите порт");
}
