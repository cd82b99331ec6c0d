#pragma once
// A dialog's stated size fits its texts at 96 dpi with Windows' fonts. Larger
// fonts (a laptop at 125 or 150 %, another platform's fonts) need more room:
// the dialog then takes what its layout asks for, and keeps following it as
// the window rewrites its texts, so no text is cut. The user cannot resize it
// either way.

#include <QSize>

class QDialog;

// Fixes `dialog`'s size, from now on, to `stated` or to what its layout needs
// for its content, whichever is larger in each direction. Call it once the
// dialog's layout is built.
void keep_stated_size_or_content(QDialog& dialog, QSize stated);
