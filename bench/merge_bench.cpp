// What the history costs the 30-year diary, each against its plain
// counterpart in the same run: a load that has nothing to merge (against the
// file's parse alone), a load that merges the other computer's changed copy,
// and the save of one changed entry (against the file's own save). Each measurement runs in a child process of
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
    const fs::path file = here.DataFile("nikki.xml");
    const fs::path state = harvelle::SyncState::StatePath(here, "nikki.xml");
    std::string original, originalState, changed;
    {
        TNikki nikki(here, notifier);
        harvelle::bench::FillThirtyYears(nikki);
        nikki.SaveToFile();
        original = harvelle::files::ReadWholeFile(file);
        originalState = harvelle::files::ReadWholeFile(state);
    }
    {
        // The other computer: it has the same diary, then 100 entries
        // changed, 20 deleted, 50 added.
        harvelle::files::ReplaceAtomically(there.DataFile("nikki.xml"), original);
        TNikki nikki(there, notifier);
        nikki.LoadFromFile();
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
        nikki.SaveToFile();
        changed = harvelle::files::ReadWholeFile(there.DataFile("nikki.xml"));
    }
    const std::size_t historyAt = original.find("<?harvelle-history");
    std::printf("diary: %zu bytes, of which the history %zu bytes; the changed copy %zu bytes\n", original.size(),
                historyAt == std::string::npos ? 0 : original.size() - historyAt, changed.size());
    const int runs = 5;

    // This computer as it was after its last save: the file and its state.
    const auto asSaved = [&] {
        harvelle::files::ReplaceAtomically(file, original);
        harvelle::files::ReplaceAtomically(state, originalState);
    };
    const auto load = [&] {
        CountingNotifier n;
        TNikki nikki(here, n);
        nikki.LoadFromFile();
    };
    const Measure usualStart = Median(runs, asSaved, load);
    // The file's parse and read alone, through a DataFile without a history.
    const Measure parseAlone = Median(runs, asSaved, [&] {
        CountingNotifier n;
        const auto& format = harvelle::NikkiFormat();
        harvelle::DataFile f(file, n, "read", "save", format.shape);
        harvelle::TNikkiYearList years;
        f.Load([&](const harvelle::xml::Document& doc) { format.read(doc, years); });
    });
    // The other computer's file arrived over this one.
    const Measure loadMerge = Median(
        runs,
        [&] {
            asSaved();
            harvelle::files::ReplaceAtomically(file, changed);
        },
        load);
    // OK on an entry, and its save: with the history, and the file's own save.
    TNikki* loaded = nullptr;
    const auto loadAndChange = [&] {
        asSaved();
        static CountingNotifier n;
        loaded = new TNikki(here, n);
        loaded->LoadFromFile();
        TNikkiDayRefList all;
        loaded->CollectAllDays(all);
        all[1234]->Text += "\r\n水やり";
    };
    const Measure save = Median(runs, loadAndChange, [&] { loaded->SaveToFile(); });
    const Measure plainSave = Median(runs, loadAndChange, [&] {
        CountingNotifier n;
        harvelle::DataFile f(file, n, "read", "save", harvelle::NikkiFormat().shape);
        f.Save(harvelle::NikkiFormat(), loaded->Years);
    });
    std::printf("parse alone, no history:            %8.1f ms  peak %6ld KB\n", parseAlone.ms, parseAlone.peakKb);
    std::printf("load with nothing to merge:         %8.1f ms  peak %6ld KB  (%.2f x time)\n", usualStart.ms,
                usualStart.peakKb, usualStart.ms / parseAlone.ms);
    std::printf("load that merges the changed copy:  %8.1f ms  peak %6ld KB  (%.2f x the plain load)\n", loadMerge.ms,
                loadMerge.peakKb, loadMerge.ms / usualStart.ms);
    std::printf("the file's own save:                %8.1f ms\n", plainSave.ms);
    std::printf("save with the history:              %8.1f ms  (%.2f x the file's own save)\n", save.ms,
                save.ms / plainSave.ms);
    fs::remove_all(work);
    return 0;
}
