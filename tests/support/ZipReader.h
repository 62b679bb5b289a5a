/*
 * Walks the archive by index and copies its members into a map in memory, so a test can compare
 * contents after the archive is closed.
 */
#pragma once
// Reads a zip archive back for the tests: every member's name and bytes, after
// libzip's consistency check of the whole archive.

#include <zip.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace harvelle::test {

inline std::map<std::string, std::string> ReadZip(const std::filesystem::path& archive) {
    int err = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!z) {
        throw std::runtime_error("cannot open the archive " + archive.string() + ": error " + std::to_string(err));
    }
    std::map<std::string, std::string> members;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        zip_file_t* f = nullptr;
        std::string bytes;
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) == 0 &&
            (f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0)) != nullptr) {
            // zip_fread writes straight into the string, so it must already have its full length:
            // a 5-byte member needs 5 bytes here.
            bytes.resize(static_cast<std::size_t>(st.size));
            const zip_int64_t got = zip_fread(f, bytes.data(), bytes.size());
            zip_fclose(f);
            // An error gives -1 and a truncated member gives a smaller count, so this one
            // comparison catches both.
            if (got != static_cast<zip_int64_t>(st.size)) {
                zip_discard(z);
                throw std::runtime_error(std::string("cannot read ") + st.name);
            }
            members[st.name] = bytes;
        }
    }
    // Nothing was changed, so the handle is released without writing anything back.
    zip_discard(z);
    return members;
}

}  // namespace harvelle::test
