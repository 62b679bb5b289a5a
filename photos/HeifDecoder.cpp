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
#include <string_view>
#include <utility>
#include <vector>

#include "photos/PictureDecoders.h"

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
    if (size == 0) {
        return 0;  // libheif asks for nothing now and then, with no buffer
    }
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
using Nclx = std::unique_ptr<heif_color_profile_nclx, NclxFree>;

// A colour profile from one of libheif's getters, or none. libheif hands
// over the profile it made even when it then reports an error (colour
// primaries it does not know), so what it handed over is owned either way.
template <typename Get>
Nclx NclxOf(Get get) {
    heif_color_profile_nclx* raw = nullptr;
    const heif_error e = get(&raw);
    Nclx owned(raw);
    if (e.code != heif_error_Ok) {
        owned.reset();
    }
    return owned;
}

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
        Nclx nclx =
            NclxOf([&](heif_color_profile_nclx** out) { return heif_image_get_nclx_color_profile(image, out); });
        if (!nclx) {
            nclx = NclxOf(
                [&](heif_color_profile_nclx** out) { return heif_image_handle_get_nclx_color_profile(handle, out); });
        }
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

// ---- the coded pictures' own sizes ---------------------------------------
//
// The 'ispe' box only claims a size; the decoder makes what the coded
// stream's own header says (HEVC's sequence parameter set, AV1's sequence
// header), and a file may claim 17 x 13 for a stream of 400 million pixels.
// So the decoder configurations in the item properties are read here, each
// one a coded picture or every tile of a grid, before libheif decodes any.

// Bits of a header, most significant first; reading past the end gives
// nothing (ok() turns false).
class Bits final {
public:
    // Bytes, not a std::string: GCC 12's optimiser falsely sees a moved short
    // string's bytes as uninitialised.
    explicit Bits(std::string_view data) : data_(data.begin(), data.end()) {}
    std::uint64_t Read(int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (pos_ >= data_.size() * 8) {
                ok_ = false;
                return 0;
            }
            v = v << 1 | ((data_[pos_ / 8] >> (7 - pos_ % 8)) & 1u);
            ++pos_;
        }
        return v;
    }
    // HEVC's unsigned Exp-Golomb code.
    std::uint64_t Ue() {
        int zeros = 0;
        while (ok_ && Read(1) == 0) {
            if (++zeros > 32) {
                ok_ = false;
                return 0;
            }
        }
        return ((std::uint64_t{1} << zeros) - 1) + Read(zeros);
    }
    // AV1's uvlc().
    std::uint64_t Uvlc() {
        int zeros = 0;
        while (ok_ && Read(1) == 0) {
            ++zeros;
        }
        return zeros >= 32 ? 0xFFFFFFFFu : ((std::uint64_t{1} << zeros) - 1) + Read(zeros);
    }
    bool ok() const { return ok_; }

private:
    std::vector<unsigned char> data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

std::uint32_t Be(std::string_view b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

// The children of a box's content: type and content of each.
std::vector<std::pair<std::string, std::string_view>> Children(std::string_view content) {
    std::vector<std::pair<std::string, std::string_view>> boxes;
    std::size_t at = 0;
    while (content.size() - at >= 8) {
        std::uint64_t size = Be(content, at, 4);
        std::size_t header = 8;
        if (size == 1 && content.size() - at >= 16) {
            size = static_cast<std::uint64_t>(Be(content, at + 8, 4)) << 32 | Be(content, at + 12, 4);
            header = 16;
        } else if (size == 0) {
            size = content.size() - at;
        }
        if (size < header || size > content.size() - at) {
            break;
        }
        boxes.emplace_back(std::string(content.substr(at + 4, 4)),
                           content.substr(at + header, static_cast<std::size_t>(size) - header));
        at += static_cast<std::size_t>(size);
    }
    return boxes;
}

// The size in an HEVC sequence parameter set (a NAL unit with its header).
std::optional<Size> HevcSpsSize(std::string_view nal) {
    std::string rbsp;  // without the emulation prevention bytes
    for (std::size_t i = 2; i < nal.size(); ++i) {
        if (i >= 4 && nal[i] == 3 && nal[i - 1] == 0 && nal[i - 2] == 0) {
            continue;
        }
        rbsp.push_back(nal[i]);
    }
    Bits b(rbsp);
    b.Read(4);  // video parameter set id
    const int subLayers = static_cast<int>(b.Read(3));
    b.Read(1);
    b.Read(96);  // the general profile, tier and level
    bool profile[8] = {}, level[8] = {};
    for (int i = 0; i < subLayers; ++i) {
        profile[i] = b.Read(1) != 0;
        level[i] = b.Read(1) != 0;
    }
    if (subLayers > 0) {
        b.Read(2 * (8 - subLayers));
    }
    for (int i = 0; i < subLayers; ++i) {
        b.Read(profile[i] ? 88 : 0);
        b.Read(level[i] ? 8 : 0);
    }
    b.Ue();  // sequence parameter set id
    if (b.Ue() == 3) {
        b.Read(1);  // separate colour planes
    }
    const std::uint64_t w = b.Ue(), h = b.Ue();
    if (!b.ok() || w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) {
        return std::nullopt;
    }
    return Size{static_cast<int>(w), static_cast<int>(h)};
}

// The largest picture the sequence parameter sets of an hvcC box describe.
std::vector<Size> HevcSizes(std::string_view hvcc) {
    std::vector<Size> sizes;
    if (hvcc.size() < 23) {
        return sizes;
    }
    const int arrays = static_cast<unsigned char>(hvcc[22]);
    std::size_t at = 23;
    for (int a = 0; a < arrays && at + 3 <= hvcc.size(); ++a) {
        const int type = static_cast<unsigned char>(hvcc[at]) & 0x3F;
        const std::uint32_t count = Be(hvcc, at + 1, 2);
        at += 3;
        for (std::uint32_t n = 0; n < count && at + 2 <= hvcc.size(); ++n) {
            const std::size_t length = Be(hvcc, at, 2);
            at += 2;
            if (length > hvcc.size() - at) {
                return sizes;
            }
            if (type == 33) {
                if (const auto s = HevcSpsSize(hvcc.substr(at, length))) {
                    sizes.push_back(*s);
                }
            }
            at += length;
        }
    }
    return sizes;
}

// The largest frame of an AV1 sequence header OBU's payload.
std::optional<Size> Av1SequenceSize(std::string_view payload) {
    Bits b{payload};
    b.Read(3);  // profile
    b.Read(1);  // still picture
    if (b.Read(1) != 0) {
        b.Read(5);  // the reduced header: a level alone
    } else {
        bool decoderModel = false;
        int delayBits = 0;
        if (b.Read(1) != 0) {  // timing info
            b.Read(64);
            if (b.Read(1) != 0) {
                b.Uvlc();
            }
            decoderModel = b.Read(1) != 0;
            if (decoderModel) {
                delayBits = static_cast<int>(b.Read(5)) + 1;
                b.Read(32);
                b.Read(10);
            }
        }
        const bool displayDelay = b.Read(1) != 0;
        const int points = static_cast<int>(b.Read(5)) + 1;
        for (int i = 0; i < points && b.ok(); ++i) {
            b.Read(12);
            if (b.Read(5) > 7) {
                b.Read(1);
            }
            if (decoderModel && b.Read(1) != 0) {
                b.Read(2 * delayBits + 1);
            }
            if (displayDelay && b.Read(1) != 0) {
                b.Read(4);
            }
        }
    }
    const int wBits = static_cast<int>(b.Read(4)) + 1, hBits = static_cast<int>(b.Read(4)) + 1;
    const std::uint64_t w = b.Read(wBits) + 1, h = b.Read(hBits) + 1;
    if (!b.ok()) {
        return std::nullopt;
    }
    return Size{static_cast<int>(w), static_cast<int>(h)};
}

// The sequence headers among AV1 OBUs (an av1C box's configuration, or the
// start of an item's coded data).
std::vector<Size> Av1Sizes(std::string_view av1c) {
    std::vector<Size> sizes;
    std::size_t at = 0;
    while (at < av1c.size()) {
        const unsigned header = static_cast<unsigned char>(av1c[at++]);
        const unsigned type = (header >> 3) & 15;
        if ((header & 4) != 0) {
            ++at;  // extension
        }
        std::uint64_t size = av1c.size() > at ? av1c.size() - at : 0;
        if ((header & 2) != 0) {
            size = 0;
            for (int i = 0; i < 8; ++i) {
                if (at >= av1c.size()) {
                    return sizes;
                }
                const unsigned byte = static_cast<unsigned char>(av1c[at++]);
                size |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
                if ((byte & 0x80) == 0) {
                    break;
                }
            }
        }
        if (at > av1c.size() || size > av1c.size() - at) {
            return sizes;
        }
        if (type == 1) {
            if (const auto s = Av1SequenceSize(av1c.substr(at, static_cast<std::size_t>(size)))) {
                sizes.push_back(*s);
            }
        } else if (type != 2) {
            break;  // past the temporal delimiter and the sequence header: frames
        }
        at += static_cast<std::size_t>(size);
    }
    return sizes;
}

// Reads a big-endian number of `bytes` (0, 4 or 8) and steps past it.
std::optional<std::uint64_t> Field(std::string_view b, std::size_t& at, int bytes) {
    if (bytes != 0 && bytes != 2 && bytes != 4 && bytes != 8) {
        return std::nullopt;
    }
    if (b.size() - std::min(at, b.size()) < static_cast<std::size_t>(bytes)) {
        return std::nullopt;
    }
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        v = v << 8 | static_cast<unsigned char>(b[at++]);
    }
    return v;
}

// The HEVC sequence parameter sets inside an item's data: a stream may carry
// its own, which the decoder takes over those of the hvcC box, so a tile
// whose box claims a small picture can decode to a large one. The NAL units
// are walked by their lengths (`lengthSize` bytes each); only their headers,
// and a parameter set's first bytes, are read.
void HevcSizesInData(const files::ReadOnlyFile& file, std::string_view idat, bool inIdat, std::uint64_t at,
                     std::uint64_t length, int lengthSize, std::vector<Size>& sizes) {
    const std::uint64_t size = inIdat ? idat.size() : file.Size();
    const std::uint64_t end = std::min(size, at + std::min(length, size));
    const auto read = [&](std::uint64_t from, std::size_t count) {
        if (inIdat) {
            return from < idat.size() ? std::string(idat.substr(static_cast<std::size_t>(from), count)) : std::string();
        }
        return from < file.Size() ? file.ReadAt(from, count) : std::string();
    };
    for (int units = 0; at + static_cast<std::uint64_t>(lengthSize) + 2 <= end && units < 100'000; ++units) {
        const std::string head = read(at, static_cast<std::size_t>(lengthSize) + 2);
        if (head.size() < static_cast<std::size_t>(lengthSize) + 2) {
            return;
        }
        const std::uint64_t nal = Be(head, 0, lengthSize);
        const int type = (static_cast<unsigned char>(head[static_cast<std::size_t>(lengthSize)]) >> 1) & 0x3F;
        if (type == 33) {
            if (const auto s =
                    HevcSpsSize(read(at + lengthSize, static_cast<std::size_t>(std::min<std::uint64_t>(nal, 512))))) {
                sizes.push_back(*s);
            }
        }
        at += static_cast<std::uint64_t>(lengthSize) + nal;
    }
}

// The items' own coded sizes. AV1: libheif's writers leave the sequence
// header out of av1C, so it is read from the start of each AV1 item's data.
// HEVC: parameter sets carried in the data (see HevcSizesInData), with NAL
// lengths of `hevcLengthSize` bytes (0 when the hvcC boxes do not agree).
std::vector<Size> ItemSizes(const files::ReadOnlyFile& file,
                            const std::vector<std::pair<std::string, std::string_view>>& meta, int hevcLengthSize) {
    std::vector<std::uint64_t> av1, hevc;
    std::string_view iloc, idat;
    for (const auto& [type, content] : meta) {
        if (type == "iloc") {
            iloc = content;
        } else if (type == "idat") {
            idat = content;
        } else if (type == "iinf" && content.size() >= 4) {
            std::size_t at = 4;
            if (!Field(content, at, content[0] == 0 ? 2 : 4)) {
                continue;
            }
            for (const auto& [t, infe] : Children(content.substr(at))) {
                std::size_t i = 4;
                const int version = infe.empty() ? 0 : static_cast<unsigned char>(infe[0]);
                const auto id = Field(infe, i, version == 2 ? 2 : 4);
                if (t == "infe" && version >= 2 && id && Field(infe, i, 2) && infe.size() >= i + 4) {
                    if (infe.substr(i, 4) == "av01") {
                        av1.push_back(*id);
                    } else if (infe.substr(i, 4) == "hvc1") {
                        hevc.push_back(*id);
                    }
                }
            }
        }
    }
    std::vector<Size> sizes;
    if (hevcLengthSize != 1 && hevcLengthSize != 2 && hevcLengthSize != 4) {
        hevc.clear();
    }
    if ((av1.empty() && hevc.empty()) || iloc.size() < 8) {
        return sizes;
    }
    const int version = static_cast<unsigned char>(iloc[0]);
    const int offsetSize = static_cast<unsigned char>(iloc[4]) >> 4, lengthSize = iloc[4] & 15;
    const int baseSize = static_cast<unsigned char>(iloc[5]) >> 4, indexSize = version >= 1 ? iloc[5] & 15 : 0;
    std::size_t at = 6;
    const auto count = Field(iloc, at, version < 2 ? 2 : 4);
    for (std::uint64_t n = 0; count && n < *count; ++n) {
        const auto id = Field(iloc, at, version < 2 ? 2 : 4);
        std::uint64_t method = 0;
        if (version >= 1) {
            const auto m = Field(iloc, at, 2);
            method = m ? *m & 15 : 0;
        }
        const auto reference = Field(iloc, at, 2);
        const auto base = Field(iloc, at, baseSize);
        const auto extents = Field(iloc, at, 2);
        if (!id || !reference || !base || !extents) {
            break;
        }
        std::optional<std::uint64_t> first;
        const bool isHevc = std::find(hevc.begin(), hevc.end(), *id) != hevc.end();
        for (std::uint64_t e = 0; e < *extents; ++e) {
            const auto index = Field(iloc, at, indexSize);
            const auto offset = Field(iloc, at, offsetSize);
            const auto length = Field(iloc, at, lengthSize);
            if (!index || !offset || !length) {
                return sizes;
            }
            if (e == 0) {
                first = *base + *offset;
            }
            if (isHevc && method <= 1) {
                // A length of 0 is the rest of the file.
                HevcSizesInData(file, idat, method == 1, *base + *offset, *length == 0 ? ~std::uint64_t{0} : *length,
                                hevcLengthSize, sizes);
            }
        }
        if (!first || std::find(av1.begin(), av1.end(), *id) == av1.end()) {
            continue;
        }
        std::string head;
        if (method == 0 && *first < file.Size()) {
            head = file.ReadAt(*first, 256);
        } else if (method == 1 && *first < idat.size()) {
            head = std::string(idat.substr(static_cast<std::size_t>(*first), 256));
        }
        const std::vector<Size> found = Av1Sizes(head);
        sizes.insert(sizes.end(), found.begin(), found.end());
    }
    return sizes;
}

// The metadata box is read whole; no picture's comes near this.
constexpr std::uint64_t kMaxMetaBytes = 16u << 20;

// Every coded picture's size that the file's decoder configurations state:
// the primary picture's, each tile's, the alpha plane's, the thumbnails'.
std::vector<Size> CodedSizes(const files::ReadOnlyFile& file) {
    std::uint64_t at = 0;
    while (at + 8 <= file.Size()) {
        const std::string head = file.ReadAt(at, 16);
        if (head.size() < 8) {
            break;
        }
        std::uint64_t size = Be(head, 0, 4);
        std::uint64_t header = 8;
        if (size == 1 && head.size() == 16) {
            size = static_cast<std::uint64_t>(Be(head, 8, 4)) << 32 | Be(head, 12, 4);
            header = 16;
        } else if (size == 0) {
            size = file.Size() - at;
        }
        if (size < header || size > file.Size() - at) {
            break;
        }
        if (head.compare(4, 4, "meta") == 0) {
            if (size > kMaxMetaBytes) {
                Broken(PictureFormat::Heif, "a meta box of " + std::to_string(size) + " bytes");
            }
            const std::string meta = file.ReadAt(at + header, static_cast<std::size_t>(size - header));
            // meta is a full box: four bytes of version and flags first.
            const auto children = Children(std::string_view(meta).substr(std::min<std::size_t>(4, meta.size())));
            std::vector<Size> sizes;
            int hevcLengthSize = -1;  // none seen yet; 0 when they differ
            for (const auto& [type, content] : children) {
                if (type != "iprp") {
                    continue;
                }
                for (const auto& [t2, c2] : Children(content)) {
                    if (t2 != "ipco") {
                        continue;
                    }
                    for (const auto& [property, data] : Children(c2)) {
                        const std::vector<Size> found = property == "hvcC"   ? HevcSizes(data)
                                                        : property == "av1C" ? Av1Sizes(data)
                                                                             : std::vector<Size>{};
                        sizes.insert(sizes.end(), found.begin(), found.end());
                        if (property == "hvcC" && data.size() > 21) {
                            const int n = (static_cast<unsigned char>(data[21]) & 3) + 1;
                            hevcLengthSize = hevcLengthSize < 0 || hevcLengthSize == n ? n : 0;
                        }
                    }
                }
            }
            const std::vector<Size> own = ItemSizes(file, children, std::max(hevcLengthSize, 0));
            sizes.insert(sizes.end(), own.begin(), own.end());
            return sizes;
        }
        at += size;
    }
    return {};
}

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
            throw PhotoError(PhotoError::Kind::TooLargeForMemory, kTooLargeForMemory,
                             std::string(what) + ": " + e.message);
        }
        Broken(PictureFormat::Heif, std::string(what) + ": " + (e.message ? e.message : ""));
    };
    static const heif_reader reader = {1, Position, Read, Seek, WaitForSize};
    const std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) {
        throw PhotoError(PhotoError::Kind::NotWritten, kNotStarted, "libheif set-up failed");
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
    // What the decoder will really make: the largest coded picture or tile.
    Size largest{0, 0};
    for (const Size s : CodedSizes(file)) {
        CheckPixelLimit(s.width, s.height);
        if (static_cast<std::int64_t>(s.width) * s.height > static_cast<std::int64_t>(largest.width) * largest.height) {
            largest = s;
        }
    }

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const int bits = std::max(8, heif_image_handle_get_luma_bits_per_pixel(handle.get()));
    // The larger of the claimed picture and the largest coded one: a stream
    // larger than its claim is decoded at its own size.
    const std::uint64_t coded = std::max(static_cast<std::uint64_t>(codedWidth) * codedHeight,
                                         static_cast<std::uint64_t>(largest.width) * largest.height);
    const std::uint64_t sample = bits > 8 ? 2 : 1;
    // The decoder's picture and libheif's copy of it (YCbCr, up to 4:4:4,
    // with alpha), a turned copy, an RGB(A) conversion when libheif makes
    // it, the coded data twice over, and the averaging.
    const std::uint64_t planes = coded * sample * (alpha ? 4 : 3);
    const std::uint64_t need = (24u << 20) + planes * 3 + coded * (alpha ? 4 : 3) + file.Size() * 2 +
                               static_cast<std::uint64_t>(std::max(codedWidth, largest.width)) * 40;
    CheckMemory(need, width, height);

    const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    options->convert_hdr_to_8bit = 1;
    const bool premultiplied = heif_image_handle_is_premultiplied_alpha(handle.get()) != 0;
    // As coded: YCbCr is turned into RGB here, a row at a time, so that the
    // whole picture is never held twice over. A stream coded as RGB (matrix
    // 0) is asked for as RGB.
    const Nclx fileNclx = NclxOf(
        [&](heif_color_profile_nclx** out) { return heif_image_handle_get_nclx_color_profile(handle.get(), out); });
    const bool codedAsRgb = fileNclx && fileNclx->matrix_coefficients == heif_matrix_coefficients_RGB_GBR;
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
