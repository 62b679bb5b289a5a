/*
 * Shrinks pictures row by row by area averaging, so that only the small results are held in memory
 * and not the whole source. CopyMaker takes each decoded row, flattens transparency onto white
 * where needed, and feeds it to two RowAveragers, one for each copy. Finish turns both results
 * upright and encodes them. Rows have to arrive from top to bottom, and Finish belongs after the
 * last one.
 */
#include <algorithm>
#include <cmath>

#include "entry/PictureDecoders.h"

namespace harvelle::pictures {

int ExifOrientationOfTiffOrExif(std::string_view block) {
    // The length 6 is given because the literal contains zero bytes, at which a plain C string
    // would end. A block without this start gets it added, so ExifOrientation sees one form.
    if (block.substr(0, 6) == std::string_view("Exif\0\0", 6)) {
        return ExifOrientation(block);
    }
    std::string withStart("Exif\0\0", 6);
    withStart.append(block);
    return ExifOrientation(withStart);
}

// For each target pixel, the source pixels it covers and their shares, which add up to 1. With src
// 5 and dst 2 the scale is 2.5: target 0 takes pixels 0, 1 and 2 with 0.4, 0.4 and 0.2, and target
// 1 takes pixels 2, 3 and 4 with 0.2, 0.4 and 0.4.
std::vector<AreaTap> AreaTaps(int src, int dst) {
    std::vector<AreaTap> taps(static_cast<std::size_t>(dst));
    const double scale = static_cast<double>(src) / dst;
    for (int i = 0; i < dst; ++i) {
        const double a = i * scale, b = (i + 1) * scale;
        AreaTap& tap = taps[static_cast<std::size_t>(i)];
        tap.first = static_cast<int>(a);
        // The limit src - 1 keeps a rounding error in b from reaching past the end of the row.
        const int last = std::min(src - 1, static_cast<int>(std::ceil(b)) - 1);
        for (int s = tap.first; s <= last; ++s) {
            const double cover = std::min<double>(b, s + 1) - std::max<double>(a, s);
            tap.weights.push_back(static_cast<float>(cover / scale));
        }
    }
    return taps;
}

// The source sides must be at least 1, as std::clamp needs ordered bounds. The target is never
// larger than the source, and the later members are sized from the clamped target_.
RowAverager::RowAverager(int sourceWidth, int sourceHeight, Size target)
    : sourceHeight_(sourceHeight),
      target_{std::clamp(target.width, 1, sourceWidth), std::clamp(target.height, 1, sourceHeight)},
      scaleY_(static_cast<double>(sourceHeight) / target_.height),
      taps_(AreaTaps(sourceWidth, target_.width)),
      row_(static_cast<std::size_t>(target_.width) * 3),
      acc_(static_cast<std::size_t>(target_.width) * target_.height * 3) {}

void RowAverager::Add(const std::uint8_t* rgb) {
    if (y_ >= sourceHeight_) {
        return;
    }
    for (std::size_t x = 0; x < taps_.size(); ++x) {
        const AreaTap& t = taps_[x];
        const std::uint8_t* p = rgb + static_cast<std::size_t>(t.first) * 3;
        float r = 0, g = 0, b = 0;
        for (const float w : t.weights) {
            r += p[0] * w;
            g += p[1] * w;
            b += p[2] * w;
            p += 3;
        }
        row_[x * 3] = r;
        row_[x * 3 + 1] = g;
        row_[x * 3 + 2] = b;
    }
    // The source row covers [y, y + 1); each target row it meets takes its share.
    const double top = y_, bottom = y_ + 1.0;
    const int first = static_cast<int>(top / scaleY_);
    const int last = std::min(target_.height - 1, static_cast<int>(std::ceil(bottom / scaleY_)) - 1);
    for (int j = first; j <= last; ++j) {
        const double cover = std::min(bottom, (j + 1) * scaleY_) - std::max(top, j * scaleY_);
        if (cover <= 0) {
            continue;
        }
        const float w = static_cast<float>(cover / scaleY_);
        float* dst = &acc_[static_cast<std::size_t>(j) * row_.size()];
        for (std::size_t i = 0; i < row_.size(); ++i) {
            dst[i] += row_[i] * w;
        }
    }
    ++y_;
}

RgbImage RowAverager::Result() const {
    RgbImage out{target_.width, target_.height, std::vector<std::uint8_t>(acc_.size())};
    for (std::size_t i = 0; i < acc_.size(); ++i) {
        // Adding 0.5 rounds to nearest, and the clamp holds full white, 255.5 by then, at 255.
        // Source rows not yet added count as black.
        out.rgb[i] = static_cast<std::uint8_t>(std::clamp(acc_[i] + 0.5f, 0.0f, 255.0f));
    }
    return out;
}

// Rows come in stored orientation, so the averagers need the target sizes turned back. For 4000 x
// 3000 stored sideways, an upright copy of 450 x 600 is averaged as 600 x 450 and turned in
// Finish.
CopyMaker::CopyMaker(Size stored, int orientation, PictureFormat format)
    : stored_(stored),
      orientation_(orientation),
      format_(format),
      reduced_(FitToBox(Upright(stored, orientation), {600, 600})),
      thumbnail_(FitToBox(Upright(stored, orientation), {130, 130})),
      reducedRows_(stored.width, stored.height, Upright(reduced_, orientation)),
      thumbnailRows_(stored.width, stored.height, Upright(thumbnail_, orientation)),
      flat_(static_cast<std::size_t>(stored.width) * 3) {}

void CopyMaker::Rgb(const std::uint8_t* row) {
    reducedRows_.Add(row);
    thumbnailRows_.Add(row);
}

// flat_ is reused for each row, which works because both averagers have consumed it before Rgb
// returns.
void CopyMaker::Rgba(const std::uint8_t* row, bool premultiplied) {
    FlattenOnWhite(row, flat_.data(), stored_.width, premultiplied);
    Rgb(flat_.data());
}

ScaledCopies CopyMaker::Finish() const {
    ScaledCopies c;
    c.format = format_;
    c.reduced = EncodeJpeg(pictures::Upright(reducedRows_.Result(), orientation_));
    c.thumbnail = EncodeJpeg(pictures::Upright(thumbnailRows_.Result(), orientation_));
    c.reducedSize = reduced_;
    c.thumbnailSize = thumbnail_;
    return c;
}

void FlattenOnWhite(const std::uint8_t* rgba, std::uint8_t* rgb, int width, bool premultiplied) {
    for (int x = 0; x < width; ++x) {
        const unsigned a = rgba[3];
        const unsigned white = 255u - a;
        for (int c = 0; c < 3; ++c) {
            // Colour 100 at alpha 128 gives (12800 + 32385 + 127) / 255 = 177, where 127 rounds to
            // nearest. Premultiplied, the same colour is stored as 50 and gives 50 + 127 = 177;
            // the minimum catches colours larger than their alpha allows.
            const unsigned v =
                premultiplied ? std::min(255u, rgba[c] + white) : (rgba[c] * a + 255u * white + 127u) / 255u;
            rgb[c] = static_cast<std::uint8_t>(v);
        }
        rgba += 4;
        rgb += 3;
    }
}

}  // namespace harvelle::pictures
