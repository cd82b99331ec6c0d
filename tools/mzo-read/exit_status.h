#pragma once
// The exit statuses of mzo-read; a scheduler or script acts on them.
inline constexpr int EXIT_ALL_READ = 0;         // every unit "Успешно" (a scan: a МЗО-И unit answered)
inline constexpr int EXIT_UNIT_FAILED = 1;      // a unit did not end "Успешно" (a scan: none answered)
inline constexpr int EXIT_BAD_ARGUMENTS = 2;
inline constexpr int EXIT_MESSAGE_FILES = 3;    // a message file is missing or malformed
// The port cannot be opened, or failed during the reading: then the output
// file holds what was read before the failure (and says so on the error stream).
inline constexpr int EXIT_PORT_FAILED = 4;
// The store, its lock, the output file or the activity log cannot be used.
inline constexpr int EXIT_FILE_FAILED = 5;
// Ctrl+C (SIGINT, SIGTERM; on Windows the console's Ctrl+C, Ctrl+Break or
// close): the reading stopped as "Отмена" stops it, the output file was not
// written, a store of its own removed.
inline constexpr int EXIT_INTERRUPTED = 6;
