#pragma once
// The background workers: each runs device work in a thread of its own
// (through WorkerThread) and talks to its job's controller (src/app) only
// through queued signals.
#include "workers/device_worker.h"
#include "workers/failure_text.h"
#include "workers/monitoring_worker.h"
#include "workers/reading_worker.h"
#include "workers/worker_thread.h"
