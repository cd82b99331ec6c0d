#include "workers/workbook_writer.h"

#include "core/colour_names.h"
#include "core/event_columns.h"
#include "core/event_summary.h"
#include "core/export_file.h"
#include "core/naive_seconds.h"
#include "store/crud.h"
#include "store/event_stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

const QString EVENTS_SHEET = QStringLiteral("События");
const QString SUMMARY_SHEET = QStringLiteral("Сводка");
const char* const DATE_TIME_FORMAT = "dd.mm.yyyy hh:mm:ss";
// Widths in characters of the default font: at most this wide (a long
// description wraps nothing, it just runs on), at least a header's filter button.
constexpr int MAX_WIDTH = 80;
constexpr int FILTER_BUTTON = 3;
constexpr qint64 SECONDS_PER_DAY = 86400;

[[noreturn]] void fail(const QString& text)
{
    throw ExportFileError(text.toStdString());
}

// Serial day number of a naive date-time as spreadsheets count it (day 0 is
// 1899-12-30), the time as its fraction.
double serial_of(const QDateTime& date_time)
{
    static const qint64 EPOCH = naive_seconds(QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC));
    return double(naive_seconds(date_time) - EPOCH) / double(SECONDS_PER_DAY);
}

// Replaces `target` with `source`, as one step where the system allows;
// empty text when done, else the system's reason.
QString replace_file(const QString& source, const QString& target)
{
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(source).utf16()),
                    reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(target).utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return qt_error_string(int(GetLastError()));
#else
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return {};
    return qt_error_string(errno);
#endif
}

// An existing file's or folder's path as libxlsxwriter opens it: the C
// library's fopen, which on Windows takes the system's ANSI code page. A
// path that code page cannot spell (Cyrillic on a Western system) is given
// by its short 8.3 form where the volume keeps one; UTF-8 elsewhere.
QByteArray c_path(const QString& path)
{
#ifdef Q_OS_WIN
    const QString native = QDir::toNativeSeparators(path);
    const QByteArray ansi = native.toLocal8Bit();
    if (QString::fromLocal8Bit(ansi) == native)
        return ansi;
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetShortPathNameW(reinterpret_cast<const wchar_t*>(native.utf16()), buffer, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return ansi;
    return QString::fromWCharArray(buffer, int(length)).toLocal8Bit();
#else
    return QFile::encodeName(path);
#endif
}

// The summary's rows, kept compact as the events go by.
class CollectedRows : public SummaryRows {
public:
    void add(const Event& event, const QString& colour)
    {
        const auto key = qMakePair(event.event_code, event.description);
        auto look = look_of_.constFind(key);
        if (look == look_of_.constEnd()) {
            looks_.push_back({event.event_code, event.description, colour});
            look = look_of_.insert(key, quint32(looks_.size() - 1));
        }
        rows_.push_back({event.mzo, event.date_time.isValid() ? naive_seconds(event.date_time) : NO_SECONDS, *look});
    }
    void reserve(qint64 rows) { rows_.reserve(size_t(std::max<qint64>(rows, 0))); }
    int summary_row_count() const override { return int(rows_.size()); }
    SummaryRow summary_row(int index) const override
    {
        const Row& compact = rows_[size_t(index)];
        SummaryRow row;
        row.mzo = compact.mzo;
        if (compact.seconds != NO_SECONDS)
            row.seconds = compact.seconds;
        row.look = compact.look;
        return row;
    }
    quint32 summary_look_count() const override { return quint32(looks_.size()); }
    SummaryLook summary_look(quint32 look) const override { return looks_[look]; }

private:
    // 24 bytes a row where SummaryRow takes 32: a million events' summary
    // is most of what the export keeps in memory.
    static constexpr qint64 NO_SECONDS = std::numeric_limits<qint64>::min();
    struct Row {
        qint64 mzo;
        qint64 seconds;
        quint32 look;
    };
    std::vector<Row> rows_;
    std::vector<SummaryLook> looks_;
    QHash<QPair<qint64, QString>, quint32> look_of_;
};

}  // namespace

bool is_workbook_name(const QString& filename)
{
    return filename.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
}

struct WorkbookWriter::State {
    QString target;
    bool temporary = false;  // false: the target is written directly
    QString written;                            // the path libxlsxwriter writes
    QByteArray temp_folder;
    lxw_workbook* workbook = nullptr;
    CodesDictionary colours;  // a shared copy
    qint64 sheet_rows = 0;

    // Formats per row colour (none: 0x1000000): for whole numbers and text, and for the date-time.
    struct Formats {
        lxw_format* plain;
        lxw_format* date;
    };
    QHash<quint32, Formats> formats;
    QHash<qint64, quint32> colour_of_code;  // the looked-up fill of each code
    QHash<qint64, QString> colour_name_of_code;
    lxw_format* header = nullptr;
    lxw_format* date_only = nullptr;

    lxw_worksheet* sheet = nullptr;
    int sheets = 0;
    qint64 row = 0;  // the next row of the sheet
    std::vector<int> widths;  // per column, the widest text in characters
    CollectedRows summary_rows;
    bool finished = false;

    static constexpr quint32 NO_COLOUR = 0x1000000;

    ~State()
    {
        if (workbook)
            lxw_workbook_free(workbook);  // unfinished: freed without writing the file
        // Unfinished: the temporary file goes, and so does a directly
        // written target (it would be incomplete).
        if (!finished && !written.isEmpty())
            QFile::remove(written);
    }

    void check(lxw_error error, const char* what)
    {
        if (error != LXW_NO_ERROR)
            fail(QStringLiteral("не удаётся записать файл %1 (%2): %3")
                     .arg(target, QString::fromUtf8(what), QString::fromUtf8(lxw_strerror(error))));
    }

    Formats formats_for(quint32 rgb)
    {
        auto found = formats.constFind(rgb);
        if (found != formats.constEnd())
            return *found;
        Formats made{workbook_add_format(workbook), workbook_add_format(workbook)};
        format_set_num_format(made.date, DATE_TIME_FORMAT);
        if (rgb != NO_COLOUR) {
            for (lxw_format* format : {made.plain, made.date}) {
                format_set_pattern(format, LXW_PATTERN_SOLID);
                format_set_bg_color(format, rgb);
            }
        }
        return *formats.insert(rgb, made);
    }

    quint32 colour_for(qint64 event_code)
    {
        auto found = colour_of_code.constFind(event_code);
        if (found == colour_of_code.constEnd()) {
            const QString name = row_colour_name(colours, event_code);
            colour_name_of_code.insert(event_code, name);
            found = colour_of_code.insert(event_code, colour_rgb(name).value_or(NO_COLOUR));
        }
        return *found;
    }

    void widen(int column, int characters) { widths[size_t(column)] = std::max(widths[size_t(column)], characters); }

    void write_text(lxw_worksheet* target_sheet, qint64 at_row, int column, const QString& text, lxw_format* format)
    {
        check(worksheet_write_string(target_sheet, lxw_row_t(at_row), lxw_col_t(column), text.toUtf8().constData(),
                                     format),
              "ячейка");
    }

    void open_events_sheet()
    {
        close_events_sheet();
        ++sheets;
        const QString name = sheets == 1 ? EVENTS_SHEET : QStringLiteral("%1 (%2)").arg(EVENTS_SHEET).arg(sheets);
        sheet = workbook_add_worksheet(workbook, name.toUtf8().constData());
        if (!sheet)
            fail(QStringLiteral("не удаётся добавить лист «%1» в файл %2").arg(name, target));
        widths.assign(EVENT_COLUMN_COUNT, 0);
        for (int column = 0; column < EVENT_COLUMN_COUNT; ++column) {
            const QString title = QString::fromUtf8(EVENT_COLUMNS[column].title);
            write_text(sheet, 0, column, title, header);
            widen(column, int(title.size()) + FILTER_BUTTON);
        }
        row = 1;
    }

    // The header's filter, its freezing and the fitted widths: kept by
    // libxlsxwriter and written when the workbook is closed.
    void close_events_sheet()
    {
        if (!sheet)
            return;
        worksheet_freeze_panes(sheet, 1, 0);
        check(worksheet_autofilter(sheet, 0, 0, lxw_row_t(row - 1), EVENT_COLUMN_COUNT - 1), "фильтр");
        for (int column = 0; column < EVENT_COLUMN_COUNT; ++column)
            check(worksheet_set_column(sheet, lxw_col_t(column), lxw_col_t(column),
                                       std::min(widths[size_t(column)], MAX_WIDTH) + 1, nullptr),
                  "ширина столбца");
        sheet = nullptr;
    }

    void write_summary();
};

WorkbookWriter::WorkbookWriter(const QString& filename, const CodesDictionary& colours, qint64 sheet_rows)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.target = filename;
    s.colours = colours;
    s.sheet_rows = std::clamp<qint64>(sheet_rows, 2, SHEET_ROWS);
    const QFileInfo target(filename);
    // A name of ASCII letters, so that only the folder's path may need its
    // short form (c_path).
    {
        // Only the name is taken: a QTemporaryFile keeps its file open until
        // it goes, and Windows renames no file that is open.
        QTemporaryFile temporary(target.absoluteDir().filePath(QStringLiteral(".mzo-XXXXXX.xlsx")));
        if (temporary.open()) {
            temporary.setAutoRemove(false);
            s.written = temporary.fileName();
            s.temporary = true;
        }
    }
    if (!s.temporary) {
        // No new file beside the target (a folder that allows none): the target itself, where it may be written.
        QFile direct(filename);
        if (!direct.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(QStringLiteral("не удаётся создать файл %1: %2").arg(filename, direct.errorString()));
        s.written = filename;
    }
    // Constant memory keeps a temporary file per sheet: in the system's
    // temporary folder, never the working or the system drive's root folder
    // (which is what the C library's tmpfile() takes on Windows).
    s.temp_folder = c_path(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = s.temp_folder.data();
    options.use_zip64 = LXW_FALSE;
    s.workbook = workbook_new_opt(c_path(s.written).constData(), &options);
    if (!s.workbook)
        fail(QStringLiteral("не удаётся создать файл %1").arg(filename));
    s.header = workbook_add_format(s.workbook);
    format_set_bold(s.header);
    s.date_only = workbook_add_format(s.workbook);
    format_set_num_format(s.date_only, DATE_TIME_FORMAT);
    s.open_events_sheet();
}

WorkbookWriter::~WorkbookWriter() = default;

void WorkbookWriter::reserve(qint64 events)
{
    state_->summary_rows.reserve(events);
}

void WorkbookWriter::add(const Event& event)
{
    State& s = *state_;
    if (s.row >= s.sheet_rows)
        s.open_events_sheet();
    const quint32 rgb = s.colour_for(event.event_code);
    const State::Formats formats = s.formats_for(rgb);
    for (int column = 0; column < EVENT_COLUMN_COUNT; ++column) {
        const EventColumn& source = EVENT_COLUMNS[column];
        const auto at_row = lxw_row_t(s.row);
        const auto at_column = lxw_col_t(column);
        switch (source.kind) {
        case ColumnKind::WholeNumber: {
            const qint64 value = event.*source.number;
            s.check(worksheet_write_number(s.sheet, at_row, at_column, double(value), formats.plain), "ячейка");
            s.widen(column, value == 0 ? 1 : int(std::log10(std::abs(double(value)))) + 1 + (value < 0));
            break;
        }
        case ColumnKind::DateTime:
            if (event.date_time.isValid())
                s.check(worksheet_write_number(s.sheet, at_row, at_column, serial_of(event.date_time), formats.date),
                        "ячейка");
            else
                s.check(worksheet_write_blank(s.sheet, at_row, at_column, formats.date), "ячейка");
            s.widen(column, int(qstrlen(DATE_TIME_FORMAT)));
            break;
        case ColumnKind::Description:
            s.write_text(s.sheet, s.row, column, event.description, formats.plain);
            s.widen(column, int(event.description.size()));
            break;
        }
    }
    s.summary_rows.add(event, s.colour_name_of_code.value(event.event_code));
    ++s.row;
}

void WorkbookWriter::State::write_summary()
{
    const EventSummary summary = summarize(summary_rows);
    lxw_worksheet* page = workbook_add_worksheet(workbook, SUMMARY_SHEET.toUtf8().constData());
    if (!page)
        fail(QStringLiteral("не удаётся добавить лист «%1» в файл %2").arg(SUMMARY_SHEET, target));
    // МЗО-И, the count, one column per colour (its header filled with it),
    // the first and last moment, then the frequent codes.
    QStringList titles{QStringLiteral("МЗО-И"), QStringLiteral("Событий")};
    const int first_colour = int(titles.size());
    for (const QString& colour : summary.colours)
        titles << colour;
    const int first_moment = int(titles.size());
    titles << QStringLiteral("Первое событие") << QStringLiteral("Последнее событие");
    const int first_code = int(titles.size());
    for (int code = 1; code <= DEFAULT_FREQUENT_CODES; ++code)
        titles << QStringLiteral("Частый код %1").arg(code);
    std::vector<int> page_widths(size_t(titles.size()), 0);
    for (int column = 0; column < titles.size(); ++column) {
        lxw_format* format = header;
        if (column >= first_colour && column < first_moment) {
            format = workbook_add_format(workbook);
            format_set_bold(format);
            if (const std::optional<quint32> rgb = colour_rgb(titles[column])) {
                format_set_pattern(format, LXW_PATTERN_SOLID);
                format_set_bg_color(format, *rgb);
            }
        }
        write_text(page, 0, column, titles[column], format);
        page_widths[size_t(column)] = int(titles[column].size()) + 1;
    }
    qint64 at_row = 1;
    for (const UnitSummary& unit : summary.units) {
        check(worksheet_write_number(page, lxw_row_t(at_row), 0, double(unit.mzo), nullptr), "сводка");
        check(worksheet_write_number(page, lxw_row_t(at_row), 1, double(unit.event_count), nullptr), "сводка");
        for (size_t colour = 0; colour < unit.colour_counts.size(); ++colour)
            check(worksheet_write_number(page, lxw_row_t(at_row), lxw_col_t(first_colour + int(colour)),
                                         double(unit.colour_counts[colour]), nullptr),
                  "сводка");
        if (unit.first) {
            check(worksheet_write_number(page, lxw_row_t(at_row), lxw_col_t(first_moment),
                                         serial_of(naive_date_time(*unit.first)), date_only),
                  "сводка");
            check(worksheet_write_number(page, lxw_row_t(at_row), lxw_col_t(first_moment + 1),
                                         serial_of(naive_date_time(*unit.last)), date_only),
                  "сводка");
            page_widths[size_t(first_moment)] = std::max(page_widths[size_t(first_moment)], 20);
            page_widths[size_t(first_moment + 1)] = std::max(page_widths[size_t(first_moment + 1)], 20);
        }
        for (size_t index = 0; index < unit.frequent_codes.size() && index < size_t(DEFAULT_FREQUENT_CODES); ++index) {
            const CodeCount& code = unit.frequent_codes[index];
            const QString text = QStringLiteral("%1 %2: %3").arg(code.event_code).arg(code.description).arg(code.count);
            const int column = first_code + int(index);
            write_text(page, at_row, column, text, nullptr);
            page_widths[size_t(column)] = std::max(page_widths[size_t(column)], int(text.size()));
        }
        ++at_row;
    }
    worksheet_freeze_panes(page, 1, 0);
    for (int column = 0; column < titles.size(); ++column)
        check(worksheet_set_column(page, lxw_col_t(column), lxw_col_t(column),
                                   std::min(page_widths[size_t(column)], MAX_WIDTH) + 1, nullptr),
              "ширина столбца");
}

void WorkbookWriter::finish()
{
    State& s = *state_;
    s.close_events_sheet();
    s.write_summary();
    const lxw_error closed = workbook_close(s.workbook);
    s.workbook = nullptr;
    s.check(closed, "запись книги");
    // libxlsxwriter reports a full disk on closing only where its zip
    // library does; an empty or missing result is a failure all the same.
    if (QFileInfo(s.written).size() == 0)
        fail(QStringLiteral("не удаётся записать файл %1").arg(s.target));
    if (s.temporary) {
        // A temporary file is the owner's alone: the workbook takes the
        // permissions of the file it replaces, or a new file's usual ones.
        const QFileInfo earlier(s.target);
        QFile::setPermissions(s.written, earlier.exists() ? earlier.permissions()
                                                          : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                                QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
        const QString refusal = replace_file(s.written, s.target);
        if (!refusal.isEmpty())
            fail(QStringLiteral("не удаётся записать файл %1: готовая книга не заменила его (%2)").arg(s.target, refusal));
    }
    s.finished = true;
}

void write_workbook_file(const QString& filename, Session& session, const CodesDictionary& colours)
{
    WorkbookWriter writer(filename, colours);
    writer.reserve(count_events(session));
    for_each_event(session, [&writer](const Event& event) {
        writer.add(event);
        return true;
    });
    writer.finish();
}
