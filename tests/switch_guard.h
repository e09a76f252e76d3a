#pragma once
// Sets one field of a subsystem's switches for the life of the guard, then puts back the value it had:
//
//     kr::test::SwitchGuard log(kr::gpu_switches().upload_log, true);

#include <utility>

namespace kr::test {

template <class T>
class SwitchGuard {
public:
    SwitchGuard(T& field, T value) : field_(field), saved_(std::exchange(field, std::move(value))) {}
    ~SwitchGuard() { field_ = std::move(saved_); }
    SwitchGuard(const SwitchGuard&) = delete;
    SwitchGuard& operator=(const SwitchGuard&) = delete;

private:
    T& field_;
    T saved_;
};

}  // namespace kr::test
