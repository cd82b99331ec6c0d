// The activity log: record layout in both outputs, roll-over, failures.
#include "log/log_file_sink.h"
#include "log/logs_configs.h"
#include "support/file_contents.h"
#include "support/stream_capture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <functional>
#include <thread>
#include <vector>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
const QByteArray EOL = "\r\n";
#else
const QByteArray EOL = "\n";
#endif

const QRegularExpression RECORD_LINE(
    QStringLiteral(R"re(^"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d) - \[([A-Z]+)\] - (.*)"$)re"));

// Lines of a log output, without their line ends.
QStringList record_lines(const QByteArray& bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(QString::fromLatin1(EOL));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Bytes a one-line record takes: the marks, the fixed-width time, the
// separators, the level, the message and the line end.
long long record_size(const QString& level, const QString& message)
{
    return 1 + 19 + 4 + level.size() + 4 + message.toUtf8().size() + 1 + EOL.size();
}

class LogTest : public ::testing::Test {
protected:
    void roll_over_past(const std::function<void()>& block, const std::function<void()>& unblock);

    QString log_dir() const { return dir_.filePath(QStringLiteral("logs")); }
    QString log_file(const QString& suffix = QString()) const
    {
        return QDir(log_dir()).filePath(QStringLiteral("mzo.log") + suffix);
    }

    QTemporaryDir dir_;
    StreamCapture error_stream_{stderr};
};

TEST_F(LogTest, RecordsHaveTheLayoutInBothOutputsAndDebugIsDropped)
{
    config_logs(log_dir());
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    struct Case {
        void (*write)(const QString&);
        QString level;
        QString message;
    };
    const std::vector<Case> cases = {
        {log_info, "INFO", QStringLiteral("Старт работы программы")},
        {log_warning, "WARNING", QStringLiteral("Порт \"COM3\" занят: ёЁ №")},
        {log_error, "ERROR", QStringLiteral("  пробелы по краям  ")},
    };
    for (const Case& c : cases)
        c.write(c.message);
    spdlog::default_logger_raw()->debug("отладочная запись");
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    const QByteArray file_bytes = read_bytes(log_file());
    EXPECT_FALSE(file_bytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
    const QStringList lines = record_lines(file_bytes);
    ASSERT_EQ(lines.size(), int(cases.size())) << file_bytes.toStdString();
    for (int i = 0; i < lines.size(); ++i) {
        const auto match = RECORD_LINE.match(lines[i]);
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        const QDateTime made = QDateTime::fromString(match.captured(1), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        EXPECT_TRUE(made >= before.addMSecs(-before.time().msec()) && made <= after) << lines[i].toStdString();
        EXPECT_EQ(match.captured(2), cases[i].level);
        EXPECT_EQ(match.captured(3), cases[i].message);
    }
    // The error stream gets the very same records.
    EXPECT_EQ(error_stream_.text(), file_bytes);
}

TEST_F(LogTest, MessageWithLineBreakSpansTwoLines)
{
    config_logs(log_dir());
    log_error(QStringLiteral("Ошибка чтения\nModbus: Connection timed out"));

    const QStringList lines = record_lines(read_bytes(log_file()));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"re(^"\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d - \[ERROR\] - Ошибка чтения$)re"))
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("Modbus: Connection timed out\""));
}

TEST_F(LogTest, LogDirectoryIsCreatedOnlyAsLastLevelAndFileIsAppended)
{
    config_logs(log_dir());
    log_info(QStringLiteral("первый запуск"));
    config_logs(log_dir());
    log_info(QStringLiteral("второй запуск"));
    const QStringList lines = record_lines(read_bytes(log_file()));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("первый запуск\"")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("второй запуск\"")));

    EXPECT_THROW(config_logs(dir_.filePath(QStringLiteral("missing/logs"))), std::exception);
    QFile blocker(dir_.filePath(QStringLiteral("file_not_dir")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(config_logs(blocker.fileName()), std::exception);
}

TEST_F(LogTest, RollOverKeepsFiveBackupsNewestFirst)
{
    // Every record has the same size; with a limit of three records' worth
    // each file holds two: the third record would reach the limit.
    const auto message = [](int n) { return QStringLiteral("запись %1").arg(n, 2, 10, QLatin1Char('0')); };
    config_logs(log_dir(), 3 * record_size(QStringLiteral("INFO"), message(0)));
    for (int n = 1; n <= 16; ++n)  // seven roll-overs
        log_info(message(n));

    const QStringList files = QDir(log_dir()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, QStringList({"mzo.log", "mzo.log.1", "mzo.log.2", "mzo.log.3", "mzo.log.4", "mzo.log.5"}));
    const std::vector<std::pair<QString, int>> first_record_of_file = {
        {"", 15}, {".1", 13}, {".2", 11}, {".3", 9}, {".4", 7}, {".5", 5}};
    for (const auto& [suffix, first] : first_record_of_file) {
        const QStringList lines = record_lines(read_bytes(log_file(suffix)));
        ASSERT_EQ(lines.size(), 2) << suffix.toStdString();
        EXPECT_TRUE(lines[0].endsWith(message(first) + '"')) << suffix.toStdString() << lines[0].toStdString();
        EXPECT_TRUE(lines[1].endsWith(message(first + 1) + '"')) << suffix.toStdString() << lines[1].toStdString();
    }
}

TEST_F(LogTest, RealLimitRollsWhenARecordWouldReachIt)
{
    const QString message = QStringLiteral("Старт работы программы");
    const long long size = record_size(QStringLiteral("INFO"), message);
    struct Case {
        long long prefilled;
        bool rolls;
    };
    for (const Case c : {Case{LOG_MAX_BYTES - size - 1, false}, Case{LOG_MAX_BYTES - size, true}}) {
        SCOPED_TRACE(c.prefilled);
        // A folder of each case's own: the log of the case before stays open.
        const QDir logs(dir_.filePath(QStringLiteral("logs-%1").arg(c.prefilled)));
        ASSERT_TRUE(QDir().mkdir(logs.path()));
        QFile prefill(logs.filePath(QStringLiteral("mzo.log")));
        ASSERT_TRUE(prefill.open(QIODevice::WriteOnly) && prefill.resize(c.prefilled));  // sparse, cheap
        prefill.close();

        config_logs(logs.path());
        log_info(message);

        if (c.rolls) {
            EXPECT_EQ(QFile(logs.filePath(QStringLiteral("mzo.log.1"))).size(), c.prefilled);
            EXPECT_EQ(QFile(logs.filePath(QStringLiteral("mzo.log"))).size(), size);
        } else {
            EXPECT_FALSE(QFile::exists(logs.filePath(QStringLiteral("mzo.log.1"))));
            EXPECT_EQ(QFile(logs.filePath(QStringLiteral("mzo.log"))).size(), LOG_MAX_BYTES - 1);
        }
    }
}

TEST_F(LogTest, ConcurrentWritersNeverInterleaveRecords)
{
    config_logs(log_dir());
    constexpr int threads_count = 4;
    constexpr int records_per_thread = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads_count; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < records_per_thread; ++i)
                log_warning(QStringLiteral("поток %1 запись %2 %3").arg(t).arg(i).arg(QString(40, QChar(u'ж'))));
        });
    for (auto& writer : writers)
        writer.join();

    for (const QByteArray& output : {read_bytes(log_file()), error_stream_.text()}) {
        const QStringList lines = record_lines(output);
        ASSERT_EQ(lines.size(), threads_count * records_per_thread);
        for (const QString& line : lines)
            ASSERT_TRUE(RECORD_LINE.match(line).hasMatch()) << line.toStdString();
    }
}

#ifdef Q_OS_LINUX
TEST_F(LogTest, UnwritableRecordIsLostAndReportedWithoutThrowing)
{
    // /dev/full accepts the open and fails every write with "no space".
    auto sink = std::make_shared<LogFileSink>(QStringLiteral("/dev/full"), LOG_MAX_BYTES, LOG_BACKUP_COUNT);
    spdlog::logger logger("full", sink);
    EXPECT_NO_THROW(logger.info("запись"));
    EXPECT_TRUE(error_stream_.text().contains("/dev/full")) << error_stream_.text().toStdString();
}
#endif

// Runs the log into roll-overs that `block` makes fail, then into one after
// `unblock`. Each file holds two records; backups 1 to 5 exist beforehand.
void LogTest::roll_over_past(const std::function<void()>& block, const std::function<void()>& unblock)
{
    const auto message = [](int n) { return QStringLiteral("запись %1").arg(n); };
    const auto backup_text = [](int n) { return QStringLiteral("резервная копия %1\n").arg(n).toUtf8(); };
    const QString report = QStringLiteral("не удалось сменить");
    const auto reports = [&] { return QString::fromUtf8(error_stream_.text()).count(report); };
    ASSERT_TRUE(QDir().mkdir(log_dir()));
    for (int n = 1; n <= LOG_BACKUP_COUNT; ++n) {
        QFile backup(log_file(QStringLiteral(".%1").arg(n)));
        ASSERT_TRUE(backup.open(QIODevice::WriteOnly) && backup.write(backup_text(n)) > 0);
    }
    config_logs(log_dir(), 3 * record_size(QStringLiteral("INFO"), message(0)));
    log_info(message(1));
    log_info(message(2));

    block();
    QList<int> backups_in_place;
    for (int n = 1; n <= LOG_BACKUP_COUNT; ++n)
        if (QFileInfo(log_file(QStringLiteral(".%1").arg(n))).isFile())
            backups_in_place << n;
    for (int n = 3; n <= 5; ++n)  // each would roll the file over
        log_info(message(n));

    // Every record went on into the current file, every file is where it
    // was, and the failure was reported once, not once per record.
    QStringList lines = record_lines(read_bytes(log_file()));
    ASSERT_EQ(lines.size(), 5);
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(lines[n - 1].endsWith(message(n) + '"')) << lines[n - 1].toStdString();
    for (int n : backups_in_place)
        EXPECT_EQ(read_bytes(log_file(QStringLiteral(".%1").arg(n))), backup_text(n)) << n;
    EXPECT_FALSE(QFileInfo::exists(log_file(QStringLiteral(".%1").arg(LOG_BACKUP_COUNT + 1))));
    EXPECT_EQ(reports(), 1) << error_stream_.text().toStdString();

    // The next roll-over works: each backup one number up, the oldest gone.
    unblock();
    log_info(message(6));
    lines = record_lines(read_bytes(log_file()));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(message(6) + '"'));
    EXPECT_EQ(record_lines(read_bytes(log_file(QStringLiteral(".1")))).size(), 5);
    for (int n = 1; n < LOG_BACKUP_COUNT; ++n) {
        const QString moved_to = log_file(QStringLiteral(".%1").arg(n + 1));
        if (backups_in_place.contains(n))
            EXPECT_EQ(read_bytes(moved_to), backup_text(n)) << n;
        else
            EXPECT_FALSE(QFileInfo::exists(moved_to)) << n;
    }
    const QStringList files = QDir(log_dir()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_LE(files.size(), 1 + LOG_BACKUP_COUNT) << files.join(' ').toStdString();
    EXPECT_EQ(reports(), 1);
}

TEST_F(LogTest, RollOverBlockedByABackupLosesNoFile)
{
    // A directory under a backup name stands in for a backup that cannot be
    // moved (held open by another program on Windows); file permissions
    // cannot do it, since the tests may run as root. The first moves succeed
    // and are undone.
    const QString backup_1 = log_file(QStringLiteral(".1"));
    roll_over_past(
        [&] {
            QFile::remove(backup_1);
            EXPECT_TRUE(QDir().mkpath(backup_1 + QStringLiteral("/inner")));
        },
        [&] { QDir(backup_1).removeRecursively(); });
}

#ifdef Q_OS_LINUX
// Sets or clears the append-only attribute: such a file can be written but
// not renamed, also by root.
bool set_append_only(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

TEST_F(LogTest, RollOverOfAnAppendOnlyLogFileLosesNoFile)
{
    // The attribute needs a file system that has it and the capability to set it.
    QFile probe(dir_.filePath(QStringLiteral("probe")));
    ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
    probe.close();
    if (!set_append_only(probe.fileName(), true))
        GTEST_SKIP() << "append-only files are not available here";
    set_append_only(probe.fileName(), false);

    struct Unblock {
        ~Unblock() { set_append_only(path, false); }
        QString path;
    } unblock_at_end{log_file()};
    roll_over_past([&] { EXPECT_TRUE(set_append_only(log_file(), true)); },
                   [&] { set_append_only(log_file(), false); });
}
#endif

}  // namespace
