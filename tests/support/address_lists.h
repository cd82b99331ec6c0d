#pragma once
// Address lists as the address tests write and show them.
#include <QList>

#include <string>

// Every address from `first` to `last`.
QList<int> range(int first, int last);

// "[1, 3, 7]": a list readable in a failure message.
std::string as_text(const QList<int>& adresses);
