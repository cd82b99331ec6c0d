// The port list and port ownership, on real pseudo-terminals named through
// the extra-ports variable.
#include <QtGlobal>

// Pseudo-terminals exist on Unix only.
#ifdef Q_OS_UNIX

#include "device/client.h"
#include "device/port_lock.h"
#include "device/ports.h"
#include "pseudo_terminal.h"
#include "simulator.h"
#include "support/environment_variable.h"
#include "support/temp_workdir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Checks the port list, its busy marks and who owns a port, with pseudo-terminals in place of
// serial hardware. The fixture puts paths into the extra-ports variable; the list then holds a
// "not selected" entry, the system's ports and the extra ones, in that order. Expected extra
// entries are found by skipping as many as the system reports, so real ports on the machine do not
// disturb the tests. The ownership tests hold a port through a client or a plain QSerialPort and
// look at the lock file, the usability check or the error thrown on opening.
class ExtraPorts : public ::testing::Test {
protected:
    void name_extra_ports(const QStringList& paths)
    {
        // Uses the platform's list separator, ":" on Unix, so a path containing it would be split
        // in two. An empty path leaves an empty entry between separators, which one test relies
        // on.
        extra_ports_.set(paths.join(QDir::listSeparator()).toLocal8Bit());
    }

    // The entries after "Не выбран" and the system's own ports, readable in failures.
    static std::string listed_extra_ports()
    {
        const QStringList ports = get_ports();
        const int system_ports = QSerialPortInfo::availablePorts().size();
        // value(0) gives an empty string for an empty list, so the check fails cleanly where
        // ports[0] would be out of range.
        EXPECT_EQ(ports.value(0), QStringLiteral("Не выбран"));
        return as_text(ports.mid(1 + system_ports));
    }

    // Joins the entries into one string, so a failed comparison prints both lists whole and a
    // wrong order counts as a difference.
    static std::string as_text(const QStringList& entries) { return entries.join(" | ").toStdString(); }

private:
    EnvironmentVariable extra_ports_{EXTRA_PORTS_ENV, {}};
};

#ifdef TIOCGEXCL
// Whether the terminal refuses further opens by other users (root excepted).
bool is_exclusive(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int exclusive = 0;
    ::ioctl(fd, TIOCGEXCL, &exclusive);
    ::close(fd);
    return exclusive != 0;
}
#endif

}  // namespace

TEST_F(ExtraPorts, FollowTheSystemPortsInTheGivenOrder)
{
    PseudoTerminal first, second;
    // Four entries are named, but the empty one and the missing path must be dropped, hence the 2
    // in the expected size. The second terminal comes first to show that the given order is kept.
    name_extra_ports({second.slave_path(), QString(), QStringLiteral("/nonexistent/ttyMZO"),
                      first.slave_path()});

    const QStringList ports = get_ports();
    const QList<QSerialPortInfo> system_ports = QSerialPortInfo::availablePorts();
    ASSERT_EQ(ports.size(), 1 + system_ports.size() + 2) << ports.join(", ").toStdString();
    EXPECT_EQ(ports[0], QStringLiteral("Не выбран"));
    for (int i = 0; i < system_ports.size(); ++i)
        EXPECT_TRUE(ports[1 + i].startsWith(system_ports[i].portName())) << ports[1 + i].toStdString();
    EXPECT_EQ(as_text(ports.mid(1 + system_ports.size())),
              as_text({second.slave_path(), first.slave_path()}));
}

TEST_F(ExtraPorts, HeldPortsAreMarkedBusyUntilReleased)
{
    // Two kinds of holder, a plain QSerialPort and our own client, must both give the busy mark;
    // the third port stays free to show that the mark is not given to all.
    PseudoTerminal by_other_user, by_our_client, free_port;
    name_extra_ports({by_other_user.slave_path(), by_our_client.slave_path(), free_port.slave_path()});

    QSerialPort other_user;
    other_user.setPortName(by_other_user.slave_path());
    ASSERT_TRUE(other_user.open(QIODevice::ReadWrite)) << other_user.errorString().toStdString();
    ModbusClient client(by_our_client.slave_path());
    client.open();

    EXPECT_EQ(listed_extra_ports(),
              as_text({by_other_user.slave_path() + QStringLiteral("(занят)"),
                       by_our_client.slave_path() + QStringLiteral("(занят)"), free_port.slave_path()}));
#ifdef TIOCGEXCL
    EXPECT_TRUE(is_exclusive(by_our_client.slave_path()));
#endif

    other_user.close();
    client.close();
    // The same names without marks: the state is looked up anew for each list, not remembered from
    // the one before.
    EXPECT_EQ(listed_extra_ports(),
              as_text({by_other_user.slave_path(), by_our_client.slave_path(), free_port.slave_path()}));
#ifdef TIOCGEXCL
    EXPECT_FALSE(is_exclusive(by_our_client.slave_path()));
#endif
}

TEST_F(ExtraPorts, RelativePathsNameTheFileThatIsCheckedAndOpened)
{
    // A bare name is the worst case: under /dev it would name another port.
    for (const QString& relative : {QStringLiteral("ttyMZO"), QStringLiteral("lines/ttyMZO")}) {
        SCOPED_TRACE(relative.toStdString());
        const TempWorkdir dir(false);
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("lines")));
        MzoSimulator simulator({QString(), relative});
        simulator.add_unit(1, {});
        simulator.start();
        name_extra_ports({relative});

        // The list is expected to give a full path, with symbolic links in the temporary
        // directory's own path resolved; "lines/ttyMZO" becomes that directory plus
        // "/lines/ttyMZO".
        const QString location = QDir(QFileInfo(dir.path()).canonicalFilePath()).filePath(relative);
        ASSERT_EQ(listed_extra_ports(), as_text({location}));
        ModbusClient client(location);
        client.open();
        // A reply from the simulated unit proves that the listed path leads to the simulator's
        // line, not to a like-named port elsewhere.
        EXPECT_EQ(client.read_holding_registers(976, 1, 1), QVector<quint16>{60});
    }
}

TEST(PortOwnership, PortHeldForLongStaysBusy)
{
    // Lock files older than 30 s count as abandoned unless their holder still
    // has them locked; a reading run holds its port for minutes.
    PseudoTerminal line;
    ModbusClient client(line.slave_path());
    client.open();
    QFile lock_file(serial_port_lock_file_path(line.slave_path()));
    ASSERT_TRUE(lock_file.exists()) << lock_file.fileName().toStdString();
    ASSERT_TRUE(lock_file.open(QIODevice::ReadWrite));
    // Dates the lock file 600 s back, far beyond the 30 s limit, so that only the holder's live
    // lock can keep the port busy. Qt needs the file open to change its time.
    ASSERT_TRUE(lock_file.setFileTime(QDateTime::currentDateTime().addSecs(-600),
                                      QFileDevice::FileModificationTime));
    lock_file.close();

    EXPECT_FALSE(port_is_usable(line.slave_path()));
    client.close();
    // exists() looks at the disk again, so this shows that closing the client removed the lock
    // file.
    EXPECT_FALSE(lock_file.exists());
    EXPECT_TRUE(port_is_usable(line.slave_path()));
}

TEST(PortOwnership, OpeningFailsOnAHeldOrMissingPort)
{
    PseudoTerminal line;
    QSerialPort other_user;
    other_user.setPortName(line.slave_path());
    ASSERT_TRUE(other_user.open(QIODevice::ReadWrite));

    ModbusClient on_held_port(line.slave_path());
    EXPECT_THROW(on_held_port.open(), ModbusError);
    other_user.close();
    // The same client object opens once the port is free, so a failed open must leave nothing
    // behind that blocks a retry. The second close() below must do no harm.
    EXPECT_NO_THROW(on_held_port.open());
    on_held_port.close();
    on_held_port.close();

    // Building a client for a name that names no port succeeds; opening fails.
    const auto missing = get_client(QStringLiteral("/nonexistent/ttyMZO"));
    try {
        missing->open();
        // Records a failure without leaving the test, so the read below is still tried.
        ADD_FAILURE() << "opened a port that does not exist";
    } catch (const ModbusError& error) {
        EXPECT_STRNE(error.what(), "");
    }
    // Reading through a client that never opened must end in the same error type, so callers need
    // only one handler.
    EXPECT_THROW(missing->read_holding_registers(976, 1, 1), ModbusError);
}

#endif  // Q_OS_UNIX
