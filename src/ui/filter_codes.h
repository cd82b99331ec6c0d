#pragma once
// The event-code filter's list.
#include <QStringList>

class Session;

// "{code} - {description}" for every distinct code and description among the
// stored events, by code and then by description; empty for an empty store.
QStringList get_events_codes(Session& session);
