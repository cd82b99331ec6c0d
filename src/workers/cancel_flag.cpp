#include "workers/cancel_flag.h"

CancelFlag& CancelFlag::operator=(bool value)
{
    {
        // Taking the lock orders the store against a waiter that has just
        // checked the flag and is about to sleep: no wake-up is lost.
        std::lock_guard<std::mutex> lock(mutex_);
        value_.store(value);
    }
    changed_.notify_all();
    return *this;
}

bool CancelFlag::wait_for(std::chrono::milliseconds duration) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, duration, [this] { return value_.load(); });
}
