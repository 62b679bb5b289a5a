// HEIC/HEIF through libheif, which reads the file through a ReadOnlyFile (so
// that it never waits on a FIFO or a device either). libheif parses the boxes
// first; the picture's size is checked from them before anything is decoded.
// The decode itself gives the whole picture: HEVC has no scaled decoding.
// libheif applies the container's rotation and mirroring (irot, imir) and
// crop (clap) itself; those are what orient a HEIF picture, and the EXIF
// orientation a phone writes beside them only repeats what they say.

#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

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

struct NclxFree {
    void operator()(heif_color_profile_nclx* p) const { heif_nclx_color_profile_free(p); }
};

// RGB rows of a decoded 8-bit YCbCr picture (4:2:0, 4:2:2 or 4:4:4), with the
// matrix and range its colour profile gives; the chroma samples are taken
// nearest, which the averaging into the copies makes up for. Tables in 16.16
// fixed point keep it to a few additions a pixel.
class YcbcrRows final {
public:
    static std::optional<YcbcrRows> Of(const heif_image* image, const heif_image_handle* handle) {
        if (heif_image_get_colorspace(image) != heif_colorspace_YCbCr) {
            return std::nullopt;
        }
        const heif_chroma chroma = heif_image_get_chroma_format(image);
        const bool grey = chroma == heif_chroma_monochrome;
        if (chroma != heif_chroma_420 && chroma != heif_chroma_422 && chroma != heif_chroma_444 && !grey) {
            return std::nullopt;
        }
        for (heif_channel c : {heif_channel_Y, heif_channel_Cb, heif_channel_Cr}) {
            if ((!grey || c == heif_channel_Y) && heif_image_get_bits_per_pixel_range(image, c) != 8) {
                return std::nullopt;
            }
        }
        // The picture's own profile, else the file's; libheif's default otherwise.
        heif_color_profile_nclx* raw = nullptr;
        if (heif_image_get_nclx_color_profile(image, &raw).code != heif_error_Ok) {
            raw = nullptr;
            if (heif_image_handle_get_nclx_color_profile(handle, &raw).code != heif_error_Ok) {
                raw = nullptr;
            }
        }
        const std::unique_ptr<heif_color_profile_nclx, NclxFree> nclx(raw);
        double kr = 0.299, kb = 0.114;
        bool full = true;
        if (nclx) {
            full = nclx->full_range_flag != 0;
            switch (nclx->matrix_coefficients) {
                case heif_matrix_coefficients_ITU_R_BT_709_5:
                    kr = 0.2126, kb = 0.0722;
                    break;
                case heif_matrix_coefficients_US_FCC_T47:
                    kr = 0.30, kb = 0.11;
                    break;
                case heif_matrix_coefficients_SMPTE_240M:
                    kr = 0.212, kb = 0.087;
                    break;
                case heif_matrix_coefficients_ITU_R_BT_2020_2_non_constant_luminance:
                    kr = 0.2627, kb = 0.0593;
                    break;
                case heif_matrix_coefficients_ITU_R_BT_470_6_System_B_G:
                case heif_matrix_coefficients_ITU_R_BT_601_6:
                case heif_matrix_coefficients_unspecified:
                    break;
                default:
                    return std::nullopt;  // RGB stored as is, or a matrix of its own: libheif knows
            }
        }
        YcbcrRows r;
        r.width_ = heif_image_get_width(image, heif_channel_Y);
        r.height_ = heif_image_get_height(image, heif_channel_Y);
        r.shiftX_ = chroma == heif_chroma_444 ? 0 : 1;
        r.shiftY_ = chroma == heif_chroma_420 ? 1 : 0;
        r.y_ = heif_image_get_plane_readonly(image, heif_channel_Y, &r.yStride_);
        if (grey) {
            // Grey: the chroma tables are looked up at their neutral middle.
            static const std::uint8_t neutral[1] = {128};
            r.cb_ = r.cr_ = neutral;
            r.shiftX_ = r.shiftY_ = 31;
        } else {
            r.cb_ = heif_image_get_plane_readonly(image, heif_channel_Cb, &r.cbStride_);
            r.cr_ = heif_image_get_plane_readonly(image, heif_channel_Cr, &r.crStride_);
        }
        if (heif_image_has_channel(image, heif_channel_Alpha) &&
            heif_image_get_bits_per_pixel_range(image, heif_channel_Alpha) == 8) {
            r.a_ = heif_image_get_plane_readonly(image, heif_channel_Alpha, &r.aStride_);
        }
        if (!r.y_ || !r.cb_ || !r.cr_ || r.width_ <= 0 || r.height_ <= 0) {
            return std::nullopt;
        }
        const double kg = 1.0 - kr - kb;
        const double ys = full ? 1.0 : 255.0 / 219.0, cs = full ? 1.0 : 255.0 / 224.0;
        const int yo = full ? 0 : 16;
        for (int v = 0; v < 256; ++v) {
            const double c = (v - 128) * cs;
            r.luma_[v] = static_cast<int>(std::lround((v - yo) * ys * 65536));
            r.crR_[v] = static_cast<int>(std::lround(2 * (1 - kr) * c * 65536));
            r.cbB_[v] = static_cast<int>(std::lround(2 * (1 - kb) * c * 65536));
            r.cbG_[v] = static_cast<int>(std::lround(-2 * kb * (1 - kb) / kg * c * 65536));
            r.crG_[v] = static_cast<int>(std::lround(-2 * kr * (1 - kr) / kg * c * 65536));
        }
        return r;
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool HasAlpha() const { return a_ != nullptr; }

    // Row y as RGB, or RGBA when the picture has alpha.
    void Row(int y, std::uint8_t* out) const {
        const std::uint8_t* yr = y_ + static_cast<std::size_t>(y) * yStride_;
        const std::uint8_t* cbr = cb_ + static_cast<std::size_t>(y >> shiftY_) * cbStride_;
        const std::uint8_t* crr = cr_ + static_cast<std::size_t>(y >> shiftY_) * crStride_;
        const std::uint8_t* ar = a_ ? a_ + static_cast<std::size_t>(y) * aStride_ : nullptr;
        auto clamp = [](int v) { return static_cast<std::uint8_t>(std::clamp((v + 32768) >> 16, 0, 255)); };
        for (int x = 0; x < width_; ++x) {
            const int l = luma_[yr[x]];
            const int cb = cbr[x >> shiftX_], cr = crr[x >> shiftX_];
            out[0] = clamp(l + crR_[cr]);
            out[1] = clamp(l + cbG_[cb] + crG_[cr]);
            out[2] = clamp(l + cbB_[cb]);
            if (ar) {
                out[3] = ar[x];
                out += 4;
            } else {
                out += 3;
            }
        }
    }

private:
    YcbcrRows() = default;
    int width_ = 0, height_ = 0, shiftX_ = 0, shiftY_ = 0;
    const std::uint8_t *y_ = nullptr, *cb_ = nullptr, *cr_ = nullptr, *a_ = nullptr;
    int yStride_ = 0, cbStride_ = 0, crStride_ = 0, aStride_ = 0;
    std::array<int, 256> luma_{}, crR_{}, cbB_{}, cbG_{}, crG_{};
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
    // with alpha), a turned copy, an RGB(A) conversion when libheif makes
    // it, the coded data twice over, and the averaging.
    const std::uint64_t planes = coded * sample * (alpha ? 4 : 3);
    const std::uint64_t need = (24u << 20) + planes * 3 + coded * (alpha ? 4 : 3) + file.Size() * 2 +
                               static_cast<std::uint64_t>(codedWidth) * 40;
    CheckMemory(need, width, height);

    const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    options->convert_hdr_to_8bit = 1;
    const bool premultiplied = heif_image_handle_is_premultiplied_alpha(handle.get()) != 0;
    // As coded: YCbCr is turned into RGB here, a row at a time, so that the
    // whole picture is never held twice over. A stream coded as RGB (matrix
    // 0) is asked for as RGB.
    heif_color_profile_nclx* fileNclx = nullptr;
    bool codedAsRgb = false;
    if (heif_image_handle_get_nclx_color_profile(handle.get(), &fileNclx).code == heif_error_Ok && fileNclx) {
        codedAsRgb = fileNclx->matrix_coefficients == heif_matrix_coefficients_RGB_GBR;
        heif_nclx_color_profile_free(fileNclx);
    }
    auto decode = [&](heif_colorspace space, heif_chroma chroma) {
        heif_image* raw = nullptr;
        check(heif_decode_image(handle.get(), &raw, space, chroma, options.get()), "decoding");
        return std::unique_ptr<const heif_image, ImageFree>(raw);
    };
    if (!codedAsRgb) {
        const auto coded = decode(heif_colorspace_YCbCr, heif_chroma_undefined);
        if (auto rows = YcbcrRows::Of(coded.get(), handle.get())) {
            CopyMaker maker({rows->Width(), rows->Height()}, 1, PictureFormat::Heif);
            std::vector<std::uint8_t> row(static_cast<std::size_t>(rows->Width()) * (rows->HasAlpha() ? 4 : 3));
            for (int y = 0; y < rows->Height(); ++y) {
                rows->Row(y, row.data());
                maker.Row(row.data(), rows->HasAlpha(), premultiplied);
            }
            return maker.Finish();
        }
    }
    // Coded as RGB, or with a matrix of its own: through libheif's own
    // conversion.
    const auto decoded =
        decode(heif_colorspace_RGB, alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    int stride = 0;
    const std::uint8_t* pixels = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    if (!pixels || w <= 0 || h <= 0) {
        Broken(PictureFormat::Heif, "the decoder gave no picture");
    }
    CopyMaker maker({w, h}, 1, PictureFormat::Heif);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        maker.Row(row, alpha, premultiplied);
    }
    return maker.Finish();
}

}  // namespace harvelle::pictures
