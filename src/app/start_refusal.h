#pragma once
// The refusals of a job's start that the user can deal with.
#include <QString>

#include <optional>

// A reading run and monitoring need a chosen port. `port` is "Не выбран"
// when none is chosen: the refusal is logged at WARNING and its text for
// the user ("Выберите порт") is returned.
std::optional<QString> no_port_refusal(const QString& port);
