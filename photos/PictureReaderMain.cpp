// harvelle-picture-reader: decodes one picked picture for the program, in a
// process of its own (photos/PictureReader.cpp).
#include "photos/ImagePipeline.h"

// libdav1d, libheif's AV1 decoder, keeps some blocks of a corrupt AVIF it
// gave up on; the leak is the library's, and LeakSanitizer reads this.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name LeakSanitizer looks for
extern "C" const char* __lsan_default_suppressions() { return "leak:libdav1d.so\n"; }

int main(int argc, char** argv) { return harvelle::RunPictureReader(argc, argv); }
