#pragma once
// A fresh event store for tests that work on the database file.
#include "store/session.h"

// "sqlite.db" in the working directory, with its tables created.
Session open_store();
