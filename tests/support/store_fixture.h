#pragma once
// A fresh event store for tests that work on the database file.
#include "core/models.h"
#include "store/session.h"

#include <QList>

// "sqlite.db" in the working directory, with its tables created.
Session open_store();

// Every stored event, and deleting them all, each through a connection of
// its own (as a thread other than a worker's would).
QList<Event> stored_events();
void clear_stored_events();
