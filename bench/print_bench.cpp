// A span of the diary to PDF against headless Chromium printing the same
// content as one HTML page, in one run: one year (365 entries, 300 photos) and
// the whole 30 years (10,950 entries, 9,000 photos), photos large. Prints the
// time and the peak memory of each and the ratios.
//
//   bench_print [work folder] [year]    "year" runs the one year only
//
// The generated diary, its photos and the HTML pages are kept in the work
// folder and made again only when missing. Each side runs as a process of its
// own; its peak memory is the largest sum of the resident memory of the
// process and all its descendants, sampled every 20 ms (Chromium runs as
// several processes).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/DiaryGenerator.h"
#include "photos/ImagePipeline.h"
#include "photos/PhotoStore.h"
#include "platform/FileSafety.h"
#include "print/qt/PrintJob.h"
#include "store/Nikki.h"
#include "store/TilloraUtils.h"

// Builds a generated diary once, then has two child processes turn the same span of it into a PDF,
// one after the other, under the same timer and memory sampler. The binary plays both parts: main
// prepares the inputs, and Measure starts this same executable again with --worker, so that
// loading and printing happen in a fresh process. The sides share nothing but files in the work
// folder: the worker reads the saved diary, Chromium the page that MakeHtml wrote from it. The
// diary must therefore be complete before the page is written, and both before either side is
// timed.
extern char** environ;

namespace fs = std::filesystem;
using namespace harvelle;

namespace {

class QuietNotifier final : public Notifier {
public:
    void Notify(const std::string& text) override { std::fprintf(stderr, "notice: %s\n", text.c_str()); }
};

// Both ends count, which gives 30 years. The literal 30 in main and the entry and photo numbers in
// the case names are not derived from these constants, so they have to be changed together.
constexpr int kFirstYear = 1997;
constexpr int kLastYear = 2026;
constexpr int kPhotosPerYear = 300;
// A side still at work after this long is stopped and told.
constexpr double kLimitSeconds = 1200;

// ---- the generated diary ---------------------------------------------------

// A photo-like picture, different for every number: gradients with texture.
RgbImage Picture(int no) {
    // One picture in four (3, 7, 11, ...) is upright, so the layouts meet both shapes.
    const bool upright = no % 4 == 3;
    const int w = upright ? 450 : 600;
    const int h = upright ? 600 : 450;
    RgbImage img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
    // Seeded from the number alone, with unsigned arithmetic that may wrap, so a given number
    // gives the same picture on every run.
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(no) * 7919u;
    const int tint = (no * 37) % 90;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is used because the low bits of such a generator repeat quickly. The
            // result lies between -12 and 11.
            const int noise = static_cast<int>((seed >> 24) % 24) - 12;
            std::uint8_t* p = &img.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            p[0] = static_cast<std::uint8_t>(std::clamp(40 + tint + 100 * x / w + noise, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(90 + 80 * ((x / 40 + y / 30) % 2) + noise, 0, 255));
            // Blue is the channel that needs the clamp: in the top row, with a tint of 89, it can
            // fall to 30 - 44 - 12 = -26, which would wrap to a bright value in a byte.
            p[2] = static_cast<std::uint8_t>(std::clamp(30 + 150 * y / h - tint / 2 + noise, 0, 255));
        }
    }
    return img;
}

// The 30-year diary of the generator, with 300 photos in each year: five in
// every six days (three on one, one on two), numbered through the years.
void MakeDiary(const fs::path& program) {
    fs::create_directories(program / "data");
    QuietNotifier notifier;
    const ProgramFolder folder{program, "harvelle"};
    TNikki nikki(folder, notifier);
    bench::FillThirtyYears(nikki);
    TNikkiPhotoList photos(folder, notifier);
    // Runs on across the years, since it is both the photo's key and its file name; starting again
    // each year would give two photos the same number.
    int no = 0;
    for (const auto& y : nikki.Years) {
        int inYear = 0;
        int k = 0;
        for (const auto& m : y->Months) {
            for (TNikkiDay* e : m->Days) {
                // Drops whatever photos the entry already names, so that the ones made here are
                // the only ones counted.
                e->Images.clear();
                static const int kPattern[] = {3, 0, 1, 0, 0, 1};
                // The cap holds each year to its 300: with 365 entries, 60 full rounds of the
                // pattern give 300 photos by entry 360, and the last five entries, which would ask
                // for four more, get none.
                const int want = std::min(kPattern[k++ % 6], kPhotosPerYear - inYear);
                for (int i = 0; i < want; ++i, ++inYear, ++no) {
                    char yyyymm[16];
                    std::snprintf(yyyymm, sizeof yyyymm, "%04d%02d", ToIntDef(e->Year, 0), ToIntDef(e->Month, 0));
                    const std::string name = std::to_string(no) + ".jpg";
                    const fs::path reduce = photos.PhotoDir() / yyyymm / "reduce";
                    fs::create_directories(reduce);
                    files::ReplaceAtomically(reduce / name, EncodeJpeg(Picture(no)));
                    photos.AddPhoto(std::to_string(no), yyyymm, name);
                    e->Images.push_back(std::to_string(no));
                }
            }
        }
    }
    // Leaving here means main never writes its ready mark, so the next run starts the diary
    // afresh.
    if (!nikki.SaveToFile() || !photos.SaveToFile()) {
        std::fprintf(stderr, "cannot write the generated diary\n");
        std::exit(1);
    }
}

// Makes entry text fit for the inside of an HTML element. It works in one pass over the input, so
// the ampersand of an inserted &lt; is not escaped again. Bytes of multi-byte UTF-8 characters
// never equal these ASCII cases and pass through whole.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            // Dropped so that a CR LF pair gives one line break: "a<b\r\n" becomes "a&lt;b<br>".
            case '\r':
                break;
            case '\n':
                out += "<br>";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The same book as one HTML page: title page, month headings, entries with
// their headings, text and photos two to a row, in the same fonts.
void MakeHtml(const fs::path& program, const print::Span& span, const fs::path& html) {
    QuietNotifier notifier;
    const ProgramFolder folder{program, "harvelle"};
    TNikki nikki(folder, notifier);
    nikki.LoadFromFile();
    TNikkiPhotoList photos(folder, notifier);
    photos.LoadFromFile();
    // The same call as in Worker, so both sides print the same months and entries. The book's
    // months hold pointers to entries, so the diary has to outlive it.
    const print::PrintBook book = print::CollectBook(nikki, span);
    std::ofstream out(html, std::ios::binary | std::ios::trunc);
    out << "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\"><title>菜園日記</title><style>\n"
           "@page { size: A4 portrait; margin: 14mm 16mm 10mm 16mm; }\n"
           "body { font-family: 'IPAPMincho'; font-size: 10.5pt; line-height: 1.45; color: #202020; margin: 0; }\n"
           ".title { height: 250mm; text-align: center; break-after: page; padding-top: 60mm; }\n"
           ".title h1 { font-family: 'IPAPGothic'; font-size: 30pt; color: #2e5e2e; }\n"
           "h2 { font-family: 'IPAPGothic'; font-size: 16pt; color: #2e5e2e; border-bottom: 0.4mm solid #2e5e2e; "
           "break-after: avoid; margin: 4mm 0 3mm; }\n"
           "h3 { font-family: 'IPAPGothic'; font-size: 11.5pt; font-weight: normal; color: #2e5e2e; "
           "break-after: avoid; margin: 0; }\n"
           ".entry { margin-bottom: 5mm; }\n"
           ".photos { display: flex; flex-wrap: wrap; gap: 4mm; margin-top: 2mm; }\n"
           ".photos img { width: calc((100% - 4mm) / 2); max-height: 85mm; object-fit: contain; "
           "object-position: left top; break-inside: avoid; }\n"
           "</style></head><body>\n";
    out << "<div class=\"title\"><h1>菜園日記</h1><p style=\"font-size:22pt;font-family:IPAPGothic\">"
        << print::SpanTitle(span) << "</p><p>" << print::SpanText(span) << "</p><p>" << print::CountsText(book)
        << "</p></div>\n";
    for (const print::PrintMonth& m : book.months) {
        out << "<h2>" << print::MonthHeading(m.year, m.month) << "</h2>\n";
        for (const TNikkiDay* e : m.days) {
            out << "<div class=\"entry\"><h3>" << print::EntryHeading(*e) << "</h3><p>" << Escape(e->Text) << "</p>";
            if (!e->Images.empty()) {
                out << "<div class=\"photos\">";
                for (const std::string& no : e->Images) {
                    // A number with no photo behind it is left out of the page; the worker's
                    // finder answers the same case with an empty path.
                    if (const TNikkiPhoto* p = photos.FindPhoto(no)) {
                        out << "<img src=\"file://" << ReducedPath(photos, *p).string() << "\">";
                    }
                }
                out << "</div>";
            }
            out << "</div>\n";
        }
    }
    out << "</body></html>\n";
}

// ---- running and measuring -------------------------------------------------

long RssKb(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The process and every descendant, from the parent links in /proc.
long TreeRssKb(pid_t root) {
    std::map<pid_t, pid_t> parent;
    if (DIR* d = opendir("/proc")) {
        while (dirent* ent = readdir(d)) {
            // Names that are not numbers, such as "self" or "..", give 0 and are skipped.
            const pid_t pid = static_cast<pid_t>(std::atoi(ent->d_name));
            if (pid <= 0) {
                continue;
            }
            std::ifstream stat("/proc/" + std::string(ent->d_name) + "/stat");
            std::string line;
            std::getline(stat, line);
            // The process name stands in parentheses and may itself hold spaces or parentheses, so
            // the fields are counted from the last closing one. Two characters on comes the state,
            // then the parent's id.
            const auto close = line.rfind(')');
            if (close == std::string::npos) {
                continue;
            }
            std::istringstream rest(line.substr(close + 2));
            char state;
            pid_t ppid = 0;
            rest >> state >> ppid;
            parent[pid] = ppid;
        }
        closedir(d);
    }
    long total = 0;
    for (const auto& [pid, ppid] : parent) {
        // Climbs from each process towards the top and counts it if the root is met on the way.
        // The root meets itself at once. A parent missing from the snapshot, or reaching process
        // 1, ends the climb.
        for (pid_t p = pid; p > 1;) {
            if (p == root) {
                total += RssKb(pid);
                break;
            }
            auto it = parent.find(p);
            if (it == parent.end()) {
                break;
            }
            p = it->second;
        }
    }
    return total;
}

// After a stop at the time limit, ok stays false while the time and the peak seen so far are kept,
// so the report can still show them.
struct Measured {
    double seconds = 0;
    long peakKb = 0;
    bool ok = false;
};

// The arguments are taken by value because the spawn call wants writable strings; argv points into
// them, so they must not change before the start.
Measured Measure(std::vector<std::string> args, double limitSeconds) {
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Silences the browser's chatter, and with it the worker's notices and exception text; run
    // --worker by hand to read those.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // With the group left at its default of 0, the child's process id becomes the group's id,
    // which is what makes kill(-pid) below reach the whole group.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);  // its own group, to end all of it
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    Measured m;
    int status = 0;
    while (true) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // Taken right after the poll and before the walk through /proc, so the cost of a last
        // sample is not added. The end is noticed up to one sleep and one sample late.
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (done == pid) {
            break;
        }
        m.peakKb = std::max(m.peakKb, TreeRssKb(pid));
        if (m.seconds > limitSeconds) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            std::fprintf(stderr, "%s did not finish in %.0f s\n", args[0].c_str(), limitSeconds);
            return m;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // What is left of the group (a browser's helpers) goes with it.
    kill(-pid, SIGKILL);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // An exit code exists only after a normal exit, so a side ended by a signal counts as failed.
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

// Asks pdfinfo and reads the line starting with "Pages:"; atoi skips the padding after it, so
// "Pages:     412" gives 412. Without the tool or the PDF there is no such line, and "?" is
// returned.
std::string PageCount(const fs::path& pdf) {
    std::string out;
    if (FILE* p = popen(("pdfinfo '" + pdf.string() + "' 2>/dev/null").c_str(), "r")) {
        char line[512];
        while (fgets(line, sizeof line, p)) {
            if (std::string(line).rfind("Pages:", 0) == 0) {
                out = std::to_string(std::atoi(line + 6));
            }
        }
        pclose(p);
    }
    return out.empty() ? "?" : out;
}

// The timed side: it loads the stores itself, so its time covers process start, reading the diary
// and writing the PDF. Returns 2 for too few arguments and 1 for a failed print; Measure tells
// only 0 from the rest.
int Worker(int argc, char** argv) {
    // bench_print --worker <program> <from year> <to year> <out.pdf>
    if (argc < 6) {
        return 2;
    }
    // The final 0 keeps a platform the caller has already chosen. Qt reads the variable when the
    // application object is made, so this has to come first.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    QuietNotifier notifier;
    const ProgramFolder folder{argv[2], "harvelle"};
    TNikki nikki(folder, notifier);
    nikki.LoadFromFile();
    TNikkiPhotoList photos(folder, notifier);
    photos.LoadFromFile();
    const print::Span span{Date::Of(std::atoi(argv[3]), 1, 1).value(), Date::Of(std::atoi(argv[4]), 12, 31).value()};
    const print::PrintBook book = print::CollectBook(nikki, span);
    const ui::PhotoFinder finder = [&](const std::string& no) {
        const TNikkiPhoto* p = photos.FindPhoto(no);
        return p ? ReducedPath(photos, *p) : fs::path();
    };
    try {
        return ui::WritePdf(argv[5], book, ui::PrintOptions{}, finder, {}) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--worker") {
        return Worker(argc, argv);
    }
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "harvelle-print-bench";
    const bool yearOnly = argc > 2 && std::string(argv[2]) == "year";
    const fs::path program = work / "diary";
    // The mark is written last, so a diary cut off halfway has none and is cleared and rebuilt. It
    // says nothing about the content: after a change to the generator, delete the mark and the
    // kept HTML pages, which have their own check.
    if (!fs::exists(work / "diary.ready")) {
        std::printf("making the 30-year diary and its %d photos...\n", kPhotosPerYear * 30);
        std::fflush(stdout);
        fs::remove_all(program);
        MakeDiary(program);
        std::ofstream(work / "diary.ready") << "ready\n";
    }
    // The resolved path of the running binary, so the worker starts whatever the current directory
    // or the way this program was called.
    const std::string self = fs::canonical("/proc/self/exe").string();

    struct Case {
        const char* name;
        int from, to;
    };
    std::vector<Case> cases = {{"1 year (365 entries, 300 photos)", kLastYear, kLastYear}};
    if (!yearOnly) {
        cases.push_back({"30 years (10,950 entries, 9,000 photos)", kFirstYear, kLastYear});
    }
    for (const Case& c : cases) {
        const std::string tag = std::to_string(c.from) + "-" + std::to_string(c.to);
        const fs::path html = work / ("book-" + tag + ".html");
        if (!fs::exists(html)) {
            MakeHtml(program, print::Span{Date::Of(c.from, 1, 1).value(), Date::Of(c.to, 12, 31).value()}, html);
        }
        const fs::path ours = work / ("harvelle-" + tag + ".pdf");
        const fs::path theirs = work / ("chromium-" + tag + ".pdf");
        // Without this, a side that fails would be reported with the pages and size of an earlier
        // run's PDF.
        fs::remove(ours);
        fs::remove(theirs);
        const fs::path profile = work / ("chromium-profile-" + tag);
        // An empty profile gives every run the same first start and keeps it apart from a user's
        // own browser data.
        fs::remove_all(profile);

        const Measured h =
            Measure({self, "--worker", program.string(), std::to_string(c.from), std::to_string(c.to), ours.string()},
                    kLimitSeconds);
        const Measured b = Measure(
            {"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--no-first-run", "--user-data-dir=" + profile.string(),
             "--print-to-pdf=" + theirs.string(), "file://" + html.string()},
            kLimitSeconds);
        fs::remove_all(profile);
        std::printf("%s\n", c.name);
        // The existence check comes first because file_size throws for a missing file; a side that
        // wrote nothing shows 0.0 MB.
        std::printf("  Harvelle  %8.2f s  peak %7.1f MB  %s pages  %6.1f MB  %s\n", h.seconds, h.peakKb / 1024.0,
                    PageCount(ours).c_str(), fs::exists(ours) ? fs::file_size(ours) / 1048576.0 : 0.0,
                    h.ok ? "" : "FAILED");
        std::printf("  Chromium  %8.2f s  peak %7.1f MB  %s pages  %6.1f MB  %s\n", b.seconds, b.peakKb / 1024.0,
                    PageCount(theirs).c_str(), fs::exists(theirs) ? fs::file_size(theirs) / 1048576.0 : 0.0,
                    b.ok ? "" : "FAILED");
        // A Chromium stopped at the limit would have needed longer than was measured, so the ratio
        // is only an upper bound: 60 s against 1200 s prints as "< 0.05".
        std::printf("  time ratio %s%.2f (goal <= 0.5)   peak %.1f MB (goal < 300 MB for 30 years)\n", b.ok ? "" : "< ",
                    h.seconds / b.seconds, h.peakKb / 1024.0);
        std::fflush(stdout);
    }
    return 0;
}
