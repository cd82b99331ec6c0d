#include "workers/file_exchange.h"

#include "core/events_codes.h"
#include "core/export_file.h"
#include "store/event_stream.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>

namespace {

// The export line's field that holds the event code.
constexpr int CODE_FIELD = export_field_of(column_of(&DecodedEvent::event_code));

}  // namespace

void write_data_to_file(const QString& filename, Session& session)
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
    for_each_event(session, [&writer](const Event& event) {
        writer.write(event);
        return true;
    });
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
    QHash<qint64, QByteArray> descriptions;
    descriptions.reserve(codes.size());
    for (auto code = codes.cbegin(); code != codes.cend(); ++code)
        descriptions.insert(code.key(), code.value().first.toUtf8());

    ExportFileReader reader(file);
    EventsReplacement replacement(session);
    while (const std::optional<DecodedEvent> decoded = reader.next()) {
        if (should_stop && should_stop())
            return false;  // the replacement rolls back
        const auto description = descriptions.constFind(decoded->event_code);
        if (description == descriptions.constEnd())
            reader.fail_on_line(QStringLiteral("поле %1 («%2»): код события %3 отсутствует в файлах "
                                               "сообщений \"%4\" и \"%5\"")
                                    .arg(CODE_FIELD)
                                    .arg(export_field_title(CODE_FIELD))
                                    .arg(decoded->event_code)
                                    .arg(PVN_MESSAGES_FILE, MZO_MESSAGES_FILE));
        replacement.add(*decoded, *description);
    }
    if (should_stop && should_stop())
        return false;
    replacement.commit();
    return true;
}
