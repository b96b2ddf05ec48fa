// GoogleTest's port hooks for the Windows build. The win32 thread model of
// mingw-w64 has no std::mutex, which GoogleTest's Notification is built on;
// Notification serves only GoogleTest's own tests of its threads, never ours,
// so a flag waited on by spinning does.
#pragma once

#include <atomic>

namespace testing::internal {

class Notification {
public:
    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;
    void Notify() { Notified.store(true); }
    void WaitForNotification() {
        while (!Notified.load()) {
        }
    }

private:
    std::atomic<bool> Notified{false};
};

}  // namespace testing::internal

#define GTEST_HAS_NOTIFICATION_ 1
