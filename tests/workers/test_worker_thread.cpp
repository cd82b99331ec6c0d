// WorkerThread with a plain worker: the worker runs in a thread of its own,
// the worker and the thread are released in the owner's thread once run has
// returned, and the owner may stop or be destroyed at any time.
#include "workers/worker_thread.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QStringList>
#include <QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

using namespace std::chrono_literals;

namespace {

// What a probe worker saw; outlives the worker.
struct Probe {
    std::atomic<bool> running{false};
    std::atomic<bool> returned{false};
    std::atomic<bool> woken_by_stop{false};
    std::atomic<QThread*> run_thread{nullptr};
    std::atomic<QThread*> deleted_in{nullptr};
};

// Waits in run until it is stopped (at most 30 s).
class ProbeWorker : public Worker {
public:
    explicit ProbeWorker(std::shared_ptr<Probe> probe) : probe_(std::move(probe)) {}
    ~ProbeWorker() override { probe_->deleted_in = QThread::currentThread(); }

    void run() override
    {
        probe_->run_thread = QThread::currentThread();
        probe_->running = true;
        probe_->woken_by_stop = is_canceled.wait_for(30s);
        probe_->returned = true;
    }

private:
    std::shared_ptr<Probe> probe_;
};

// Collects Qt's warnings (such as "QThread: Destroyed while thread is still running").
class QtWarnings {
public:
    QtWarnings() { previous_ = qInstallMessageHandler(&QtWarnings::collect); }
    ~QtWarnings() { qInstallMessageHandler(previous_); }

    static QStringList taken()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(messages_, {});
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtDebugMsg || type == QtInfoMsg)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        messages_ << message;
    }

    QtMessageHandler previous_ = nullptr;
    static inline std::mutex mutex_;
    static inline QStringList messages_;
};

}  // namespace

TEST(WorkerThreadTest, RunsTheWorkerInItsOwnThreadAndReleasesBothAfterwards)
{
    QtWarnings warnings;
    auto probe = std::make_shared<Probe>();
    WorkerThread owner(std::make_unique<ProbeWorker>(probe));
    QSignalSpy finished(&owner, &WorkerThread::released);
    ASSERT_NE(owner.worker(), nullptr);
    EXPECT_FALSE(owner.is_running());

    owner.start();
    EXPECT_TRUE(owner.is_running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe->running.load(); }, 5000));
    EXPECT_NE(probe->run_thread.load(), QThread::currentThread());
    EXPECT_NE(owner.worker(), nullptr) << "kept while run runs";

    owner.stop();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(probe->woken_by_stop);
    EXPECT_EQ(probe->deleted_in.load(), QThread::currentThread()) << "deleted in the owner's thread";
    EXPECT_EQ(owner.worker(), nullptr);
    EXPECT_TRUE(owner.is_released());
    EXPECT_FALSE(owner.is_running());
    EXPECT_TRUE(owner.wait(0));

    owner.start();  // a worker serves one run
    EXPECT_FALSE(owner.is_running());
    owner.stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(warnings.taken(), QStringList{});
}

// Destroying the owner stops the worker and waits for its thread; it works in
// every state and leaves nothing running.
TEST(WorkerThreadTest, OwnerMayBeDestroyedInEveryState)
{
    const struct {
        const char* name;
        bool start;
        bool stop_first;
        bool wait_until_running;
        bool runs;
    } cases[] = {
        {"never started", false, false, false, false},
        {"just started", true, false, false, true},
        {"running", true, false, true, true},
        {"stopped before start", true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QtWarnings warnings;
        auto probe = std::make_shared<Probe>();
        {
            WorkerThread owner(std::make_unique<ProbeWorker>(probe));
            if (c.stop_first)
                owner.stop();
            if (c.start)
                owner.start();
            if (c.wait_until_running) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return probe->running.load(); }, 5000));
            }
        }
        EXPECT_EQ(probe->deleted_in.load(), QThread::currentThread());
        EXPECT_EQ(probe->returned.load(), c.runs);
        if (c.runs) {
            EXPECT_TRUE(probe->woken_by_stop) << "the destruction's stop woke the worker, not its 30 s";
        }
        QCoreApplication::processEvents();  // a queued release of the destroyed owner must not run
        EXPECT_EQ(warnings.taken(), QStringList{});
    }
}
