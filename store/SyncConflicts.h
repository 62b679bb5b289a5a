#pragma once
// The copies that sync programs leave when one file was changed on two
// computers at once. Only these name patterns count; any other file is never
// touched.
//   Syncthing:            <name>.sync-conflict-<yyyymmdd>-<hhmmss>-<device>.<ext>
//   Nextcloud, ownCloud:  <name> (conflicted copy <date> <time>).<ext>
//   Dropbox:              <name> (<someone>'s conflicted copy <date>).<ext>
// (Dropbox may add " (1)" and the like before the extension for a second one.)

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace harvelle {

// For a conflict copy of any file: the name of the file it is a copy of, or
// "" when `name` is no conflict copy.
std::string ConflictCopyOriginal(const std::string& name);

// The conflict copies in `folder` (regular files only), by the name of the
// file each is a copy of; each file's copies by name.
using ConflictCopies = std::map<std::string, std::vector<std::filesystem::path>>;
ConflictCopies ConflictCopiesIn(const std::filesystem::path& folder);
// The conflict copies of `file` in its folder (regular files only), by name.
std::vector<std::filesystem::path> ConflictCopiesOf(const std::filesystem::path& file);

// Moves the file into `folder` under its own name, never replacing a file
// there (a counter is added); answers the new path. Throws files::FileError.
std::filesystem::path MoveInto(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace harvelle
