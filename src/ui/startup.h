#pragma once
// The program's start-up in its fixed order, and the exit statuses of a
// start-up that ends before the event loop runs. A start-up that ends before
// the critical-error handler exists writes one line to the error stream and,
// where there is a display, shows the same text in a box.

class Application;
class Session;
struct StartupDictionaries;

// "sqlite.db" cannot be opened, its tables cannot be created or its events
// cannot be deleted at start, or its lock file "sqlite.db.lock" cannot be made.
inline constexpr int EXIT_DATABASE_FAILED = 1;
// "logs" cannot be created beside the program or "mzo.log" cannot be opened.
inline constexpr int EXIT_LOGGING_FAILED = 2;
// The main window's message-file check failed (its box has been closed).
inline constexpr int EXIT_MESSAGE_FILES_INVALID = 3;
// A failure escaped the main window's construction (the critical box has
// been closed); the window was never shown.
inline constexpr int EXIT_WINDOW_CONSTRUCTION_FAILED = 4;
// Another copy of the program holds "sqlite.db.lock" (it runs in this
// folder); the store was not touched.
inline constexpr int EXIT_ALREADY_RUNNING = 5;
// A table of "sqlite.db" has other columns than the program's (a file from
// elsewhere); the file was not touched.
inline constexpr int EXIT_FOREIGN_DATABASE = 6;

// The whole run: store, dictionaries, logging, application object, main
// window, event loop. Returns the process exit status (the event loop's
// return code, 0, after a normal run).
int run_program(int& argc, char** argv);

// The steps from the installation of the critical-error handler on: builds
// the main window, shows it unless its message-file check failed, and runs
// the event loop.
int run_main_window(Application& app, Session& store_session, const StartupDictionaries& dictionaries);
