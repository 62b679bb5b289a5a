#pragma once
// Decoding, shrinking and encoding photos: JPEG (libjpeg-turbo's TurboJPEG
// API), HEIC/HEIF (libheif), PNG (libpng) and WebP (libwebp), each read by
// its reader in PictureDecoders.h, whose rows are area-averaged into both
// copies; whatever came in, both copies are JPEG. EXIF or container orientation is applied so
// that both copies are upright, and transparency is flattened on white. A
// file's own header is read first, straight from the file: what is no picture
// of these formats, or too large to decode, is refused before the rest of the
// file is touched.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UserError.h"

namespace harvelle {

// A picture that could not be read or written: a text for the person, and
// the cause in the codec's or the system's words for the log. Its what() is
// the text, as the import's callers have read it.
class PhotoError final : public UserError {
public:
    enum class Kind {
        Unreadable,         // the file could not be opened or read
        NotJpeg,            // no picture of a format read here, or broken beyond decoding
        TooLarge,           // more pixels than the limit
        TooLargeForMemory,  // within the limit, but more memory than the machine has
        Damaged,            // decodable, but the decoder found corrupt data, and it was not taken
        NotWritten,         // the encoder failed
        NotStored,          // the copies or the catalogue could not be written; nothing of it stays
        // Not said by the picture reader, only of it:
        Stopped,      // the person stopped the import while the picture was read
        Interrupted,  // the reader was ended from outside (a signal that is no fault of its own)
    };
    PhotoError(Kind kind, const std::string& text, std::string cause = {})
        : UserError(text, text, std::move(cause)), kind_(kind) {}
    Kind kind() const { return kind_; }
    const std::string& cause() const { return Cause(); }

private:
    Kind kind_;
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
// The boxes of an import's two copies.
inline constexpr Size kReducedBox{600, 600};
inline constexpr Size kThumbnailBox{130, 130};

// The formats a picked picture may have, told by its first bytes.
enum class PictureFormat { Jpeg, Heif, Png, Webp, Unknown };
PictureFormat SniffPictureFormat(std::string_view firstBytes);
// How many first bytes SniffPictureFormat looks at.
inline constexpr std::size_t kSniffBytes = 32;

// Pictures above this many pixels are refused right after the header is read.
inline constexpr std::int64_t kMaxPixels = 250'000'000;

// Full size, upright. Corrupt data the decoder could get past is shown as it
// decodes. Throws PhotoError.
RgbImage DecodeJpeg(const std::filesystem::path& file);
// The upright size of a JPEG file, from its header alone. Throws PhotoError.
Size JpegSize(const std::filesystem::path& file);

// Area-averaging reduction to exactly the given size, by the averaging the
// copies are made with (no enlargement: a target larger than the picture is
// a copy with nearest samples).
RgbImage Shrink(const RgbImage& image, Size target);

// Baseline colour JPEG at quality 90, libjpeg's defaults otherwise.
std::string EncodeJpeg(const RgbImage& image);

// The two copies of an import, made from one decode.
struct ScaledCopies {
    std::string reduced;    // JPEG bytes, fitted into kReducedBox
    std::string thumbnail;  // JPEG bytes, fitted into kThumbnailBox
    Size reducedSize;
    Size thumbnailSize;
    // The decoder reported corrupt data (a cut file, damaged scans) and
    // filled in what it could not read; `damage` holds its words.
    bool damaged = false;
    std::string damage;
    PictureFormat format = PictureFormat::Jpeg;  // of the file they were made from
};
// From a file of any of the formats above: its format is told by its first
// bytes, and its header is checked before the rest is read. With a picture
// reader set (SetPictureReader), the decoding happens in that program, run as
// a child with hard limits on its memory and time; else in this process.
ScaledCopies MakeScaledCopies(const std::filesystem::path& file);
// The same, always in this process: what the picture reader itself runs.
ScaledCopies MakeScaledCopiesHere(const std::filesystem::path& file);

// The program that decodes picked pictures (harvelle-picture-reader beside
// the program); empty decodes in this process.
// The reader is ended, and the picture refused as too large, after `seconds`.
inline constexpr int kPictureReaderSeconds = 120;
void SetPictureReader(std::filesystem::path program, int seconds = kPictureReaderSeconds);
inline constexpr const char* kPictureReaderName = "harvelle-picture-reader";
const std::filesystem::path& PictureReader();
// While one is alive, a decode in the picture reader calls `keepWaiting`
// about every 50 ms (the window that waits keeps painting and can offer to
// stop); when it answers false the reader is ended and the picture refused
// as PhotoError::Kind::Stopped. Restores the one before it when it goes.
class WhileDecoding final {
public:
    explicit WhileDecoding(std::function<bool()> keepWaiting);
    ~WhileDecoding();
    WhileDecoding(const WhileDecoding&) = delete;
    WhileDecoding& operator=(const WhileDecoding&) = delete;

private:
    std::function<bool()> before_;
};
// For several decodes at once: one picture in its own picture reader (which
// must be set), given `budget` bytes of memory; `keepWaiting` is called from
// the thread that waits, which need not be the window's. Safe to call from
// several threads at once.
ScaledCopies MakeScaledCopiesInReader(const std::filesystem::path& file, std::uint64_t budget,
                                      std::function<bool()> keepWaiting);
// On the window's thread: asks the WhileDecoding in force whether to go on.
bool DecodeGoesOn();
// The picture reader's own main: decodes the file its arguments name and
// writes the copies, or the refusal, to its standard output.
int RunPictureReader(int argc, char** argv);
// MakeScaledCopiesHere from a JPEG file's bytes already in memory.
ScaledCopies MakeScaledCopiesFromBytes(std::string_view jpeg);

}  // namespace harvelle
