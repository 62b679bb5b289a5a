#pragma once
// What a run does once it holds its locks and before anything is loaded: the
// temporary files of a save that was interrupted are removed (no running
// program can own them any more), and the day's backup is made.

#include <filesystem>
#include <vector>

#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/Notifier.h"
#include "platform/ProgramFolder.h"

namespace harvelle {

// Removes the leftovers of interrupted saves: every ".<name>.saving-XXXXXX"
// in data/, in every folder under data/NikkiPhoto/ and in backup/; beside the
// settings file only the settings file's own; and for a data file that is a
// link to a file elsewhere, that file's own beside it. Answers what was removed.
std::vector<std::filesystem::path> RemoveLeftovers(const ProgramFolder& folder);

// The start of a run on a folder whose locks are held: leftovers removed, the
// start-up backup made (failures told through the notifier, once). Answers
// the folder to hand to the stores: it carries the run's backups, so that the
// first save of the run makes one too. The notifier and the clock must
// outlive every store made with the answer.
ProgramFolder PrepareRun(const ProgramFolder& folder, const RunLocks& locks, Notifier& notifier,
                         const clock::Clock& clock);

}  // namespace harvelle
