#pragma once
// What the save dialogs propose: a folder the user may write to and a new
// name with the moment in it, so that a quick "Да" never replaces an earlier
// file and no file lands in the program's own folder.
#include <QDateTime>
#include <QList>
#include <QString>

// The user's documents folder; the home folder where there is none.
QString documents_folder();

// "2026-12-18 14-05", with seconds "2026-12-18 14-05-33": digits of the C
// locale whatever the system's, and no colon (Windows forbids it in names).
QString file_name_moment(const QDateTime& moment, bool with_seconds = false);

// "Журнал МЗО-И 2026-12-18 14-05 МЗО 1-3, 7.txt": the units whose events
// the file holds, ascending, written as the address dialog writes them; a
// long list ends with " и другие" after the units that fit; no units, no part.
QString export_file_name(const QDateTime& moment, const QList<qint64>& units);

// "Обмен с устройствами 2026-12-18 14-05-33.txt"
QString traffic_file_name(const QDateTime& moment);
