#pragma once
// The program's start-up in its fixed order, and the exit statuses of a
// start-up that ends before the event loop runs.

class Application;
class Session;
struct StartupDictionaries;

// "sqlite.db" cannot be opened or its tables cannot be created.
inline constexpr int EXIT_DATABASE_FAILED = 1;
// "logs" cannot be created beside the program or "mzo.log" cannot be opened.
inline constexpr int EXIT_LOGGING_FAILED = 2;
// The main window's message-file check failed (its box has been closed).
inline constexpr int EXIT_MESSAGE_FILES_INVALID = 3;
// A failure escaped the main window's construction (the critical box has
// been closed); the window was never shown.
inline constexpr int EXIT_WINDOW_CONSTRUCTION_FAILED = 4;

// The whole run: store, dictionaries, logging, application object, main
// window, event loop. Returns the process exit status (the event loop's
// return code, 0, after a normal run).
int run_program(int& argc, char** argv);

// The steps from the installation of the critical-error handler on: builds
// the main window, shows it unless its message-file check failed, and runs
// the event loop.
int run_main_window(Application& app, Session& store_session, const StartupDictionaries& dictionaries);
