#include "platform/ProgramFolder.h"

#include <system_error>

namespace harvelle {

ProgramFolder ProgramFolder::OfRunningProgram() {
    // Linux: the kernel's link to the running executable. A Windows branch
    // would ask GetModuleFileNameW.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    ProgramFolder folder;
    if (ec) {
        folder.dir = std::filesystem::current_path();
        return folder;
    }
    folder.dir = exe.parent_path();
    folder.programName = exe.stem().string();
    return folder;
}

}  // namespace harvelle
