#pragma once
// The program's entry: the single-instance rule, then the main window.

#include <memory>

#include "platform/InstanceLock.h"

namespace harvelle::ui {

// The lock shared by every program of the Tillora series.
inline constexpr const char* kSeriesLockName = "Tillora";

// Takes the series lock, or shows the warning and answers nullptr when
// another program of the series runs.
std::unique_ptr<InstanceLock> TakeSeriesLock();

int RunProgram(int argc, char** argv);

}  // namespace harvelle::ui
