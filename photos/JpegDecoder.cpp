// JPEG through libjpeg-turbo's TurboJPEG API: the reader, and the encoder
// that writes both copies of every import. One decode, shrunk by the codec's
// DCT scaling to the smallest size that still covers the reduced copy, gives
// the rows both copies are averaged from.

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

#include "photos/PictureDecoders.h"

namespace harvelle {
namespace {

[[noreturn]] void NotJpeg(const std::string& cause) { pictures::Broken(PictureFormat::Jpeg, cause); }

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
// the RGB and upright copies of a full-size decode (DecodeJpeg), and the
// sums of the copies' averaging.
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
    total += static_cast<std::uint64_t>(std::max(out.width, out.height)) * kReducedBox.width * 3 * 4;  // the sums
    return total;
}

class TjHandle final {
public:
    explicit TjHandle(tjhandle h) : h_(h) {
        if (!h_) {
            throw PhotoError(PhotoError::Kind::NotWritten, pictures::kNotStarted, tjGetErrorStr2(nullptr));
        }
    }
    ~TjHandle() { tjDestroy(h_); }
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
    operator tjhandle() const { return h_; }

private:
    tjhandle h_;
};

// Four-colour samples to RGB, `n` pixels. Adobe's programs store the samples
// inverted (255 = no ink) and mark the file with their APP14 block; libjpeg
// passes the samples through as stored, so the marker decides the sense.
void CmykToRgb(const std::uint8_t* cmyk, std::uint8_t* rgb, std::size_t n, bool inverted) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &cmyk[i * 4];
        // Paper left after each ink, 255 = none of it.
        const unsigned k = inverted ? p[3] : 255u - p[3];
        for (int ch = 0; ch < 3; ++ch) {
            const unsigned paper = inverted ? p[ch] : 255u - p[ch];
            rgb[i * 3 + ch] = static_cast<std::uint8_t>((paper * k + 127) / 255);
        }
    }
}

// What the codec gives: the picture as stored, at the scale chosen, in RGB or
// in four colours.
struct Decoded {
    Size size;
    bool fourColour = false;
    std::vector<std::uint8_t> pixels;
    bool damaged = false;
    std::string damage;
};

// Decodes the bytes whose header was read, as stored, at the smallest DCT
// scale whose upright size still covers `cover` in both directions (full
// size for {0, 0}).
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
    d.size = out;
    d.fourColour = fourColour;
    d.pixels = std::move(pixels);
    return d;
}

// A file's header and then its bytes: the header is checked from the open
// file before the whole file is mapped into memory, so nothing past it is
// read first; then `use` gets the bytes and their header.
template <typename Use>
auto WithMappedJpeg(const files::ReadOnlyFile& f, const std::filesystem::path& file, Use use) {
    CheckPixels(FileHeader(f));
    const files::MappedFile mapped(file);
    const std::string_view bytes = mapped.Bytes();
    // The bytes now in hand decide; their header is in memory already.
    MemorySource source(bytes);
    return use(bytes, ParseHeader(source));
}

// Both copies from the rows of one scaled decode.
ScaledCopies Copies(std::string_view bytes, const Header& h) {
    Decoded d = Decode(bytes, h, FitToBox(UprightSize(h), kReducedBox));
    pictures::CopyMaker maker({h.width, h.height}, d.size, h.orientation, PictureFormat::Jpeg);
    const std::size_t width = static_cast<std::size_t>(d.size.width);
    std::vector<std::uint8_t> rgb(d.fourColour ? width * 3 : 0);
    for (int y = 0; y < d.size.height; ++y) {
        const std::uint8_t* row = &d.pixels[static_cast<std::size_t>(y) * width * (d.fourColour ? 4 : 3)];
        if (d.fourColour) {
            CmykToRgb(row, rgb.data(), width, h.adobe);
            row = rgb.data();
        }
        maker.Rgb(row);
    }
    ScaledCopies c = maker.Finish();
    c.damaged = d.damaged;
    c.damage = std::move(d.damage);
    return c;
}

}  // namespace

namespace pictures {

ScaledCopies JpegCopies(const files::ReadOnlyFile& file, const std::filesystem::path& path) {
    return WithMappedJpeg(file, path, Copies);
}

}  // namespace pictures

Size JpegSize(const std::filesystem::path& file) {
    return pictures::ReadingPicture(file, [](const files::ReadOnlyFile& f) { return UprightSize(FileHeader(f)); });
}

RgbImage DecodeJpeg(const std::filesystem::path& file) {
    return pictures::ReadingPicture(file, [&](const files::ReadOnlyFile& f) {
        return WithMappedJpeg(f, file, [](std::string_view bytes, const Header& h) {
            Decoded d = Decode(bytes, h, {});
            RgbImage image{d.size.width, d.size.height, {}};
            if (d.fourColour) {
                image.rgb.resize(static_cast<std::size_t>(d.size.width) * d.size.height * 3);
                CmykToRgb(d.pixels.data(), image.rgb.data(), image.rgb.size() / 3, h.adobe);
            } else {
                image.rgb = std::move(d.pixels);
            }
            return pictures::Upright(std::move(image), h.orientation);
        });
    });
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

ScaledCopies MakeScaledCopiesFromBytes(std::string_view jpeg) {
    MemorySource source(jpeg);
    return Copies(jpeg, ParseHeader(source));
}

}  // namespace harvelle
