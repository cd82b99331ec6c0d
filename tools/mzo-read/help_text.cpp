/*
 * Chooses the language of the help and builds its text. The language comes from the system's
 * interface languages on Windows and from the locale variables elsewhere; the caller passes the
 * result on to the text builder, which looks up no locale itself. Both texts describe the same
 * options and exit statuses, so a change to one belongs in the other as well. The scan timeout is
 * filled in from its constant, while the other defaults and the status numbers are typed out and
 * must be kept in step with the code by hand.
 */
#include "help_text.h"

#include "read_arguments.h"

#include <QLocale>
#include <QStringList>

bool russian_locale()
{
#ifdef Q_OS_WIN
    const QStringList languages = QLocale::system().uiLanguages();
    // The list is in order of preference, so "en-US", "ru-RU" gives English although Russian is
    // present. An empty list also gives English, and first() must not be called on it.
    return !languages.isEmpty() && languages.first().startsWith(QLatin1String("ru"));
#else
    // The order is the precedence POSIX gives these variables, with LC_ALL overriding the others.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        // The first value that is not empty decides, even when it is not Russian: LC_ALL=C with
        // LANG=ru_RU.UTF-8 returns false at LC_ALL and never looks at LANG. With LC_ALL set but
        // empty and LC_MESSAGES unset, the same LANG is reached and returns true.
        if (!value.isEmpty())
            return value.startsWith(QLatin1String("ru"));
    }
    return false;
#endif
}

QString help_text(bool russian)
{
    // count() drops the unit, and both texts print the number as milliseconds, so the constant has
    // to stay in milliseconds.
    const QString timeout = QString::number(DEFAULT_SCAN_TIMEOUT.count());
    // The pieces below join into one literal, so each line needs its own \n. Descriptions start at
    // column 22, and continuation lines are padded with as many spaces to stay aligned. The %1 is
    // the place arg() fills; another % followed by a digit in the text would be taken for a place
    // marker too.
    if (russian)
        return QStringLiteral(
                   "Чтение журналов МЗО-И без окна программы.\n"
                   "\n"
                   "  mzo-read --port ПОРТ --units АДРЕСА --out ФАЙЛ [--db ФАЙЛ] [--messages ПАПКА]\n"
                   "           [--no-archive] [--trace]\n"
                   "      Считывает весь журнал каждого МЗО-И из списка, как кнопка «Считать», и\n"
                   "      записывает все события в ФАЙЛ в формате экспорта программы\n"
                   "      (ФАЙЛ с окончанием .xlsx — книга Excel).\n"
                   "  mzo-read --port ПОРТ --scan [--units АДРЕСА] [--timeout МС] [--trace]\n"
                   "      Опрашивает тип устройства по каждому адресу (по умолчанию 1-40) и\n"
                   "      выводит адреса, на которых отвечает МЗО-И. Журналы не читаются.\n"
                   "\n"
                   "  --port ПОРТ         последовательный порт линии (COM5, ttyUSB0, /dev/ttyUSB0)\n"
                   "  --units АДРЕСА      адреса через запятую или диапазоны: \"1, 3, 9-13\"\n"
                   "  --out ФАЙЛ          файл для событий (заменяется целиком)\n"
                   "  --db ФАЙЛ           база данных для чтения; её события удаляются в начале,\n"
                   "                      как окно очищает sqlite.db; без него используется своя\n"
                   "                      временная база (sqlite.db программы не затрагивается)\n"
                   "  --messages ПАПКА    папка с PVN_Messages.txt и MZO_Messages.txt (по умолчанию messages)\n"
                   "  --no-archive        не сохранять чтение в архиве чтений\n"
                   "                      (Документы/Журнал МЗО-И/Архив)\n"
                   "  --timeout МС        ожидание ответа при опросе, мс (по умолчанию %1)\n"
                   "  --trace             каждый запрос и ответ на линии в поток ошибок, как в окне\n"
                   "                      «Обмен с устройствами»\n"
                   "  --help              эта справка\n"
                   "\n"
                   "Коды завершения: 0 все МЗО-И считаны успешно (опрос: МЗО-И найден), 1 чтение\n"
                   "МЗО-И не удалось (опрос: МЗО-И не найден), 2 неверные аргументы, 3 ошибка в\n"
                   "файлах сообщений, 4 порт не открывается или отказал во время чтения (тогда\n"
                   "файл событий записан и содержит прочитанное до отказа), 5 не удаётся\n"
                   "использовать базу данных, файл событий или журнал работы, 6 чтение прервано\n"
                   "(Ctrl+C): файл событий не записан, своя временная база удалена, база --db\n"
                   "сохраняет прочитанное.\n")
            .arg(timeout);
    // Reached for every language but Russian. The button, window and folder names stay in Russian
    // here, since they are quoted as the user sees them in the program and on disk. The single %1
    // is filled as in the Russian text.
    return QStringLiteral(
               "Reads the logs of МЗО-И units without the program's window.\n"
               "\n"
               "  mzo-read --port PORT --units UNITS --out FILE [--db FILE] [--messages DIR]\n"
               "           [--no-archive] [--trace]\n"
               "      Reads the whole log of every listed unit, as the \"Считать\" button does,\n"
               "      and writes every event to FILE in the program's export format\n"
               "      (an Excel workbook for a FILE ending in .xlsx).\n"
               "  mzo-read --port PORT --scan [--units UNITS] [--timeout MS] [--trace]\n"
               "      Asks each address (1-40 by default) for its unit type and lists the\n"
               "      addresses where a МЗО-И unit answers. No log is read.\n"
               "\n"
               "  --port PORT         serial port of the line (COM5, ttyUSB0, /dev/ttyUSB0)\n"
               "  --units UNITS       addresses separated by commas, or ranges: \"1, 3, 9-13\"\n"
               "  --out FILE          file for the events (replaced as a whole)\n"
               "  --db FILE           database to read into; its events are deleted at the\n"
               "                      start, as the window empties sqlite.db; without it a\n"
               "                      temporary one of its own (sqlite.db is not touched)\n"
               "  --messages DIR      folder with PVN_Messages.txt and MZO_Messages.txt (default: messages)\n"
               "  --no-archive        the reading is not kept in the archive of readings\n"
               "                      (Documents/Журнал МЗО-И/Архив)\n"
               "  --timeout MS        reply timeout of the scan, ms (default %1)\n"
               "  --trace             every request and reply on the line to the error stream,\n"
               "                      as the window \"Обмен с устройствами\" shows them\n"
               "  --help              this text\n"
               "\n"
               "Exit status: 0 every unit read successfully (scan: a МЗО-И unit answered),\n"
               "1 a unit's reading failed (scan: none answered), 2 bad arguments, 3 message\n"
               "files, 4 the port cannot be opened or failed during the reading (the output\n"
               "file is then written and holds what was read before the failure), 5 the\n"
               "database, the output file or the activity log cannot be used, 6 the reading\n"
               "was interrupted (Ctrl+C): the output file was not written, a temporary\n"
               "database of its own was removed, a --db database keeps what was read.\n")
        .arg(timeout);
}
