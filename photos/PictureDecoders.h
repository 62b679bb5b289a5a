#pragma once
// The readers of the picture formats and what they share. Each reader checks
// the picture's size from its header before any pixel is decoded, checks the
// memory the decode takes against what the machine has, and hands the
// decoded rows, as stored, to a CopyMaker: it flattens them on white,
// area-averages them into the two copies while they arrive, turns the copies
// upright and encodes them. What each reader holds besides:
//   JPEG  the codec's decode, shrunk by its DCT scaling to the smallest size
//         that still covers the reduced copy (JpegDecoder.cpp);
//   HEIC  the whole picture at full size: HEVC and AV1 have no scaled
//         decoding; its YCbCr rows are turned into RGB one at a time
//         (HeifDecoder.cpp);
//   PNG   a few rows, or the whole picture when it is interlaced
//         (PngDecoder.cpp);
//   WebP  the codec's decode, scaled while it decodes straight to the
//         reduced copy's size (WebpDecoder.cpp).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "photos/ImagePipeline.h"
#include "platform/FileSafety.h"
#include "platform/ReadOnlyFile.h"

namespace harvelle::pictures {

// ---- refusals ------------------------------------------------------------

// The person's text for a picture of this format that cannot be decoded.
[[noreturn]] void Broken(PictureFormat format, const std::string& cause);
// For a codec that could not be set up (PhotoError::Kind::NotWritten).
inline constexpr const char* kNotStarted = "写真の処理を始められませんでした。";
// For a decode that ran out of the memory it was given, or of its time
// (PhotoError::Kind::TooLargeForMemory).
inline constexpr const char* kTooLargeForMemory = "写真が大きすぎて、このコンピューターのメモリーでは読み込めません。";
inline constexpr const char* kReadingStopped = "写真の読み込みが途中で止まりました。もう一度取り込んでください。";
inline constexpr const char* kStoppedByPerson = "写真の取り込みを中止しました。";
// Refuses a picture above kMaxPixels.
void CheckPixelLimit(std::int64_t width, std::int64_t height);
// Refuses a decode that needs more memory than the program may still take.
// What is allowed is then granted to the decode through the hook, when one
// is set (the picture reader caps its address space there).
void CheckMemory(std::uint64_t need, std::int64_t width, std::int64_t height);
using MemoryGranted = void (*)(std::uint64_t need);
void SetMemoryGrantedHook(MemoryGranted hook);

// Opens a picture file for `read`; a file that cannot be opened or read is
// told to the person as such.
template <typename Read>
auto ReadingPicture(const std::filesystem::path& file, Read read) {
    try {
        const files::ReadOnlyFile f(file);
        return read(f);
    } catch (const files::FileError& e) {
        throw PhotoError(PhotoError::Kind::Unreadable, "写真のファイルを開けませんでした: " + file.string(), e.what());
    }
}

// ---- orientation ---------------------------------------------------------

// EXIF orientation 1..8 of an EXIF block that starts with "Exif\0\0" and its
// TIFF header; 0 when libexif finds no EXIF in it.
int ExifOrientation(std::string_view block);
// The same for a block that may lack the "Exif\0\0" start (PNG's eXIf chunk,
// WebP's EXIF chunk hold the TIFF header alone).
int ExifOrientationOfTiffOrExif(std::string_view block);
inline bool SwapsSides(int orientation) { return orientation >= 5; }
// A stored size turned upright for an EXIF orientation; the same turn takes an
// upright size back to the stored one.
inline Size Upright(Size size, int orientation) {
    return SwapsSides(orientation) ? Size{size.height, size.width} : size;
}
// Turns the stored pixels upright for an EXIF orientation.
RgbImage Upright(RgbImage in, int orientation);

// ---- the copies ------------------------------------------------------------

// Area averaging along one side, from `src` samples to `dst` (no more than
// `src`): each target sample's first source sample and the weight of each
// source sample it covers, fractions at the edges.
struct AreaTap {
    int first = 0;
    std::vector<float> weights;
};
std::vector<AreaTap> AreaTaps(int src, int dst);

// Area averaging of a picture that arrives row by row, top to bottom, into a
// target no larger than the picture: each target pixel is the exact mean of
// the source area it covers. The one averaging there is; Shrink runs it too.
class RowAverager final {
public:
    RowAverager(int sourceWidth, int sourceHeight, Size target);
    void Add(const std::uint8_t* rgb);  // the next row, sourceWidth RGB pixels
    RgbImage Result() const;

private:
    int sourceHeight_;
    Size target_;
    double scaleY_;
    // A target of the picture's own size: the rows are kept as they come,
    // which is what the averaging gives, in a quarter of the memory.
    bool copy_;
    int y_ = 0;
    std::vector<AreaTap> taps_;
    std::vector<float> row_;  // the current row, averaged across
    std::vector<float> acc_;  // the target, summed down
    std::vector<std::uint8_t> copied_;
};

// Both copies of an import from rows of the stored picture: the reduced copy
// and the thumbnail are each averaged from the rows, then turned upright and
// encoded. The rows are the picture's at full size, or those of a decode the
// codec shrank while decoding (`rows`, no smaller than the reduced copy):
// the copies' sizes follow the picture's own `stored` size either way.
class CopyMaker final {
public:
    CopyMaker(Size stored, int orientation, PictureFormat format) : CopyMaker(stored, stored, orientation, format) {}
    CopyMaker(Size stored, Size rows, int orientation, PictureFormat format);
    CopyMaker(const CopyMaker&) = delete;
    CopyMaker& operator=(const CopyMaker&) = delete;

    void Rgb(const std::uint8_t* row);
    // RGBA, straight or premultiplied alpha: flattened on white first.
    void Rgba(const std::uint8_t* row, bool premultiplied);
    // One or the other, as the row has alpha or not.
    void Row(const std::uint8_t* row, bool alpha, bool premultiplied) {
        if (alpha) {
            Rgba(row, premultiplied);
        } else {
            Rgb(row);
        }
    }
    ScaledCopies Finish() const;

private:
    Size rows_;
    int orientation_;
    PictureFormat format_;
    Size reduced_, thumbnail_;  // upright
    RowAverager reducedRows_, thumbnailRows_;
    std::vector<std::uint8_t> flat_;
};

// Flattens one row of RGBA on white into RGB.
void FlattenOnWhite(const std::uint8_t* rgba, std::uint8_t* rgb, int width, bool premultiplied);

// ---- the readers -------------------------------------------------------------

// Each reads the file's header through `file`, then the rest. Throw
// PhotoError, or FileError when the file cannot be read.
ScaledCopies JpegCopies(const files::ReadOnlyFile& file, const std::filesystem::path& path);
ScaledCopies HeifCopies(const files::ReadOnlyFile& file);
ScaledCopies PngCopies(const files::ReadOnlyFile& file);
ScaledCopies WebpCopies(const files::ReadOnlyFile& file);

}  // namespace harvelle::pictures
