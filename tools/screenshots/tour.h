#pragma once
// The guide's pictures, one scene after another: the main window empty, the
// port and address choices and their refusals, the scan of the line, a
// cancelled and a full reading run with its dialogs, the filled and the
// filtered table, export and import, monitoring, About, and the boxes of a
// broken message file and of a critical error.
#include <QString>
#include <QStringList>

// Runs every scene into `folder`, in the working directory as it is (holding
// messages/ and logo/). Returns the faults met; empty when every picture was
// taken.
QStringList take_guide_pictures(const QString& folder);
