// Photo import against vipsthumbnail making the same two sizes (600 x 600 and
// 130 x 130 boxes) from the same generated pictures, in one run: 24 and 12
// megapixel JPEGs, a 12 megapixel HEIC, PNG and WebP. Prints the
// median times, their ratio and the peak memory of each.
//
//   bench_photo [work folder]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "photos/ImagePipeline.h"
#include "photos/PhotoStore.h"
#include "platform/FileSafety.h"
#include "platform/SystemMemory.h"
#include "support/PictureFixture.h"

// Times the photo import against vipsthumbnail on generated pictures, then one-by-one against
// simultaneous import. Spawn runs each command of the first comparison as a child process and
// returns its time, peak memory and output; main alternates the two sides and prints medians.
// Pictures are kept in the work folder and used again by later runs. ManyAtOnce must come after
// that loop, because it copies the 12 MP JPEG and HEIC made there, and it calls the import from
// this process, so it reports times only.
extern char** environ;

namespace {

// The time runs from before the start of the process until it has been waited for. The peak is
// ru_maxrss, which Linux gives in kilobytes.
struct Run {
    double ms;
    long peakKb;
    std::string out;
};

// Takes the arguments by value because argv points into these strings, which must stay in place
// until the process has started. Any failure ends the whole benchmark, so no figure comes from a
// broken run.
Run Spawn(std::vector<std::string> args) {
    int pipefd[2];
    if (pipe(pipefd) != 0) {
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    // The parent must give up its write end before reading; otherwise read would never see the end
    // of the output and the loop would hang.
    close(pipefd[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    // Output is drained before the wait, since a child that fills the pipe would block and never
    // exit.
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) {
        out.append(buf, static_cast<std::size_t>(n));
    }
    close(pipefd[0]);
    int status = 0;
    rusage usage{};
    // wait4 gives the usage for this child, where getrusage over all children would give the
    // largest peak so far.
    wait4(pid, &status, 0, &usage);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0].c_str());
        std::exit(1);
    }
    return {ms, usage.ru_maxrss, out};
}

// Sorts its own copy. The list must not be empty; five values give the third, and an even count
// gives the upper of the middle two.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A photo-like picture: smooth gradients with fine texture, so the encoder
// has real work and the file has a realistic size.
harvelle::RgbImage Picture(int w, int h) {
    harvelle::RgbImage img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A linear congruential generator that relies on unsigned wraparound. The fixed seed
            // makes the same picture every time.
            seed = seed * 1664525u + 1013904223u;
            // Uses the top byte because the low bits of such a generator repeat quickly. The
            // result lies between -12 and 11.
            const int noise = static_cast<int>((seed >> 24) % 24) - 12;
            std::uint8_t* p = &img.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            p[0] = static_cast<std::uint8_t>(std::clamp(60 + 120 * x / w + noise, 0, 255));
            p[1] = static_cast<std::uint8_t>(
                std::clamp(static_cast<int>(110 + 60 * std::sin(x / 180.0) * std::cos(y / 140.0)) + noise, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp(40 + 150 * y / h + noise, 0, 255));
        }
    }
    return img;
}

// The picture as the test fixtures' encoders read it, pixel by pixel.
harvelle::test::Pattern PatternOf(const harvelle::RgbImage& img) {
    // Holds the picture by reference, so the picture must outlive the returned function.
    return [&img](int x, int y) {
        const std::uint8_t* p = &img.rgb[(static_cast<std::size_t>(y) * img.width + x) * 3];
        return harvelle::test::Rgb{p[0], p[1], p[2]};
    };
}

// The extension picks the encoder, and a name other than the three tested becomes a JPEG.
void Generate(const std::filesystem::path& file, int w, int h) {
    const harvelle::RgbImage img = Picture(w, h);
    const std::string ext = file.extension().string();
    // HEIC: HEVC at quality 90, YCbCr 4:2:0 with the BT.601 matrix at full
    // range, as phones write it. PNG: RGB, 8 bits, libpng's defaults. WebP:
    // lossy at quality 90.
    harvelle::files::ReplaceAtomically(file, ext == ".heic"   ? harvelle::test::MakeHeic(w, h, PatternOf(img))
                                             : ext == ".png"  ? harvelle::test::MakePng(w, h, PatternOf(img))
                                             : ext == ".webp" ? harvelle::test::MakeWebp(w, h, PatternOf(img))
                                                              : harvelle::EncodeJpeg(img));
}

struct QuietNotifier final : harvelle::Notifier {
    void Notify(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
};

// 20 phone photos picked at once (ten 12 MP JPEGs, ten 12 MP HEICs), read by
// the picture reader as in the program: one at a time, as before, against
// ImportPhotos, which reads as many at once as there are cores.
void ManyAtOnce(const std::filesystem::path& work) {
    namespace fs = std::filesystem;
    // The reader is expected one folder above the benchmark's own: build/bench/bench_photo looks
    // for build/harvelle-picture-reader. Without it this part is skipped, not failed.
    const fs::path reader = fs::canonical("/proc/self/exe").parent_path().parent_path() / "harvelle-picture-reader";
    if (!fs::exists(reader)) {
        std::printf("20 photos at once: no picture reader at %s\n", reader.c_str());
        return;
    }
    std::vector<fs::path> picked;
    for (int i = 0; i < 20; ++i) {
        const char* source = i % 2 == 0 ? "12mp.jpg" : "12mp.heic";
        const fs::path copy = work / ("many-" + std::to_string(i) + fs::path(source).extension().string());
        fs::copy_file(work / source, copy, fs::copy_options::overwrite_existing);
        picked.push_back(copy);
    }
    harvelle::SetPictureReader(reader);
    QuietNotifier notifier;
    // Each call starts with an emptied folder and a new catalogue, set up before the clock starts,
    // so both ways do the same work.
    const auto time = [&](bool atOnce) {
        const fs::path dir = work / "many";
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        harvelle::TNikkiPhotoList catalogue(harvelle::ProgramFolder{dir, "harvelle"}, notifier);
        const auto t0 = std::chrono::steady_clock::now();
        std::size_t stored = 0;
        if (atOnce) {
            for (const auto& o : harvelle::ImportPhotos(catalogue, picked, "202612")) {
                stored += o.record ? 1 : 0;
            }
        } else {
            for (const fs::path& p : picked) {
                stored += harvelle::ImportPhoto(catalogue, p, "202612") ? 1 : 0;
            }
        }
        // A photo that was not stored would make the time look better than it is, so the run
        // stops.
        if (stored != picked.size()) {
            std::fprintf(stderr, "only %zu of %zu photos were imported\n", stored, picked.size());
            std::exit(1);
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    std::vector<double> one, many;
    // The two ways take turns, so that a slow spell of the machine falls on both.
    for (int i = 0; i < 5; ++i) {
        one.push_back(time(false));
        many.push_back(time(true));
    }
    const double o = Median(one), m = Median(many);
    std::printf("20 phone photos (10 JPEG, 10 HEIC, 12 MP), %zu cores\n", harvelle::processors::Usable());
    std::printf("  one at a time   %8.1f ms\n", o);
    std::printf("  at once         %8.1f ms\n", m);
    std::printf("  ratio           %8.2f   (goal <= 0.6 on two cores)\n", m / o);
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "harvelle-photo-bench";
    fs::create_directories(work);
    const fs::path worker = fs::canonical("/proc/self/exe").parent_path() / "bench_photo_import";
    const int runs = 5;

    struct Input {
        const char* name;
        int w, h;
        const char* goal;
    };
    for (const Input in : {Input{"24mp.jpg", 6000, 4000, "goal <= 0.4; peak goal < 30 MB for 24 MP"},
                           Input{"12mp.jpg", 4000, 3000, "goal <= 0.4"},
                           Input{"12mp.heic", 4000, 3000, "goal <= 0.5; peak goal < 60 MB"},
                           Input{"12mp.png", 4000, 3000, "goal <= 0.5; peak goal < 60 MB"},
                           Input{"12mp.webp", 4000, 3000, "no goal set"}}) {
        const fs::path file = work / in.name;
        // An existing picture is taken as it is. After a change to Picture or to an encoder,
        // delete the old files or the change has no effect here.
        if (!fs::exists(file)) {
            // In a child: a process's peak memory passes on to what it starts,
            // and the generator holds the whole picture.
            const pid_t pid = fork();
            if (pid == 0) {
                Generate(file, in.w, in.h);
                // _exit leaves out the flush of output buffers copied by fork, which could print
                // earlier results twice.
                _exit(0);
            }
            waitpid(pid, nullptr, 0);
        }
        std::vector<double> ours, vips;
        long oursPeak = 0, vipsPeak = 0;
        for (int i = 0; i < runs; ++i) {
            const fs::path dir = work / ("run" + std::to_string(i));
            fs::remove_all(dir);
            // With no third argument the worker decodes the picture itself, so the decoder's
            // memory is in the measured peak.
            const Run r = Spawn({worker.string(), file.string(), dir.string()});
            ours.push_back(std::stod(r.out));  // the import itself, without process start
            oursPeak = std::max(oursPeak, r.peakKb);

            const Run big =
                Spawn({"vipsthumbnail", file.string(), "-s", "600x600", "-o", (work / "vips600.jpg[Q=90]").string()});
            const Run small =
                Spawn({"vipsthumbnail", file.string(), "-s", "130x130", "-o", (work / "vips130.jpg[Q=90]").string()});
            // The two sizes are made one after the other, so times add up while the peak is the
            // larger one: 300 and 200 ms count as 500 ms, 40 and 30 MB as 40 MB.
            vips.push_back(big.ms + small.ms);
            vipsPeak = std::max({vipsPeak, big.peakKb, small.peakKb});
        }
        const double o = Median(ours), v = Median(vips);
        std::printf("%s (%dx%d, %.1f MB file)\n", in.name, in.w, in.h, fs::file_size(file) / 1e6);
        std::printf("  import          %8.1f ms   peak %6.1f MB\n", o, oursPeak / 1024.0);
        std::printf("  vipsthumbnail   %8.1f ms   peak %6.1f MB (two runs, one per size)\n", v, vipsPeak / 1024.0);
        // Below 1 the import is the faster side.
        std::printf("  ratio           %8.2f   (%s)\n", o / v, in.goal);
    }
    ManyAtOnce(work);
    return 0;
}
