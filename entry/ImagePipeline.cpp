#include "entry/ImagePipeline.h"

#include <libexif/exif-data.h>

#include <cstddef>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "platform/FileSafety.h"

namespace harvelle {
namespace {

const char* const kNotJpeg = "写真を読み込めませんでした。JPEG ファイルではないか、ファイルが壊れています。";

// libjpeg's default error handler calls exit(); this one jumps back instead.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool endedEarly;
};

void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are not shown; a file that ended early is remembered and refused.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        reinterpret_cast<ErrorManager*>(cinfo->err)->endedEarly = true;
    }
}

std::string ReadPicture(const std::filesystem::path& file) {
    try {
        return files::ReadWholeFile(file);
    } catch (const files::FileError&) {
        throw PhotoError("写真のファイルを開けませんでした: " + file.string());
    }
}

// EXIF orientation 1..8 from the APP1 marker libjpeg kept; 1 when there is none.
int OrientationOf(j_decompress_ptr cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 || std::memcmp(m->data, "Exif\0\0", 6) != 0) {
            continue;
        }
        ExifData* exif = exif_data_new_from_data(m->data, m->data_length);
        if (!exif) {
            continue;
        }
        int orientation = 1;
        if (ExifEntry* e = exif_data_get_entry(exif, EXIF_TAG_ORIENTATION)) {
            if (e->format == EXIF_FORMAT_SHORT && e->components >= 1) {
                orientation = exif_get_short(e->data, exif_data_get_byte_order(exif));
            }
        }
        exif_data_unref(exif);
        return orientation >= 1 && orientation <= 8 ? orientation : 1;
    }
    return 1;
}

bool SwapsSides(int orientation) { return orientation >= 5; }

// Turns the stored pixels upright for an EXIF orientation.
RgbImage Upright(RgbImage in, int orientation) {
    if (orientation == 1) {
        return in;
    }
    const int w = in.width, h = in.height;
    RgbImage out;
    out.width = SwapsSides(orientation) ? h : w;
    out.height = SwapsSides(orientation) ? w : h;
    out.rgb.resize(in.rgb.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int dx = x, dy = y;
            switch (orientation) {
                case 2:
                    dx = w - 1 - x;
                    break;
                case 3:
                    dx = w - 1 - x;
                    dy = h - 1 - y;
                    break;
                case 4:
                    dy = h - 1 - y;
                    break;
                case 5:
                    dx = y;
                    dy = x;
                    break;
                case 6:
                    dx = h - 1 - y;
                    dy = x;
                    break;
                case 7:
                    dx = h - 1 - y;
                    dy = w - 1 - x;
                    break;
                case 8:
                    dx = y;
                    dy = w - 1 - x;
                    break;
                default:
                    break;
            }
            std::memcpy(&out.rgb[(static_cast<std::size_t>(dy) * out.width + dx) * 3],
                        &in.rgb[(static_cast<std::size_t>(y) * w + x) * 3], 3);
        }
    }
    return out;
}

enum class Want { Header, Pixels };

// The one place that runs the decoder, on a file's bytes. cover = {0,0}
// decodes at full size.
RgbImage Decode(std::string_view bytes, Size cover, Want want, Size* uprightSize) {
    if (bytes.empty()) {
        throw PhotoError(kNotJpeg);
    }
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    RgbImage image;
    // Nothing with a destructor may be created between setjmp and the end of
    // the decode: longjmp would skip it.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        throw PhotoError(kNotJpeg);
    }
    jpeg_create_decompress(&cinfo);
    // A bound on the decoder's own memory; a crafted header cannot make it take more.
    cinfo.mem->max_memory_to_use = 256L * 1024 * 1024;
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);

    const std::int64_t pixels = static_cast<std::int64_t>(cinfo.image_width) * cinfo.image_height;
    if (pixels > kMaxPixels || cinfo.image_width == 0 || cinfo.image_height == 0) {
        const unsigned w = cinfo.image_width, h = cinfo.image_height;
        jpeg_destroy_decompress(&cinfo);
        throw PhotoError("写真が大きすぎます（" + std::to_string(w) + " × " + std::to_string(h) +
                         " 画素）。2 億 5000 万画素までの写真を取り込めます。");
    }
    const int orientation = OrientationOf(&cinfo);
    if (uprightSize) {
        *uprightSize = SwapsSides(orientation)
                           ? Size{static_cast<int>(cinfo.image_height), static_cast<int>(cinfo.image_width)}
                           : Size{static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height)};
    }
    if (want == Want::Header) {
        jpeg_destroy_decompress(&cinfo);
        return image;
    }

    // The smallest scale n/8 whose output still covers the box (sides swapped
    // for a picture stored on its side).
    const Size stored = SwapsSides(orientation) ? Size{cover.height, cover.width} : cover;
    cinfo.scale_denom = 8;
    cinfo.scale_num = 8;
    if (stored.width > 0 && stored.height > 0) {
        for (unsigned n = 1; n <= 8; ++n) {
            const auto sw = (static_cast<std::uint64_t>(cinfo.image_width) * n + 7) / 8;
            const auto sh = (static_cast<std::uint64_t>(cinfo.image_height) * n + 7) / 8;
            if (sw >= static_cast<std::uint64_t>(stored.width) && sh >= static_cast<std::uint64_t>(stored.height)) {
                cinfo.scale_num = n;
                break;
            }
        }
    }
    cinfo.out_color_space = JCS_RGB;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    image.width = static_cast<int>(cinfo.output_width);
    image.height = static_cast<int>(cinfo.output_height);
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &image.rgb[static_cast<std::size_t>(cinfo.output_scanline) * image.width * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    // A file that ended early: libjpeg fills the rest with grey and warns; refuse it.
    const bool truncated = err.endedEarly;
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (truncated) {
        throw PhotoError(kNotJpeg);
    }
    return Upright(std::move(image), orientation);
}

}  // namespace

Size FitToBox(Size picture, Size box) {
    const int W = picture.width, H = picture.height, MW = box.width, MH = box.height;
    if (H > MH || W > MW) {
        if (static_cast<double>(H) / W >= static_cast<double>(MH) / MW) {
            return {static_cast<int>(std::nearbyint(static_cast<double>(MH) * W / H)), MH};
        }
        return {MW, static_cast<int>(std::nearbyint(MW * (static_cast<double>(H) / W)))};
    }
    return picture;
}

Size JpegSize(const std::filesystem::path& file) {
    Size s;
    Decode(ReadPicture(file), {}, Want::Header, &s);
    return s;
}

RgbImage DecodeJpeg(const std::filesystem::path& file) { return Decode(ReadPicture(file), {}, Want::Pixels, nullptr); }

RgbImage DecodeJpegCovering(const std::filesystem::path& file, Size cover) {
    return Decode(ReadPicture(file), cover, Want::Pixels, nullptr);
}

RgbImage Shrink(const RgbImage& in, Size target) {
    RgbImage out;
    out.width = std::max(1, target.width);
    out.height = std::max(1, target.height);
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    if (out.width > in.width || out.height > in.height) {
        for (int y = 0; y < out.height; ++y) {
            const int sy = static_cast<int>(static_cast<std::int64_t>(y) * in.height / out.height);
            for (int x = 0; x < out.width; ++x) {
                const int sx = static_cast<int>(static_cast<std::int64_t>(x) * in.width / out.width);
                std::memcpy(&out.rgb[(static_cast<std::size_t>(y) * out.width + x) * 3],
                            &in.rgb[(static_cast<std::size_t>(sy) * in.width + sx) * 3], 3);
            }
        }
        return out;
    }
    // Separable box filter with fractional coverage at the edges: each target
    // pixel is the exact mean of the source area it covers.
    struct Tap {
        int first;
        std::vector<float> weights;
    };
    auto taps = [](int src, int dst) {
        std::vector<Tap> t(static_cast<std::size_t>(dst));
        const double scale = static_cast<double>(src) / dst;
        for (int i = 0; i < dst; ++i) {
            const double a = i * scale, b = (i + 1) * scale;
            const int first = static_cast<int>(a);
            const int last = std::min(src - 1, static_cast<int>(std::ceil(b)) - 1);
            Tap& tap = t[static_cast<std::size_t>(i)];
            tap.first = first;
            for (int s = first; s <= last; ++s) {
                const double cover = std::min<double>(b, s + 1) - std::max<double>(a, s);
                tap.weights.push_back(static_cast<float>(cover / scale));
            }
        }
        return t;
    };
    const auto hx = taps(in.width, out.width);
    const auto vy = taps(in.height, out.height);
    // Horizontal pass into floats, then vertical.
    std::vector<float> mid(static_cast<std::size_t>(out.width) * in.height * 3);
    for (int y = 0; y < in.height; ++y) {
        const std::uint8_t* src = &in.rgb[static_cast<std::size_t>(y) * in.width * 3];
        float* dst = &mid[static_cast<std::size_t>(y) * out.width * 3];
        for (int x = 0; x < out.width; ++x) {
            const Tap& t = hx[static_cast<std::size_t>(x)];
            float r = 0, g = 0, b = 0;
            for (std::size_t k = 0; k < t.weights.size(); ++k) {
                const std::uint8_t* p = src + (t.first + static_cast<int>(k)) * 3;
                r += p[0] * t.weights[k];
                g += p[1] * t.weights[k];
                b += p[2] * t.weights[k];
            }
            dst[x * 3] = r;
            dst[x * 3 + 1] = g;
            dst[x * 3 + 2] = b;
        }
    }
    std::vector<float> acc(static_cast<std::size_t>(out.width) * 3);
    for (int y = 0; y < out.height; ++y) {
        const Tap& t = vy[static_cast<std::size_t>(y)];
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (std::size_t k = 0; k < t.weights.size(); ++k) {
            const float* row = &mid[static_cast<std::size_t>(t.first + static_cast<int>(k)) * out.width * 3];
            const float w = t.weights[k];
            for (std::size_t i = 0; i < acc.size(); ++i) {
                acc[i] += row[i] * w;
            }
        }
        std::uint8_t* dst = &out.rgb[static_cast<std::size_t>(y) * out.width * 3];
        for (std::size_t i = 0; i < acc.size(); ++i) {
            dst[i] = static_cast<std::uint8_t>(std::clamp(acc[i] + 0.5f, 0.0f, 255.0f));
        }
    }
    return out;
}

std::string EncodeJpeg(const RgbImage& image) {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    struct Output {
        unsigned char* mem = nullptr;
        unsigned long size = 0;
    } out;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(out.mem);
        throw PhotoError(std::string("写真を書き出せませんでした: ") + err.message);
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out.mem, &out.size);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(&image.rgb[static_cast<std::size_t>(cinfo.next_scanline) * image.width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(out.mem), out.size);
    std::free(out.mem);
    return bytes;
}

ScaledCopies MakeScaledCopies(const std::filesystem::path& file) {
    return MakeScaledCopiesFromBytes(ReadPicture(file));
}

ScaledCopies MakeScaledCopiesFromBytes(std::string_view jpeg) {
    Size upright;
    Decode(jpeg, {}, Want::Header, &upright);
    ScaledCopies c;
    c.reducedSize = FitToBox(upright, {600, 600});
    c.thumbnailSize = FitToBox(upright, {130, 130});
    const RgbImage decoded = Decode(jpeg, c.reducedSize, Want::Pixels, nullptr);
    c.reduced = EncodeJpeg(Shrink(decoded, c.reducedSize));
    c.thumbnail = EncodeJpeg(Shrink(decoded, c.thumbnailSize));
    return c;
}

}  // namespace harvelle
