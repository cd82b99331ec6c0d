// The guide's message table against the program's sources (the rule is in
// user_guide.h).
#include "user_guide.h"

#include "support/qt_printers.h"
#include "support/temp_workdir.h"

#include <gtest/gtest.h>

// Checks that each message quoted in the user guide's table is really a text of the program.
// String literals are gathered from the sources, with neighbouring ones joined and comments
// skipped, and every quoted span is matched against them. The first two tests pin down these
// helpers on small samples; the last runs them over the real guide and sources.
TEST(GuideMessages, LiteralsAreReadAsTheCompilerJoinsThem)
{
    const struct {
        const char* source;
        QStringList literals;
    } cases[] = {
        {R"(f("Один " "два");)", {QStringLiteral("Один два")}},
        {"f(\"Один \"\n   // между ними\n   \"два\");", {QStringLiteral("Один два")}},
        {R"(f("Один", "два");)", {QStringLiteral("Один"), QStringLiteral("два")}},
        {R"(f("строка\nдалее \"в кавычках\"");)", {QStringLiteral("строка далее \"в кавычках\"")}},
        {"// \"в комментарии\"\n/* \"и здесь\" */ f('\"', \"после\");", {QStringLiteral("после")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(string_literals(QString::fromUtf8(c.source)), c.literals) << c.source;
}

TEST(GuideMessages, ASpanMatchesPieceByPiece)
{
    const QStringList literals = {QStringLiteral("Файл по адресу %1 успешно создан"),
                                  QStringLiteral("Затем повторите действие.")};
    // The "…" in the guide stands for a value filled in at run time, here %1. The pieces around it
    // must occur in one literal and in order; runs of spaces and line breaks count as one space.
    EXPECT_TRUE(is_program_text(QStringLiteral("Файл по адресу … успешно создан"), literals));
    EXPECT_TRUE(is_program_text(QStringLiteral("Затем  повторите\nдействие."), literals));
    // Pieces from different literals in one span, pieces out of order, a
    // changed word, a text that is not there at all.
    EXPECT_FALSE(is_program_text(QStringLiteral("Файл по адресу … Затем повторите действие."), literals));
    EXPECT_FALSE(is_program_text(QStringLiteral("успешно создан … Файл по адресу"), literals));
    EXPECT_FALSE(is_program_text(QStringLiteral("Файл по адресу … успешно записан"), literals));
    EXPECT_FALSE(is_program_text(QStringLiteral("Порт не найден"), literals));
}

TEST(GuideMessages, EveryMessageOfTheGuidesTableIsTheProgramsText)
{
    const QList<QStringList> rows = guide_message_rows(user_guide_text());
    // The table must be found: with no rows the loop below would check nothing and pass.
    ASSERT_FALSE(rows.isEmpty()) << "no message table (header \"| Сообщение |\") in the guide";
    const QStringList literals = source_literals(source_path(QStringLiteral("src"))) +
                                 source_literals(source_path(QStringLiteral("tools/mzo-read")));
    ASSERT_FALSE(literals.isEmpty());
    for (const QStringList& spans : rows) {
        // A row without spans would slip through the inner loop unchecked, so it is reported here.
        EXPECT_FALSE(spans.isEmpty()) << "a row of the message table without a message in backticks";
        for (const QString& span : spans)
            EXPECT_TRUE(is_program_text(span, literals)) << "not a text of the program: " << span.toStdString();
    }
}
