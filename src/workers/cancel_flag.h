#pragma once
// A worker's cancel flag. The user-interface thread sets it to stop the
// worker; the worker reads it between steps. Setting it also wakes every
// pause that waits on it, so a stopped worker leaves a pause at once instead
// of sleeping it out.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class CancelFlag {
public:
    CancelFlag() = default;
    CancelFlag(const CancelFlag&) = delete;
    CancelFlag& operator=(const CancelFlag&) = delete;

    // Setting true wakes the waiters; the flag is never meant to go back.
    CancelFlag& operator=(bool value);
    operator bool() const { return value_.load(); }

    // Sleeps up to `duration`; returns true as soon as the flag is set
    // (at once when it already is), false when the time ran out.
    bool wait_for(std::chrono::milliseconds duration) const;

private:
    std::atomic<bool> value_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
};
