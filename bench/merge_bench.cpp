// Merging a 30-year diary with a changed copy of it, against a plain load of
// the same file in the same run; and what the merge state costs a start that
// has nothing to merge. Each measurement runs in a child process of
// its own, so that its peak memory is its own. Prints the median times, the
// peak memory of each and the ratios.
//
//   bench_merge [work folder]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "bench/DiaryGenerator.h"
#include "platform/FileSafety.h"
#include "store/DataFile.h"
#include "store/Nikki.h"
#include "store/NikkiMerge.h"
#include "store/SyncState.h"

namespace {

namespace fs = std::filesystem;
using harvelle::ProgramFolder;
using harvelle::TNikki;
using harvelle::TNikkiDay;
using harvelle::TNikkiDayRefList;

struct CountingNotifier final : harvelle::Notifier {
    void Notify(const std::string&) override { ++count; }
    int count = 0;
};

struct Measure {
    double ms;
    long peakKb;
};

// `prepare` runs in the child before the clock starts.
Measure InChild(const std::function<void()>& prepare, const std::function<void()>& work) {
    int pipefd[2];
    if (pipe(pipefd) != 0) {
        std::exit(1);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        prepare();
        const auto t0 = std::chrono::steady_clock::now();
        work();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (write(pipefd[1], &ms, sizeof ms) != sizeof ms) {
            _exit(1);
        }
        _exit(0);
    }
    close(pipefd[1]);
    double ms = 0;
    if (read(pipefd[0], &ms, sizeof ms) != sizeof ms) {
        std::fprintf(stderr, "a measurement failed\n");
        std::exit(1);
    }
    close(pipefd[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return {ms, usage.ru_maxrss};
}

Measure Median(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
    std::vector<Measure> all;
    for (int i = 0; i < runs; ++i) {
        all.push_back(InChild(prepare, work));
    }
    std::sort(all.begin(), all.end(), [](const Measure& a, const Measure& b) { return a.ms < b.ms; });
    Measure m = all[all.size() / 2];
    for (const Measure& x : all) {
        m.peakKb = std::max(m.peakKb, x.peakKb);
    }
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "harvelle-bench-merge";
    fs::remove_all(work);
    const ProgramFolder here{work / "here", "harvelle"};
    const ProgramFolder there{work / "there", "harvelle"};
    fs::create_directories(here.DataFolder());
    fs::create_directories(there.DataFolder());
    CountingNotifier notifier;
    std::string original, changed;
    {
        TNikki nikki(here, notifier);
        harvelle::bench::FillThirtyYears(nikki);
        nikki.SaveToFile();
        original = harvelle::files::ReadWholeFile(here.DataFile("nikki.xml"));
        // The other computer: 100 entries changed, 20 deleted, 50 added.
        TNikkiDayRefList all;
        nikki.CollectAllDays(all);
        for (std::size_t i = 0; i < 100; ++i) {
            TNikkiDay* e = all[i * 97 % all.Count()];
            e->Text += "\r\n追記";
            e->UDate = "20261216090000";
        }
        for (std::size_t i = 0; i < 20; ++i) {
            nikki.RemoveDay(all[1000 + i * 13]);
        }
        for (int i = 0; i < 50; ++i) {
            auto e = std::make_unique<TNikkiDay>(*all[5000]);
            e->SDate = "2026121609" + std::to_string(1000 + i);
            e->Text = "新しい記入";
            const std::string year = e->Year, month = e->Month;
            nikki.AddDay(year, month, std::move(e));
        }
        harvelle::files::ReplaceAtomically(there.DataFile("nikki.xml"), harvelle::NikkiFileBytes(nikki.Years));
        changed = harvelle::files::ReadWholeFile(there.DataFile("nikki.xml"));
    }
    std::printf("diary: %zu bytes; the changed copy %zu bytes\n", original.size(), changed.size());
    const int runs = 5;

    const fs::path file = here.DataFile("nikki.xml");
    const fs::path stateDir = harvelle::SyncState::Folder(here);
    // This computer as it was: its own file, base and last-written version.
    const auto asBefore = [&] {
        harvelle::files::ReplaceAtomically(file, original);
        fs::remove_all(stateDir);
    };
    const Measure load = Median(runs, asBefore, [&] {
        CountingNotifier n;
        TNikki nikki(here, n);
        nikki.LoadFromFile();
    });
    // The usual start: the state holds this file as the base and as this
    // computer's own version, so there is nothing to merge.
    const auto stateInPlace = [&] {
        asBefore();
        fs::create_directories(stateDir);
        harvelle::files::ReplaceAtomically(stateDir / "nikki.xml.base", original);
        harvelle::files::ReplaceAtomically(stateDir / "nikki.xml.mine", original);
    };
    const Measure usualStart = Median(runs, stateInPlace, [&] {
        CountingNotifier n;
        TNikki nikki(here, n);
        nikki.LoadFromFile();
    });
    // The file's parse and read alone, through a DataFile that never merges.
    const Measure parseAlone = Median(runs, asBefore, [&] {
        CountingNotifier n;
        const auto& format = harvelle::NikkiFormat();
        harvelle::DataFile f(file, n, "read", "save", format.shape);
        harvelle::TNikkiYearList years;
        f.Load([&](const harvelle::xml::Document& doc) { format.read(doc, years); });
    });
    // The sync program put the changed copy over this computer's own change.
    const auto overwritten = [&] {
        fs::create_directories(stateDir);
        harvelle::files::ReplaceAtomically(stateDir / "nikki.xml.base", original);
        std::string mine = original;
        // One entry of ours that the other computer never saw (ASCII only:
        // the file is Shift-JIS).
        const std::size_t at = mine.rfind("</nikki_month>");
        mine.insert(at,
                    "<nikki_day target=\"28\" shuu=\"4\" youbi=\"\" tenki=\"\" image=\"\" sdate=\"20261216100000\" "
                    "udate=\"\" soft=\"Harvelle\">ours</nikki_day>");
        harvelle::files::ReplaceAtomically(stateDir / "nikki.xml.mine", mine);
        harvelle::files::ReplaceAtomically(file, changed);
        for (const auto& e : fs::directory_iterator(here.DataFolder())) {
            if (e.path().filename().string().find("changed-elsewhere") != std::string::npos) {
                fs::remove(e.path());
            }
        }
    };
    const Measure loadMerge = Median(runs, overwritten, [&] {
        CountingNotifier n;
        TNikki nikki(here, n);
        nikki.LoadFromFile();
    });
    const Measure bytesMerge = Median(
        runs, [] {},
        [&] {
            harvelle::merge::Stats s;
            harvelle::MergeNikkiBytes(original, original, changed, s);
        });
    std::printf("parse alone, no merge state:     %8.1f ms  peak %6ld KB\n", parseAlone.ms, parseAlone.peakKb);
    std::printf("usual start, state in place:     %8.1f ms  peak %6ld KB  (%.2f x time, %.2f x peak)\n", usualStart.ms,
                usualStart.peakKb, usualStart.ms / parseAlone.ms,
                static_cast<double>(usualStart.peakKb) / static_cast<double>(parseAlone.peakKb));
    std::printf("plain load (first, state written): %6.1f ms  peak %6ld KB\n", load.ms, load.peakKb);
    std::printf("load that merges the changed copy: %6.1f ms  peak %6ld KB  (%.2f x time, %.2f x peak)\n", loadMerge.ms,
                loadMerge.peakKb, loadMerge.ms / load.ms,
                static_cast<double>(loadMerge.peakKb) / static_cast<double>(load.peakKb));
    std::printf("the merge of the three versions alone: %6.1f ms  peak %6ld KB  (%.2f x the load's time)\n",
                bytesMerge.ms, bytesMerge.peakKb, bytesMerge.ms / load.ms);
    fs::remove_all(work);
    return 0;
}
