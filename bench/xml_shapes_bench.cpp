// Hostile shapes of nikki.xml, about 2 MB each, loaded by the diary store as
// at start-up: the wall time and the peak memory of each load, each in a
// child process of its own (so that one peak does not hide the next) that is
// stopped after a time limit.
//
//   bench_xml_shapes [seconds per shape, default 60] [megabytes, default 2] [only shapes whose name holds this]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/FileSafety.h"
#include "store/Nikki.h"

namespace {

// Stands in for the program's notifier: a message is only counted. Measure reads the count after
// the load, and one call is enough to report the shape as "refused/partial".
struct QuietNotifier final : harvelle::Notifier {
    void Notify(const std::string&) override { ++count; }
    int count = 0;
};

// The makers put this in front of a body sized on its own, so a file comes out slightly larger
// than the size asked for; the printed size is the real one.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\n";

// Repeats `unit(i)` until the body reaches `size` bytes.
std::string Repeat(std::size_t size, const std::function<std::string(std::size_t)>& unit) {
    // The size is tested before each unit, so the last unit is always whole and the body may
    // overshoot. With 2,097,152 bytes and units of 40,003 bytes, 53 units give 2,120,159 bytes.
    std::string out;
    for (std::size_t i = 0; out.size() < size; ++i) {
        out += unit(i);
    }
    return out;
}

// `name` is both the printed label and the text the filter searches; `make` takes the body size in
// bytes and runs only when the shape is measured.
struct Shape {
    const char* name;
    std::function<std::string(std::size_t)> make;
};

std::vector<Shape> Shapes() {
    return {
        {"attributes on one element",
         [](std::size_t n) {
             // The running number keeps the names distinct, since XML forbids two attributes of
             // one name on an element; the file stays well-formed however long the list gets.
             return kHead + "<data" + Repeat(n, [](std::size_t i) { return " a" + std::to_string(i) + "=\"\""; }) +
                    "/>";
         }},
        {"namespace declarations on one element",
         [](std::size_t n) {
             // Many prefixes may share one namespace name, but a prefix may be declared only once
             // on an element, hence the number in the prefix.
             return kHead + "<data" +
                    Repeat(n, [](std::size_t i) { return " xmlns:p" + std::to_string(i) + "=\"u\""; }) + "/>";
         }},
        {"prefixed attributes, one namespace",
         [](std::size_t n) {
             // Here uniqueness must also hold for namespace plus local name, so the number goes
             // into the part after the colon.
             return kHead + "<data xmlns:p=\"u\"" +
                    Repeat(n, [](std::size_t i) { return " p:a" + std::to_string(i) + "=\"\""; }) + "/>";
         }},
        {"64 attributes on every element",
         [](std::size_t n) {
             // The names a0 to a63 may return on every element because uniqueness is asked for
             // within one element only. The text is built once and repeated.
             std::string element = "<e";
             for (int i = 0; i < 64; ++i) {
                 element += " a" + std::to_string(i) + "=\"\"";
             }
             element += "/>";
             return kHead + "<data>" + Repeat(n, [&](std::size_t) { return element; }) + "</data>";
         }},
        {"64 namespace declarations at each of 255 levels, then unbound prefixes",
         [](std::size_t n) {
             // Level and number are both in the prefix, so no declaration hides an outer one: 255
             // x 64 = 16,320 bindings are in scope at the innermost level.
             std::string open, close;
             for (int level = 0; level < 255; ++level) {
                 open += "<e";
                 for (int i = 0; i < 64; ++i) {
                     open += " xmlns:q" + std::to_string(level) + "_" + std::to_string(i) + "=\"u\"";
                 }
                 open += ">";
                 close = "</e>" + close;
             }
             // The opening tags count towards the size, and the test keeps the unsigned
             // subtraction from wrapping when they alone exceed it. At 2 MB they take 284,935
             // bytes, leaving room for about 302,000 small elements. Their prefix z is declared
             // nowhere, so no binding in scope matches it.
             return kHead + "<data>" + open +
                    Repeat(n > open.size() ? n - open.size() : 0, [](std::size_t) { return "<z:a/>"; }) + close +
                    "</data>";
         }},
        {"64 namespace declarations at each of 255 levels, then the outermost prefix",
         [](std::size_t n) {
             std::string open, close;
             for (int level = 0; level < 255; ++level) {
                 open += "<e";
                 for (int i = 0; i < 64; ++i) {
                     open += " xmlns:q" + std::to_string(level) + "_" + std::to_string(i) + "=\"u\"";
                 }
                 open += ">";
                 close = "</e>" + close;
             }
             // q0_0 is the first declaration on the outermost level, so a search from the
             // innermost scope outwards meets it last.
             return kHead + "<data>" + open +
                    Repeat(n > open.size() ? n - open.size() : 0, [](std::size_t) { return "<q0_0:a/>"; }) + close +
                    "</data>";
         }},
        {"deep nesting",
         [](std::size_t n) {
             // One level costs 7 bytes, 3 to open and 4 to close: 2,097,152 / 7 gives 299,593
             // levels.
             const std::size_t depth = n / 7;
             std::string out = kHead;
             for (std::size_t i = 0; i < depth; ++i) {
                 out += "<a>";
             }
             for (std::size_t i = 0; i < depth; ++i) {
                 out += "</a>";
             }
             return out;
         }},
        {"long element names (40,000 bytes)",
         [](std::size_t n) {
             // One name is shared by all the elements, so the length of the name is what grows,
             // not the number of different names.
             const std::string name(40000, 'n');
             return kHead + "<data>" + Repeat(n, [&](std::size_t) { return "<" + name + "/>"; }) + "</data>";
         }},
        {"long attribute names (40,000 bytes)",
         [](std::size_t n) {
             // The number comes after the 40,000 equal bytes, so two names differ only at their
             // very end and a comparison has to read that far.
             return kHead + "<data>" +
                    Repeat(
                        n,
                        [](std::size_t i) { return "<e " + std::string(40000, 'n') + std::to_string(i) + "=\"\"/>"; }) +
                    "</data>";
         }},
        {"one long attribute value", [](std::size_t n) { return kHead + "<data a=\"" + std::string(n, 'v') + "\"/>"; }},
        {"many empty elements",
         [](std::size_t n) { return kHead + "<data>" + Repeat(n, [](std::size_t) { return "<a/>"; }) + "</data>"; }},
        {"many empty days in one month",
         [](std::size_t n) {
             // Each day has the same target in the same month, so the entries all claim one date.
             return kHead + "<data><nikki_year target=\"2020\"><nikki_month target=\"1\">" +
                    Repeat(n,
                           [](std::size_t) {
                               return std::string(
                                   "<nikki_day target=\"1\" shuu=\"\" youbi=\"\" tenki=\"\" sdate=\"\" udate=\"\" "
                                   "soft=\"\"/>");
                           }) +
                    "</nikki_month></nikki_year></data>";
         }},
        {"many comments",
         [](std::size_t n) { return kHead + "<data>" + Repeat(n, [](std::size_t) { return "<!---->"; }) + "</data>"; }},
        {"many character references",
         [](std::size_t n) { return kHead + "<data>" + Repeat(n, [](std::size_t) { return "&#x41;"; }) + "</data>"; }},
        {"attributes in a comment, a PI and CDATA",
         [](std::size_t n) {
             // A third of the size each, as the text goes in three times. It holds no "--", "?>"
             // or "]]>", which would end the comment, the PI or the CDATA section early.
             const std::string attrs = Repeat(n / 3, [](std::size_t i) { return " a" + std::to_string(i) + "=\"\""; });
             return kHead + "<data><!--<e" + attrs + ">--><?pi <e" + attrs + "?><![CDATA[<e" + attrs + ">]]></data>";
         }},
    };
}

// The file is built and written before the fork, so neither is part of the measured time.
void Measure(const Shape& shape, const std::filesystem::path& work, std::size_t bytes, unsigned seconds) {
    const std::filesystem::path folder = work / "shape";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "data");
    const std::string file = shape.make(bytes);
    harvelle::files::ReplaceAtomically(folder / "data/nikki.xml", file);
    int pipeFds[2];
    // The pipe has to exist before the fork, so that both processes hold its ends.
    if (::pipe(pipeFds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::alarm(seconds);
        // The causes the stores log are not the figures.
        (void)!std::freopen("/dev/null", "w", stderr);
        QuietNotifier notifier;
        harvelle::ProgramFolder program;
        program.dir = folder;
        // The clock spans construction, load and destruction of the store, as the inner block ends
        // before the time is taken.
        const auto t0 = std::chrono::steady_clock::now();
        {
            harvelle::TNikki nikki(program, notifier);
            nikki.LoadFromFile();
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        char line[128];
        const int len = std::snprintf(line, sizeof line, "%.1f %s", ms, notifier.count ? "refused/partial" : "loaded");
        (void)!::write(pipeFds[1], line, static_cast<std::size_t>(len));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buf[256];
    ssize_t n;
    // Reading ends when the last write end is closed, which is why the parent closes its own
    // first; otherwise this would wait forever. A child killed by a signal before its write leaves
    // the report empty.
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) {
        report.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    // wait4 fills in the usage of this one child, where getrusage would give a figure over all
    // children waited for so far.
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    // Linux gives ru_maxrss in kilobytes: 51,200 becomes 50 MB.
    const double peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // A load past the limit dies of SIGALRM. A crash, such as a stack overflow from deep nesting,
    // also lands here, and the signal number tells them apart.
    if (!WIFEXITED(status)) {
        std::printf("%-75s %8.2f MB  stopped after %u s (signal %d)\n", shape.name, file.size() / 1048576.0, seconds,
                    WTERMSIG(status));
    } else {
        std::printf("%-75s %8.2f MB  %s ms, peak %.0f MB\n", shape.name, file.size() / 1048576.0, report.c_str(),
                    peakMb);
    }
    // Flushed before the next fork, so no child inherits buffered output, and each result shows as
    // soon as it is known.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is no number, and alarm(0) sets no alarm, so 0 means no time
    // limit.
    const unsigned seconds = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 60;
    const std::size_t megabytes = argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 2;
    const std::string only = argc > 3 ? argv[3] : "";
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "harvelle-xml-shapes";
    for (const Shape& shape : Shapes()) {
        // A plain, case-sensitive substring test: "64" picks three shapes. A skipped shape is
        // never built.
        if (std::string(shape.name).find(only) == std::string::npos) {
            continue;
        }
        Measure(shape, work, megabytes << 20, seconds);
    }
    std::filesystem::remove_all(work);
    return 0;
}
