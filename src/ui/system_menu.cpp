#include "ui/system_menu.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <stdexcept>
#include <string>

void append_about_entry_to_system_menu(QWidget& window, unsigned entry_id)
{
    // Only Qt's Windows platform gives the window a native one, with a system
    // menu; the offscreen and minimal platforms (tests, a screen-less run)
    // have neither.
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        return;
    const HWND hwnd = reinterpret_cast<HWND>(window.winId());
    // FALSE: change the window's own copy of the menu, not reset it.
    const HMENU menu = GetSystemMenu(hwnd, FALSE);
    if (!menu)
        throw std::runtime_error("GetSystemMenu failed");
    if (!AppendMenuW(menu, MF_SEPARATOR, SYSTEM_MENU_SEPARATOR_ID, L""))
        throw std::runtime_error("AppendMenuW (separator) failed");
    const std::wstring text = QStringLiteral("О программе").toStdWString();
    if (!AppendMenuW(menu, MF_STRING, entry_id, text.c_str()))
        throw std::runtime_error("AppendMenuW (\"О программе\") failed");
}

bool is_about_entry_chosen(const QByteArray& event_type, const void* message, unsigned entry_id)
{
    // Qt names the messages of a window procedure "windows_generic_MSG".
    if (!message || event_type != "windows_generic_MSG")
        return false;
    const MSG* msg = static_cast<const MSG*>(message);
    return msg->message == WM_SYSCOMMAND && msg->wParam == static_cast<WPARAM>(entry_id);
}

#else

void append_about_entry_to_system_menu(QWidget&, unsigned) {}

bool is_about_entry_chosen(const QByteArray&, const void*, unsigned)
{
    return false;
}

#endif
