// One photo import, for bench_photo to time and to measure the memory of:
//   bench_photo_import PICTURE PROGRAM_FOLDER [PICTURE_READER]
// Prints the milliseconds the import took, and "refused" with the cause when
// the picture was refused. With a picture reader the decode runs in it, as
// in the program (its peak memory is then the reader's, a child's).
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "photos/ImagePipeline.h"
#include "photos/PhotoStore.h"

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
    if (argc > 3) {
        harvelle::SetPictureReader(argv[3]);
    }
    const auto t0 = std::chrono::steady_clock::now();
    std::string refused;
    try {
        harvelle::ImportPhoto(catalogue, argv[1], "202612");
    } catch (const harvelle::PhotoError& e) {
        refused = std::string(" refused: ") + e.what() + " (" + e.cause() + ")";
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%.3f%s\n", ms, refused.c_str());
    return 0;
}
