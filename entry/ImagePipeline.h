#pragma once
// Decoding, shrinking and encoding photos with libjpeg. One decode, shrunk by
// the codec's DCT scaling to the smallest size that still covers the target
// box, feeds both the reduced copy and the thumbnail; area averaging does the
// rest. EXIF orientation is applied so that both copies are upright.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace harvelle {

// A picture the codec could not read or write, with a text for the person.
class PhotoError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3, rows top to bottom
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// The fit rule: the picture's size scaled down into the box keeping its
// aspect ratio (the computed side rounded half to even); never enlarged.
Size FitToBox(Size picture, Size box);

// Pictures above this many pixels are refused right after the header is read.
inline constexpr std::int64_t kMaxPixels = 250'000'000;

// Decodes a JPEG file, upright (EXIF orientation applied), at the smallest DCT
// scale whose upright size is at least `cover` in both directions (or full
// size when the picture is smaller). Throws PhotoError.
RgbImage DecodeJpegCovering(const std::filesystem::path& file, Size cover);
// Full size, upright.
RgbImage DecodeJpeg(const std::filesystem::path& file);
// The upright size of a JPEG file without decoding it. Throws PhotoError.
Size JpegSize(const std::filesystem::path& file);

// Area-averaging reduction to exactly the given size (no enlargement: a
// target larger than the picture is a copy with nearest samples).
RgbImage Shrink(const RgbImage& image, Size target);

// Baseline colour JPEG at quality 90, libjpeg's defaults otherwise.
std::string EncodeJpeg(const RgbImage& image);

// The two copies of an import, made from one decode.
struct ScaledCopies {
    std::string reduced;    // JPEG bytes, fitted into 600 x 600
    std::string thumbnail;  // JPEG bytes, fitted into 130 x 130
    Size reducedSize;
    Size thumbnailSize;
};
ScaledCopies MakeScaledCopies(const std::filesystem::path& file);
// The same from the file's bytes already in memory.
ScaledCopies MakeScaledCopiesFromBytes(std::string_view jpeg);

}  // namespace harvelle
