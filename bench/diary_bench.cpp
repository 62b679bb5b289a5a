// Diary load and save against `xmllint --noout` on the same generated file,
// in one run, and the automatic backup of it against `gzip -1` of the same
// bytes. Prints the median times and the ratios.
//
//   bench_diary [work folder]
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "bench/DiaryGenerator.h"
#include "platform/ContentHash.h"
#include "platform/FileSafety.h"
#include "store/Backups.h"
#include "store/Nikki.h"

extern char** environ;

namespace {

struct CountingNotifier final : harvelle::Notifier {
    void Notify(const std::string& text) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        ++count;
    }
    int count = 0;
};

double MedianMs(int runs, const std::function<void()>& f) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void Run(std::vector<const char*> argv, const char* out = nullptr) {
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out) {
        posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv.data()), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
}

void RunXmllint(const std::string& file) { Run({"xmllint", "--noout", file.c_str()}); }

// A new second for every archive, so that each one is really written.
class StepClock final : public harvelle::clock::Clock {
public:
    std::string NowStamp() const override {
        char buf[32];
        std::snprintf(buf, sizeof buf, "20240615%06d", 100000 + step_++);
        return buf;
    }
    harvelle::Date Today() const override { return *harvelle::Date::Of(2024, 6, 15); }

private:
    mutable int step_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "harvelle-bench";
    fs::create_directories(work / "data");
    const harvelle::ProgramFolder program{work, "harvelle"};
    CountingNotifier notifier;

    harvelle::TNikki source(program, notifier);
    harvelle::bench::FillThirtyYears(source);
    source.SaveToFile();
    const std::string file = source.FilePath();
    std::size_t entries = 0;
    for (const auto& y : source.Years) {
        for (const auto& m : y->Months) {
            entries += m->Days.Count();
        }
    }
    std::printf("diary: %zu entries, %.1f MB (%s)\n", entries, fs::file_size(file) / 1e6, file.c_str());

    const int runs = 7;
    RunXmllint(file);  // warm the cache
    const double lint = MedianMs(runs, [&] { RunXmllint(file); });
    const double load = MedianMs(runs, [&] {
        harvelle::TNikki n(program, notifier);
        n.LoadFromFile();
    });
    const double save = MedianMs(runs, [&] { source.SaveToFile(); });
    StepClock clock;
    harvelle::TBackups backups(program, notifier, clock);
    const double backup = MedianMs(runs, [&] { backups.MakeArchive(); });
    const std::string gz = (work / "nikki.xml.gz").string();
    const double gzip = MedianMs(runs, [&] { Run({"gzip", "-1", "-c", file.c_str()}, gz.c_str()); });
    // What the changed-elsewhere check costs before each save: a stat while
    // the file's inode is untouched; once something touched it (a chmod
    // here), a read and a hash of its bytes.
    const std::string bytes = harvelle::files::ReadWholeFile(file);
    volatile std::uint64_t sink = 0;  // so that the hash is not left out
    const double hash = MedianMs(runs, [&] { sink = sink + harvelle::files::ContentHash::Of(bytes); });
    std::optional<harvelle::files::FileIdentity> known = harvelle::files::IdentityOf(file);
    known->contentHash = harvelle::files::ContentHash::Of(bytes);
    const double untouched = MedianMs(runs, [&] { harvelle::KeepChangedElsewhere(file, known, "x"); });
    const double touched = MedianMs(runs, [&] {
        ::chmod(file.c_str(), 0644);
        harvelle::KeepChangedElsewhere(file, known, "x");
    });
    // Neither check may take the file for changed.
    if (notifier.count != 0 || fs::exists(file + ".changed-elsewhere-x")) {
        return 1;
    }
    std::printf("xmllint --noout   %8.1f ms\n", lint);
    std::printf("TNikki load       %8.1f ms   ratio %.2f (goal <= 1.0)\n", load, load / lint);
    std::printf("TNikki save       %8.1f ms   ratio %.2f (goal <= 0.6)\n", save, save / lint);
    std::printf("gzip -1           %8.1f ms\n", gzip);
    std::printf("backup archive    %8.1f ms   ratio %.2f to gzip -1\n", backup, backup / gzip);
    std::printf("content hash      %8.2f ms   of %.1f MB in memory\n", hash, bytes.size() / 1e6);
    std::printf("changed-elsewhere %8.3f ms   check, file untouched\n", untouched);
    std::printf("changed-elsewhere %8.2f ms   check, file touched (read and hash)\n", touched);
    return 0;
}
