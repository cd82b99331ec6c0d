#pragma once
// The text of "mzo-read --help", in the user's language.
#include <QString>

// True when the user's language is Russian. Elsewhere than Windows: the first
// of LC_ALL, LC_MESSAGES and LANG that is set and not empty starts with "ru";
// nothing set means English. Windows: the first user-interface language.
bool russian_locale();

QString help_text(bool russian);
