// Diary load and save against `xmllint --noout` on the same generated file,
// in one run. Prints the median times and the two ratios.
//
//   bench_diary [work folder]
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "bench/DiaryGenerator.h"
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

void RunXmllint(const std::string& file) {
    const char* argv[] = {"xmllint", "--noout", file.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xmllint", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        std::perror("xmllint");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "xmllint failed on %s\n", file.c_str());
        std::exit(1);
    }
}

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
    if (notifier.count != 0) {
        return 1;
    }
    std::printf("xmllint --noout   %8.1f ms\n", lint);
    std::printf("TNikki load       %8.1f ms   ratio %.2f (goal <= 1.0)\n", load, load / lint);
    std::printf("TNikki save       %8.1f ms   ratio %.2f (goal <= 0.6)\n", save, save / lint);
    return 0;
}
