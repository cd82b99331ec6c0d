#include "log_file_sink.h"
