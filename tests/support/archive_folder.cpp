/*
 * Points MZO_ARCHIVE_DIR into the temporary folder; a variable that is set but empty counts as
 * unset.
 */
#include "support/archive_folder.h"

#include <QFile>

TestArchiveFolder::TestArchiveFolder()
{
    if (qEnvironmentVariableIsEmpty("MZO_ARCHIVE_DIR"))
        variable_.emplace("MZO_ARCHIVE_DIR", QFile::encodeName(folder_.filePath(QStringLiteral("Архив"))));
}
