// WebP through libwebp. The features (size, alpha, animation) come from the
// first bytes of the file; only then is the file read, as far as its RIFF
// size says. The decoder scales while it decodes, straight to the reduced
// copy's size, and both copies are made from those rows: the codec's own
// shrink on load, as the JPEG reader has with its DCT scaling.

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>

#include "photos/PictureDecoders.h"
#include "platform/ReadOnlyFile.h"

namespace harvelle::pictures {
namespace {

constexpr std::size_t kFeatureBytes = 64u << 10;

int OrientationOf(std::string_view bytes) {
    WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPDemuxer* demux = WebPDemux(&data);
    if (!demux) {
        return 1;
    }
    int orientation = 0;
    if (WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG) {
        WebPChunkIterator chunk;
        if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
            orientation = ExifOrientationOfTiffOrExif(
                std::string_view(reinterpret_cast<const char*>(chunk.chunk.bytes), chunk.chunk.size));
            WebPDemuxReleaseChunkIterator(&chunk);
        }
    }
    WebPDemuxDelete(demux);
    return orientation > 0 ? orientation : 1;
}

class Output final {
public:
    explicit Output(WebPDecoderConfig& config) : config_(config) {}
    ~Output() { WebPFreeDecBuffer(&config_.output); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

private:
    WebPDecoderConfig& config_;
};

}  // namespace

ScaledCopies WebpCopies(const files::ReadOnlyFile& file) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        throw PhotoError(PhotoError::Kind::NotWritten, kNotStarted, "libwebp version mismatch");
    }
    const std::string head = file.ReadAt(0, kFeatureBytes);
    const VP8StatusCode features =
        WebPGetFeatures(reinterpret_cast<const std::uint8_t*>(head.data()), head.size(), &config.input);
    if (features != VP8_STATUS_OK) {
        Broken(PictureFormat::Webp, "no WebP features in the header (status " + std::to_string(features) + ")");
    }
    const WebPBitstreamFeatures& f = config.input;
    CheckPixelLimit(f.width, f.height);
    if (f.has_animation) {
        throw PhotoError(PhotoError::Kind::NotJpeg, "動きのある WebP 画像は写真として取り込めません。",
                         "an animated WebP");
    }
    // The RIFF size says how far the picture goes; nothing past it is read.
    const std::uint64_t riff = static_cast<std::uint64_t>(static_cast<unsigned char>(head[4])) |
                               static_cast<std::uint64_t>(static_cast<unsigned char>(head[5])) << 8 |
                               static_cast<std::uint64_t>(static_cast<unsigned char>(head[6])) << 16 |
                               static_cast<std::uint64_t>(static_cast<unsigned char>(head[7])) << 24;
    const std::uint64_t length = std::min(file.Size(), riff + 8);

    const std::uint64_t pixels = static_cast<std::uint64_t>(f.width) * f.height;
    // The file, the lossless decoder's whole picture, the output (no larger
    // than the reduced copy) and the copies made from it.
    std::uint64_t need =
        (16u << 20) + length + static_cast<std::uint64_t>(kReducedBox.width) * kReducedBox.height * 4u * 2u;
    if (f.format != 1) {
        need += pixels * 4 + pixels / 2;
    }
    CheckMemory(need, f.width, f.height);

    const std::string bytes = file.ReadAt(0, static_cast<std::size_t>(length));
    const int orientation = OrientationOf(bytes);
    const Size stored{f.width, f.height};
    const Size scaled = Upright(FitToBox(Upright(stored, orientation), kReducedBox), orientation);

    config.output.colorspace = f.has_alpha ? MODE_rgbA : MODE_RGB;
    if (scaled != stored) {
        config.options.use_scaling = 1;
        config.options.scaled_width = scaled.width;
        config.options.scaled_height = scaled.height;
    }
    config.options.use_threads = 1;
    const Output owner(config);
    const VP8StatusCode status = WebPDecode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &config);
    if (status != VP8_STATUS_OK) {
        Broken(PictureFormat::Webp, "libwebp status " + std::to_string(status));
    }
    const WebPRGBABuffer& out = config.output.u.RGBA;
    CopyMaker maker(stored, {config.output.width, config.output.height}, orientation, PictureFormat::Webp);
    for (int y = 0; y < config.output.height; ++y) {
        maker.Row(out.rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.stride), f.has_alpha, true);
    }
    return maker.Finish();
}

}  // namespace harvelle::pictures
