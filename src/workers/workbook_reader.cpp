/*
 * Turns an .xlsx file into rows of cells that the caller pulls one at a time. The constructor
 * opens the zip and reads the relations, the sheet list and the shared strings; after that next()
 * opens the chosen sheets one after another and fills the caller's row through read_row and
 * read_cell. All XML passes through a Part, which unpacks another chunk when the XML reader has
 * run dry. The parts share one zip handle, and minizip keeps a single current file per handle, so
 * a Part must be gone before the next one opens. Failures are raised through fail as
 * ExportFileError.
 */
#include "workers/workbook_reader.h"

#include "core/export_file.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <unzip.h>

#include <algorithm>

namespace {

// Bounds that no real workbook of events comes near, so that a hostile one
// ends with a message rather than with the memory or the time it asks for.
constexpr qint64 SMALL_PART_LIMIT = 16 * 1024 * 1024;          // workbook.xml, its relations
constexpr qint64 SHARED_STRINGS_LIMIT = 256 * 1024 * 1024;     // uncompressed XML
constexpr qint64 SHEET_LIMIT = qint64(8) * 1024 * 1024 * 1024;  // uncompressed XML of one sheet
// Counts the text kept rather than the XML read: QString takes two bytes a character, so this
// allows about 128 MiB of characters.
constexpr qint64 SHARED_STRINGS_MAX_CHARS = 64 * 1024 * 1024;
// XML fed without the reader finishing a token: one element or text that long.
constexpr qint64 TOKEN_LIMIT = 16 * 1024 * 1024;
// The sheet size of the .xlsx format: 1048576 rows and 16384 columns, the last being XFD.
constexpr qint64 MAX_ROW = 1048576;
constexpr int MAX_COLUMN = 16384;
// Cells beyond these columns are not kept: an event needs eleven at most.
constexpr int KEPT_COLUMNS = 64;
constexpr int CHUNK = 64 * 1024;

const QString EVENTS_SHEET = QStringLiteral("События");

// Being noreturn, it lets callers go on after a failed check without a return of their own.
[[noreturn]] void fail(const QString& text)
{
    throw ExportFileError(text.toStdString());
}

// minizip's file access through QFile: any path Qt opens (on Windows a
// name beyond the ANSI code page too).
voidpf ZCALLBACK open_file(voidpf opaque, const void*, int)
{
    // `opaque` is the QFile that the constructor has already opened; handing it back makes it the
    // stream that the other callbacks receive.
    return opaque;
}
uLong ZCALLBACK read_file(voidpf, voidpf stream, void* buffer, uLong size)
{
    const qint64 read = static_cast<QFile*>(stream)->read(static_cast<char*>(buffer), qint64(size));
    // The return type is unsigned, so a failed read (-1) has to become 0 bytes; error_file then
    // reports the failure.
    return read < 0 ? 0 : uLong(read);
}
uLong ZCALLBACK write_file(voidpf, voidpf, const void*, uLong)
{
    // The archive is opened for reading, so a write reports that nothing was written.
    return 0;
}
ZPOS64_T ZCALLBACK tell_file(voidpf, voidpf stream)
{
    return ZPOS64_T(static_cast<QFile*>(stream)->pos());
}
long ZCALLBACK seek_file(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    QFile* file = static_cast<QFile*>(stream);
    qint64 target = qint64(offset);
    // With SEEK_SET the offset is already the target. With SEEK_END and offset 0 the target is the
    // file's size.
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        target += file->pos();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        target += file->size();
    return file->seek(target) ? 0 : -1;
}
int ZCALLBACK close_file(voidpf, voidpf)
{
    // Nothing is closed here: the QFile belongs to Zip, which closes it when it is destroyed.
    return 0;
}
int ZCALLBACK error_file(voidpf, voidpf stream)
{
    return static_cast<QFile*>(stream)->error() == QFileDevice::NoError ? 0 : 1;
}

// A name without its namespace prefix ("x:row" -> "row"): the parts are read
// without namespace processing, which costs a third of a sheet's time, and
// spreadsheets that prefix their elements are read all the same.
QStringRef local(const QStringRef& name)
{
    const int colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

bool is_true(QStringView value)
{
    // XML allows both spellings of true; a missing attribute arrives empty and counts as false.
    return value == QLatin1String("1") || value == QLatin1String("true");
}

// "B5" -> 1 (column B); -1 when the reference has no letters.
int column_of_reference(QStringView reference)
{
    int column = 0;
    int letters = 0;
    for (QChar c : reference) {
        const char16_t u = c.unicode();
        if (u < u'A' || u > u'Z')
            break;
        // Letters are digits of base 26 running from A = 1 to Z = 26: "AA5" gives 1, then 1 * 26 +
        // 1 = 27, and so index 26.
        column = column * 26 + (u - u'A' + 1);
        // A fourth letter is past any real column. MAX_COLUMN makes read_cell refuse the cell, and
        // stopping here keeps a long run of letters from overflowing `column`.
        if (++letters > 3)
            return MAX_COLUMN;
    }
    return letters == 0 ? -1 : column - 1;
}

// A part's path inside the zip from a relation's target (relative to xl/,
// or absolute from the package's root).
QString part_of_target(const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml". An empty target gives a bare
    // "xl/", which read_workbook looks for later.
    return QStringLiteral("xl/") + target;
}

// The continuation sheets' names the writer gives: «События (2)» …
QString continuation_name(int number)
{
    return QStringLiteral("%1 (%2)").arg(EVENTS_SHEET).arg(number);
}

}  // namespace

// The destructor's body runs before the members are destroyed, so the handle is closed while the
// QFile it reads through still exists.
struct WorkbookReader::Zip {
    QFile file;
    unzFile handle = nullptr;
    ~Zip()
    {
        if (handle)
            unzClose(handle);
    }
};

// One part of the zip, its XML streamed a chunk at a time.
class WorkbookReader::Part {
public:
    // Makes the named part the zip's current file. An optional part that is absent leaves the
    // object closed, so exists() must be asked before next() is called.
    Part(unzFile zip, const QString& name, qint64 limit, bool optional = false) : zip_(zip), name_(name), limit_(limit)
    {
        if (unzLocateFile(zip, name.toUtf8().constData(), 0) != UNZ_OK) {
            if (optional)
                return;
            fail(QStringLiteral("в книге нет части %1").arg(name));
        }
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            fail(QStringLiteral("часть книги %1 не открывается").arg(name));
        open_ = true;
        xml.setNamespaceProcessing(false);
    }
    ~Part()
    {
        // Closes the current file of the shared handle, so it may run only if this object opened
        // it.
        if (open_)
            unzCloseCurrentFile(zip_);
    }
    bool exists() const { return open_; }
    // The element's name without its prefix.
    QStringRef name() const { return local(xml.name()); }

    // The next token; Invalid never (a failure throws), EndDocument at the end.
    QXmlStreamReader::TokenType next()
    {
        for (;;) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token != QXmlStreamReader::Invalid) {
                fed_since_token_ = 0;
                return token;
            }
            // Running out of data is the one error that is no fault of the XML: the reader goes on
            // from where it stopped once feed() has added more.
            if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                fail(QStringLiteral("часть книги %1 не является правильным XML (строка %2): %3")
                         .arg(name_)
                         .arg(xml.lineNumber())
                         .arg(xml.errorString()));
            feed();
        }
    }
    // The text up to the end of the element just started (nested elements'
    // text included), at most `max_chars` characters.
    QString element_text(int max_chars = 1024 * 1024)
    {
        QString text;
        element_text_into(text, max_chars);
        return text;
    }
    // The same into `text`, whose memory is used again (a cell's value).
    void element_text_into(QString& text, int max_chars = 1024 * 1024)
    {
        text.resize(0);
        // Depth 1 is the element already started, and the loop ends after taking its end tag. For
        // <t>a<b>c</b></t> the depth goes 1, 2, 1, 0 and the text is "ac".
        for (int depth = 1; depth > 0;) {
            switch (next()) {
            case QXmlStreamReader::StartElement: ++depth; break;
            case QXmlStreamReader::EndElement: --depth; break;
            case QXmlStreamReader::Characters: text.append(xml.text()); break;
            case QXmlStreamReader::EndDocument: fail(QStringLiteral("часть книги %1 обрывается").arg(name_));
            default: break;
            }
            if (text.size() > max_chars)
                fail(QStringLiteral("в части книги %1 текст длиннее %2 знаков").arg(name_).arg(max_chars));
        }
    }
    // Goes through element_text, so its limit on the length of text holds for skipped elements as
    // well.
    void skip_element() { element_text(); }

    QXmlStreamReader xml;

private:
    void feed()
    {
        char buffer[CHUNK];
        const int read = unzReadCurrentFile(zip_, buffer, CHUNK);
        if (read < 0)
            fail(QStringLiteral("часть книги %1 повреждена (ошибка распаковки %2)").arg(name_).arg(read));
        // The part has no more bytes although the reader still expects some, so the document is
        // cut short.
        if (read == 0)
            fail(QStringLiteral("часть книги %1 обрывается").arg(name_));
        total_ += read;
        fed_since_token_ += read;
        // Both limits are checked before the chunk is handed on, so the reader's buffer does not
        // grow past them.
        if (total_ > limit_)
            fail(QStringLiteral("часть книги %1 больше %2 байт").arg(name_).arg(limit_));
        if (fed_since_token_ > TOKEN_LIMIT)
            fail(QStringLiteral("в части книги %1 элемент длиннее %2 байт").arg(name_).arg(TOKEN_LIMIT));
        // QByteArray copies the bytes, which it must, as `buffer` ends with this call.
        xml.addData(QByteArray(buffer, read));
    }

    // Borrowed from Zip, which has to outlive this object.
    unzFile zip_;
    QString name_;
    qint64 limit_;
    bool open_ = false;
    qint64 total_ = 0;
    // Set back by next() at each token, so it grows only while one token is still incomplete.
    qint64 fed_since_token_ = 0;
};

WorkbookReader::WorkbookReader(const QString& path) : zip_(std::make_unique<Zip>()), path_(path)
{
    zip_->file.setFileName(path);
    if (!zip_->file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("не удаётся открыть файл %1: %2").arg(path, zip_->file.errorString()));
    zlib_filefunc64_def access{};
    access.zopen64_file = open_file;
    access.zread_file = read_file;
    access.zwrite_file = write_file;
    access.ztell64_file = tell_file;
    access.zseek64_file = seek_file;
    access.zclose_file = close_file;
    access.zerror_file = error_file;
    access.opaque = &zip_->file;
    // open_file ignores the path given here; the bytes come from the QFile set as `opaque` above.
    zip_->handle = unzOpen2_64(path.toUtf8().constData(), &access);
    if (!zip_->handle)
        fail(QStringLiteral("файл %1 не является книгой Excel: его zip-архив не читается").arg(path));
    read_workbook();
}

WorkbookReader::~WorkbookReader()
{
    part_.reset();  // before the zip it reads
}

// The relations come first because workbook.xml names a sheet's part only by a relation id. Each
// Part sits in a block of its own, so that it is closed before the next one opens.
void WorkbookReader::read_workbook()
{
    // Relations: id -> part, and where the shared strings lie.
    QHash<QString, QString> parts;
    // The usual place, kept when no relation of the shared strings type says otherwise.
    QString shared_strings = QStringLiteral("xl/sharedStrings.xml");
    {
        Part rels(zip_->handle, QStringLiteral("xl/_rels/workbook.xml.rels"), SMALL_PART_LIMIT);
        for (auto token = rels.next(); token != QXmlStreamReader::EndDocument; token = rels.next()) {
            if (token != QXmlStreamReader::StartElement || rels.name() != QLatin1String("Relationship"))
                continue;
            const auto attributes = rels.xml.attributes();
            const QString target = part_of_target(attributes.value(QLatin1String("Target")).toString());
            parts.insert(attributes.value(QLatin1String("Id")).toString(), target);
            // Only the end of the type is compared, since the transitional and strict forms of the
            // format begin it differently.
            if (attributes.value(QLatin1String("Type")).endsWith(QLatin1String("/sharedStrings")))
                shared_strings = target;
        }
    }
    QStringList names;
    // Runs parallel to `names`: the same index means the same sheet.
    QStringList sheet_parts;
    {
        Part workbook(zip_->handle, QStringLiteral("xl/workbook.xml"), SMALL_PART_LIMIT);
        for (auto token = workbook.next(); token != QXmlStreamReader::EndDocument; token = workbook.next()) {
            if (token != QXmlStreamReader::StartElement)
                continue;
            const auto attributes = workbook.xml.attributes();
            if (workbook.name() == QLatin1String("workbookPr")) {
                date1904_ = is_true(attributes.value(QLatin1String("date1904")));
            } else if (workbook.name() == QLatin1String("sheet")) {
                // The relation's id is r:id, whatever prefix the namespace has.
                QString id;
                for (const QXmlStreamAttribute& attribute : attributes) {
                    // The whole local name must match, so the plain attribute sheetId is not
                    // mistaken for the relation's id.
                    if (local(attribute.qualifiedName()) == QLatin1String("id"))
                        id = attribute.value().toString();
                }
                names << attributes.value(QLatin1String("name")).toString();
                sheet_parts << parts.value(id);
            }
        }
    }
    if (names.isEmpty())
        fail(QStringLiteral("в книге %1 нет листов").arg(path_));
    int first = int(names.indexOf(EVENTS_SHEET));
    if (first < 0) {
        sheet_names_ << names.front();
        sheet_parts_ << sheet_parts.front();
    } else {
        sheet_names_ << names[first];
        sheet_parts_ << sheet_parts[first];
        // Continuations are found by name, whatever their order in the book, and the first gap
        // ends the search: with (2) and (4) but no (3), sheet (4) is not read.
        for (int number = 2;; ++number) {
            const int next = int(names.indexOf(continuation_name(number)));
            if (next < 0)
                break;
            sheet_names_ << names[next];
            sheet_parts_ << sheet_parts[next];
        }
    }
    for (int i = 0; i < sheet_parts_.size(); ++i) {
        if (sheet_parts_[i] == QLatin1String("xl/"))
            fail(QStringLiteral("в книге нет части листа «%1»").arg(sheet_names_[i]));
    }
    // Has to be done before the first row is read, as cells refer to these texts by index.
    read_shared_strings(shared_strings);
}

void WorkbookReader::read_shared_strings(const QString& name)
{
    Part part(zip_->handle, name, SHARED_STRINGS_LIMIT, true);
    // A book may do without this part. The list then stays empty, and read_cell refuses any cell
    // that refers to it.
    if (!part.exists())
        return;
    qint64 chars = 0;
    for (auto token = part.next(); token != QXmlStreamReader::EndDocument; token = part.next()) {
        if (token != QXmlStreamReader::StartElement || part.name() != QLatin1String("si"))
            continue;
        // Text runs (<r><t>) are joined; phonetic hints (<rPh>) are not text.
        QString text;
        // In <si><r><t>ab</t></r><r><t>c</t></r></si> each <r> raises the depth to 2 and its end
        // lowers it again, while element_text takes each <t> with its end tag; the result is
        // "abc".
        for (int depth = 1; depth > 0;) {
            const auto inner = part.next();
            if (inner == QXmlStreamReader::StartElement) {
                if (part.name() == QLatin1String("t"))
                    text += part.element_text();
                else if (part.name() == QLatin1String("rPh"))
                    part.skip_element();
                else
                    ++depth;
            } else if (inner == QXmlStreamReader::EndElement) {
                --depth;
            } else if (inner == QXmlStreamReader::EndDocument) {
                fail(QStringLiteral("часть книги %1 обрывается").arg(name));
            }
        }
        chars += text.size();
        if (chars > SHARED_STRINGS_MAX_CHARS)
            fail(QStringLiteral("в части книги %1 больше %2 знаков").arg(name).arg(SHARED_STRINGS_MAX_CHARS));
        // An empty item is stored too, because an item's position is the index cells use.
        shared_strings_.push_back(std::move(text));
    }
}

bool WorkbookReader::next(SheetRow& row)
{
    // Goes round again when a sheet has ended, so a sheet without rows is passed over and the next
    // one is tried.
    for (;;) {
        if (!part_ && !open_next_sheet())
            return false;
        if (read_row(row))
            return true;
        // Closes the finished sheet before open_next_sheet opens another on the same handle.
        part_.reset();
    }
}

bool WorkbookReader::open_next_sheet()
{
    if (sheet_ + 1 >= sheet_parts_.size())
        return false;
    ++sheet_;
    part_ = std::make_unique<Part>(zip_->handle, sheet_parts_[sheet_], SHEET_LIMIT);
    // Row numbers start afresh in each sheet, and 0 also marks that none of its rows has been
    // read.
    row_number_ = 0;
    first_of_sheet_ = false;
    return true;
}

bool WorkbookReader::read_row(SheetRow& row)
{
    for (auto token = part_->next(); token != QXmlStreamReader::EndDocument; token = part_->next()) {
        if (token != QXmlStreamReader::StartElement || part_->name() != QLatin1String("row"))
            continue;
        const QStringView number = part_->xml.attributes().value(QLatin1String("r"));
        const qint64 previous = row_number_;
        // A row without a number follows the one before: after row 5 it is row 6. A number that
        // does not parse becomes 0 and fails the order check below.
        row_number_ = number.isEmpty() ? row_number_ + 1 : number.toLongLong();
        if (row_number_ <= previous || row_number_ > MAX_ROW)
            fail(QStringLiteral("лист «%1»: номер строки %2 не по порядку или вне листа")
                     .arg(sheet_names_[sheet_], number.toString()));
        // Goes by what was read before, not by the number: a sheet whose first row is numbered 3
        // still has its header there.
        first_of_sheet_ = previous == 0;
        row.clear();
        // Each child is read up to and including its end tag, so the first EndElement seen here is
        // the row's own.
        for (auto inner = part_->next(); inner != QXmlStreamReader::EndElement; inner = part_->next()) {
            if (inner == QXmlStreamReader::EndDocument)
                fail_on_row(QStringLiteral("лист обрывается"));
            if (inner != QXmlStreamReader::StartElement)
                continue;
            if (part_->name() == QLatin1String("c"))
                read_cell(row);
            else
                part_->skip_element();
        }
        return true;
    }
    return false;
}

void WorkbookReader::read_cell(SheetRow& row)
{
    // A copy that must live to the end of the method: `type` and `reference` point into its
    // strings and are used after the reader has moved on.
    const QXmlStreamAttributes attributes = part_->xml.attributes();
    const QStringRef type = attributes.value(QLatin1String("t"));
    const QStringRef reference = attributes.value(QLatin1String("r"));
    // A cell without a reference takes the next free column: with A to C filled the size is 3,
    // which is column D.
    int column = reference.isEmpty() ? int(row.size()) : column_of_reference(QStringView(reference.constData(), reference.size()));
    if (column < 0 || column >= MAX_COLUMN)
        fail_on_row(QStringLiteral("ячейка «%1» вне листа").arg(reference.toString()));
    // Refuses a repeated cell as well as a step back: with A to C filled, another C has index 2,
    // below the size 3.
    if (column < int(row.size()))
        fail_on_row(QStringLiteral("ячейка %1 не по порядку").arg(column_letters(column)));
    QString& value = value_;
    value.resize(0);
    QString inline_text;
    for (auto token = part_->next(); token != QXmlStreamReader::EndElement; token = part_->next()) {
        if (token == QXmlStreamReader::EndDocument)
            fail_on_row(QStringLiteral("лист обрывается"));
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (part_->name() == QLatin1String("v"))
            part_->element_text_into(value);
        else if (part_->name() == QLatin1String("is"))
            inline_text = part_->element_text();
        else
            part_->skip_element();  // a formula: its value is in <v>
    }
    // Left only now, after the cell's children are read, so that the reader stands at the cell's
    // end and read_row can go on.
    if (column >= KEPT_COLUMNS)
        return;
    SheetCell cell;
    if (type == QLatin1String("inlineStr")) {
        cell.kind = SheetCell::Kind::Text;
        cell.text = inline_text;
    } else if (type == QLatin1String("s")) {
        bool ok = false;
        // Empty, negative or other unreadable text leaves `ok` false and is refused like an index
        // past the list.
        const qulonglong index = value.toULongLong(&ok);
        if (!ok || index >= shared_strings_.size())
            fail_on_row(QStringLiteral("ячейка %1 ссылается на текст %2, которого в книге нет")
                            .arg(column_letters(column), value));
        cell.kind = SheetCell::Kind::Text;
        cell.text = shared_strings_[size_t(index)];
    } else if (type.isEmpty() || type == QLatin1String("n") || type == QLatin1String("b")) {
        // A cell without a value, such as one that is only formatted, is no error and keeps the
        // kind it was created with.
        if (!value.isEmpty()) {
            bool ok = false;
            cell.number = value.toDouble(&ok);
            if (!ok)
                fail_on_row(QStringLiteral("в ячейке %1 не число: «%2»").arg(column_letters(column), value));
            cell.kind = SheetCell::Kind::Number;
        }
    } else if (type == QLatin1String("d")) {
        // An ISO 8601 date cell: given on as the export writes a date-time.
        const QDateTime moment = QDateTime::fromString(value, Qt::ISODate);
        cell.kind = SheetCell::Kind::Text;
        // "2024-03-05T07:08:09" becomes "2024.03.05 07:08:09"; text that is no valid date is
        // passed on unchanged.
        cell.text = moment.isValid() ? moment.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss")) : value;
    } else {
        cell.kind = SheetCell::Kind::Text;  // a formula's text or an error value
        cell.text = value;
    }
    // Makes blank text count as no content, whichever of the branches above it came from.
    if (cell.kind == SheetCell::Kind::Text && cell.text.isEmpty())
        cell.kind = SheetCell::Kind::Empty;
    // Fills the columns the sheet left out. With only A present and a cell for D, the size goes
    // from 1 to 3 for B and C, and D is then added at index 3. The order check above ensures that
    // this never shortens the row.
    row.resize(size_t(column));
    row.push_back(std::move(cell));
}

QString WorkbookReader::place() const
{
    // Before the first sheet is opened `sheet_` is -1; value() then gives an empty name, where
    // indexing would be out of range.
    return QStringLiteral("лист «%1», строка %2").arg(sheet_names_.value(sheet_)).arg(row_number_);
}

void WorkbookReader::fail_on_row(const QString& reason) const
{
    fail(place() + QStringLiteral(": ") + reason);
}
