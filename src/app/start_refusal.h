#pragma once
// The refusals of a job's start that the user can deal with.
#include <QString>

#include <optional>

// What a reading run or a scan of the line tells the user while monitoring runs.
inline const QString STOP_MONITORING_FIRST_MSG = QStringLiteral("Остановите мониторинг перед началом чтения");

// A reading run, a scan of the line and monitoring need a chosen port.
// `port` is "Не выбран" when none is chosen: the refusal is logged at
// WARNING (`log_text`) and its text for the user ("Выберите порт") is
// returned.
std::optional<QString> no_port_refusal(const QString& port,
                                       const QString& log_text = QStringLiteral("Не выбран порт при старте чтения"));
