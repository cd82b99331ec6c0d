// The archive of the runs, on the jobs' owner without a window: every
// reading run (whole, failed, stopped) and monitoring session becomes an
// entry whose events file is the export of the same events byte for byte,
// with an index of the units' rows and outcomes; a folder that cannot be
// written is told and loses nothing of the store; rows no entry holds are
// recovered at a start.
#include <QtGlobal>

#ifdef Q_OS_UNIX

#include "app/job_center.h"
#include "app_fixture.h"
#include "store/crud.h"
#include "support/file_contents.h"
#include "unit_log.h"
#include "workers/file_exchange.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

class ReadingArchiveTest : public ControllerTest {
protected:
    ReadingArchiveTest()
    {
        jobs.set_worker_timing(FAST_TIMING);
        jobs.set_port(simulator.port_name());
        QObject::connect(&jobs.archive(), &ReadingArchive::entry_written,
                         [this](const QString& file) { written << file; });
        QObject::connect(&jobs.archive(), &ReadingArchive::failed,
                         [this](const QString& message) { failures << message; });
    }

    // Runs a reading of `adresses` to its end and waits for its entry.
    void read(const QList<int>& adresses, bool add_to_read = false)
    {
        bool finished = false;
        const QMetaObject::Connection done = QObject::connect(
            &jobs.reading_run(), &ReadingRunController::run_finished, [&finished] { finished = true; });
        ASSERT_TRUE(jobs.start_reading(adresses, add_to_read).started);
        EXPECT_TRUE(wait_until([&finished] { return finished; }));
        QObject::disconnect(done);
        jobs.archive().wait();
    }

    // The export of what the store holds now, as «Выгрузить в файл» writes it.
    QByteArray exported()
    {
        const QString path = workdir.file(QStringLiteral("export.txt"));
        write_data_to_file(path, store);
        return read_bytes(path);
    }

    static QJsonObject index_of(const QString& events_file)
    {
        QString index = events_file;
        index.replace(QRegularExpression(QStringLiteral("\\.txt$")), QStringLiteral(".json"));
        return QJsonDocument::fromJson(read_bytes(index)).object();
    }

    // "adress status count first_row+rows" per unit of an index.
    static QStringList units_of(const QJsonObject& index)
    {
        QStringList units;
        for (const QJsonValue& value : index.value(QStringLiteral("units")).toArray()) {
            const QJsonObject unit = value.toObject();
            units << QStringLiteral("%1 %2 %3 %4+%5")
                         .arg(unit.value(QStringLiteral("adress")).toInt())
                         .arg(unit.value(QStringLiteral("status")).toString())
                         .arg(unit.value(QStringLiteral("count")).toInt())
                         .arg(unit.value(QStringLiteral("first_row")).toInt())
                         .arg(unit.value(QStringLiteral("rows")).toInt());
        }
        return units;
    }

    EnvironmentVariable archive_folder{"MZO_ARCHIVE_DIR", QFile::encodeName(workdir.file(QStringLiteral("Архив")))};
    Session store = open_store();
    JobCenter jobs{store, codes};
    QStringList written;
    QStringList failures;
};

// A whole, a failed and a stopped run each leave an entry: the events file
// is the export of the same events, named by date, time, source and
// addresses, and the index tells each unit's outcome and rows.
TEST_F(ReadingArchiveTest, EveryRunIsKeptAsTheExportOfItsEventsWithItsUnits)
{
    simulator.add_unit(2, generate_log(7, 3));
    simulator.add_unit(3, generate_log(20, 7));
    simulator.add_unit(4, generate_log(400, 9));
    const struct {
        const char* name;
        QList<int> adresses;
        std::function<void()> arrange;
        QStringList units;
    } cases[] = {
        {"whole, with a unit that does not answer", {2, 5, 3}, [] {},
         {"2 Успешно 7 1+7", "5 Нет связи 0 0+0", "3 Успешно 20 8+20"}},
        {"failed", {3, 2}, [this] { simulator.update_faults(3, [](UnitFaults& f) { f.packets_before_silence = 1; }); },
         {"3 Ошибка чтения 8 1+8"}},
        // Stopped at its first packet: the rows read so far (%n) stay.
        {"stopped", {4, 2},
         [this] {
             auto stop = std::make_shared<QMetaObject::Connection>();
             *stop = QObject::connect(&jobs.reading_run(), &ReadingRunController::new_table_row, [this, stop] {
                 QObject::disconnect(*stop);
                 jobs.reading_run().stop();
             });
         },
         {"4 Отмена %n 1+%n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        written.clear();
        c.arrange();
        read(c.adresses);
        simulator.clear_faults(3);

        ASSERT_EQ(written.size(), 1);
        EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
        EXPECT_EQ(QFileInfo(written[0]).dir().path(), QFileInfo(workdir.file(QStringLiteral("Архив"))).filePath());
        EXPECT_TRUE(QFileInfo(written[0]).fileName().contains(QStringLiteral(" Чтение ")));
        EXPECT_EQ(read_bytes(written[0]), exported()) << "the entry is the export of the same events";

        const QJsonObject index = index_of(written[0]);
        EXPECT_EQ(index.value(QStringLiteral("source")).toString(), QStringLiteral("Чтение"));
        EXPECT_EQ(index.value(QStringLiteral("port")).toString(), simulator.port_name());
        EXPECT_EQ(qint64(index.value(QStringLiteral("events")).toDouble()), count_events(store));
        const QString stored = QString::number(count_events(store));
        QStringList units = c.units;
        units.replaceInStrings(QStringLiteral("%n"), stored);
        EXPECT_EQ(units_of(index), units);
        EXPECT_EQ(ReadingArchive::entries().first().events_file, written[0]) << "newest first";
    }
    EXPECT_EQ(ReadingArchive::entries().size(), 3);
}

// A folder that cannot be made is told, once; the reading stays stored and
// its results are whole.
TEST_F(ReadingArchiveTest, AFolderThatCannotBeWrittenIsToldAndTheReadingStaysStored)
{
    simulator.add_unit(2, generate_log(7, 3));
    workdir.write_file(QStringLiteral("не папка"), "file");
    archive_folder.set(QFile::encodeName(workdir.file(QStringLiteral("не папка/Архив"))));

    read({2});

    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("Не удаётся записать архив чтений в папку"))) << failures[0].toStdString();
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(count_events(store), 7);
    ASSERT_EQ(jobs.reading_run().results().size(), 1);
    EXPECT_EQ(jobs.reading_run().results()[0].status, QStringLiteral("Успешно"));
}

// A monitoring session is kept with only the rows it added.
TEST_F(ReadingArchiveTest, AMonitoringSessionIsKeptWithTheRowsItAdded)
{
    simulator.add_unit(1, generate_log(4, 5));
    read({1});
    written.clear();
    const qint64 before = count_events(store);

    ASSERT_TRUE(jobs.start_monitoring().started);
    simulator.append_event(1, generate_log(1, 9).front());
    ASSERT_TRUE(wait_until([this, before] { return count_events(store) > before; }));
    jobs.stop_monitoring();
    ASSERT_TRUE(wait_until([this] { return !written.isEmpty(); }));

    const QJsonObject index = index_of(written[0]);
    EXPECT_EQ(index.value(QStringLiteral("source")).toString(), QStringLiteral("Мониторинг"));
    EXPECT_EQ(qint64(index.value(QStringLiteral("events")).toDouble()), count_events(store) - before);
    EXPECT_EQ(read_text(written[0]).count(QStringLiteral("\r\n")), 1 + count_events(store) - before);
}

// At a start, rows of the store that no entry holds become an entry
// «Восстановлено»; rows an entry holds are not written twice.
TEST_F(ReadingArchiveTest, RowsNoEntryHoldsAreRecoveredAtAStart)
{
    simulator.add_unit(2, generate_log(7, 3));
    read({2});
    ASSERT_EQ(written.size(), 1);
    written.clear();

    ReadingArchive archive;
    QStringList recovered;
    QObject::connect(&archive, &ReadingArchive::entry_written,
                     [&recovered](const QString& file) { recovered << file; });
    EXPECT_TRUE(archive.recover(store.path()));
    EXPECT_TRUE(recovered.isEmpty()) << "the run's entry holds every row";

    // Rows a killed run stored after the entry's.
    QList<Event> extra = stored_events().mid(0, 3);
    insert_events(store, extra);
    EXPECT_TRUE(archive.recover(store.path()));
    ASSERT_EQ(recovered.size(), 1);
    EXPECT_EQ(index_of(recovered[0]).value(QStringLiteral("source")).toString(), QStringLiteral("Восстановлено"));
    const QStringList lines = read_text(recovered[0]).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 1 + 3);

    // A store emptied and read again: the earlier entries hold none of its rows.
    clear_events_db(store);
    insert_events(store, extra.mid(0, 2));
    recovered.clear();
    EXPECT_TRUE(archive.recover(store.path()));
    ASSERT_EQ(recovered.size(), 1);
    EXPECT_EQ(read_text(recovered[0]).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size(), 1 + 2);
}

// «Добавить к прочитанному»: a unit read again replaces only its own rows
// and result; the other units' stay, in the store and in the results.
TEST_F(ReadingArchiveTest, AddingToTheReadReplacesOnlyTheUnitReadAgain)
{
    simulator.add_unit(2, generate_log(7, 3));
    simulator.add_unit(3, generate_log(20, 7));
    simulator.update_faults(3, [](UnitFaults& f) { f.silent = true; });
    read({2, 3});
    simulator.clear_faults(3);
    const QList<Event> unit_2 = stored_events();
    ASSERT_EQ(unit_2.size(), 7);

    const auto numbers_and_results = [this] {
        QStringList results;
        for (const MZOReadingResult& result : jobs.events_origin().results)
            results << QStringLiteral("%1 %2").arg(result.adress).arg(result.status);
        return results;
    };
    read({3}, true);
    EXPECT_EQ(stored_events().mid(0, 7), unit_2) << "unit 2's rows stay as they were";
    EXPECT_EQ(count_events(store), 7 + 20);
    EXPECT_EQ(numbers_and_results(), (QStringList{"2 Успешно", "3 Успешно"}));
    EXPECT_EQ(jobs.events_origin().total_events, 27);
    EXPECT_EQ(units_of(index_of(written.last())), QStringList{"3 Успешно 20 1+20"})
        << "the entry holds this run's rows only";

    // Unit 2 again: its rows are replaced, not doubled.
    read({2}, true);
    EXPECT_EQ(count_events(store), 27);
    EXPECT_EQ(numbers_and_results(), (QStringList{"3 Успешно", "2 Успешно"}));

    // A reading without it starts afresh.
    read({2});
    EXPECT_EQ(count_events(store), 7);
}

}  // namespace

#endif  // Q_OS_UNIX
