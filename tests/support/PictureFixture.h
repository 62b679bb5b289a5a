#pragma once
// Small HEIC, PNG and WebP files made by the tests with the formats' own
// libraries (libheif with its HEVC encoder, libpng, libwebp): a size, a
// pattern, and when asked transparency or an orientation (HEIF's rotation
// boxes, PNG's eXIf chunk, WebP's EXIF chunk).

#include <libexif/exif-data.h>
#include <libheif/heif.h>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/JpegFixture.h"

namespace harvelle::test {

// Alpha at (x, y) of the stored picture; none means opaque.
using AlphaPattern = std::function<unsigned char(int x, int y)>;

inline std::vector<unsigned char> Pixels(int w, int h, const Pattern& pattern, const AlphaPattern& alpha) {
    const int n = alpha ? 4 : 3;
    std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * n);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &px[(static_cast<std::size_t>(y) * w + x) * n];
            const Rgb c = pattern(x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            if (alpha) {
                p[3] = alpha(x, y);
            }
        }
    }
    return px;
}

// The TIFF block of an EXIF orientation, with the "Exif\0\0" start.
inline std::string ExifWithOrientation(int orientation) {
    ExifData* exif = exif_data_new();
    exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
    ExifEntry* e = exif_entry_new();
    exif_content_add_entry(exif->ifd[EXIF_IFD_0], e);
    exif_entry_initialize(e, EXIF_TAG_ORIENTATION);
    exif_set_short(e->data, EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(orientation));
    unsigned char* data = nullptr;
    unsigned int len = 0;
    exif_data_save_data(exif, &data, &len);
    std::string block(reinterpret_cast<const char*>(data), len);
    free(data);
    exif_entry_unref(e);
    exif_data_unref(exif);
    return block;
}

// How the HEVC stream holds the colours: YCbCr 4:2:0 as phones write it, at
// full or limited range, or RGB planes as they are.
enum class HeicCoding { Ycbcr420, Ycbcr420Limited, Rgb };

// orientation: the EXIF value the HEIF rotation and mirror boxes stand for.
inline std::string MakeHeic(int w, int h, const Pattern& pattern, int orientation = 1, const AlphaPattern& alpha = {},
                            HeicCoding coding = HeicCoding::Ycbcr420) {
    auto ok = [](heif_error e) {
        if (e.code != heif_error_Ok) {
            throw std::runtime_error(std::string("libheif: ") + e.message);
        }
    };
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    ok(heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder));
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_encoder_set_logging_level(encoder, 0);
    heif_image* image = nullptr;
    ok(heif_image_create(w, h, heif_colorspace_RGB, alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                         &image));
    ok(heif_image_add_plane(image, heif_channel_interleaved, w, h, 8));
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const std::vector<unsigned char> px = Pixels(w, h, pattern, alpha);
    const std::size_t row = static_cast<std::size_t>(w) * (alpha ? 4 : 3);
    for (int y = 0; y < h; ++y) {
        std::memcpy(plane + static_cast<std::size_t>(y) * stride, &px[y * row], row);
    }
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = static_cast<heif_orientation>(orientation);
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    nclx->matrix_coefficients =
        coding == HeicCoding::Rgb ? heif_matrix_coefficients_RGB_GBR : heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx->full_range_flag = coding != HeicCoding::Ycbcr420Limited;
    options->output_nclx_profile = nclx;
    ok(heif_context_encode_image(ctx, image, encoder, options, nullptr));
    heif_encoding_options_free(options);
    heif_nclx_color_profile_free(nclx);
    heif_image_release(image);
    heif_encoder_release(encoder);
    std::string bytes;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = [](heif_context*, const void* data, size_t size, void* user) {
        static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
    };
    ok(heif_context_write(ctx, &writer, &bytes));
    heif_context_free(ctx);
    return bytes;
}

// orientation > 0 adds an eXIf chunk before the pixels.
inline std::string MakePng(int w, int h, const Pattern& pattern, const AlphaPattern& alpha = {}, int orientation = 0,
                           bool interlaced = false) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::string bytes;
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::string exif;
    if (orientation > 0) {
        exif = ExifWithOrientation(orientation).substr(6);  // the chunk holds the TIFF block alone
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()), reinterpret_cast<png_bytep>(exif.data()));
    }
    png_write_info(png, info);
    std::vector<unsigned char> px = Pixels(w, h, pattern, alpha);
    std::vector<png_bytep> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        rows[y] = &px[static_cast<std::size_t>(y) * w * (alpha ? 4 : 3)];
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// Lossy unless lossless; orientation > 0 adds an EXIF chunk.
inline std::string MakeWebp(int w, int h, const Pattern& pattern, const AlphaPattern& alpha = {}, int orientation = 0,
                            bool lossless = false) {
    const std::vector<unsigned char> px = Pixels(w, h, pattern, alpha);
    uint8_t* out = nullptr;
    std::size_t size = 0;
    const int stride = w * (alpha ? 4 : 3);
    if (lossless) {
        size = alpha ? WebPEncodeLosslessRGBA(px.data(), w, h, stride, &out)
                     : WebPEncodeLosslessRGB(px.data(), w, h, stride, &out);
    } else {
        size = alpha ? WebPEncodeRGBA(px.data(), w, h, stride, 90, &out)
                     : WebPEncodeRGB(px.data(), w, h, stride, 90, &out);
    }
    std::string bytes(reinterpret_cast<const char*>(out), size);
    WebPFree(out);
    if (orientation > 0) {
        const std::string exif = ExifWithOrientation(orientation).substr(6);
        WebPMux* mux = WebPMuxNew();
        const WebPData image{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
        WebPMuxSetImage(mux, &image, 1);
        const WebPData chunk{reinterpret_cast<const uint8_t*>(exif.data()), exif.size()};
        WebPMuxSetChunk(mux, "EXIF", &chunk, 1);
        WebPData assembled{};
        WebPMuxAssemble(mux, &assembled);
        bytes.assign(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
        WebPDataClear(&assembled);
        WebPMuxDelete(mux);
    }
    return bytes;
}

// A pattern whose upright picture has a red band across its top tenth and is
// blue below, for a picture stored with the given EXIF orientation.
inline Pattern RedTopWhenUpright(int w, int h, int orientation) {
    return [=](int x, int y) {
        bool top = false;
        switch (orientation) {
            case 6:  // shown turned clockwise: the stored left edge is the top
                top = x < w / 10;
                break;
            case 8:  // shown turned anticlockwise: the stored right edge is the top
                top = x >= w - w / 10;
                break;
            case 3:
                top = y >= h - h / 10;
                break;
            default:
                top = y < h / 10;
                break;
        }
        return top ? Rgb{230, 20, 20} : Rgb{20, 20, 230};
    };
}

}  // namespace harvelle::test
