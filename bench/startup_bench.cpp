// Start-up against a bare browser window, in the same run: from the exec of
// the program to the main window's first paint with the 30-year diary, and
// to its two site pages loaded, against a bare two-tab QtWebEngine window
// loading the same two local pages.
//
//   QT_QPA_PLATFORM=offscreen bench_startup [runs]     (or: xvfb-run -a bench_startup)
//
// The program runs as itself: this file is copied as "harvelle" into a
// program folder laid out with the diary, and started there; its start-up is
// the program's own (the lock, the day's backup, the stores, the window). A
// probe that the copy installs when the application object is made reports
// the moments on standard output. Runs alternate between the two, after one
// run of each that is not counted (it warms the file cache and makes the
// day's backup).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <QWebEngineView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/UiBenchFolder.h"
#include "mainwindow/Program.h"
#include "platform/ProgramFolder.h"
#include "platform/qt/Application.h"

extern char** environ;

namespace {

constexpr const char* kModeVariable = "HARVELLE_STARTUP_BENCH";
constexpr const char* kPages[] = {"info.html", "osusume.html"};

// How long after the pages the resident size is read.
// (Separate runs: the page processes of a run that stays for it would share
// the next run's start.)
constexpr int kRestMs = 4000;
constexpr const char* kRestVariable = "HARVELLE_STARTUP_BENCH_REST";
constexpr int kRestRuns = 3;

// This process's resident size (VmRSS) in kB; -1 when it cannot be read.
long ResidentKb() {
    long kb = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) {
                break;
            }
        }
        std::fclose(f);
    }
    return kb;
}

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- in the started process --------------------------------------------------

// Reports the first paint of the first window, and each site page's load.
class StartProbe final : public QObject {
public:
    StartProbe() : QObject(qApp) {
        qApp->installEventFilter(this);
        // A process that never gets there ends on its own.
        QTimer::singleShot(60000, [] { std::_Exit(3); });
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!o->isWidgetType()) {
            return false;
        }
        auto* w = static_cast<QWidget*>(o);
        if (e->type() == QEvent::Paint && !painted_ && w->isWindow()) {
            painted_ = true;
            // Runs once this paint, the whole window and its flush, is done.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    std::printf("paint %lld\n", NowNs());
                    Done();
                },
                Qt::QueuedConnection);
        }
        // A view is seen at its first event after it was made.
        if (auto* view = qobject_cast<QWebEngineView*>(w); view && !views_.count(view)) {
            views_.insert(view);
            connect(view, &QWebEngineView::loadFinished, this, [this, view] {
                const QString file = view->url().fileName();
                for (const char* page : kPages) {
                    if (file == QLatin1String(page) && !loaded_.count(page)) {
                        loaded_.insert(page);
                        std::printf("page %s %lld\n", page, NowNs());
                    }
                }
                Done();
            });
        }
        return false;
    }

private:
    void Done() {
        if (painted_ && loaded_.size() == std::size(kPages) && !resting_) {
            resting_ = true;
            std::fflush(stdout);
            if (!std::getenv(kRestVariable)) {
                std::_Exit(0);
            }
            // At rest: what the process holds once the start's work is done
            // (the parsed diary given back, the favourites page made).
            QTimer::singleShot(kRestMs, [] {
                std::printf("rss %ld\n", ResidentKb());
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
    }
    bool resting_ = false;
    bool painted_ = false;
    std::set<QWebEngineView*> views_;
    std::set<std::string> loaded_;
};

void InstallProbe() {
    if (std::getenv(kModeVariable)) {
        new StartProbe;
    }
}
Q_COREAPP_STARTUP_FUNCTION(InstallProbe)

// The bare window: two tabs, each a web view on one of the pages.
int RunBare(int argc, char** argv) {
    const harvelle::ProgramFolder folder = harvelle::ProgramFolder::OfRunningProgram();
    harvelle::ui::PrepareEnvironment(folder);  // the same fonts as the program
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QTabWidget tabs;
    tabs.resize(793, 649);
    for (const char* page : kPages) {
        auto* view = new QWebEngineView;
        tabs.addTab(view, QString::fromLatin1(page));
        view->load(QUrl::fromLocalFile(QString::fromStdString((folder.dir / "site" / page).string())));
    }
    tabs.show();
    return app.exec();
}

// ---- in the benchmark ------------------------------------------------------

struct Times {
    double paint = -1;
    std::map<std::string, double> pages;
    long restKb = -1;  // resident size at rest
    // The program's own moments ("mark <name> <ns>"), in their order.
    std::vector<std::pair<std::string, double>> marks;
};

std::string ReadAll(const std::filesystem::path& file) {
    std::string text;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
            text.append(buf, n);
        }
        std::fclose(f);
    }
    return text;
}

// Starts the program (mode "program") or the bare window ("bare") and reads
// what its probe reports. Its standard error (the browser's own chatter) goes
// to a file, shown when the start fails.
Times Start(const std::filesystem::path& program, const char* mode, bool rest = false) {
    const std::filesystem::path log = program.parent_path() / "started.log";
    ::setenv(kModeVariable, mode, 1);
    ::setenv("HARVELLE_START_MARKS", "1", 1);
    if (rest) {
        ::setenv(kRestVariable, "1", 1);
    }
    int out[2];
    if (::pipe(out) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string path = program.string();
    char* args[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const long long t0 = NowNs();
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, args, environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) {
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::unsetenv(kModeVariable);
    ::unsetenv("HARVELLE_START_MARKS");
    ::unsetenv(kRestVariable);

    Times t;
    char word[64], page[64];
    long long ns = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (std::sscanf(line.c_str(), "mark %63[^0-9] %lld", word, &ns) == 2) {
            std::string name = word;
            while (!name.empty() && name.back() == ' ') {
                name.pop_back();
            }
            t.marks.emplace_back(name, (ns - t0) / 1e6);
        } else if (long kb = 0; std::sscanf(line.c_str(), "rss %ld", &kb) == 1) {
            t.restKb = kb;
        } else if (std::sscanf(line.c_str(), "paint %lld", &ns) == 1) {
            t.paint = (ns - t0) / 1e6;
        } else if (std::sscanf(line.c_str(), "%63s %63s %lld", word, page, &ns) == 3 &&
                   std::strcmp(word, "page") == 0) {
            t.pages[page] = (ns - t0) / 1e6;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || t.paint < 0 || t.pages.size() != std::size(kPages)) {
        std::fprintf(stderr, "bench_startup: the %s start did not report (status %d):\n%s\n%s\n", mode, status,
                     text.c_str(), ReadAll(log).c_str());
        std::exit(1);
    }
    return t;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Series {
    std::vector<double> paint;
    std::map<std::string, std::vector<double>> pages;
    std::vector<std::string> markOrder;
    std::map<std::string, std::vector<double>> marks;
    void Add(const Times& t) {
        for (const auto& [name, ms] : t.marks) {
            if (!marks.count(name)) {
                markOrder.push_back(name);
            }
            marks[name].push_back(ms);
        }
        paint.push_back(t.paint);
        for (const auto& [page, ms] : t.pages) {
            pages[page].push_back(ms);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (const char* mode = std::getenv(kModeVariable)) {
        if (std::strcmp(mode, "bare") == 0) {
            return RunBare(argc, argv);
        }
        return harvelle::ui::RunProgram(argc, argv);
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("preparing the 30-year diary with photos...\n");
    std::fflush(stdout);
    const std::filesystem::path dir = harvelle::bench::MakeTempFolder("harvelle-startup-bench");
    harvelle::bench::LayOutProgramFolder(dir, HARVELLE_SOURCE_DIR);
    const std::filesystem::path program = dir / "harvelle";
    std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe"), program);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);  // the series lock of this run meets no other program
    ::unsetenv("HARVELLE_SITE_URL");              // the pages beside the program

    Start(program, "program");
    Start(program, "bare");
    Series program_, bare;
    for (int i = 0; i < runs; ++i) {
        const Times h = Start(program, "program");
        const Times b = Start(program, "bare");
        std::printf(
            "run %d: harvelle painted %6.1f ms, pages %6.1f / %6.1f ms; bare painted %6.1f ms, pages %6.1f / "
            "%6.1f ms\n",
            i + 1, h.paint, h.pages.at(kPages[0]), h.pages.at(kPages[1]), b.paint, b.pages.at(kPages[0]),
            b.pages.at(kPages[1]));
        std::fflush(stdout);
        program_.Add(h);
        bare.Add(b);
    }
    const double hp = Median(program_.paint), bp = Median(bare.paint);
    std::printf("harvelle: window painted %.1f ms, %s %.1f ms, %s %.1f ms (medians of %d)\n", hp, kPages[0],
                Median(program_.pages[kPages[0]]), kPages[1], Median(program_.pages[kPages[1]]), runs);
    std::printf("bare:     window painted %.1f ms, %s %.1f ms, %s %.1f ms\n", bp, kPages[0],
                Median(bare.pages[kPages[0]]), kPages[1], Median(bare.pages[kPages[1]]));
    double later = -1e9;
    for (const char* page : kPages) {
        later = std::max(later, Median(program_.pages[page]) - Median(bare.pages[page]));
    }
    std::printf("painted: %.2f x the bare window (goal <= 0.4); pages: %+.1f ms against the bare window (goal <= 0)\n",
                hp / bp, later);
    std::vector<double> restProgram, restBare;
    for (int i = 0; i < kRestRuns; ++i) {
        restProgram.push_back(Start(program, "program", true).restKb / 1024.0);
        restBare.push_back(Start(program, "bare", true).restKb / 1024.0);
    }
    std::printf(
        "main process at rest (RSS, %d ms after the pages, median of %d): harvelle %.0f MB, bare %.0f MB (goal <= 200 "
        "MB)\n",
        kRestMs, kRestRuns, Median(restProgram), Median(restBare));
    // Where the program's time before its first paint goes: each moment
    // (median from the exec) and the step since the one before.
    std::printf("the program's start, step by step (medians from the exec):\n");
    double before = 0;
    for (const std::string& name : program_.markOrder) {
        const double at = Median(program_.marks[name]);
        std::printf("  %-20s %7.1f ms  (+%.1f)\n", name.c_str(), at, at - before);
        before = at;
    }
    std::printf("  %-20s %7.1f ms  (+%.1f)\n", "first paint", hp, hp - before);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
