#pragma once
// The start-up step that settles where the run keeps the diary: for a program
// installed by the system, the one question about an earlier install's diary.

#include <QString>
#include <optional>

#include "platform/FolderChoice.h"
#include "platform/ProgramFolder.h"

namespace harvelle::ui {

struct RunFolder {
    std::optional<ProgramFolder> folder;  // none: the program ends with exitCode
    int exitCode = 0;
};

// Where the choice left the earlier install's diary open, asks once whether
// to take it over and carries out the answer, telling the person what became
// of it. Runs while the run's locks are held.
RunFolder SettleRunFolder(const FolderChoice& choice, const MoveFunction& move = MoveByRename);

// The question, naming the earlier diary and the places it would go to.
QString EarlierDiaryQuestion(const FolderChoice& choice);

}  // namespace harvelle::ui
