// The names the save dialogs propose: the moment in C-locale digits and
// without the characters Windows forbids in a name, and the export's units.
#include "support/qt_printers.h"
#include "ui/proposed_files.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs one table of cases under two default locales and compares each proposed name exactly. A
// case holds a lambda rather than a finished string, so the name is built only after the locale
// has been switched. Unit numbers are expected sorted, without repeats and with neighbours joined:
// {7, 3, 1, 2, 3} gives "1-3, 7".
TEST(ProposedFiles, NamesCarryTheMomentAndTheUnits)
{
    // The 33 seconds must not show in an export name, which ends its time at "14-05".
    const QDateTime moment(QDate(2026, 12, 18), QTime(14, 5, 33));
    // Single-digit fields show the zero padding: 3:04:05 becomes "03-04-05" in the traffic name.
    const QDateTime early(QDate(2026, 1, 2), QTime(3, 4, 5));
    const struct {
        const char* name;
        std::function<QString()> propose;
        QString expected;
    } cases[] = {
        {"units read", [&] { return export_file_name(moment, {1, 2, 3}); },
         "Журнал МЗО-И 2026-12-18 14-05 МЗО 1-3.txt"},
        {"in any order, repeated", [&] { return export_file_name(moment, {7, 3, 1, 2, 3}); },
         "Журнал МЗО-И 2026-12-18 14-05 МЗО 1-3, 7.txt"},
        {"no events", [&] { return export_file_name(moment, {}); }, "Журнал МЗО-И 2026-12-18 14-05.txt"},
        {"numbers no address takes (an imported file)", [&] { return export_file_name(early, {-5, 3, 70000000000}); },
         "Журнал МЗО-И 2026-01-02 03-04 МЗО 3.txt"},
        {"a long list", [&] { return export_file_name(moment, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19}); },
         "Журнал МЗО-И 2026-12-18 14-05 МЗО 1, 3, 5, 7, 9, 11, 13 и другие.txt"},
        {"the line's traffic, to the second", [&] { return traffic_file_name(early); },
         "Обмен с устройствами 2026-01-02 03-04-05.txt"},
    };
    // A locale with digits of its own changes nothing.
    const QLocale earlier_default;
    // Both passes share the same expected strings, so digits taken from the default locale would
    // fail the second.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const QString proposed = c.propose();
            EXPECT_EQ(proposed, c.expected);
            for (QChar forbidden : QStringLiteral("\\/:*?\"<>|"))
                EXPECT_FALSE(proposed.contains(forbidden)) << proposed.toStdString();
        }
    }
    // The default locale is process-wide and would otherwise leak into later tests; EXPECT
    // failures do not return early, so this still runs after a mismatch.
    QLocale::setDefault(earlier_default);
}

}  // namespace
