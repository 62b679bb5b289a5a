// One photo import, for bench_photo to time and to measure the memory of:
//   bench_photo_import PICTURE PROGRAM_FOLDER
// Prints the milliseconds the import took.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "entry/PhotoStore.h"

namespace {
struct QuietNotifier final : harvelle::Notifier {
    void Notify(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
};
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    const std::filesystem::path dir = argv[2];
    std::filesystem::create_directories(dir / "data");
    QuietNotifier notifier;
    harvelle::TNikkiPhotoList catalogue(harvelle::ProgramFolder{dir, "harvelle"}, notifier);
    const auto t0 = std::chrono::steady_clock::now();
    harvelle::ImportPhoto(catalogue, argv[1], "202612");
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%.3f\n", ms);
    return 0;
}
