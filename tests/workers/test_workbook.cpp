// The workbook export and the import of what spreadsheets write, against a
// real sqlite.db and real files: the program's workbook read back part by
// part (its cells, colours, frozen filtered header, sheets, summary), and
// every kind of file the import takes, or refuses, run through the import
// worker as the window runs it.
#include "core/colour_names.h"
#include "core/events_codes.h"
#include "core/export_file.h"
#include "core/export_format.h"
#include "core/sheet_rows.h"
#include "log/logs_configs.h"
#include "store/crud.h"
#include "support/events.h"
#include "support/export_lines.h"
#include "support/file_contents.h"
#include "support/qt_printers.h"
#include "support/store_fixture.h"
#include "support/temp_workdir.h"
#include "workers/downloading_from_file_worker.h"
#include "workers/file_exchange.h"
#include "workers/workbook_reader.h"
#include "workers/workbook_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <unzip.h>
#include <zip.h>

#include <utility>
#include <vector>

namespace {

// Builds events and file bytes in memory, writes them out as workbooks or text, and checks them
// from two sides. Written workbooks are looked at as rows through WorkbookReader and as raw XML
// parts taken from the zip. Imports go through the worker, whose outcome is pieced together from
// its error signal and the log record it leaves, so logging has to be configured before an import
// runs. Workbooks of other programs are put together by hand from XML constants and row builders
// that must agree on part names, relation ids and shared string indexes. Events numbered 901 and
// 902 are stored before an import as markers: they remain after a refused import and are gone
// after a successful one.
Event make(qint64 number, QDateTime date_time, qint64 mzo, qint64 code, qint64 addit = 0)
{
    Event event;
    event.number = number;
    event.date_time = std::move(date_time);
    event.mzo = mzo;
    event.pvn = 2;
    event.au = 3;
    event.channel = 4;
    event.event_code = code;
    event.addit_param = addit;
    return event;
}

// A zip of the given parts, as a spreadsheet program's workbook is one.
QByteArray zip_of(const std::vector<std::pair<QString, QByteArray>>& parts, const QString& path)
{
    // The path goes through QFile::encodeName, because minizip takes an encoded char path and not
    // a QString.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    for (const auto& [name, bytes] : parts) {
        // Parts go in one at a time in the order given: an entry has to be closed before the next
        // can be opened.
        zipOpenNewFileInZip64(zip, name.toUtf8().constData(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the zip's central directory, without which the archive can't be opened, so
    // the bytes are read back only after it.
    zipClose(zip, nullptr);
    return read_bytes(path);
}

// Targets are relative to the xl folder: rId1 leads to xl/worksheets/sheet1.xml and rId2 to
// xl/sharedStrings.xml. Those are the names the parts must have in the zip, and the names the
// failure texts give.
const QByteArray RELS =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
    "Target=\"sharedStrings.xml\"/></Relationships>";
// The sheet finds its part through r:id, which must match an Id in RELS. Its name, «Лист1», is
// deliberately not the program's own «События», and it is the name expected in the failure texts.
const QByteArray WORKBOOK =
    "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
    "<sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
// Index 0 is a plain string. Index 1 is split into two formatted runs that have to be joined to
// give «Дата и время», while the phonetic text in rPh has to be left out: an added "x" would make
// a title the table does not have.
const QByteArray SHARED =
    "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<si><t>№</t></si><si><r><t>Дата и </t></r><r><t>время</t></r><rPh><t>x</t></rPh></si></sst>";

// A sheet's XML around `rows`: a header of the table's titles (the first two
// as shared strings), then the rows given.
QByteArray sheet_xml(const QByteArray& rows)
{
    // The values 0 and 1 are indexes into SHARED, not numbers to show, so the order of the strings
    // there decides the titles of columns A and B.
    QByteArray header = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>";
    // Starts at column 2, since A and B are already written. The remaining titles come from
    // EVENT_COLUMNS, so the header follows the table if a title changes.
    for (int column = 2; column < EVENT_COLUMN_COUNT; ++column)
        header += "<c r=\"" + column_letters(column).toLatin1() + "1\" t=\"inlineStr\"><is><t>" +
                  QByteArray(EVENT_COLUMNS[column].title) + "</t></is></c>";
    header += "</row>";
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" + header + rows + "</sheetData></worksheet>";
}

// A data row of number cells (the date a serial day number) at row `r`.
QByteArray sheet_row(int r, qint64 number, const QByteArray& date_cell = "<v>45047.5</v>")
{
    // Only the cells of columns A and B carry a reference; the ones after them have none and take
    // their place from their order, so the third cell is C. The date cell's inner XML is inserted
    // as given. The default 45047.5 is day 45047, 1 May 2023, plus half a day: noon.
    const QByteArray n = QByteArray::number(r);
    return "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + QByteArray::number(number) + "</v></c><c r=\"B" + n +
           "\">" + date_cell + "</c><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c><c><v>4</v></c><c><v>3</v></c>"
           "<c><v>0</v></c><c t=\"inlineStr\"><is><t>Пожар</t></is></c></row>";
}

// GoogleTest makes a new fixture object for each test, so the directory, store and log belong to
// one test and nothing carries over to the next.
class Workbook : public ::testing::Test {
protected:
    // The members are initialised before this body runs, so the store is already open when logging
    // is pointed at the work directory.
    Workbook() { config_logs(workdir.file(QStringLiteral("logs"))); }

    // The offset is in bytes and is applied before decoding, because Cyrillic letters take two
    // bytes in UTF-8 and a character offset would land elsewhere. Line ends are made "\n" so that
    // one search text fits on every platform.
    QString log_text(int from = 0) const
    {
        return QString::fromUtf8(read_bytes(workdir.file(QStringLiteral("logs/mzo.log"))).mid(from))
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    // Counts the raw bytes, the same unit that log_text takes as its offset.
    int log_size() const { return read_bytes(workdir.file(QStringLiteral("logs/mzo.log"))).size(); }

    // The events stored before an import, which a failed import must keep.
    void store_earlier_events()
    {
        // Clearing first means that exactly these two events are stored, whatever an earlier case
        // left behind.
        clear_events_db(session);
        insert_events(session, {make(901, at(2022, 1, 1, 0, 0, 0), 1, 2), make(902, at(2022, 1, 1, 0, 0, 0), 1, 2)});
    }

    // The import worker's outcome: empty when it succeeded, else the failure
    // text its WARNING record gives.
    QString import(const QString& path)
    {
        // Taken before the worker runs, so that only records added by this import are searched and
        // a warning from an earlier case can't be mistaken for its own.
        const int from = log_size();
        DownloadingFromFileWorker worker(path, DB_FILE_NAME);
        bool failed = false;
        // Without a context object the lambda is called directly in the emitting thread, so no
        // event loop is needed for the flag to be set.
        QObject::connect(&worker, &DownloadingFromFileWorker::downloading_error, [&failed] { failed = true; });
        // Called as a plain function, with no thread started: the import has ended when it
        // returns, and the log can be read straight away.
        worker.run();
        if (!failed)
            return {};
        const QString text = log_text(from);
        const QString record = QStringLiteral("[WARNING] - Ошибка чтения данных из файла. Код ошибки: \n ");
        const int at = text.indexOf(record);
        // The failure text runs from the end of the record's heading to the first straight double
        // quote, so a text that held such a quote would come back cut there. A failure signalled
        // without the record gives a marker text instead of an empty one, which would read as
        // success.
        return at < 0 ? QStringLiteral("(no WARNING record)") : text.mid(at + record.size()).section(QLatin1Char('"'), 0, 0);
    }

    QList<Event> events() const
    {
        // The numbers are picked for their edges: a negative and a five-digit event number, the
        // last second of a year, and additional parameters of 4294967295, the largest unsigned
        // 32-bit value, and -1. Units 1, 40 and 2 are out of order, and unit 1 has two events for
        // the summary to count.
        const CodesDictionary codes = get_codes_dictionary();
        QList<Event> list{make(1, at(2023, 5, 1, 9, 8, 7), 1, 3), make(2, at(2024, 12, 31, 23, 59, 59), 40, 101),
                          make(-5, at(2000, 1, 1, 0, 0, 0), 1, 999 /* not in the files: code 148's colour */,
                               4294967295),
                          make(70000, at(2023, 5, 1, 9, 8, 8), 2, 2, -1)};
        // Descriptions come from the same dictionary the writer is given, so events read back can
        // be compared whole. For code 999, which it lacks, value() gives a default pair and so an
        // empty description.
        for (Event& event : list)
            event.description = codes.value(event.event_code).first;
        return list;
    }

    void write_table_of(const QString& path, const QList<Event>& list) const
    {
        WorkbookWriter writer(path, get_codes_dictionary());
        for (const Event& event : list)
            writer.add(event);
        // The file appears at the path only through this call; a writer destroyed without it
        // leaves the path as it was.
        writer.finish();
    }

    // Declared before the session so that it is created first and destroyed last: the store is
    // closed before its directory goes.
    TempWorkdir workdir;
    Session session = open_store();
};

// Every row of the sheets a WorkbookReader reads, with their first-of-sheet marks.
std::vector<std::pair<bool, SheetRow>> rows_of(const QString& path)
{
    std::vector<std::pair<bool, SheetRow>> rows;
    WorkbookReader reader(path);
    SheetRow row;
    // One SheetRow is reused for all the reads, so a copy is stored. The first-of-sheet mark is
    // asked for before the next read, while it still belongs to this row.
    while (reader.next(row))
        rows.emplace_back(reader.first_of_sheet(), row);
    return rows;
}

// A part of a zip, read whole (tests only: the parts are small). Read from
// a copy of ASCII name: minizip's own file access takes the ANSI code page
// on Windows.
QByteArray part_of(const QString& path, const char* name)
{
    const QString copy = QFileInfo(path).dir().filePath(QStringLiteral("part-of.zip"));
    // QFile::copy refuses to overwrite, so the copy left by an earlier call has to go first, or
    // the old workbook would be read again.
    QFile::remove(copy);
    QFile::copy(path, copy);
    unzFile zip = unzOpen64(QFile::encodeName(copy).constData());
    QByteArray bytes;
    // A zip that won't open or a part that isn't in it leaves the result empty, so the caller's
    // check for some text fails instead of the test crashing.
    if (zip && unzLocateFile(zip, name, 0) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buffer[65536];
        // Reads in pieces of up to 64 KB. Zero marks the end of the part and a negative value an
        // error; both end the loop.
        for (int read; (read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, read);
        unzCloseCurrentFile(zip);
    }
    if (zip)
        unzClose(zip);
    return bytes;
}

}  // namespace

TEST_F(Workbook, HoldsTheTableColumnsNumbersDatesColoursAndTheSummary)
{
    const QString path = workdir.file(QStringLiteral("Журнал МЗО-И.xlsx"));
    write_table_of(path, events());

    EXPECT_TRUE(QFileInfo(path).permissions() & QFile::ReadOther) << "a new file's permissions, not a temporary's";
    const auto rows = rows_of(path);
    // The header and four events. The summary sheet is in the file too, so this count also shows
    // that the reader does not hand out its rows.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_TRUE(rows[0].first);
    QStringList titles;
    for (const SheetCell& cell : rows[0].second)
        titles << cell.text;
    EXPECT_EQ(titles, table_layout().titles) << "the table's headers";
    const SheetRow& first = rows[1].second;
    ASSERT_EQ(first.size(), size_t(EVENT_COLUMN_COUNT));
    // Leaves out the last column, the description, which is text. The date is among the number
    // cells, as a serial day number.
    for (int column = 0; column < EVENT_COLUMN_COUNT - 1; ++column)
        EXPECT_EQ(first[size_t(column)].kind, SheetCell::Kind::Number) << column;
    EXPECT_EQ(serial_date_time(first[1].number), at(2023, 5, 1, 9, 8, 7)) << "a date cell";
    EXPECT_EQ(first[8].text, QStringLiteral("Пожар"));
    // Row 0 is the header, so row 3 is the third event, the one with the 32-bit maximum. A double
    // holds that value exactly, so it can be compared without a tolerance.
    EXPECT_EQ(rows[3].second[7].number, 4294967295.0);
    EXPECT_EQ(rows[4].second[0].number, 70000.0);
    EXPECT_EQ(rows[4].second[7].number, -1.0);

    // The sheet: header frozen and filtered, widths set; the date's format;
    // the fills of the rows' colours (whitesmoke for the unknown code, as
    // the table paints it).
    const QString sheet = QString::fromUtf8(part_of(path, "xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheet.contains(QStringLiteral("state=\"frozen\""))) << sheet.left(600).toStdString();
    // Nine columns give A to I, and the header with four events gives rows 1 to 5, so the filter
    // covers the data exactly.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<autoFilter ref=\"A1:I5\"/>"))) << sheet.left(600).toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("<cols>")));
    const QString styles = QString::fromUtf8(part_of(path, "xl/styles.xml"));
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"dd.mm.yyyy hh:mm:ss\"")));
    for (const char* colour : {"red", "lightgreen", "whitesmoke"}) {
        // Builds the colour as the styles part spells it: FF for full opacity, then six hex digits
        // padded with zeros, in capitals. Pure red becomes FFFF0000.
        const QString argb = QStringLiteral("FF%1").arg(*colour_rgb(QString::fromLatin1(colour)), 6, 16, QLatin1Char('0')).toUpper();
        EXPECT_TRUE(styles.contains(QStringLiteral("<fgColor rgb=\"%1\"/>").arg(argb))) << colour;
    }
    const QString workbook = QString::fromUtf8(part_of(path, "xl/workbook.xml"));
    EXPECT_LT(workbook.indexOf(QStringLiteral("name=\"События\"")), workbook.indexOf(QStringLiteral("name=\"Сводка\"")));

    // «Сводка»: a row per unit, by number: its count and counts per colour.
    const QString summary = QString::fromUtf8(part_of(path, "xl/worksheets/sheet2.xml"));
    // Row 2 is the first unit: number 1 with two events. The cells are accepted with or without
    // the default style attribute s="0", since both mean the same.
    EXPECT_TRUE(summary.contains(QStringLiteral("<c r=\"A2\" s=\"0\"><v>1</v></c><c r=\"B2\" s=\"0\"><v>2</v></c>")) ||
                summary.contains(QStringLiteral("<c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c>")))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("Первое событие")));
    EXPECT_TRUE(summary.contains(QStringLiteral("3 Пожар: 1")));

    // And back: a code the message files lack is refused as the text's is;
    // without it, the same events by every column.
    store_earlier_events();
    // Row 4 is the third event, since the header takes row 1, and column G is the seventh, the
    // event code.
    EXPECT_EQ(import(path), QStringLiteral("лист «События», строка 4: столбец G («Код события»): код события 999 "
                                           "отсутствует в файлах сообщений "));
    QList<Event> expected = events();
    // Index 2 is the event with code 999, the only one of the four that the import refuses.
    expected.removeAt(2);
    write_table_of(path, expected);
    EXPECT_EQ(import(path), QString());
    // The import gives ids from 1 in file order, although two earlier events were stored before
    // it; the written events have none, so they are filled in here for the comparison.
    for (int i = 0; i < expected.size(); ++i)
        expected[i].id = i + 1;
    EXPECT_EQ(stored_events(), expected);
}

TEST_F(Workbook, EventsBeyondASheetGoOnInTheNextAndComeBackInOrder)
{
    QList<Event> list;
    // The number doubles as the second of the time, so the order by time and the order by number
    // agree.
    for (int number = 1; number <= 7; ++number)
        list << make(number, at(2023, 5, 1, 9, 8, number), 1, 3);
    const QString path = workdir.file(QStringLiteral("split.xlsx"));
    // The limit counts the header, so seven events fill sheets of 2, 2, 2 and 1.
    WorkbookWriter writer(path, get_codes_dictionary(), 3);  // the header and two events per sheet
    for (const Event& event : list)
        writer.add(event);
    writer.finish();

    const QString workbook = QString::fromUtf8(part_of(path, "xl/workbook.xml"));
    for (const char* name : {"События", "События (2)", "События (3)", "События (4)", "Сводка"})
        EXPECT_TRUE(workbook.contains(QStringLiteral("name=\"%1\"").arg(QString::fromUtf8(name)))) << name;
    // The fourth sheet holds the one event left over: its own header in row 1 and the event in row
    // 2.
    EXPECT_TRUE(QString::fromUtf8(part_of(path, "xl/worksheets/sheet4.xml")).contains(QStringLiteral("A1:I2")));

    EXPECT_EQ(import(path), QString());
    // Seven numbers in order also show that the headers repeated on the later sheets were not
    // taken for events.
    EXPECT_EQ(numbers_of(stored_events()), (QList<qint64>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(Workbook, AFailedWriteLeavesTheEarlierFileAndNoLeftovers)
{
    const QString target = workdir.file(QStringLiteral("out.xlsx"));
    workdir.write_file(QStringLiteral("out.xlsx"), "earlier export");
    // Listed after the earlier export is written, so that the comparison below notices only what
    // the unfinished writer leaves behind.
    const QStringList before = QDir(workdir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    {
        // The inner block ends the writer's life without finish(), as an export broken off halfway
        // would.
        WorkbookWriter unfinished(target, get_codes_dictionary());
        unfinished.add(events().front());
    }
    EXPECT_EQ(read_bytes(target), "earlier export") << "an unfinished workbook replaces nothing";
    EXPECT_EQ(QDir(workdir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

    // A directory already holding the target's name is the second way to fail: the workbook can't
    // take its place. The first is a parent folder that doesn't exist.
    ASSERT_TRUE(QDir().mkdir(workdir.file(QStringLiteral("folder.xlsx"))));
    for (const QString& bad : {workdir.file(QStringLiteral("нет папки/out.xlsx")), workdir.file(QStringLiteral("folder.xlsx"))}) {
        SCOPED_TRACE(bad.toStdString());
        try {
            // Has to throw ExportFileError with the path in its text. An exception of another type
            // would not be caught here and would fail the test.
            write_workbook_file(bad, session, get_codes_dictionary());
            ADD_FAILURE() << "written";
        } catch (const ExportFileError& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(bad)) << error.what();
        }
    }
    EXPECT_TRUE(QFileInfo(workdir.file(QStringLiteral("folder.xlsx"))).isDir());
}

// Every kind of file the import takes, and the ways one is refused; the
// store keeps its earlier events whenever one is.
TEST_F(Workbook, ImportOfWhatSpreadsheetsWrite)
{
    const QString own = workdir.file(QStringLiteral("own.xlsx"));
    {
        WorkbookWriter writer(own, get_codes_dictionary());
        writer.add(make(1, at(2023, 5, 1, 9, 8, 7), 1, 3));
        writer.add(make(2, at(2023, 5, 1, 9, 8, 8), 1, 101));
        writer.finish();
    }
    QTextCodec* cp1251 = QTextCodec::codecForName("Windows-1251");
    QTextCodec* utf16le = QTextCodec::codecForName("UTF-16LE");
    QTextCodec* utf16be = QTextCodec::codecForName("UTF-16BE");
    const QString table_header = table_layout().titles.join(QLatin1Char('\t'));
    // The second row's time has no seconds, a form the import also has to take.
    const QString tab_rows = table_header + QStringLiteral("\r\n1\t01.05.2023 09:08:07\t1\t2\t3\t4\t3\t0\tПожар\r\n"
                                                           "2\t01.05.2023 09:08\t1\t2\t3\t4\t101\t0\tНорма МЗО\r\n");
    QString semicolons = tab_rows;
    semicolons.replace(QLatin1Char('\t'), QLatin1Char(';'));
    // Starts from the text export's own header and lines, not the table's titles, so the import
    // has to know both layouts.
    QString export_semicolons = QString::fromUtf8(EXPORT_HEADER.toUtf8() + "\r\n" + export_line(1) + "\r\n" +
                                                  export_line(2, "1", "101") + "\r\n");
    export_semicolons.replace(QLatin1Char('\t'), QLatin1Char(';'));
    // Two empty columns follow the header and the event, and the rows after it hold nothing but
    // tabs, in differing numbers. Only the one event may come of it, its date written year first.
    const QByteArray trailing = (table_header + QStringLiteral("\t\t\r\n1\t2023.05.01 09:08:07\t1\t2\t3\t4\t3\t0\t\t\t\r\n"
                                                               "\t\t\t\t\t\t\t\t\t\t\r\n\t\t\r\n"))
                                    .toUtf8();
    // In a QStringLiteral the three mark bytes become three separate characters, which toUtf8()
    // turns into six bytes; the replace at the end restores the real UTF-8 mark. The description
    // holds a semicolon and doubled quotes inside its quoting, so splitting at every semicolon
    // would give a field too many.
    const QByteArray quoted = QStringLiteral("\xEF\xBB\xBF\"№\";\"Дата и время\";\"МЗО-И\";\"ПВН-И\";\"АУ\";\"Канал\";"
                                             "\"Код события\";\"Доп. параметр\";\"Описание\"\n"
                                             "\"1\";\"01.05.2023 09:08:07\";1;2;3;4;3;0;\"Пожар; \"\"верхний\"\" этаж\"\n")
                                  .toUtf8()
                                  .replace("\xC3\xAF\xC2\xBB\xC2\xBF", "\xEF\xBB\xBF");
    // The first event is good and the second has 31 February. Row 3 is named because the header
    // counts as row 1, and the field number 1 in the failure counts from zero.
    const QByteArray bad_date = (table_header + QStringLiteral("\r\n1\t01.05.2023 09:08:07\t1\t2\t3\t4\t3\t0\t\r\n"
                                                               "2\t31.02.2023 09:08:07\t1\t2\t3\t4\t3\t0\t\r\n"))
                                    .toUtf8();
    // The sheet's XML is the part that varies between cases; the relations and shared strings stay
    // fixed. A file of the given name is left in the work directory, and its bytes are returned.
    const auto workbook_of = [this](const char* name, const QByteArray& sheet,
                                    const QByteArray& workbook = WORKBOOK) {
        return zip_of({{QStringLiteral("xl/_rels/workbook.xml.rels"), RELS},
                       {QStringLiteral("xl/workbook.xml"), workbook},
                       {QStringLiteral("xl/sharedStrings.xml"), SHARED},
                       {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}},
                      workdir.file(QString::fromLatin1(name)));
    };
    const QByteArray own_bytes = read_bytes(own);

    struct Case {
        const char* name;
        QByteArray bytes;
        QList<qint64> imported;  // the numbers stored, when it succeeds
        const char* failure;     // else the start of the failure's text
    };
    // Workbook rows are known by their r attribute, not by counting: the bad date is the second
    // event but is reported at row 4, and the gap between rows 2 and 7 is no error. Serial 45047
    // without a fraction is midnight and is accepted, while -3 is refused. For the Windows-1251
    // export the semicolons are turned back into tabs after encoding, which works on bytes because
    // both are single bytes there.
    const Case cases[] = {
        {"the program's workbook", own_bytes, {1, 2}, nullptr},
        {"«Текст Юникод»: UTF-16 LE with its mark", utf16le->fromUnicode(QChar(0xFEFF) + tab_rows), {1, 2}, nullptr},
        {"UTF-16 BE with its mark", utf16be->fromUnicode(QChar(0xFEFF) + tab_rows), {1, 2}, nullptr},
        {"Windows-1251, semicolons", cp1251->fromUnicode(semicolons), {1, 2}, nullptr},
        {"the export's eleven fields with semicolons", export_semicolons.toUtf8(), {1, 2}, nullptr},
        {"the export itself in Windows-1251", cp1251->fromUnicode(export_semicolons).replace(';', '\t'), {1, 2}, nullptr},
        {"CSV quoting, UTF-8 mark", quoted, {1}, nullptr},
        {"trailing empty columns and rows", trailing, {1}, nullptr},
        {"a workbook of another program: shared strings, a sheet not named «События»",
         workbook_of("other.xlsx", sheet_xml(sheet_row(2, 1) + "<row r=\"5\"></row>" + sheet_row(7, 2, "<v>45047</v>"))),
         {1, 2}, nullptr},
        {"a date cell as text", workbook_of("text-date.xlsx", sheet_xml(sheet_row(2, 1, "<v>1</v>").replace("<c r=\"B2\"><v>1</v>", "<c r=\"B2\" t=\"inlineStr\"><is><t>01.05.2023 10:00</t></is>"))),
         {1}, nullptr},
        {"a bad date at row 3 of a text", bad_date, {}, "строка 3: поле 1 («Дата и время») не является датой"},
        {"a bad date at row 4 of a workbook",
         workbook_of("bad-date.xlsx", sheet_xml(sheet_row(2, 1) + sheet_row(4, 2, "<v>-3</v>"))), {},
         "лист «Лист1», строка 4: столбец B («Дата и время»): число -3 не является датой"},
        {"a fraction as a number", workbook_of("fraction.xlsx", sheet_xml(sheet_row(2, 1).replace("<v>1</v></c><c r=\"B2\"", "<v>1.5</v></c><c r=\"B2\""))), {},
         "лист «Лист1», строка 2: столбец A («№») не является целым числом: 1.5"},
        {"a truncated workbook", own_bytes.left(own_bytes.size() / 2), {}, "файл "},
        {"a zip without a workbook",
         zip_of({{QStringLiteral("readme.txt"), "no workbook"}}, workdir.file(QStringLiteral("plain.zip"))), {},
         "в книге нет части xl/_rels/workbook.xml.rels"},
        {"a sheet part missing",
         zip_of({{QStringLiteral("xl/_rels/workbook.xml.rels"), RELS}, {QStringLiteral("xl/workbook.xml"), WORKBOOK}},
                workdir.file(QStringLiteral("no-sheet.zip"))),
         {}, "в книге нет части xl/worksheets/sheet1.xml"},
        {"broken XML", workbook_of("broken.xlsx", sheet_xml(sheet_row(2, 1)).replace("</row>", "</rom>")), {},
         "часть книги xl/worksheets/sheet1.xml не является правильным XML"},
        {"a row beyond the sheet", workbook_of("far.xlsx", sheet_xml(sheet_row(2000000, 1))), {},
         "лист «Лист1»: номер строки 2000000 не по порядку или вне листа"},
        {"a cell beyond the sheet", workbook_of("wide.xlsx", sheet_xml("<row r=\"2\"><c r=\"ZZZZ2\"><v>1</v></c></row>")), {},
         "лист «Лист1», строка 2: ячейка «ZZZZ2» вне листа"},
        {"a shared string that is not there",
         workbook_of("strings.xlsx", sheet_xml("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>99</v></c></row>")), {},
         "лист «Лист1», строка 2: ячейка A ссылается на текст 99, которого в книге нет"},
        {"a text cell of 20 MB", workbook_of("long.xlsx", sheet_xml("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>" + QByteArray(20 << 20, 'x') + "</t></is></c></row>")), {},
         "в части книги xl/worksheets/sheet1.xml"},
        {"a header of other titles", cp1251->fromUnicode(QStringLiteral("№;Дата;Код\r\n1;2;3\r\n")), {},
         "строка 1: в заголовке другие поля (№, Дата, Код)"},
    };
    // One name serves for every case and its extension tells nothing, so the format has to be
    // recognised from the content.
    const QString path = workdir.file(QStringLiteral("import.file"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored afresh for each case, since a successful import before it has replaced the
        // earlier events.
        store_earlier_events();
        workdir.write_file(QStringLiteral("import.file"), c.bytes);
        const QString failure = import(path);
        if (!c.failure) {
            EXPECT_EQ(failure, QString());
            EXPECT_EQ(numbers_of(stored_events()), c.imported);
        } else {
            // The expected text may stand anywhere in the failure, so a case can give just its
            // telling part.
            EXPECT_TRUE(failure.startsWith(QString::fromUtf8(c.failure)) ||
                        failure.contains(QString::fromUtf8(c.failure)))
                << failure.toStdString();
            EXPECT_EQ(numbers_of(stored_events()), (QList<qint64>{901, 902})) << "the earlier events are kept";
        }
    }
}
