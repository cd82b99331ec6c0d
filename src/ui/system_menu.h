#pragma once
// The main window's entry "О программе" in its Windows system menu.
class QByteArray;
class QWidget;

inline constexpr unsigned SYSTEM_MENU_SEPARATOR_ID = 5;

// Appends a separator (id 5) and the entry "О программе" (id `entry_id`) to
// the window's own system menu; creates the native window when it does not
// exist yet. Throws std::runtime_error when the system refuses either call.
// Platforms without a Windows system menu: nothing happens.
void append_about_entry_to_system_menu(QWidget& window, unsigned entry_id);

// True when `message`, a native message of the type `event_type` as Qt hands
// it to nativeEvent, is the choice of the entry `entry_id` in the system menu:
// a Windows MSG whose message is WM_SYSCOMMAND and whose whole wParam equals
// `entry_id`. Always false where there is no Windows system menu.
bool is_about_entry_chosen(const QByteArray& event_type, const void* message, unsigned entry_id);
