/*
 * Two extractors and a matcher: one side pulls picture names and message spans out of the guide's
 * Markdown, the other pulls string literals out of the C++ sources, and is_program_text() looks
 * for a span in those literals. Both sides pass through blanks_as_one(), so differences in spacing
 * or line wrapping don't affect a match. The functions keep no state between calls apart from
 * their compiled patterns.
 */
#include "user_guide.h"

#include "support/temp_workdir.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString ELLIPSIS = QStringLiteral("…");
constexpr int SHORTEST_PIECE = 2;

QString blanks_as_one(const QString& text)
{
    return text.simplified();
}

// A literal's escapes read; what the guide cannot show (a tab, a line end)
// becomes a blank.
QString unescaped(const QString& body)
{
    QString out;
    for (int i = 0; i < body.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (body[i] != QLatin1Char('\\') || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        // Stepping over the escaped character keeps it from being read again: an escaped backslash
        // followed by n gives a backslash and an n, not a blank.
        const QChar next = body[++i];
        if (next == QLatin1Char('n') || next == QLatin1Char('t') || next == QLatin1Char('r'))
            out += QLatin1Char(' ');
        else
            out += next;
    }
    return out;
}

}  // namespace

QString read_text_file(const QString& path)
{
    QFile file(path);
    // A file that can't be opened reads as empty text, so callers find no rows or literals in it
    // and get no error.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString user_guide_text()
{
    return read_text_file(source_path(QStringLiteral("docs/руководство-пользователя.md")));
}

QStringList guide_picture_names(const QString& guide)
{
    static const QRegularExpression link(QStringLiteral(R"(!\[[^\]]*\]\(images/([^)/\s]+)\.png\))"));
    QStringList names;
    for (auto it = link.globalMatch(guide); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!names.contains(name))
            names << name;
    }
    return names;
}

QList<QStringList> guide_message_rows(const QString& guide)
{
    static const QRegularExpression span(QStringLiteral("`([^`]+)`"));
    QList<QStringList> rows;
    bool in_table = false;
    for (const QString& line : guide.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("| Сообщение |"))) {
            in_table = true;
            continue;
        }
        if (!in_table)
            continue;
        if (!line.startsWith(QLatin1Char('|'))) {
            in_table = false;
            continue;
        }
        if (line.startsWith(QStringLiteral("|---")))
            continue;
        // The line starts with a bar, so field 0 is the empty text before it and field 1 is the
        // first cell.
        const QString first_cell = line.section(QLatin1Char('|'), 1, 1);
        QStringList spans;
        for (auto it = span.globalMatch(first_cell); it.hasNext();)
            spans << it.next().captured(1);
        rows << spans;
    }
    return rows;
}

// One pattern finds comments, character literals and strings in a single pass, so whichever starts
// first takes its whole text: the slashes in "a//b" start no comment, and a quote inside a comment
// starts no string.
QStringList string_literals(const QString& source)
{
    // Comments, character literals and string literals, in source order.
    static const QRegularExpression token(QStringLiteral(
        R"re((//[^\n]*|/\*.*?\*/)|('(?:[^'\\\n]|\\.)+')|"((?:[^"\\\n]|\\.)*)")re"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression only_blanks(QStringLiteral(R"(^\s*$)"));
    QStringList literals;
    int literal_end = -1;  // where the last literal ended; -1 after code
    int scanned = 0;
    for (auto it = token.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const bool only_blanks_between =
            only_blanks.match(source.mid(scanned, match.capturedStart() - scanned)).hasMatch();
        if (!only_blanks_between)
            literal_end = -1;
        scanned = match.capturedEnd();
        if (match.capturedLength(1) > 0)
            continue;  // a comment keeps adjacent literals adjacent
        if (match.capturedLength(2) > 0) {
            literal_end = -1;
            continue;
        }
        const QString text = unescaped(match.captured(3));
        if (literal_end >= 0 && !literals.isEmpty())
            literals.last() += text;
        else
            literals << text;
        literal_end = scanned;
    }
    // Done after joining, since trimming each part first would turn "a " "b" into ab.
    for (QString& literal : literals)
        literal = blanks_as_one(literal);
    return literals;
}

QStringList source_literals(const QString& src_dir)
{
    QStringList literals;
    QDirIterator files(src_dir, {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.h.in")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        literals += string_literals(read_text_file(files.next()));
    return literals;
}

bool is_program_text(const QString& span, const QStringList& literals)
{
    QStringList pieces;
    for (const QString& raw_piece : span.split(ELLIPSIS)) {
        const QString piece = blanks_as_one(raw_piece);
        if (piece.size() >= SHORTEST_PIECE)
            pieces << piece;
    }
    // Taking the earliest place for each piece leaves the most room for the rest. For "Порт …
    // занят" and the literal "Порт %1 занят", the first piece is found at 0, the search goes on
    // from 4, and the second is found at 8.
    return std::any_of(literals.begin(), literals.end(), [&pieces](const QString& literal) {
        int from = 0;
        for (const QString& piece : pieces) {
            const int at = literal.indexOf(piece, from);
            if (at < 0)
                return false;
            from = at + piece.size();
        }
        return true;
    });
}
