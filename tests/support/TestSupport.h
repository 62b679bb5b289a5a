#pragma once
// Small helpers the tests share: a temporary program folder and a notifier
// that records what the person would have been shown.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Notifier.h"
#include "platform/ProgramFolder.h"

namespace harvelle::test {

class TempFolder final {
public:
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "harvelle-test-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempFolder() {
        std::error_code ec;
        // Undo read-only marks that a test set, then remove everything.
        for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec)) {
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // A program folder with an empty data folder, as the installer lays it.
    ProgramFolder Program(bool withData = true) const {
        if (withData) {
            std::filesystem::create_directories(path_ / "data");
        }
        return ProgramFolder{path_, "harvelle"};
    }

private:
    std::filesystem::path path_;
};

// A date written as the number 20240501.
inline Date Ymd(std::int32_t yyyymmdd) { return Date::FromNumber(yyyymmdd).value(); }

class RecordingNotifier final : public Notifier {
public:
    void Notify(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A data file's bytes without the history that follows its root element:
// the records as every reader of the format sees them.
inline std::string RecordsOf(const std::string& bytes) { return bytes.substr(0, bytes.find("<?harvelle-history")); }
inline std::string ReadRecords(const std::filesystem::path& p) { return RecordsOf(ReadBytes(p)); }

// Files in a folder whose name begins with the prefix.
inline std::vector<std::filesystem::path> FilesStartingWith(const std::filesystem::path& folder,
                                                            const std::string& prefix) {
    std::vector<std::filesystem::path> found;
    for (auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().filename().string().rfind(prefix, 0) == 0) {
            found.push_back(e.path());
        }
    }
    return found;
}

// Sets an environment variable for the scope, and puts back what was there.
class ScopedEnv final {
public:
    ScopedEnv(const char* name, const std::filesystem::path& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A clock that shows the time it is set to ("yyyymmddhhnnss").
class StampClock final : public clock::Clock {
public:
    explicit StampClock(std::string stamp) : stamp(std::move(stamp)) {}
    std::string stamp;
    std::string NowStamp() const override { return stamp; }
    Date Today() const override { return Date::FromDigits(stamp.substr(0, 8)).value(); }
};

// A Shift-JIS XML document whose DTD nests internal entities ten levels of
// ten references deep (some 10^10 bytes when expanded), then `body`.
inline std::string EntityBomb(const std::string& body) {
    std::string dtd = "<!DOCTYPE data [<!ENTITY e0 \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">";
    for (int level = 1; level <= 9; ++level) {
        dtd += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) {
            dtd += "&e" + std::to_string(level - 1) + ";";
        }
        dtd += "\">";
    }
    return "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>" + dtd + "]>" + body;
}

}  // namespace harvelle::test
