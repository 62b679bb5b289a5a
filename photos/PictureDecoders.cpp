// What the picture readers share: their refusals, the EXIF orientation and
// the upright turn, and the copies made from their rows.

#include "photos/PictureDecoders.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/SystemMemory.h"

namespace harvelle::pictures {

// Each format ends in the same PhotoError kind, NotJpeg, and differs only in the person's text;
// `cause` goes along unchanged. The throw after the switch serves Unknown, and it also keeps the
// [[noreturn]] promise for a value that matches no case.
void Broken(PictureFormat format, const std::string& cause) {
    switch (format) {
        case PictureFormat::Jpeg:
            throw PhotoError(PhotoError::Kind::NotJpeg,
                             "写真を読み込めませんでした。JPEG ファイルではないか、ファイルが壊れています。", cause);
        case PictureFormat::Heif:
            throw PhotoError(PhotoError::Kind::NotJpeg,
                             "写真を読み込めませんでした。HEIC ファイルが壊れているか、読めない種類の HEIF です。",
                             cause);
        case PictureFormat::Png:
            throw PhotoError(PhotoError::Kind::NotJpeg, "写真を読み込めませんでした。PNG ファイルが壊れています。",
                             cause);
        case PictureFormat::Webp:
            throw PhotoError(PhotoError::Kind::NotJpeg, "写真を読み込めませんでした。WebP ファイルが壊れています。",
                             cause);
        case PictureFormat::Unknown:
            break;
    }
    throw PhotoError(PhotoError::Kind::NotJpeg,
                     "写真を読み込めませんでした。JPEG・HEIC・PNG・WebP のどれでもないか、ファイルが壊れています。",
                     cause);
}

// EXIF orientation 1..8 of an APP1 block; 0 when the block is no EXIF libexif reads.
int ExifOrientation(std::string_view block) {
    ExifData* exif = exif_data_new_from_data(reinterpret_cast<const unsigned char*>(block.data()),
                                             static_cast<unsigned int>(block.size()));
    if (!exif) {
        // 0 stays apart from 1: it says there was no EXIF to read, while a readable block without
        // a usable orientation gives 1. PngCopies turns both into 1.
        return 0;
    }
    int orientation = 1;
    if (ExifEntry* e = exif_data_get_entry(exif, EXIF_TAG_ORIENTATION)) {
        // The type and count are checked first, because exif_get_short takes two bytes from the
        // entry's data, in the byte order the block itself declares.
        if (e->format == EXIF_FORMAT_SHORT && e->components >= 1) {
            orientation = exif_get_short(e->data, exif_data_get_byte_order(exif));
        }
    }
    // The entry belongs to `exif` and goes with it, so the value has to be copied out before this.
    exif_data_unref(exif);
    // A stored value such as 0 or 9 becomes 1, so a caller can still take 0 to mean no EXIF.
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

void CheckPixelLimit(std::int64_t width, std::int64_t height) {
    const std::int64_t pixels = width * height;
    // A picture of exactly kMaxPixels still passes.
    if (pixels > kMaxPixels) {
        throw PhotoError(PhotoError::Kind::TooLarge,
                         "写真が大きすぎます（" + std::to_string(width) + " × " + std::to_string(height) +
                             " 画素）。2 億 5000 万画素までの写真を取り込めます。",
                         std::to_string(pixels) + " pixels");
    }
}

namespace {
// Null means that an accepted decode is not reported to anyone. RunPictureReader sets CapAtGrant
// here before it decodes.
MemoryGranted g_granted = nullptr;
}

void SetMemoryGrantedHook(MemoryGranted hook) { g_granted = hook; }

void CheckMemory(std::uint64_t need, std::int64_t width, std::int64_t height) {
    const std::uint64_t available = memory::Available();
    // The hook runs only once the need is known to fit, so a refused picture never changes the
    // address space cap.
    if (need <= available && g_granted) {
        g_granted(need);
        return;
    }
    if (need > available) {
        throw PhotoError(PhotoError::Kind::TooLargeForMemory,
                         "写真が大きすぎて、このコンピューターのメモリーでは読み込めません（" + std::to_string(width) +
                             " × " + std::to_string(height) + " 画素、約 " +
                             std::to_string((need + (1u << 20) - 1) >> 20) + " MB 必要）。",
                         "needs " + std::to_string(need) + " bytes, " + std::to_string(available) + " available");
    }
}

// Turns the stored pixels upright for an EXIF orientation.
RgbImage Upright(RgbImage in, int orientation) {
    if (orientation == 1) {
        return in;
    }
    const int w = in.width, h = in.height;
    RgbImage out;
    out.width = SwapsSides(orientation) ? h : w;
    out.height = SwapsSides(orientation) ? w : h;
    // A turn only moves pixels, so the byte count stays the same even when the sides swap.
    out.rgb.resize(in.rgb.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // (dx, dy) is where the stored pixel (x, y) lands. With w = 4, h = 3 and orientation
            // 6, the output is 3 wide and 4 high: stored (0, 0) goes to (2, 0), the top right, and
            // (3, 0) goes to (2, 3), the bottom right.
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

int ExifOrientationOfTiffOrExif(std::string_view block) {
    // The length 6 is given because the two zero bytes belong to the start; a plain C string would
    // end before them. A block shorter than six bytes just compares unequal.
    if (block.substr(0, 6) == std::string_view("Exif\0\0", 6)) {
        return ExifOrientation(block);
    }
    std::string withStart("Exif\0\0", 6);
    withStart.append(block);
    return ExifOrientation(withStart);
}

std::vector<AreaTap> AreaTaps(int src, int dst) {
    std::vector<AreaTap> taps(static_cast<std::size_t>(dst));
    // For src = 5 and dst = 2 the scale is 2.5. Target 0 covers samples 0 to 2 with weights 0.4,
    // 0.4, 0.2, and target 1 covers samples 2 to 4 with 0.2, 0.4, 0.4. Each set adds up to 1, so
    // brightness is kept.
    const double scale = static_cast<double>(src) / dst;
    for (int i = 0; i < dst; ++i) {
        const double a = i * scale, b = (i + 1) * scale;
        AreaTap& tap = taps[static_cast<std::size_t>(i)];
        tap.first = static_cast<int>(a);
        // Taking ceil(b) - 1 leaves out the next sample when b falls exactly on its edge. The
        // bound src - 1 holds even if rounding puts the last b a little above src.
        const int last = std::min(src - 1, static_cast<int>(std::ceil(b)) - 1);
        for (int s = tap.first; s <= last; ++s) {
            const double cover = std::min<double>(b, s + 1) - std::max<double>(a, s);
            tap.weights.push_back(static_cast<float>(cover / scale));
        }
    }
    return taps;
}

// The target is clamped to between 1 and the source's size, so this never enlarges. scaleY_ and
// copy_ are worked out from the clamped target_, so target_ must stay declared before them.
RowAverager::RowAverager(int sourceWidth, int sourceHeight, Size target)
    : sourceHeight_(sourceHeight),
      target_{std::clamp(target.width, 1, sourceWidth), std::clamp(target.height, 1, sourceHeight)},
      scaleY_(static_cast<double>(sourceHeight) / target_.height),
      copy_(target_.width == sourceWidth && target_.height == sourceHeight) {
    const std::size_t size = static_cast<std::size_t>(target_.width) * target_.height * 3;
    if (copy_) {
        copied_.resize(size);
        return;
    }
    taps_ = AreaTaps(sourceWidth, target_.width);
    row_.resize(static_cast<std::size_t>(target_.width) * 3);
    // The resize also zeroes the sums, which Add relies on, as it only ever adds to them.
    acc_.resize(size);
}

void RowAverager::Add(const std::uint8_t* rgb) {
    // Rows beyond the announced height are dropped; they would otherwise be written past the end
    // of copied_.
    if (y_ >= sourceHeight_) {
        return;
    }
    if (copy_) {
        const std::size_t bytes = static_cast<std::size_t>(target_.width) * 3;
        std::memcpy(&copied_[static_cast<std::size_t>(y_) * bytes], rgb, bytes);
        ++y_;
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
    // With 5 source rows and 2 target rows scaleY_ is 2.5. Source row 2 covers 2 to 3, so first is
    // 0 and last is 1, and it gives half a row to each, a weight of 0.2 both times.
    const int first = static_cast<int>(top / scaleY_);
    const int last = std::min(target_.height - 1, static_cast<int>(std::ceil(bottom / scaleY_)) - 1);
    for (int j = first; j <= last; ++j) {
        const double cover = std::min(bottom, (j + 1) * scaleY_) - std::max(top, j * scaleY_);
        // Rounding in the divisions can name a target row that this source row does not really
        // meet.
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

// Expects that Add has taken all the source rows: a row that has not come counts as zero in the
// sums.
RgbImage RowAverager::Result() const {
    if (copy_) {
        return RgbImage{target_.width, target_.height, copied_};
    }
    RgbImage out{target_.width, target_.height, std::vector<std::uint8_t>(acc_.size())};
    for (std::size_t i = 0; i < acc_.size(); ++i) {
        // Adding 0.5 before the cut rounds to nearest, 99.6 to 100. The clamp catches float sums
        // that end slightly above 255.
        out.rgb[i] = static_cast<std::uint8_t>(std::clamp(acc_[i] + 0.5f, 0.0f, 255.0f));
    }
    return out;
}

// Sizes are fitted to the boxes upright, then turned back for the averagers, since rows arrive as
// stored. With orientation 6, a fitted size of 1500 × 2000 is averaged as 2000 × 1500 and turned
// in Finish.
CopyMaker::CopyMaker(Size stored, Size rows, int orientation, PictureFormat format)
    : rows_(rows),
      orientation_(orientation),
      format_(format),
      reduced_(FitToBox(Upright(stored, orientation), kReducedBox)),
      thumbnail_(FitToBox(Upright(stored, orientation), kThumbnailBox)),
      reducedRows_(rows.width, rows.height, Upright(reduced_, orientation)),
      thumbnailRows_(rows.width, rows.height, Upright(thumbnail_, orientation)),
      flat_(static_cast<std::size_t>(rows.width) * 3) {}

// Both averagers use up the row before this returns, so a caller may reuse its buffer for the next
// one, as Rgba does with flat_.
void CopyMaker::Rgb(const std::uint8_t* row) {
    reducedRows_.Add(row);
    thumbnailRows_.Add(row);
}

void CopyMaker::Rgba(const std::uint8_t* row, bool premultiplied) {
    FlattenOnWhite(row, flat_.data(), rows_.width, premultiplied);
    Rgb(flat_.data());
}

ScaledCopies CopyMaker::Finish() const {
    ScaledCopies c;
    c.format = format_;
    // Turning comes after the averaging, so only the small copies are turned, never the full
    // picture. Their sides then match the upright sizes reported below.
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
            const unsigned v =
                premultiplied ? std::min(255u, rgba[c] + white) : (rgba[c] * a + 255u * white + 127u) / 255u;
            rgb[c] = static_cast<std::uint8_t>(v);
        }
        rgba += 4;
        rgb += 3;
    }
}

}  // namespace harvelle::pictures
