/*
 * Turns a picked photo into its two copies and holds the size arithmetic around that. The first
 * bytes of the opened file choose the format, and that format's reader does the decoding and
 * builds both copies. FitToBox only computes a size, while Shrink produces the pixels for one, so
 * a fitted size can be handed straight to it.
 */
#include "photos/ImagePipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "photos/PictureDecoders.h"

namespace harvelle {

Size FitToBox(Size picture, Size box) {
    const int W = picture.width, H = picture.height, MW = box.width, MH = box.height;
    if (H > MH || W > MW) {
        // The side that overshoots its box more is pinned and the other follows: 4000x3000 into
        // 600x600 compares 0.75 with 1, pins the width and gives 600x450.
        if (static_cast<double>(H) / W >= static_cast<double>(MH) / MW) {
            return {static_cast<int>(std::nearbyint(static_cast<double>(MH) * W / H)), MH};
        }
        return {MW, static_cast<int>(std::nearbyint(MW * (static_cast<double>(H) / W)))};
    }
    return picture;
}

RgbImage Shrink(const RgbImage& in, Size target) {
    // FitToBox can round a very thin picture's short side to 0 (10000x1 into 600x600 gives 600x0),
    // so each side is raised to at least 1.
    const Size out{std::max(1, target.width), std::max(1, target.height)};
    // One larger side is enough to take nearest samples for both directions.
    if (out.width > in.width || out.height > in.height) {
        RgbImage nearest{out.width, out.height, {}};
        nearest.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
        for (int y = 0; y < out.height; ++y) {
            // Rounds down, so sy stays below in.height: 2 rows stretched to 5 read rows 0, 0, 0,
            // 1, 1. The 64-bit product cannot overflow.
            const int sy = static_cast<int>(static_cast<std::int64_t>(y) * in.height / out.height);
            for (int x = 0; x < out.width; ++x) {
                const int sx = static_cast<int>(static_cast<std::int64_t>(x) * in.width / out.width);
                std::memcpy(&nearest.rgb[(static_cast<std::size_t>(y) * out.width + x) * 3],
                            &in.rgb[(static_cast<std::size_t>(sy) * in.width + sx) * 3], 3);
            }
        }
        return nearest;
    }
    pictures::RowAverager rows(in.width, in.height, out);
    for (int y = 0; y < in.height; ++y) {
        rows.Add(&in.rgb[static_cast<std::size_t>(y) * in.width * 3]);
    }
    return rows.Result();
}

PictureFormat SniffPictureFormat(std::string_view b) {
    auto at = [&](std::size_t offset, std::string_view magic) {
        // The length test comes first because substr throws when the offset lies past the end;
        // short input simply doesn't match.
        return b.size() >= offset + magic.size() && b.substr(offset, magic.size()) == magic;
    };
    if (at(0, "\xFF\xD8")) {
        return PictureFormat::Jpeg;
    }
    if (at(0, "\x89PNG\r\n\x1A\n")) {
        return PictureFormat::Png;
    }
    // Bytes 4 to 7 hold the RIFF size, which varies by file, so they are not compared.
    if (at(0, "RIFF") && at(8, "WEBP")) {
        return PictureFormat::Webp;
    }
    // An ISO base media file whose major brand is one of the HEIF image
    // brands (HEVC stills and sequences, the general image brands, AVIF).
    if (at(4, "ftyp")) {
        for (std::string_view brand :
             {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs", "mif1", "msf1", "avif", "avis"}) {
            if (at(8, brand)) {
                return PictureFormat::Heif;
            }
        }
    }
    return PictureFormat::Unknown;
}

ScaledCopies MakeScaledCopiesHere(const std::filesystem::path& file) {
    return pictures::ReadingPicture(file, [&](const files::ReadOnlyFile& f) {
        switch (SniffPictureFormat(f.ReadAt(0, kSniffBytes))) {
            case PictureFormat::Jpeg:
                return pictures::JpegCopies(f, file);
            case PictureFormat::Heif:
                return pictures::HeifCopies(f);
            case PictureFormat::Png:
                return pictures::PngCopies(f);
            case PictureFormat::Webp:
                return pictures::WebpCopies(f);
            case PictureFormat::Unknown:
                break;
        }
        // Broken throws, which is why the lambda needs no return value here.
        pictures::Broken(PictureFormat::Unknown, "no JPEG, HEIF, PNG or WebP signature");
    });
}

}  // namespace harvelle
