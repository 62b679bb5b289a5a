#pragma once
// The single-instance rule of the product series: one named lock shared by
// every program of the series. The system releases it when the process ends,
// so a program that died does not block the next start.

#include <memory>
#include <string>

namespace harvelle {

class InstanceLock final {
public:
    // Takes the lock with that name without waiting; nullptr when another
    // process holds it.
    static std::unique_ptr<InstanceLock> TryAcquire(const std::string& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Where the lock of that name lives: the user's runtime folder, or /tmp.
    static std::string PathFor(const std::string& name);

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace harvelle
