#include "entry/ImagePipeline.h"

#include <libexif/exif-data.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "entry/PictureDecoders.h"
#include "platform/FileSafety.h"
#include "platform/ReadOnlyFile.h"
#include "platform/SystemMemory.h"

namespace harvelle {
namespace {

const char* const kNotJpeg = "写真を読み込めませんでした。JPEG ファイルではないか、ファイルが壊れています。";

[[noreturn]] void NotJpeg(const std::string& cause) { throw PhotoError(PhotoError::Kind::NotJpeg, kNotJpeg, cause); }

// ---- the header, read by hand ------------------------------------------------
//
// Only the segments before the first scan are looked at, and of those only
// the frame, the first scan header, the EXIF block and the Adobe block are
// read; everything else is stepped over by its length. A file is refused
// when it does not start as a JPEG, or when no scan begins within the first
// kMaxHeaderBytes: no legal header comes near that, and a large file that is
// not a JPEG is never read further.

constexpr std::uint64_t kMaxHeaderBytes = 16u << 20;
constexpr std::size_t kChunk = 64u << 10;

// Where the header's bytes come from: a file read piece by piece, or bytes
// already in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to n bytes from the offset; fewer at the end.
    virtual std::string Read(std::uint64_t offset, std::size_t n) const = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::string Read(std::uint64_t offset, std::size_t n) const override {
        return offset >= bytes_.size() ? std::string() : std::string(bytes_.substr(offset, n));
    }

private:
    std::string_view bytes_;
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(const files::ReadOnlyFile& file) : file_(file) {}
    std::string Read(std::uint64_t offset, std::size_t n) const override { return file_.ReadAt(offset, n); }

private:
    const files::ReadOnlyFile& file_;
};

class Cursor final {
public:
    explicit Cursor(const ByteSource& source) : source_(source) {}

    // The next byte, -1 at the end of the file or past the header's room.
    int Byte() {
        if (pos_ >= kMaxHeaderBytes) {
            return -1;
        }
        if (pos_ < start_ || pos_ >= start_ + buffer_.size()) {
            buffer_ = source_.Read(pos_, kChunk);
            start_ = pos_;
            if (buffer_.empty()) {
                return -1;
            }
        }
        return static_cast<unsigned char>(buffer_[pos_++ - start_]);
    }
    // Exactly n bytes, or a refusal.
    std::string Take(std::size_t n) {
        std::string out;
        if (pos_ >= start_ && pos_ + n <= start_ + buffer_.size()) {
            out = buffer_.substr(pos_ - start_, n);
        } else {
            out = source_.Read(pos_, n);
        }
        if (out.size() != n) {
            NotJpeg("the file ends inside a header segment");
        }
        pos_ += n;
        return out;
    }
    void Skip(std::size_t n) { pos_ += n; }

private:
    const ByteSource& source_;
    std::uint64_t pos_ = 0;
    std::uint64_t start_ = 0;
    std::string buffer_;
};

struct Header {
    int width = 0, height = 0;  // as stored
    int components = 0;
    int maxH = 1, maxV = 1;
    int h[4] = {1, 1, 1, 1}, v[4] = {1, 1, 1, 1};
    // Progressive, or sequential in several scans: the decoder then keeps
    // every DCT coefficient of the picture until the last scan.
    bool wholeImageBuffer = false;
    bool adobe = false;   // an Adobe APP14 block: four-colour data is stored inverted
    int orientation = 1;  // EXIF, 1..8
};

bool IsFrameMarker(int m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

void ReadFrame(const std::string& p, int marker, Header& h) {
    // Hierarchical and lossless frames are not decoded by the codec.
    if (marker == 0xC3 || marker == 0xC5 || marker == 0xC6 || marker == 0xC7 || marker == 0xCB || marker == 0xCD ||
        marker == 0xCE || marker == 0xCF) {
        NotJpeg("a lossless or hierarchical frame");
    }
    if (p.size() < 6) {
        NotJpeg("a short frame header");
    }
    auto u8 = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
    h.height = u8(1) << 8 | u8(2);
    h.width = u8(3) << 8 | u8(4);
    h.components = u8(5);
    if (h.width == 0 || h.height == 0) {
        NotJpeg("a frame without a size");
    }
    if (h.components != 1 && h.components != 3 && h.components != 4) {
        NotJpeg("a frame of " + std::to_string(h.components) + " components");
    }
    if (p.size() < 6 + 3 * static_cast<std::size_t>(h.components)) {
        NotJpeg("a short frame header");
    }
    for (int c = 0; c < h.components; ++c) {
        const int hv = u8(7 + 3 * c);
        h.h[c] = hv >> 4;
        h.v[c] = hv & 15;
        if (h.h[c] < 1 || h.h[c] > 4 || h.v[c] < 1 || h.v[c] > 4) {
            NotJpeg("a bad sampling factor");
        }
        h.maxH = std::max(h.maxH, h.h[c]);
        h.maxV = std::max(h.maxV, h.v[c]);
    }
    h.wholeImageBuffer = marker == 0xC2 || marker == 0xCA;
}

Header ParseHeader(const ByteSource& source) {
    Cursor c(source);
    if (c.Byte() != 0xFF || c.Byte() != 0xD8) {
        NotJpeg("no start-of-image marker");
    }
    Header h;
    bool haveFrame = false;
    bool haveExif = false;
    while (true) {
        // libjpeg steps over stray bytes between segments (and warns); so do we.
        int b = c.Byte();
        while (b != 0xFF) {
            if (b < 0) {
                NotJpeg("no scan in the first " + std::to_string(kMaxHeaderBytes >> 20) + " MB");
            }
            b = c.Byte();
        }
        do {
            b = c.Byte();
        } while (b == 0xFF);
        if (b < 0) {
            NotJpeg("the file ends before the first scan");
        }
        const int marker = b;
        if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            continue;  // no segment follows
        }
        if (marker == 0xD8 || marker == 0xD9) {
            NotJpeg("a start or end of image before the first scan");
        }
        const int hi = c.Byte();
        const int lo = c.Byte();
        if (lo < 0 || (hi << 8 | lo) < 2) {
            NotJpeg("a bad segment length");
        }
        const std::size_t length = static_cast<std::size_t>(hi << 8 | lo) - 2;
        if (IsFrameMarker(marker)) {
            if (haveFrame) {
                NotJpeg("two frames");
            }
            haveFrame = true;
            ReadFrame(c.Take(length), marker, h);
        } else if (marker == 0xDA) {
            if (!haveFrame) {
                NotJpeg("a scan before the frame");
            }
            const std::string scan = c.Take(length);
            if (scan.empty()) {
                NotJpeg("an empty scan header");
            }
            if (static_cast<unsigned char>(scan[0]) < h.components) {
                h.wholeImageBuffer = true;
            }
            return h;
        } else if (marker == 0xE1 && !haveExif && length >= 6) {
            const std::string block = c.Take(length);
            if (std::memcmp(block.data(), "Exif\0\0", 6) == 0) {
                if (const int o = pictures::ExifOrientation(block)) {
                    h.orientation = o;
                    haveExif = true;
                }
            }
        } else if (marker == 0xEE && length >= 12) {
            const std::string block = c.Take(length);
            h.adobe = h.adobe || block.compare(0, 5, "Adobe") == 0;
        } else {
            c.Skip(length);
        }
    }
}

Size UprightSize(const Header& h) { return pictures::Upright(Size{h.width, h.height}, h.orientation); }

void CheckPixels(const Header& h) { pictures::CheckPixelLimit(h.width, h.height); }

Header FileHeader(const files::ReadOnlyFile& file) {
    FileSource source(file);
    return ParseHeader(source);
}

// ---- decoding ----------------------------------------------------------------

std::uint64_t DivUp(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// What a decode to `out` takes at its peak, from the header: the codec's
// coefficient planes when it must keep them, its row buffers, the output,
// the RGB and upright copies, and the area-averaging work of the copies.
std::uint64_t DecodeMemory(const Header& h, Size out) {
    std::uint64_t total = 16u << 20;
    for (int c = 0; c < h.components; ++c) {
        const std::uint64_t wb = DivUp(DivUp(static_cast<std::uint64_t>(h.width) * h.h[c], h.maxH), 8);
        const std::uint64_t hb = DivUp(DivUp(static_cast<std::uint64_t>(h.height) * h.v[c], h.maxV), 8);
        if (h.wholeImageBuffer) {
            total += wb * (DivUp(hb, h.v[c]) * h.v[c]) * 64 * 2;
        }
        total += wb * 8 * 2 * 8 * static_cast<std::uint64_t>(h.maxV);  // a few rows of blocks
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(out.width) * out.height;
    total += pixels * (h.components == 4 ? 4 : 3);      // what the codec writes
    total += pixels * 3 * (h.components == 4 ? 2 : 1);  // RGB from CMYK, the upright turn
    total += static_cast<std::uint64_t>(std::max(out.width, out.height)) * 600 * 3 * 4;  // the shrink's floats
    return total;
}

class TjHandle final {
public:
    explicit TjHandle(tjhandle h) : h_(h) {
        if (!h_) {
            throw PhotoError(PhotoError::Kind::NotWritten, "写真の処理を始められませんでした。",
                             tjGetErrorStr2(nullptr));
        }
    }
    ~TjHandle() { tjDestroy(h_); }
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
    operator tjhandle() const { return h_; }

private:
    tjhandle h_;
};

// Four-colour samples to RGB. Adobe's programs store the samples inverted
// (255 = no ink) and mark the file with their APP14 block; libjpeg passes the
// samples through as stored, so the marker decides the sense.
std::vector<std::uint8_t> CmykToRgb(const std::vector<std::uint8_t>& cmyk, bool inverted) {
    const std::size_t n = cmyk.size() / 4;
    std::vector<std::uint8_t> rgb(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &cmyk[i * 4];
        // Paper left after each ink, 255 = none of it.
        const unsigned k = inverted ? p[3] : 255u - p[3];
        for (int ch = 0; ch < 3; ++ch) {
            const unsigned paper = inverted ? p[ch] : 255u - p[ch];
            rgb[i * 3 + ch] = static_cast<std::uint8_t>((paper * k + 127) / 255);
        }
    }
    return rgb;
}

struct Decoded {
    RgbImage image;  // upright
    bool damaged = false;
    std::string damage;
};

// Decodes the bytes whose header was read, at the smallest DCT scale whose
// upright size still covers `cover` in both directions (full size for {0, 0}).
Decoded Decode(std::string_view bytes, const Header& h, Size cover) {
    CheckPixels(h);
    const Size stored = pictures::Upright(cover, h.orientation);
    tjscalingfactor scale{1, 1};
    if (stored.width > 0 && stored.height > 0) {
        int count = 0;
        const tjscalingfactor* factors = tjGetScalingFactors(&count);
        std::int64_t best = static_cast<std::int64_t>(h.width) * h.height;
        for (int i = 0; i < count; ++i) {
            const tjscalingfactor f = factors[i];
            if (f.num > f.denom) {
                continue;  // no enlarging
            }
            const int sw = TJSCALED(h.width, f), sh = TJSCALED(h.height, f);
            if (sw >= stored.width && sh >= stored.height && static_cast<std::int64_t>(sw) * sh < best) {
                best = static_cast<std::int64_t>(sw) * sh;
                scale = f;
            }
        }
    }
    const Size out{TJSCALED(h.width, scale), TJSCALED(h.height, scale)};
    pictures::CheckMemory(DecodeMemory(h, out), h.width, h.height);

    const bool fourColour = h.components == 4;
    const int format = fourColour ? TJPF_CMYK : TJPF_RGB;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(out.width) * out.height *
                                     static_cast<std::size_t>(tjPixelSize[format]));
    Decoded d;
    TjHandle tj(tjInitDecompress());
    // The codec asks for no more than out's size: it picks the largest scale
    // that fits, which is the one chosen above for the header read here.
    if (tjDecompress2(tj, reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<unsigned long>(bytes.size()), pixels.data(), out.width, 0, out.height, format,
                      TJFLAG_ACCURATEDCT | TJFLAG_LIMITSCANS) != 0) {
        const std::string cause = tjGetErrorStr2(tj);
        if (tjGetErrorCode(tj) != TJERR_WARNING) {
            NotJpeg(cause);
        }
        // A warning: the picture decoded to the end, with what could not be
        // read filled in.
        d.damaged = true;
        d.damage = cause;
    }
    RgbImage image{out.width, out.height, fourColour ? CmykToRgb(pixels, h.adobe) : std::move(pixels)};
    d.image = pictures::Upright(std::move(image), h.orientation);
    return d;
}

// A file's header and then its bytes: nothing past the header is read before
// the header has been checked.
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

// The JPEG's header is checked from the open file before the whole file is
// mapped into memory; then `use` gets the bytes and their header.
template <typename Use>
auto WithMappedJpeg(const files::ReadOnlyFile& f, const std::filesystem::path& file, Use use) {
    CheckPixels(FileHeader(f));
    const files::MappedFile mapped(file);
    const std::string_view bytes = mapped.Bytes();
    // The bytes now in hand decide; their header is in memory already.
    MemorySource source(bytes);
    return use(bytes, ParseHeader(source));
}

}  // namespace

namespace pictures {

void Broken(PictureFormat format, const std::string& cause) {
    switch (format) {
        case PictureFormat::Jpeg:
            NotJpeg(cause);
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
        return 0;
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

void CheckPixelLimit(std::int64_t width, std::int64_t height) {
    const std::int64_t pixels = width * height;
    if (pixels > kMaxPixels) {
        throw PhotoError(PhotoError::Kind::TooLarge,
                         "写真が大きすぎます（" + std::to_string(width) + " × " + std::to_string(height) +
                             " 画素）。2 億 5000 万画素までの写真を取り込めます。",
                         std::to_string(pixels) + " pixels");
    }
}

namespace {
MemoryGranted g_granted = nullptr;
}

void SetMemoryGrantedHook(MemoryGranted hook) { g_granted = hook; }

void CheckMemory(std::uint64_t need, std::int64_t width, std::int64_t height) {
    const std::uint64_t available = memory::Available();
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

}  // namespace pictures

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
    return ReadingPicture(file, [](const files::ReadOnlyFile& f) { return UprightSize(FileHeader(f)); });
}

RgbImage DecodeJpeg(const std::filesystem::path& file) {
    return ReadingPicture(file, [&](const files::ReadOnlyFile& f) {
        return WithMappedJpeg(f, file,
                              [](std::string_view bytes, const Header& h) { return Decode(bytes, h, {}).image; });
    });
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
    const auto hx = pictures::AreaTaps(in.width, out.width);
    const auto vy = pictures::AreaTaps(in.height, out.height);
    // Horizontal pass into floats, then vertical.
    std::vector<float> mid(static_cast<std::size_t>(out.width) * in.height * 3);
    for (int y = 0; y < in.height; ++y) {
        const std::uint8_t* src = &in.rgb[static_cast<std::size_t>(y) * in.width * 3];
        float* dst = &mid[static_cast<std::size_t>(y) * out.width * 3];
        for (int x = 0; x < out.width; ++x) {
            const pictures::AreaTap& t = hx[static_cast<std::size_t>(x)];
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
        const pictures::AreaTap& t = vy[static_cast<std::size_t>(y)];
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
    TjHandle tj(tjInitCompress());
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // 4:2:0 and the accurate DCT are what libjpeg's defaults give.
    if (tjCompress2(tj, image.rgb.data(), image.width, 0, image.height, TJPF_RGB, &buffer, &size, TJSAMP_420, 90,
                    TJFLAG_ACCURATEDCT) != 0) {
        const std::string cause = tjGetErrorStr2(tj);
        tjFree(buffer);
        throw PhotoError(PhotoError::Kind::NotWritten, "写真を書き出せませんでした。", cause);
    }
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    tjFree(buffer);
    return bytes;
}

namespace {

ScaledCopies Copies(std::string_view bytes, const Header& h) {
    ScaledCopies c;
    const Size upright = UprightSize(h);
    c.reducedSize = FitToBox(upright, {600, 600});
    c.thumbnailSize = FitToBox(upright, {130, 130});
    Decoded d = Decode(bytes, h, c.reducedSize);
    c.damaged = d.damaged;
    c.damage = std::move(d.damage);
    c.reduced = EncodeJpeg(Shrink(d.image, c.reducedSize));
    c.thumbnail = EncodeJpeg(Shrink(d.image, c.thumbnailSize));
    return c;
}

}  // namespace

PictureFormat SniffPictureFormat(std::string_view b) {
    auto at = [&](std::size_t offset, std::string_view magic) {
        return b.size() >= offset + magic.size() && b.substr(offset, magic.size()) == magic;
    };
    if (at(0, "\xFF\xD8")) {
        return PictureFormat::Jpeg;
    }
    if (at(0, "\x89PNG\r\n\x1A\n")) {
        return PictureFormat::Png;
    }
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
    return ReadingPicture(file, [&](const files::ReadOnlyFile& f) {
        switch (SniffPictureFormat(f.ReadAt(0, kSniffBytes))) {
            case PictureFormat::Jpeg:
                return WithMappedJpeg(f, file, Copies);
            case PictureFormat::Heif:
                return pictures::HeifCopies(f);
            case PictureFormat::Png:
                return pictures::PngCopies(f);
            case PictureFormat::Webp:
                return pictures::WebpCopies(f);
            case PictureFormat::Unknown:
                break;
        }
        pictures::Broken(PictureFormat::Unknown, "no JPEG, HEIF, PNG or WebP signature");
    });
}

ScaledCopies MakeScaledCopiesFromBytes(std::string_view jpeg) {
    MemorySource source(jpeg);
    return Copies(jpeg, ParseHeader(source));
}

}  // namespace harvelle
