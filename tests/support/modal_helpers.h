#pragma once
// Answering modal dialogs and message boxes from a test.
#include <QString>
#include <functional>

class QWidget;

// Runs `handle` on the active modal widget once one appears (polled every
// few milliseconds, up to timeout_ms); the widget is passed to `handle`.
void when_modal_appears(std::function<void(QWidget*)> handle, int timeout_ms = 10000);
