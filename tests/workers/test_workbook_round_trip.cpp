// The program's workbook in a real spreadsheet program: LibreOffice, run
// headless with a profile of its own, opens it and saves it as text (every
// cell as the table shows it), anew as a workbook, as «Текст Юникод» and as
// Windows-1251 text; the import takes each back to the same events. Skipped
// where LibreOffice (soffice) is not installed.
#include "core/events_codes.h"
#include "log/logs_configs.h"
#include "store/crud.h"
#include "support/events.h"
#include "support/file_contents.h"
#include "support/qt_printers.h"
#include "support/store_fixture.h"
#include "support/temp_workdir.h"
#include "workers/downloading_from_file_worker.h"
#include "workers/workbook_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The table's events: every column's edge values and each colour.
QList<Event> table_events()
{
    const CodesDictionary codes = get_codes_dictionary();
    const qint64 code_list[] = {1, 2, 3, 4, 5, 101, 102, 103, 148};
    QList<Event> events;
    for (int i = 0; i < 30; ++i) {
        Event event;
        event.number = i == 0 ? 70000 : i == 1 ? -5 : i + 1;
        event.date_time = at(2023 + i % 3, 1 + i % 12, 1 + i % 28, i % 24, (i * 7) % 60, (i * 13) % 60);
        event.mzo = 1 + i % 40;
        event.pvn = i % 5;
        event.au = i % 7;
        event.channel = i % 3;
        event.event_code = code_list[i % 9];
        event.addit_param = i == 2 ? 4294967295 : i == 3 ? -1 : i * 1000;
        event.description = codes.value(event.event_code).first;
        event.id = i + 1;
        events << event;
    }
    return events;
}

class WorkbookRoundTrip : public ::testing::Test {
protected:
    WorkbookRoundTrip() { config_logs(workdir.file(QStringLiteral("logs"))); }

    void SetUp() override
    {
        soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            GTEST_SKIP() << "LibreOffice (soffice) is not installed: scripts/setup.sh installs libreoffice-calc-nogui";
        ASSERT_TRUE(profile.isValid());
        book = workdir.file(QStringLiteral("Журнал.xlsx"));
        WorkbookWriter writer(book, get_codes_dictionary());
        for (const Event& event : table_events())
            writer.add(event);
        writer.finish();
    }

    // One soffice run converting `input` with `filter` into `folder`; the
    // converted file's path.
    QString convert(const QString& input, const QString& filter, const QString& folder, const QString& suffix)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                                QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), folder, input});
        EXPECT_TRUE(process.waitForFinished(120000)) << "soffice did not end";
        const QString output = QString::fromLocal8Bit(process.readAll());
        const QString converted = QDir(folder).filePath(QFileInfo(input).completeBaseName() + suffix);
        EXPECT_TRUE(QFileInfo::exists(converted)) << output.toStdString();
        return converted;
    }

    // The import worker's run; true when it succeeded.
    bool import(const QString& path)
    {
        DownloadingFromFileWorker worker(path, DB_FILE_NAME);
        bool failed = false;
        QObject::connect(&worker, &DownloadingFromFileWorker::downloading_error, [&failed] { failed = true; });
        worker.run();
        return !failed;
    }

    TempWorkdir workdir;
    Session session = open_store();
    QTemporaryDir profile;
    QString soffice;
    QString book;
};

}  // namespace

// Text as shown: every cell of every row the table's, the date-time in the
// workbook's form «ДД.ММ.ГГГГ чч:мм:сс».
TEST_F(WorkbookRoundTrip, LibreOfficeShowsEveryCellAsTheTable)
{
    const QString csv = convert(book, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false"),
                                workdir.file(QStringLiteral("csv")), QStringLiteral(".csv"));
    QStringList lines = read_text(csv).split(QStringLiteral("\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeFirst().trimmed(),
              QStringLiteral("№,Дата и время,МЗО-И,ПВН-И,АУ,Канал,Код события,Доп. параметр,Описание"));
    QStringList expected;
    for (const Event& event : table_events()) {
        const QString description = event.description.contains(QLatin1Char(',')) || event.description.contains(QLatin1Char('"'))
                                        ? QLatin1Char('"') + QString(event.description).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"')
                                        : event.description;
        expected << QStringList{QString::number(event.number),
                                event.date_time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                                QString::number(event.mzo),
                                QString::number(event.pvn),
                                QString::number(event.au),
                                QString::number(event.channel),
                                QString::number(event.event_code),
                                QString::number(event.addit_param),
                                description}
                        .join(QLatin1Char(','));
    }
    for (QString& line : lines)
        line = line.trimmed();
    EXPECT_EQ(lines, expected);
}

// Saved anew by LibreOffice as a workbook (shared strings, its own styles),
// as «Текст Юникод» (UTF-16, tabs) and as Windows-1251 text with semicolons:
// each comes back as the same events.
TEST_F(WorkbookRoundTrip, WhatLibreOfficeSavesComesBackAsTheSameEvents)
{
    const QString folder = workdir.file(QStringLiteral("resaved"));
    const QString resaved = convert(book, QStringLiteral("xlsx:Calc MS Excel 2007 XML"), folder, QStringLiteral(".xlsx"));
    const QString unicode = convert(
        book, QStringLiteral("txt:Text - txt - csv (StarCalc):9,34,65535,1,,0,false,true,true,false"),
        workdir.file(QStringLiteral("unicode")), QStringLiteral(".txt"));
    const QString cp1251 = convert(
        book, QStringLiteral("txt:Text - txt - csv (StarCalc):59,34,34,1,,0,false,true,true,false"),
        workdir.file(QStringLiteral("cp1251")), QStringLiteral(".txt"));
    EXPECT_TRUE(read_bytes(unicode).startsWith("\xFF\xFE")) << "UTF-16 with its mark";
    EXPECT_TRUE(QTextCodec::codecForName("Windows-1251")->toUnicode(read_bytes(cp1251)).startsWith(QStringLiteral("№;")));

    for (const QString& path : {resaved, unicode, cp1251}) {
        SCOPED_TRACE(path.toStdString());
        clear_events_db(session);
        ASSERT_TRUE(import(path));
        EXPECT_EQ(stored_events(), table_events());
    }
}
