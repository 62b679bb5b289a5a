#pragma once
// The program's entry: the single-instance rule, then the main window.

#include <QString>

#include "platform/InstanceLock.h"
#include "platform/ProgramFolder.h"

namespace harvelle::ui {

// The lock shared by every program of the Tillora series.
inline constexpr const char* kSeriesLockName = "Tillora";

// Takes the series lock and the program folder's lock for the run. When
// another program holds one of them, shows the series warning; when no lock
// file can be made anywhere, shows why the program cannot start. In both
// cases the outcome is not Held and the program ends.
RunLocks TakeRunLocks(const ProgramFolder& folder);

// The text shown when no lock file can be made.
QString NoLockMessage(const RunLocks& locks);

int RunProgram(int argc, char** argv);

}  // namespace harvelle::ui
