// The tests import pictures as the program does: through the picture reader
// built beside it, a child process under hard limits.
#include "photos/ImagePipeline.h"

namespace {
[[maybe_unused]] const bool kReaderSet = (harvelle::SetPictureReader(HARVELLE_PICTURE_READER), true);
}
