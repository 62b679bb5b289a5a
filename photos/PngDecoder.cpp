// PNG through libpng, read piece by piece from the file. The header (IHDR and
// the chunks before the first IDAT) is read and checked before any pixel is
// decoded; a picture that is not interlaced is then decoded one row at a time
// straight into the copies, so memory stays at a few rows whatever its size.
// An interlaced one needs all of its rows until the last pass.
//
// libpng reports errors by longjmp: every call into it that may fail goes
// through Guarded, and what it reads or writes lives in a PngJob.

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "photos/PictureDecoders.h"

namespace harvelle::pictures {
namespace {

constexpr std::size_t kReadChunk = 256u << 10;
// The longest chunk other than the pixels' that a PNG may have, and so the
// most libpng holds for one (an EXIF block is a few kilobytes; the chunks
// stepped over are held to it too), and how many ancillary chunks it keeps.
constexpr png_alloc_size_t kMaxChunkBytes = 16u << 20;
constexpr png_uint_32 kMaxKeptChunks = 64;

struct PngJob {
    const files::ReadOnlyFile* file = nullptr;
    std::uint64_t offset = 0;  // of buffer's first byte
    std::string buffer;
    std::size_t used = 0;
    bool readFailed = false;
    std::string readCause;
    char message[256] = {};

    png_structp png = nullptr;
    png_infop info = nullptr;

    // From the header.
    png_uint_32 width = 0, height = 0;
    int interlace = PNG_INTERLACE_NONE;
    int passes = 1;  // interlaced: seven
    int orientation = 1;
    int channels = 3;  // after the transformations: 3 RGB or 4 RGBA

    // Where the next row read goes.
    std::uint8_t* row = nullptr;

    ~PngJob() { png_destroy_read_struct(&png, &info, nullptr); }
};

void OnError(png_structp png, png_const_charp text) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::strncpy(job->message, text ? text : "libpng error", sizeof job->message - 1);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Fills libpng's requests from the file, a chunk at a time.
void OnRead(png_structp png, png_bytep out, png_size_t n) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    while (n > 0) {
        if (job->used == job->buffer.size()) {
            job->offset += job->buffer.size();
            job->used = 0;
            try {
                job->buffer = job->file->ReadAt(job->offset, kReadChunk);
            } catch (const files::FileError& e) {
                job->readFailed = true;
                job->readCause = e.what();
                job->buffer.clear();
            }
            if (job->buffer.empty()) {
                png_error(png, job->readFailed ? "the file could not be read" : "the file ends early");
            }
        }
        const std::size_t take = std::min(n, job->buffer.size() - job->used);
        // Bytes of the file, not a string.
        std::memcpy(out, job->buffer.data() + job->used, take);  // NOLINT(bugprone-not-null-terminated-result)
        job->used += take;
        out += take;
        n -= take;
    }
}

// Runs one step of libpng calls; false when libpng reported an error.
bool Guarded(PngJob* job, void (*step)(PngJob*)) {
    // The longjmp skips destructors: no C++ object lives in this frame or the step's.
    if (setjmp(png_jmpbuf(job->png))) {
        return false;
    }
    step(job);
    return true;
}

// Reads the chunks up to the first IDAT and sets up the transformations that
// give 8-bit RGB or RGBA rows.
void ReadHeader(PngJob* job) {
    png_set_read_fn(job->png, job, OnRead);
    // The caller checks the pixel count; no side can be longer than it. What
    // libpng holds for the chunks it keeps is bounded too, so that a chunk
    // that claims a gigabyte costs nothing but the bytes the file really has.
    png_set_user_limits(job->png, static_cast<png_uint_32>(kMaxPixels), static_cast<png_uint_32>(kMaxPixels));
    png_set_chunk_malloc_max(job->png, kMaxChunkBytes);
    png_set_chunk_cache_max(job->png, kMaxKeptChunks);
    // Only the pixels, their palette and transparency, and the EXIF
    // orientation are used: every other chunk is stepped over unread (text,
    // colour profiles, calibration, suggested palettes, private chunks).
    png_set_keep_unknown_chunks(job->png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    static const png_byte kSkipped[] =
        "tEXt\0zTXt\0iTXt\0pCAL\0sCAL\0sPLT\0iCCP\0hIST\0tIME\0pHYs\0oFFs\0"
        "bKGD\0cHRM\0gAMA\0sBIT\0sRGB";
    png_set_keep_unknown_chunks(job->png, PNG_HANDLE_CHUNK_NEVER, kSkipped, sizeof kSkipped / 5);
    png_read_info(job->png, job->info);
    int depth = 0, colour = 0;
    png_get_IHDR(job->png, job->info, &job->width, &job->height, &depth, &colour, &job->interlace, nullptr, nullptr);
    png_set_expand(job->png);  // palette to RGB, tRNS to alpha, low bit depths to 8
    png_set_scale_16(job->png);
    png_set_gray_to_rgb(job->png);
    if (job->interlace != PNG_INTERLACE_NONE) {
        job->passes = png_set_interlace_handling(job->png);
    }
    png_read_update_info(job->png, job->info);
    job->channels = png_get_channels(job->png, job->info);
}

// The next row into job->row; of an interlaced picture, the next row of the
// current pass, merged into what job->row holds.
void ReadRow(PngJob* job) { png_read_row(job->png, job->row, nullptr); }

}  // namespace

ScaledCopies PngCopies(const files::ReadOnlyFile& file) {
    PngJob job;
    job.file = &file;
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning);
    if (job.png) {
        job.info = png_create_info_struct(job.png);
    }
    if (!job.png || !job.info) {
        throw PhotoError(PhotoError::Kind::NotWritten, kNotStarted, "libpng set-up failed");
    }
    auto run = [&](void (*step)(PngJob*)) {
        if (Guarded(&job, step)) {
            return;
        }
        if (job.readFailed) {
            throw files::FileError(job.readCause);
        }
        Broken(PictureFormat::Png, job.message);
    };
    run(ReadHeader);
    CheckPixelLimit(job.width, job.height);
    png_uint_32 exifSize = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(job.png, job.info, &exifSize, &exif) != 0 && exif && exifSize > 0) {
        const int o = ExifOrientationOfTiffOrExif(std::string_view(reinterpret_cast<const char*>(exif), exifSize));
        job.orientation = o > 0 ? o : 1;
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(job.width) * job.height;
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(job.width) * job.channels;
    // libpng's rows and inflate window, the averaging weights of the two
    // copies, and the whole picture when it is interlaced.
    std::uint64_t need = (16u << 20) + rowBytes * 4 + static_cast<std::uint64_t>(job.width) * (3 + 2 * 8);
    if (job.interlace != PNG_INTERLACE_NONE) {
        need += pixels * job.channels;
    }
    CheckMemory(need, job.width, job.height);

    CopyMaker maker({static_cast<int>(job.width), static_cast<int>(job.height)}, job.orientation, PictureFormat::Png);
    const bool alpha = job.channels == 4;
    if (job.interlace == PNG_INTERLACE_NONE) {
        std::vector<std::uint8_t> row(rowBytes);
        job.row = row.data();
        for (png_uint_32 y = 0; y < job.height; ++y) {
            run(ReadRow);
            maker.Row(row.data(), alpha, false);
        }
        return maker.Finish();
    }
    // Interlaced: every pass fills in rows all over the picture.
    std::vector<std::uint8_t> whole(pixels * job.channels);
    for (int pass = 0; pass < job.passes; ++pass) {
        for (png_uint_32 y = 0; y < job.height; ++y) {
            job.row = whole.data() + y * rowBytes;
            run(ReadRow);
        }
    }
    for (png_uint_32 y = 0; y < job.height; ++y) {
        maker.Row(whole.data() + y * rowBytes, alpha, false);
    }
    return maker.Finish();
}

}  // namespace harvelle::pictures
