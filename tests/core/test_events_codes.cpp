// The message files: validation messages, dictionary contents and the loads
// made at start-up.
#include "core/events_codes.h"
#include "core/exceptions.h"
#include "support/temp_workdir.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Checks how the two message files become one dictionary from a message code to its description
// and colour, and what a faulty file is reported as. Cases write raw bytes into a TempWorkdir and
// then load them; the load is given no path, so the directory must exist first and outlive it.
// Faults arrive as two exception kinds, while the start-up load turns them into null pointers and
// printed lines.
const QByteArray GOOD_PVN = "1 red Пожар\n2 lightgreen Норма\n";
const QByteArray GOOD_MZO = "148 whitesmoke Информационное сообщение\n";

// An absent value leaves the file unwritten, while an empty array writes a file of no bytes: the
// loader words missing and empty differently.
struct Files {
    std::optional<QByteArray> pvn;
    std::optional<QByteArray> mzo;
};

void write_files(const TempWorkdir& dir, const Files& files)
{
    if (files.pvn)
        dir.write_file(PVN_MESSAGES_FILE, *files.pvn);
    if (files.mzo)
        dir.write_file(MZO_MESSAGES_FILE, *files.mzo);
}

struct FaultyCase {
    const char* name;
    Files files;
    QString message;
};

TEST(MessageFiles, FaultyFilesAreReportedWithTheFirstFaultInExactWords)
{
    // A file holding just "\n" is not empty: it has one blank line, quoted as nothing before the
    // final full stop. Lines are quoted trimmed, as "\t 7  " shows with "7". A byte-order mark
    // stays part of the code, so the "1" behind it is no number. In "148  red" the second space
    // ends an empty colour name, as unknown as "reddish".
    const FaultyCase cases[] = {
        {"both missing: PVN named first", {std::nullopt, std::nullopt},
         "Отсутствует файл messages/PVN_Messages.txt"},
        {"MZO missing", {GOOD_PVN, std::nullopt}, "Отсутствует файл messages/MZO_Messages.txt"},
        {"empty file", {GOOD_PVN, ""}, "файл messages/MZO_Messages.txt пуст"},
        {"lone line end", {"\n", GOOD_MZO},
         "Некорректные данные в файле messages/PVN_Messages.txt. "
         "Отсуствует часть параметров в строке ."},
        {"blank line between good lines", {"1 red Пожар\r\n   \r\n2 white Норма\r\n", GOOD_MZO},
         "Некорректные данные в файле messages/PVN_Messages.txt. "
         "Отсуствует часть параметров в строке ."},
        {"code only, outer whitespace removed", {GOOD_PVN, "148 white\n\t 7  \n"},
         "Некорректные данные в файле messages/MZO_Messages.txt. "
         "Отсуствует часть параметров в строке 7."},
        {"byte-order mark", {"\xEF\xBB\xBF" "1 red Пожар\n", GOOD_MZO},
         "В файле \"messages/PVN_Messages.txt\" код сообщения в строке \"\xEF\xBB\xBF"
         "1 red Пожар\" не является числом"},
        {"code not a number", {"1 red Пожар\r12a red Пожар\r", GOOD_MZO},
         "В файле \"messages/PVN_Messages.txt\" код сообщения в строке \"12a red Пожар\" "
         "не является числом"},
        {"code beyond 64 bits", {"99999999999999999999 red Пожар\n", GOOD_MZO},
         "В файле \"messages/PVN_Messages.txt\" код сообщения в строке "
         "\"99999999999999999999 red Пожар\" не является числом"},
        {"two spaces after the code", {GOOD_PVN, "148  red Пожар\n"},
         "В файле \"messages/MZO_Messages.txt\" rgb-код цвета в строке \"148  red Пожар\" "
         "отсуствует в программе"},
        {"unknown colour", {GOOD_PVN, "148 reddish Пожар"},
         "В файле \"messages/MZO_Messages.txt\" rgb-код цвета в строке \"148 reddish Пожар\" "
         "отсуствует в программе"},
        {"transparent is no SVG keyword", {GOOD_PVN, "148 transparent"},
         "В файле \"messages/MZO_Messages.txt\" rgb-код цвета в строке \"148 transparent\" "
         "отсуствует в программе"},
    };
    for (const FaultyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // False gives a directory without message files, which the first case relies on; a new one
        // per case keeps earlier files out.
        TempWorkdir dir(false);
        write_files(dir, c.files);
        try {
            get_codes_dictionary();
            ADD_FAILURE() << "no failure";
        } catch (const IncorrectMessageFileException& e) {
            EXPECT_EQ(e.message, c.message);
        }
    }
}

// Not one of the five fixed texts, but named by file and line all the same:
// an editor's code page or a tab is what a user most often brings in.
TEST(MessageFiles, TextThatCannotBeReadOrCutFailsWithAFormatErrorNamingFileAndLine)
{
    const FaultyCase cases[] = {
        {"invalid UTF-8",
         {"1 red \xFF\xFE\n", GOOD_MZO},
         "Файл messages/PVN_Messages.txt не является текстом в кодировке UTF-8: строка 1 записана в другой "
         "кодировке. Сохраните файл в кодировке UTF-8"},
        {"a Windows-1251 line among UTF-8 ones",
         {GOOD_PVN, "148 white Информация\r\n150 red \xCF\xEE\xE6\xE0\xF0\r\n"},
         "Файл messages/MZO_Messages.txt не является текстом в кодировке UTF-8: строка 2 записана в другой "
         "кодировке. Сохраните файл в кодировке UTF-8"},
        {"UTF-8 cut in the middle of a character",
         {GOOD_PVN, "148 white \xD0"},
         "Файл messages/MZO_Messages.txt не является текстом в кодировке UTF-8: строка 1 записана в другой "
         "кодировке. Сохраните файл в кодировке UTF-8"},
        {"tab instead of a space",
         {"1\tred\n", GOOD_MZO},
         "В файле \"messages/PVN_Messages.txt\" строку \"1\tred\" нельзя разделить пробелами на код и цвет: "
         "между частями строки должен стоять один пробел, а не знак табуляции"},
    };
    for (const FaultyCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkdir dir(false);
        write_files(dir, c.files);
        try {
            get_codes_dictionary();
            ADD_FAILURE() << "no failure";
        } catch (const MessageFileFormatError& e) {
            EXPECT_EQ(QString::fromStdString(e.what()), c.message);
        }
    }
}

TEST(MessageFiles, EntriesAreCutAtSingleSpacesAndLaterEntriesWin)
{
    TempWorkdir dir(false);
    // Only the first two spaces of a trimmed line cut it, so "Пожар в зоне" keeps its inner spaces
    // and the extra space in "3 white  Норма" stays in the description. A lone CR must end a line
    // too, or the text after "Второе" would run into that description. Code 7 shows a later line
    // winning within a file, and 148 the MZO file winning over the PVN file.
    write_files(dir, {"  1 red Пожар в зоне  \n"
                      "2 LightGreen\n"
                      "3 white  Норма\n"
                      "-5 Orange Внимание\n"
                      "+9 red\n"
                      "7 red Первое\r\n"
                      "7 yellow Второе\r"
                      "148 red Из ПВН",
                      "148 whitesmoke Информационное сообщение\n"});
    const CodesDictionary expected{
        {1, {"Пожар в зоне", "red"}},
        {2, {"", "LightGreen"}},
        {3, {" Норма", "white"}},
        {-5, {"Внимание", "Orange"}},
        {9, {"", "red"}},
        {7, {"Второе", "yellow"}},
        {148, {"Информационное сообщение", "whitesmoke"}},
    };
    EXPECT_EQ(get_codes_dictionary(), expected);
}

TEST(MessageFiles, ContentsGivenAsBytesAddToTheDictionaryAndQuoteTheGivenName)
{
    CodesDictionary dictionary{{148, {"Старое", "red"}}, {5, {"Остаётся", "white"}}};
    // New entries merge into the old ones: 148 is overwritten, 5 is kept and -2 is added with an
    // empty description.
    add_message_file_entries("148 whitesmoke Новое\r\n-2 Gold\n", MZO_MESSAGES_FILE, dictionary);
    const CodesDictionary expected{
        {148, {"Новое", "whitesmoke"}}, {5, {"Остаётся", "white"}}, {-2, {"", "Gold"}}};
    EXPECT_EQ(dictionary, expected);

    // No file of this name is made: the contents come from the argument, and the name is quoted in
    // the error.
    const QString name = QStringLiteral("другое/имя.txt");
    try {
        add_message_file_entries("", name, dictionary);
        ADD_FAILURE() << "no failure";
    } catch (const IncorrectMessageFileException& e) {
        EXPECT_EQ(e.message, "файл другое/имя.txt пуст");
    }
    EXPECT_THROW(add_message_file_entries("1 red \xD0", name, dictionary), MessageFileFormatError);
}

TEST(MessageFiles, ShippedFilesCoverTheDocumentedCodeRanges)
{
    TempWorkdir dir(true);
    const CodesDictionary codes = get_codes_dictionary();
    // Absent codes are gathered first, so a single failure tells how many of the 121 codes (60 +
    // 61) are missing.
    QList<qint64> missing;
    for (qint64 code = 1; code <= 60; ++code)
        if (!codes.contains(code))
            missing.append(code);
    for (qint64 code = 100; code <= 160; ++code)
        if (!codes.contains(code))
            missing.append(code);
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " codes missing";
    ASSERT_TRUE(codes.contains(148));
    EXPECT_FALSE(codes[148].first.isEmpty());
}

TEST(MessageFiles, StartupLoadsPrintErrorOncePerFailedLoad)
{
    {
        TempWorkdir dir(false);
        dir.write_file(PVN_MESSAGES_FILE, GOOD_PVN);
        // Capture has to start before the load; reading it back also ends it, which lets the
        // second block start its own.
        testing::internal::CaptureStdout();
        const StartupDictionaries loads = load_startup_dictionaries();
        // Both loads fail although the PVN file is good, since the MZO file is missing: one file
        // alone gives no partial dictionary.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "ошибка\nошибка\n");
        EXPECT_EQ(loads.store, nullptr);
        EXPECT_EQ(loads.table, nullptr);
    }
    {
        TempWorkdir dir(true);
        testing::internal::CaptureStdout();
        const StartupDictionaries loads = load_startup_dictionaries();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // Stops the test on null, because the lines below dereference both pointers.
        ASSERT_NE(loads.store, nullptr);
        ASSERT_NE(loads.table, nullptr);
        EXPECT_EQ(*loads.store, *loads.table);
        EXPECT_TRUE(loads.store->contains(148));
    }
}

}  // namespace
