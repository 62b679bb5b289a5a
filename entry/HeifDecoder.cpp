// HEIC/HEIF through libheif, which reads the file through a ReadOnlyFile (so
// that it never waits on a FIFO or a device either). libheif parses the boxes
// first; the picture's size is checked from them before anything is decoded.
// The decode itself gives the whole picture: HEVC has no scaled decoding.
// libheif applies the container's rotation and mirroring (irot, imir) and
// crop (clap) itself; those are what orient a HEIF picture, and the EXIF
// orientation a phone writes beside them only repeats what they say.

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "entry/PictureDecoders.h"
#include "platform/FileSafety.h"
#include "platform/ReadOnlyFile.h"

namespace harvelle::pictures {
namespace {

struct Source {
    const files::ReadOnlyFile* file = nullptr;
    std::int64_t position = 0;
    bool failed = false;
    std::string cause;
};

int64_t Position(void* user) { return static_cast<Source*>(user)->position; }

int Read(void* data, size_t size, void* user) {
    auto* s = static_cast<Source*>(user);
    try {
        const std::string bytes = s->file->ReadAt(static_cast<std::uint64_t>(s->position), size);
        if (bytes.size() != size) {
            return 1;
        }
        std::memcpy(data, bytes.data(), size);
        s->position += static_cast<std::int64_t>(size);
        return 0;
    } catch (const files::FileError& e) {
        s->failed = true;
        s->cause = e.what();
        return 1;
    }
}

int Seek(int64_t position, void* user) {
    auto* s = static_cast<Source*>(user);
    if (position < 0 || static_cast<std::uint64_t>(position) > s->file->Size()) {
        return 1;
    }
    s->position = position;
    return 0;
}

heif_reader_grow_status WaitForSize(int64_t target, void* user) {
    return static_cast<std::uint64_t>(target) > static_cast<Source*>(user)->file->Size()
               ? heif_reader_grow_status_size_beyond_eof
               : heif_reader_grow_status_size_reached;
}

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
    void operator()(const heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
    void operator()(const heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

}  // namespace

ScaledCopies HeifCopies(const files::ReadOnlyFile& file) {
    Source source;
    source.file = &file;
    auto check = [&](const heif_error& e, const char* what) {
        if (e.code == heif_error_Ok) {
            return;
        }
        if (source.failed) {
            throw files::FileError(source.cause);
        }
        if (e.code == heif_error_Memory_allocation_error) {
            throw PhotoError(PhotoError::Kind::TooLargeForMemory,
                             "写真が大きすぎて、このコンピューターのメモリーでは読み込めません。",
                             std::string(what) + ": " + e.message);
        }
        Broken(PictureFormat::Heif, std::string(what) + ": " + (e.message ? e.message : ""));
    };
    static const heif_reader reader = {1, Position, Read, Seek, WaitForSize};
    const std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) {
        throw PhotoError(PhotoError::Kind::NotWritten, "写真の処理を始められませんでした。", "libheif set-up failed");
    }
    check(heif_context_read_from_reader(context.get(), &reader, &source, nullptr), "reading the boxes");
    heif_image_handle* raw = nullptr;
    check(heif_context_get_primary_image_handle(context.get(), &raw), "the primary picture");
    const std::unique_ptr<const heif_image_handle, HandleFree> handle(raw);

    // The size as shown and as coded: a crop may make the first smaller.
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    const int codedWidth = std::max(width, heif_image_handle_get_ispe_width(handle.get()));
    const int codedHeight = std::max(height, heif_image_handle_get_ispe_height(handle.get()));
    if (width <= 0 || height <= 0) {
        Broken(PictureFormat::Heif, "a picture without a size");
    }
    CheckPixelLimit(codedWidth, codedHeight);
    CheckPixelLimit(width, height);

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const int bits = std::max(8, heif_image_handle_get_luma_bits_per_pixel(handle.get()));
    const std::uint64_t coded = static_cast<std::uint64_t>(codedWidth) * codedHeight;
    const std::uint64_t sample = bits > 8 ? 2 : 1;
    // The decoder's picture and libheif's copy of it (YCbCr, up to 4:4:4,
    // with alpha), a turned copy, the RGB(A) result, and the averaging.
    const std::uint64_t planes = coded * sample * (alpha ? 4 : 3);
    const std::uint64_t need =
        (24u << 20) + planes * 3 + coded * (alpha ? 4 : 3) + file.Size() + static_cast<std::uint64_t>(codedWidth) * 40;
    CheckMemory(need, width, height);

    const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    options->convert_hdr_to_8bit = 1;
    heif_image* decodedRaw = nullptr;
    check(heif_decode_image(handle.get(), &decodedRaw, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get()),
          "decoding");
    const std::unique_ptr<const heif_image, ImageFree> decoded(decodedRaw);
    int stride = 0;
    const std::uint8_t* pixels = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    if (!pixels || w <= 0 || h <= 0) {
        Broken(PictureFormat::Heif, "the decoder gave no picture");
    }
    const bool premultiplied = heif_image_handle_is_premultiplied_alpha(handle.get()) != 0;
    CopyMaker maker({w, h}, 1, PictureFormat::Heif);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        if (alpha) {
            maker.Rgba(row, premultiplied);
        } else {
            maker.Rgb(row);
        }
    }
    return maker.Finish();
}

}  // namespace harvelle::pictures
