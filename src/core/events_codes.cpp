#include "core/events_codes.h"

#include "core/exceptions.h"
#include "core/text_lines.h"
#include "core/utf8_text.h"
#include "core/whole_number.h"

#include <QFile>
#include <QSet>
#include <QStringList>

#include <iostream>
#include <utility>

namespace {

// The 147 colour keywords of SVG 1.1. QColor::colorNames() also lists
// "transparent", which is no keyword, so the set is spelled out here.
const QSet<QString>& svg_colour_names()
{
    static const QSet<QString> names{
        "aliceblue", "antiquewhite", "aqua", "aquamarine", "azure", "beige", "bisque", "black",
        "blanchedalmond", "blue", "blueviolet", "brown", "burlywood", "cadetblue", "chartreuse",
        "chocolate", "coral", "cornflowerblue", "cornsilk", "crimson", "cyan", "darkblue",
        "darkcyan", "darkgoldenrod", "darkgray", "darkgreen", "darkgrey", "darkkhaki",
        "darkmagenta", "darkolivegreen", "darkorange", "darkorchid", "darkred", "darksalmon",
        "darkseagreen", "darkslateblue", "darkslategray", "darkslategrey", "darkturquoise",
        "darkviolet", "deeppink", "deepskyblue", "dimgray", "dimgrey", "dodgerblue", "firebrick",
        "floralwhite", "forestgreen", "fuchsia", "gainsboro", "ghostwhite", "gold", "goldenrod",
        "gray", "grey", "green", "greenyellow", "honeydew", "hotpink", "indianred", "indigo",
        "ivory", "khaki", "lavender", "lavenderblush", "lawngreen", "lemonchiffon", "lightblue",
        "lightcoral", "lightcyan", "lightgoldenrodyellow", "lightgray", "lightgreen", "lightgrey",
        "lightpink", "lightsalmon", "lightseagreen", "lightskyblue", "lightslategray",
        "lightslategrey", "lightsteelblue", "lightyellow", "lime", "limegreen", "linen",
        "magenta", "maroon", "mediumaquamarine", "mediumblue", "mediumorchid", "mediumpurple",
        "mediumseagreen", "mediumslateblue", "mediumspringgreen", "mediumturquoise",
        "mediumvioletred", "midnightblue", "mintcream", "mistyrose", "moccasin", "navajowhite",
        "navy", "oldlace", "olive", "olivedrab", "orange", "orangered", "orchid",
        "palegoldenrod", "palegreen", "paleturquoise", "palevioletred", "papayawhip",
        "peachpuff", "peru", "pink", "plum", "powderblue", "purple", "red", "rosybrown",
        "royalblue", "saddlebrown", "salmon", "sandybrown", "seagreen", "seashell", "sienna",
        "silver", "skyblue", "slateblue", "slategray", "slategrey", "snow", "springgreen",
        "steelblue", "tan", "teal", "thistle", "tomato", "turquoise", "violet", "wheat", "white",
        "whitesmoke", "yellow", "yellowgreen",
    };
    return names;
}

// The file's lines as text, every one decoded before any is examined, so
// that a file that is not UTF-8 is reported as such wherever the fault lies;
// the message names the first line that is not (numbered from 1), since an
// editor that saved the file in another code page changed only some lines.
// A byte-order mark is kept as a character, so it becomes part of the first
// line's first word.
QStringList decode_lines(const QByteArray& bytes, const QString& txt_file)
{
    QStringList lines;
    for (const QByteArray& line : split_lines(bytes)) {
        Utf8Text decoded = decode_utf8(line);
        if (!decoded.valid)
            throw MessageFileFormatError(
                QStringLiteral("Файл %1 не является текстом в кодировке UTF-8: строка %2 записана в другой "
                               "кодировке. Сохраните файл в кодировке UTF-8")
                    .arg(txt_file)
                    .arg(lines.size() + 1)
                    .toStdString());
        lines.append(std::move(decoded.text));
    }
    return lines;
}

// Words between runs of whitespace, as QChar::isSpace sees it (the same
// whitespace that trimmed() removes).
QStringList split_words(const QString& line)
{
    QStringList words;
    int start = -1;
    for (int i = 0; i <= line.size(); ++i) {
        const bool space = i == line.size() || line.at(i).isSpace();
        if (!space && start < 0)
            start = i;
        else if (space && start >= 0) {
            words.append(line.mid(start, i - start));
            start = -1;
        }
    }
    return words;
}

// Only a tab (or another blank that is not a space) between the parts
// brings a line here.
MessageFileFormatError cannot_cut(const QString& txt_file, const QString& line)
{
    return MessageFileFormatError(
        QStringLiteral("В файле \"%1\" строку \"%2\" нельзя разделить пробелами на код и цвет: между частями "
                       "строки должен стоять один пробел, а не знак табуляции")
            .arg(txt_file, line)
            .toStdString());
}

void read_entry(const QString& raw_line, const QString& txt_file, CodesDictionary& dictionary)
{
    const QString line = raw_line.trimmed();
    const QStringList words = split_words(raw_line);
    if (words.size() < 2)
        throw IncorrectMessageFileException(
            QStringLiteral("Некорректные данные в файле %1. Отсуствует часть параметров в строке %2.")
                .arg(txt_file, line));
    // A number beyond 64 bits cannot be a code either: the same message.
    if (read_whole_number(words.first()).status != WholeNumberText::Status::Number)
        throw IncorrectMessageFileException(
            QStringLiteral("В файле \"%1\" код сообщения в строке \"%2\" не является числом")
                .arg(txt_file, line));

    // Cut at the first two single spaces; runs of spaces are not merged.
    const int first_space = line.indexOf(QLatin1Char(' '));
    if (first_space < 0)
        throw cannot_cut(txt_file, line);
    const int second_space = line.indexOf(QLatin1Char(' '), first_space + 1);
    const QString code_text = line.left(first_space);
    const QString colour = second_space < 0 ? line.mid(first_space + 1)
                                            : line.mid(first_space + 1, second_space - first_space - 1);
    const QString description = second_space < 0 ? QStringLiteral("") : line.mid(second_space + 1);

    if (!svg_colour_names().contains(colour.toLower()))
        throw IncorrectMessageFileException(
            QStringLiteral("В файле \"%1\" rgb-код цвета в строке \"%2\" отсуствует в программе")
                .arg(txt_file, line));

    // The code text differs from the first word only when a tab, not a
    // space, follows the code.
    const WholeNumberText code = read_whole_number(code_text);
    if (code.status != WholeNumberText::Status::Number)
        throw cannot_cut(txt_file, line);
    dictionary.insert(code.value, {description, colour});
}

void read_message_file(const QString& txt_file, CodesDictionary& dictionary)
{
    QFile file(txt_file);
    if (!file.open(QIODevice::ReadOnly))
        throw IncorrectMessageFileException(QStringLiteral("Отсутствует файл %1").arg(txt_file));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw IncorrectMessageFileException(QStringLiteral("Отсутствует файл %1").arg(txt_file));
    add_message_file_entries(bytes, txt_file, dictionary);
}

std::shared_ptr<const CodesDictionary> load_or_report()
{
    try {
        return std::make_shared<const CodesDictionary>(get_codes_dictionary());
    } catch (const std::exception&) {
        std::cout << "ошибка" << std::endl;
        return nullptr;
    }
}

}  // namespace

CodesDictionary get_codes_dictionary()
{
    return get_codes_dictionary(QStringLiteral("messages"));
}

CodesDictionary get_codes_dictionary(const QString& messages_dir)
{
    CodesDictionary dictionary;
    for (const QString& txt_file : {PVN_MESSAGES_FILE, MZO_MESSAGES_FILE})
        read_message_file(messages_dir + txt_file.mid(txt_file.indexOf(QLatin1Char('/'))), dictionary);
    return dictionary;
}

QString message_file_failure_text(const QString& message)
{
    return message + QStringLiteral(". ") + QStringLiteral("\n") +
           QStringLiteral(" Устраните ошибку и перезапустите программу.");
}

void add_message_file_entries(const QByteArray& contents, const QString& txt_file,
                              CodesDictionary& dictionary)
{
    const QStringList lines = decode_lines(contents, txt_file);
    if (lines.isEmpty())
        throw IncorrectMessageFileException(QStringLiteral("файл %1 пуст").arg(txt_file));
    for (const QString& line : lines)
        read_entry(line, txt_file, dictionary);
}

StartupDictionaries load_startup_dictionaries()
{
    StartupDictionaries loads;
    loads.store = load_or_report();
    loads.table = load_or_report();
    return loads;
}
