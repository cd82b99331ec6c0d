#include "core/events_codes.h"

#include "core/exceptions.h"

#include <QFile>
#include <QSet>
#include <QStringList>
#include <QTextCodec>

#include <iostream>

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

// The whole file as text. A byte-order mark is kept as a character, so it
// becomes part of the first line's first word.
QString decode_utf8(const QByteArray& bytes, const QString& txt_file)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        throw MessageFileFormatError("Файл " + txt_file.toStdString() +
                                     " не является текстом в кодировке UTF-8");
    return text;
}

// Lines ended by LF, CR LF or CR; a final line end starts no further line.
QStringList split_lines(const QString& text)
{
    QStringList lines;
    int start = 0;
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start));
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

bool is_whole_number(const QString& word)
{
    const int first_digit = word.startsWith(QLatin1Char('+')) || word.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (word.size() <= first_digit)
        return false;
    for (int i = first_digit; i < word.size(); ++i)
        if (word.at(i) < QLatin1Char('0') || word.at(i) > QLatin1Char('9'))
            return false;
    // A number beyond 64 bits cannot be a code either.
    bool ok = false;
    word.toLongLong(&ok);
    return ok;
}

MessageFileFormatError cannot_cut(const QString& txt_file, const QString& line)
{
    return MessageFileFormatError("В файле \"" + txt_file.toStdString() + "\" строку \"" +
                                  line.toStdString() + "\" нельзя разделить пробелами на код и цвет");
}

void read_entry(const QString& raw_line, const QString& txt_file, CodesDictionary& dictionary)
{
    const QString line = raw_line.trimmed();
    const QStringList words = split_words(raw_line);
    if (words.size() < 2)
        throw IncorrectMessageFileException(
            QStringLiteral("Некорректные данные в файле %1. Отсуствует часть параметров в строке %2.")
                .arg(txt_file, line));
    if (!is_whole_number(words.first()))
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
    bool ok = false;
    const qint64 code = code_text.trimmed().toLongLong(&ok);
    if (!ok)
        throw cannot_cut(txt_file, line);
    dictionary.insert(code, {description, colour});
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
    CodesDictionary dictionary;
    for (const QString& txt_file : {PVN_MESSAGES_FILE, MZO_MESSAGES_FILE})
        read_message_file(txt_file, dictionary);
    return dictionary;
}

void add_message_file_entries(const QByteArray& contents, const QString& txt_file,
                              CodesDictionary& dictionary)
{
    const QStringList lines = split_lines(decode_utf8(contents, txt_file));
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
