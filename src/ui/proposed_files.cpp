/*
 * Builds the folder and file names that the save dialogs start from. Both file names take their
 * moment from file_name_moment(), and the export's name also carries the units, which units_text()
 * filters, sorts and shortens.
 */
#include "ui/proposed_files.h"

#include "core/adresses.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

// The units' part stops growing at this length: the name stays readable in
// the file dialog, and far below the system's limits. Numbers outside the
// addresses' type (an imported file may hold any) are left out.
constexpr int UNITS_TEXT_MAX = 24;

QString units_text(const QList<qint64>& units)
{
    QList<int> adresses;
    for (qint64 unit : units) {
        if (unit >= 0 && unit <= std::numeric_limits<int>::max())
            adresses << int(unit);
    }
    std::sort(adresses.begin(), adresses.end());
    // std::unique drops only neighbouring duplicates, so the list must be sorted first.
    adresses.erase(std::unique(adresses.begin(), adresses.end()), adresses.end());
    const QStringList pieces = adresses_list_text(adresses).split(QStringLiteral(", "), Qt::SkipEmptyParts);
    QString text;
    for (const QString& piece : pieces) {
        const QString longer = text.isEmpty() ? piece : text + QStringLiteral(", ") + piece;
        // The first piece is taken whatever its length, so the suffix never stands alone. With the
        // pieces 100, 200, 300, 400, 500 and 600, the first five make 23 characters; the sixth
        // would make 28, so the text stops after 500 and gets the suffix.
        if (!text.isEmpty() && longer.size() > UNITS_TEXT_MAX)
            return text + QStringLiteral(" и другие");
        text = longer;
    }
    return text;
}

}  // namespace

QString documents_folder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

QString file_name_moment(const QDateTime& moment, bool with_seconds)
{
    return QLocale::c().toString(moment, with_seconds ? QStringLiteral("yyyy-MM-dd HH-mm-ss")
                                                      : QStringLiteral("yyyy-MM-dd HH-mm"));
}

QString export_file_name(const QDateTime& moment, const QList<qint64>& units)
{
    QString name = QStringLiteral("Журнал МЗО-И ") + file_name_moment(moment);
    const QString unit_part = units_text(units);
    if (!unit_part.isEmpty())
        name += QStringLiteral(" МЗО ") + unit_part;
    return name + QStringLiteral(".txt");
}

QString traffic_file_name(const QDateTime& moment)
{
    return QStringLiteral("Обмен с устройствами ") + file_name_moment(moment, true) + QStringLiteral(".txt");
}
