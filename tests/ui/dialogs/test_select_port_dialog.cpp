// The port dialog against real pseudo-terminals named through the extra-ports
// variable and a real store: preselection, remembering, Esc, the refresh.
#include <QtGlobal>

// Pseudo-terminals exist on Unix only.
#ifdef Q_OS_UNIX

#include "dialog_fixture.h"

#include "device/ports.h"
#include "pseudo_terminal.h"
#include "store/crud.h"
#include "support/environment_variable.h"
#include "support/store_fixture.h"
#include "ui/dialogs/select_port_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QSerialPort>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

class SelectPortDialogTest : public DialogTest {
protected:
    SelectPortDialogTest() { name_extra_ports({port.slave_path()}); }

    void name_extra_ports(const QStringList& paths)
    {
        extra_ports.set(paths.join(QDir::listSeparator()).toLocal8Bit());
    }

    // The list without the system's own ports, whose busy state other
    // programs on the machine change at any moment: "Не выбран" and the
    // ports this test names (full paths).
    static QStringList own_ports(const QStringList& list)
    {
        QStringList own;
        for (const QString& entry : list)
            if (entry == NO_PORT_SELECTED || entry.startsWith(QLatin1Char('/')))
                own << entry;
        return own;
    }

    // Another program holds the port: it is listed with "(занят)".
    void hold_port()
    {
        holder.setPortName(port.slave_path());
        ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();
    }

    EnvironmentVariable extra_ports{EXTRA_PORTS_ENV, {}};
    PseudoTerminal port;
    QSerialPort holder;
    Session store = open_store();
};

TEST_F(SelectPortDialogTest, PreselectsTheRememberedPortOnlyWhileTheFlagIsOnAndThePortIsFree)
{
    struct Case {
        const char* name;
        std::optional<bool> flag;  // nothing stored when empty
        QString remembered;        // nothing stored when empty
        bool busy;
        bool expect_port;
    };
    const QString free_port = port.slave_path();
    const Case cases[] = {
        {"nothing remembered", std::nullopt, {}, false, false},
        {"flag on, port free", true, free_port, false, true},
        {"flag off, port stored all the same", false, free_port, false, false},
        {"flag on, port now busy", true, free_port, true, false},
        {"flag on, port no longer listed", true, QStringLiteral("/dev/ttyGONE"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.flag)
            remember_checkbox(store, *c.flag);
        if (c.remembered.isEmpty())
            delete_remembered_combobox(store);
        else
            remember_combobox(store, c.remembered);
        if (c.busy)
            hold_port();

        SelectPortDialog dialog(store);
        EXPECT_EQ(own_ports(dialog.ports_list), own_ports(get_ports()));
        EXPECT_EQ(dialog.combobox_ports->count(), dialog.ports_list.size());
        EXPECT_EQ(dialog.combobox_ports->itemText(0), QStringLiteral("Не выбран"));
        EXPECT_EQ(dialog.combobox_ports->currentText(),
                  c.expect_port ? free_port : QStringLiteral("Не выбран"));
        EXPECT_EQ(dialog.checkbox_remember_port->isChecked(), c.flag.value_or(false));
        EXPECT_EQ(dialog.selected_port, QStringLiteral("Не выбран"));
        if (c.busy) {
            EXPECT_TRUE(dialog.ports_list.contains(free_port + QStringLiteral("(занят)")));
            holder.close();
        }
    }
}

TEST_F(SelectPortDialogTest, OkStoresTheChoiceAndEscStoresNothing)
{
    struct Case {
        const char* name;
        bool tick;
        bool choose_port;
        QString remembered_after;
    };
    const Case cases[] = {
        {"remembered", true, true, port.slave_path()},
        {"not remembered: the stored port is forgotten", false, true, QStringLiteral("Не выбран")},
        {"remembered without a port", true, false, QStringLiteral("Не выбран")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remember_checkbox(store, true);
        remember_combobox(store, QStringLiteral("COM99"));

        SelectPortDialog dialog(store);
        show_active(dialog);
        dialog.checkbox_remember_port->setChecked(c.tick);
        const QString chosen = c.choose_port ? port.slave_path() : QStringLiteral("Не выбран");
        dialog.combobox_ports->setCurrentText(chosen);
        ASSERT_EQ(dialog.combobox_ports->currentText(), chosen);
        QTest::mouseClick(dialog.btn_ok, Qt::LeftButton);

        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.selected_port, chosen);
        EXPECT_EQ(is_checked_checkbox(store), c.tick);
        EXPECT_EQ(combobox_remembered_text(store), c.remembered_after);
    }

    // Esc after choosing a port and clearing the box: nothing stored, no port handed over.
    remember_checkbox(store, true);
    remember_combobox(store, port.slave_path());
    SelectPortDialog dialog(store);
    show_active(dialog);
    dialog.checkbox_remember_port->setChecked(false);
    dialog.combobox_ports->setCurrentIndex(0);
    press_key(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.selected_port, QStringLiteral("Не выбран"));
    EXPECT_TRUE(is_checked_checkbox(store));
    EXPECT_EQ(combobox_remembered_text(store), port.slave_path());
}

TEST_F(SelectPortDialogTest, RefreshRebuildsTheListOnlyWhenThePortsChanged)
{
    const SelectPortDialog by_default(store);
    EXPECT_EQ(by_default.timer->interval(), 3000);
    EXPECT_TRUE(by_default.timer->isActive());

    const int period_ms = 20;
    SelectPortDialog dialog(store, period_ms);
    show_active(dialog);
    dialog.combobox_ports->setCurrentText(port.slave_path());
    // Rebuilds are counted per refresh: a refresh that rebuilds a list that
    // did not change is wrong. The system's own ports may change meanwhile
    // (other programs open them), which rightly rebuilds the list.
    int rebuilds = 0;
    QAbstractItemModel* items = dialog.combobox_ports->model();
    QObject::connect(items, &QAbstractItemModel::rowsRemoved, [&] { ++rebuilds; });
    QObject::connect(items, &QAbstractItemModel::modelReset, [&] { ++rebuilds; });
    int ticks = 0;
    int needless_rebuilds = 0;
    bool list_changed = false;
    QStringList list_before = dialog.ports_list;
    int rebuilds_before = 0;
    // Runs after the dialog's own refresh of the same tick.
    QObject::connect(dialog.timer, &QTimer::timeout, [&] {
        ++ticks;
        const bool changed = dialog.ports_list != list_before;
        list_changed = list_changed || changed;
        if (!changed && rebuilds > rebuilds_before)
            ++needless_rebuilds;
        list_before = dialog.ports_list;
        rebuilds_before = rebuilds;
    });
    const auto refreshes = [&](int count) {
        const int until = ticks + count;
        return QTest::qWaitFor([&] { return ticks >= until; }, 30000);
    };

    // Several refreshes over unchanged ports keep the user's selection.
    ASSERT_TRUE(refreshes(10));
    EXPECT_EQ(needless_rebuilds, 0);
    if (!list_changed) {
        EXPECT_EQ(rebuilds, 0);
        EXPECT_EQ(dialog.combobox_ports->currentText(), port.slave_path());
    }

    // The port becomes busy: the list is rebuilt and falls back to "Не выбран".
    const int rebuilds_while_free = rebuilds;
    hold_port();
    ASSERT_TRUE(refreshes(1));
    EXPECT_GT(rebuilds, rebuilds_while_free);
    EXPECT_EQ(own_ports(dialog.ports_list), own_ports(get_ports()));
    EXPECT_TRUE(dialog.ports_list.contains(port.slave_path() + QStringLiteral("(занят)")));
    EXPECT_EQ(dialog.combobox_ports->currentIndex(), 0);
    EXPECT_EQ(dialog.combobox_ports->currentText(), QStringLiteral("Не выбран"));

    // A port plugged in: rebuilt again, with the new port in the list.
    PseudoTerminal second;
    name_extra_ports({port.slave_path(), second.slave_path()});
    ASSERT_TRUE(refreshes(1));
    EXPECT_TRUE(dialog.ports_list.contains(second.slave_path()));
    EXPECT_EQ(needless_rebuilds, 0);
    QStringList shown;
    for (int i = 0; i < dialog.combobox_ports->count(); ++i)
        shown << dialog.combobox_ports->itemText(i);
    EXPECT_EQ(shown, dialog.ports_list);
}

}  // namespace

#endif  // Q_OS_UNIX
