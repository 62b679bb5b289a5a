#pragma once
// Small JPEG files made by the tests with libjpeg: a size, a pattern and,
// when asked, an EXIF orientation in an APP1 marker, progressive scans, full
// colour resolution, or four colours.

#include <libexif/exif-data.h>

#include <cstddef>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace harvelle::test {

struct Rgb {
    unsigned char r, g, b;
};

// Pixel colour at (x, y) of the stored picture.
using Pattern = std::function<Rgb(int x, int y)>;

// subsampled: 4:2:0 (libjpeg's default); otherwise 4:4:4.
inline std::string MakeJpeg(int w, int h, const Pattern& pattern, int orientation = 0, bool progressive = false,
                            bool subsampled = true) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 92, TRUE);
    if (!subsampled) {
        cinfo.comp_info[0].h_samp_factor = 1;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    if (progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    if (orientation > 0) {
        ExifData* exif = exif_data_new();
        exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
        ExifEntry* e = exif_entry_new();
        exif_content_add_entry(exif->ifd[EXIF_IFD_0], e);
        exif_entry_initialize(e, EXIF_TAG_ORIENTATION);
        exif_set_short(e->data, EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(orientation));
        unsigned char* data = nullptr;
        unsigned int len = 0;
        exif_data_save_data(exif, &data, &len);
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, data, len);
        free(data);
        exif_entry_unref(e);
        exif_data_unref(exif);
    }
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < w; ++x) {
            const Rgb c = pattern(x, y);
            row[x * 3] = c.r;
            row[x * 3 + 1] = c.g;
            row[x * 3 + 2] = c.b;
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(mem), size);
    free(mem);
    return bytes;
}

// Four-colour JPEGs as printing programs write them. Adobe's programs store
// the inks inverted (255 = no ink) and mark the file with an APP14 block,
// which libjpeg writes for every four-colour file; the plain kind has neither.
enum class FourColour { AdobeCmyk, AdobeYcck, PlainCmyk };

inline std::string MakeFourColourJpeg(int w, int h, const Pattern& pattern, FourColour kind) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, kind == FourColour::AdobeYcck ? JCS_YCCK : JCS_CMYK);
    cinfo.write_Adobe_marker = kind != FourColour::PlainCmyk;
    jpeg_set_quality(&cinfo, 92, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const bool inverted = kind != FourColour::PlainCmyk;
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 4);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < w; ++x) {
            const Rgb c = pattern(x, y);
            // Naive separation: black takes what the three inks share.
            const int k = 255 - std::max({c.r, c.g, c.b});
            const int paper = 255 - k;
            const int ink[4] = {paper ? (paper - c.r) * 255 / paper : 0, paper ? (paper - c.g) * 255 / paper : 0,
                                paper ? (paper - c.b) * 255 / paper : 0, k};
            for (int i = 0; i < 4; ++i) {
                row[x * 4 + i] = static_cast<unsigned char>(inverted ? 255 - ink[i] : ink[i]);
            }
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(mem), size);
    free(mem);
    return bytes;
}

inline Pattern Gradient() {
    return [](int x, int y) { return Rgb{static_cast<unsigned char>(x), static_cast<unsigned char>(y), 128}; };
}

// A valid JPEG whose frame header claims another size.
inline std::string WithClaimedSize(std::string jpeg, int w, int h) {
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) == 0xC0) {
            jpeg[i + 5] = static_cast<char>(h >> 8);
            jpeg[i + 6] = static_cast<char>(h & 0xFF);
            jpeg[i + 7] = static_cast<char>(w >> 8);
            jpeg[i + 8] = static_cast<char>(w & 0xFF);
            break;
        }
    }
    return jpeg;
}

}  // namespace harvelle::test
