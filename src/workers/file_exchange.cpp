#include "workers/file_exchange.h"

#include "core/delimited_text.h"
#include "core/events_codes.h"
#include "core/export_file.h"
#include "core/sheet_rows.h"
#include "store/event_stream.h"
#include "workers/workbook_reader.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <limits>

namespace {

// The export line's field that holds the event code.
constexpr int CODE_FIELD = export_field_of(column_of(&DecodedEvent::event_code));
constexpr int CODE_COLUMN = column_of(&DecodedEvent::event_code);

// The bytes that tell a file's format (its first line, or a zip's mark).
constexpr qint64 HEAD_SIZE = 64 * 1024;

using Descriptions = QHash<qint64, QByteArray>;

QString unknown_code_text(const QString& place, qint64 code)
{
    return QStringLiteral("%1: код события %2 отсутствует в файлах сообщений \"%3\" и \"%4\"")
        .arg(place)
        .arg(code)
        .arg(PVN_MESSAGES_FILE, MZO_MESSAGES_FILE);
}

// Rows of cells as a spreadsheet wrote them, from a workbook or from text.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual bool next(SheetRow& row) = 0;
    // The row given is the first of its sheet (or of the text): a header.
    virtual bool at_header() const = 0;
    [[noreturn]] virtual void fail_on_row(const QString& reason) const = 0;
    virtual CellNaming naming() const = 0;
    virtual bool date1904() const { return false; }
};

class TextRows : public RowSource {
public:
    explicit TextRows(QIODevice& device) : reader_(device) {}
    bool next(SheetRow& row) override { return reader_.next(row); }
    bool at_header() const override { return reader_.line_number() == 1; }
    void fail_on_row(const QString& reason) const override
    {
        throw ExportFileError(
            QStringLiteral("строка %1: %2").arg(reader_.line_number()).arg(reason).toStdString());
    }
    CellNaming naming() const override { return CellNaming::Fields; }

private:
    DelimitedTextReader reader_;
};

class WorkbookRows : public RowSource {
public:
    explicit WorkbookRows(const QString& filename) : reader_(filename) {}
    bool next(SheetRow& row) override { return reader_.next(row); }
    bool at_header() const override { return reader_.first_of_sheet(); }
    void fail_on_row(const QString& reason) const override { reader_.fail_on_row(reason); }
    CellNaming naming() const override { return CellNaming::Columns; }
    bool date1904() const override { return reader_.date1904(); }

private:
    WorkbookReader reader_;
};

// The events of `rows` into `replacement`: each sheet's first row is its
// header (a first row that is none is dropped unexamined, and the export's
// layout taken, as for the export's own files); blank rows are skipped.
bool read_rows(RowSource& rows, const Descriptions& descriptions, EventsReplacement& replacement,
               const std::function<bool()>& should_stop)
{
    std::optional<SheetLayout> layout;
    SheetRow row;
    while (rows.next(row)) {
        if (should_stop && should_stop())
            return false;
        if (rows.at_header()) {
            try {
                if (std::optional<SheetLayout> header = layout_of_header(row))
                    layout = std::move(header);
            } catch (const ExportLineError& error) {
                rows.fail_on_row(QString::fromUtf8(error.what()));
            }
            if (!layout)
                layout = export_layout();
            continue;
        }
        if (is_blank(row))
            continue;
        DecodedEvent decoded;
        try {
            decoded = read_sheet_row(row, *layout, rows.naming(), rows.date1904());
        } catch (const ExportLineError& error) {
            rows.fail_on_row(QString::fromUtf8(error.what()));
        }
        const auto description = descriptions.constFind(decoded.event_code);
        if (description == descriptions.constEnd())
            rows.fail_on_row(
                unknown_code_text(cell_name(layout->cell_of[CODE_COLUMN], *layout, rows.naming()), decoded.event_code));
        replacement.add(decoded, *description);
    }
    return true;
}

}  // namespace

void write_data_to_file(const QString& filename, Session& session)
{
    write_events_to_file(filename, session, std::numeric_limits<qint64>::min());
}

qint64 write_events_to_file(const QString& filename, Session& session, qint64 first_id,
                            const std::function<bool(qint64 id)>& wanted)
{
    QSaveFile save_file(filename);
    QFile direct_file(filename);
    QFileDevice* file = &save_file;
    if (!save_file.open(QIODevice::WriteOnly)) {
        // No temporary file beside the target (a folder that allows no new
        // files): the target itself, where it may be written.
        if (!direct_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw ExportFileError(QStringLiteral("не удаётся создать файл %1: %2")
                                      .arg(filename, direct_file.errorString())
                                      .toStdString());
        file = &direct_file;
    }
    ExportFileWriter writer(*file);
    qint64 written_events = 0;
    const qint64 after_id = first_id == std::numeric_limits<qint64>::min() ? first_id : first_id - 1;
    for_each_event(
        session,
        [&writer, &wanted, &written_events](const Event& event) {
            if (!wanted || wanted(event.id)) {
                writer.write(event);
                ++written_events;
            }
            return true;
        },
        after_id);
    writer.finish();
    // QSaveFile::commit() puts the file in place even when the last buffered
    // bytes could not be written (a full disk): they are flushed here first.
    // Until the commit a target written through a temporary file is
    // untouched; a QSaveFile dropped uncommitted removes its temporary file.
    const bool written = file->flush() && (file != &save_file || save_file.commit());
    if (!written)
        throw ExportFileError(QStringLiteral("не удаётся записать файл %1: %2")
                                  .arg(filename, file->errorString())
                                  .toStdString());
    return written_events;
}

bool read_data_from_file(const QString& filename, Session& session,
                         const std::function<bool()>& should_stop)
{
    const CodesDictionary codes = get_codes_dictionary();

    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly))
        throw ExportFileError(QStringLiteral("не удаётся открыть файл %1: %2")
                                  .arg(filename, file.errorString())
                                  .toStdString());
    // Each code's description in the form the store binds, converted once
    // rather than for every line.
    Descriptions descriptions;
    descriptions.reserve(codes.size());
    for (auto code = codes.cbegin(); code != codes.cend(); ++code)
        descriptions.insert(code.key(), code.value().first.toUtf8());

    // A pipe (sequential) is read as the export: a look at its first bytes
    // would wait until a whole block of them had come.
    const QByteArray head = file.isSequential() ? QByteArray() : file.peek(HEAD_SIZE);
    const ImportFormat format =
        file.isSequential() ? ImportFormat::ExportText : import_format_of(head, file.size() <= head.size());
    if (format != ImportFormat::ExportText) {
        std::unique_ptr<RowSource> rows;
        if (format == ImportFormat::Workbook) {
            file.close();
            rows = std::make_unique<WorkbookRows>(filename);
        } else {
            rows = std::make_unique<TextRows>(file);
        }
        EventsReplacement replacement(session);
        if (!read_rows(*rows, descriptions, replacement, should_stop) || (should_stop && should_stop()))
            return false;
        replacement.commit();
        return true;
    }

    ExportFileReader reader(file);
    EventsReplacement replacement(session);
    while (const std::optional<DecodedEvent> decoded = reader.next()) {
        if (should_stop && should_stop())
            return false;  // the replacement rolls back
        const auto description = descriptions.constFind(decoded->event_code);
        if (description == descriptions.constEnd())
            reader.fail_on_line(unknown_code_text(
                QStringLiteral("поле %1 («%2»)").arg(CODE_FIELD).arg(export_field_title(CODE_FIELD)),
                decoded->event_code));
        replacement.add(*decoded, *description);
    }
    if (should_stop && should_stop())
        return false;
    replacement.commit();
    return true;
}
