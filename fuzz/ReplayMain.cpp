// Feeds every file of a folder to one fuzz target, the way the fuzzer would:
//   replay_<target> CORPUS_FOLDER
// The test suite runs this over the corpus kept in the repository.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/FileSafety.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size);

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(argv[1])) {
        if (!e.is_regular_file()) {
            continue;
        }
        const std::string bytes = harvelle::files::ReadWholeFile(e.path());
        LLVMFuzzerTestOneInput(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        ++n;
    }
    std::printf("%d passed, 0 failed\n", n);
    return n > 0 ? 0 : 1;
}
