// The import of every picture format the editor takes: JPEG, HEIC, PNG and
// WebP, upright and flattened, kept byte for byte, and refused whole when
// broken.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "photos/ImagePipeline.h"
#include "photos/PhotoStore.h"
#include "platform/SystemMemory.h"
#include "support/PictureFixture.h"
#include "support/TestSupport.h"

// x265, libheif's HEVC encoder, keeps a few blocks per process that it never
// frees; it runs here only to make the HEIC fixtures (the program decodes
// HEVC and never encodes it). LeakSanitizer reads this in the sanitizer build.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

namespace harvelle {
namespace {

using test::Rgb;

// Every file below a folder with its bytes.
std::map<std::filesystem::path, std::string> Snapshot(const std::filesystem::path& folder) {
    std::map<std::filesystem::path, std::string> files;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        files[it->path()] = it->is_regular_file() ? test::ReadBytes(it->path()) : "<folder>";
    }
    return files;
}

struct Picked {
    const char* name;  // the picked file's name
    std::string bytes;
};

struct Folder {
    test::TempFolder tmp;
    ProgramFolder program = tmp.Program();
    test::RecordingNotifier notifier;
    TNikkiPhotoList catalogue{program, notifier};
    std::filesystem::path Month() { return catalogue.PhotoDir() / "202612"; }
    std::filesystem::path Write(const Picked& p) {
        const auto file = tmp.path() / p.name;
        test::WriteBytes(file, p.bytes);
        return file;
    }
};

// Mean colour of a few pixels around (x, y) of a decoded copy.
Rgb At(const RgbImage& image, int x, int y) {
    const std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
    return {p[0], p[1], p[2]};
}

TEST(PictureFormats, eachFormat_keepsTheOriginal_andMakesUprightJpegCopiesAtTheFitSizes) {
    const auto red = test::RedTopWhenUpright;
    // The transparent band of the PNG and the WebP stands where the others are red.
    const auto clearTop = [](int, int y) -> unsigned char { return y < 60 ? 0 : 255; };
    struct Case {
        Picked picked;
        const char* original;  // the kept original's name in the month folder
        const char* copies;    // the name of the reduced copy and the thumbnail
        Size reduced, thumbnail;
        bool whiteTop;  // the top band is transparent: white in the copies
    };
    const Case cases[] = {
        {{"garden.jpg", test::MakeJpeg(800, 600, red(800, 600, 1))}, "0.jpg", "0.jpg", {600, 450}, {130, 98}, false},
        {{"IMG_0001.HEIC", test::MakeHeic(800, 600, red(800, 600, 1))},
         "0.HEIC",
         "0.jpg",
         {600, 450},
         {130, 98},
         false},
        {{"turned.heic", test::MakeHeic(800, 600, red(800, 600, 6), 6)},
         "0.heic",
         "0.jpg",
         {450, 600},
         {98, 130},
         false},
        {{"screenshot.png", test::MakePng(800, 600, red(800, 600, 1), clearTop)},
         "0.png",
         "0.jpg",
         {600, 450},
         {130, 98},
         true},
        {{"interlaced.png", test::MakePng(300, 400, red(300, 400, 1), {}, 0, true)},
         "0.png",
         "0.jpg",
         {300, 400},
         {98, 130},
         false},
        {{"turned.png", test::MakePng(800, 600, red(800, 600, 8), {}, 8)},
         "0.png",
         "0.jpg",
         {450, 600},
         {98, 130},
         false},
        {{"web.webp", test::MakeWebp(800, 600, red(800, 600, 1))}, "0.webp", "0.jpg", {600, 450}, {130, 98}, false},
        {{"clear.webp", test::MakeWebp(800, 600, red(800, 600, 1), clearTop, 0, true)},
         "0.webp",
         "0.jpg",
         {600, 450},
         {130, 98},
         true},
        {{"turned.webp", test::MakeWebp(800, 600, red(800, 600, 6), {}, 6)},
         "0.webp",
         "0.jpg",
         {450, 600},
         {98, 130},
         false},
        // A PNG named as a JPEG: told by its bytes, and its copies are JPEG all the same.
        {{"misnamed.jpg", test::MakePng(200, 100, red(200, 100, 1))}, "0.jpg", "0.jpg", {200, 100}, {130, 65}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked.name);
        Folder f;
        const auto picked = f.Write(c.picked);
        const TNikkiPhoto* p = ImportPhoto(f.catalogue, picked, "202612");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->No, "0");
        EXPECT_EQ(p->FileName, c.copies);
        EXPECT_EQ(test::ReadBytes(f.Month() / c.original), c.picked.bytes);  // byte for byte
        for (const auto& [folder, size] : {std::pair{"reduce", c.reduced}, std::pair{"thumbnail", c.thumbnail}}) {
            const auto copy = f.Month() / folder / c.copies;
            EXPECT_EQ(SniffPictureFormat(test::ReadBytes(copy).substr(0, kSniffBytes)), PictureFormat::Jpeg) << folder;
            const RgbImage image = DecodeJpeg(copy);
            ASSERT_EQ((Size{image.width, image.height}), size) << folder;
            // Upright: the band is at the top, whatever way the picture was stored.
            const Rgb top = At(image, image.width / 2, 1);
            const Rgb below = At(image, image.width / 2, image.height * 3 / 4);
            // Flat areas keep their colour through every codec and the
            // colour conversion: the red or white band, the blue below.
            const Rgb want = c.whiteTop ? Rgb{255, 255, 255} : Rgb{230, 20, 20};
            EXPECT_NEAR(top.r, want.r, 16) << folder;
            EXPECT_NEAR(top.g, want.g, 16) << folder;
            EXPECT_NEAR(top.b, want.b, 16) << folder;
            EXPECT_NEAR(below.r, 20, 16) << folder;
            EXPECT_NEAR(below.g, 20, 16) << folder;
            EXPECT_NEAR(below.b, 230, 16) << folder;
        }
        // The catalogue names the copies; every reader finds them by that name.
        EXPECT_EQ(ReducedPath(f.catalogue, *p), f.Month() / "reduce" / c.copies);
        TNikkiPhotoList loaded(f.program, f.notifier);
        loaded.LoadFromFile();
        EXPECT_EQ(loaded.Count(), 1u);
        EXPECT_TRUE(f.notifier.texts.empty());
    }
}

std::string Broken(std::string bytes) { return bytes.substr(0, bytes.size() / 2); }

// The bytes with a 32-bit big-endian value written at `at`.
std::string Put32(std::string bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
    }
    return bytes;
}

// A PNG whose IHDR claims another size, with a CRC that matches.
std::string PngClaiming(std::string png, std::uint32_t w, std::uint32_t h) {
    png = Put32(Put32(std::move(png), 16, w), 20, h);
    const std::uint32_t crc =
        static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(png.data() + 12), 17));
    return Put32(std::move(png), 29, crc);
}

// A HEIC whose ispe box claims another size.
std::string HeicClaiming(std::string heic, std::uint32_t w, std::uint32_t h) {
    const std::size_t at = heic.find("ispe");
    return Put32(Put32(std::move(heic), at + 8, w), at + 12, h);
}

std::uint32_t Get(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

std::string PutN(std::string b, std::size_t at, int bytes, std::uint32_t v) {
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) {
        b[at + static_cast<std::size_t>(i)] = static_cast<char>(v & 0xFF);
    }
    return b;
}

// The first item's extent in a HEIC's iloc box: where its offset and length
// fields are, and their sizes.
struct Extent {
    std::size_t baseAt, offsetAt, lengthAt;
    int baseSize, offsetSize, lengthSize;
};
Extent FirstExtent(const std::string& heic) {
    const std::size_t box = heic.find("iloc") + 4;
    const int version = static_cast<unsigned char>(heic[box]);
    const int offsetSize = static_cast<unsigned char>(heic[box + 4]) >> 4, lengthSize = heic[box + 4] & 15;
    const int baseSize = static_cast<unsigned char>(heic[box + 5]) >> 4,
              indexSize = version >= 1 ? heic[box + 5] & 15 : 0;
    std::size_t at = box + 6 + (version < 2 ? 2 : 4);  // the item count
    at += version < 2 ? 2 : 4;                         // the item's id
    at += version >= 1 ? 2 : 0;                        // the construction method
    at += 2;                                           // the data reference
    const std::size_t baseAt = at;
    at += static_cast<std::size_t>(baseSize) + 2;  // the base, the extent count
    at += static_cast<std::size_t>(indexSize);
    return {baseAt, at, at + static_cast<std::size_t>(offsetSize), baseSize, offsetSize, lengthSize};
}

// Where an extent's data starts.
std::size_t Start(const std::string& heic, const Extent& e) {
    return (e.baseSize ? Get(heic, e.baseAt, e.baseSize) : 0) + Get(heic, e.offsetAt, e.offsetSize);
}

// A HEIC whose boxes all claim a small picture and whose item data carries
// the parameter sets of a large one: a decoder takes those, and makes the
// large picture. Made from a small and a large HEIC: the large one's hvcC
// NAL units and data go after the small one's, and its extent points there.
std::string HeicWithLargeStreamInside(const std::string& small, const std::string& large) {
    std::string inBand;
    const std::size_t hvcc = large.find("hvcC") + 4;
    const int arrays = static_cast<unsigned char>(large[hvcc + 22]);
    std::size_t at = hvcc + 23;
    for (int a = 0; a < arrays; ++a) {
        const std::uint32_t count = Get(large, at + 1, 2);
        at += 3;
        for (std::uint32_t n = 0; n < count; ++n) {
            const std::uint32_t length = Get(large, at, 2);
            inBand += PutN(std::string(4, '\0'), 0, 4, length) + large.substr(at + 2, length);
            at += 2 + length;
        }
    }
    const Extent big = FirstExtent(large);
    inBand += large.substr(Start(large, big), Get(large, big.lengthAt, big.lengthSize));
    const Extent e = FirstExtent(small);
    std::string out = small + PutN(std::string(4, '\0'), 0, 4, static_cast<std::uint32_t>(inBand.size() + 8)) + "free";
    const std::size_t data = out.size();
    out += inBand;
    if (e.baseSize) {
        out = PutN(std::move(out), e.baseAt, e.baseSize, 0);
    }
    out = PutN(std::move(out), e.offsetAt, e.offsetSize, static_cast<std::uint32_t>(data));
    return PutN(std::move(out), e.lengthAt, e.lengthSize, static_cast<std::uint32_t>(inBand.size()));
}

// A lossy WebP whose frame header claims another size (14 bits a side).
std::string WebpClaiming(std::string webp, int w, int h) {
    webp[26] = static_cast<char>(w & 0xFF);
    webp[27] = static_cast<char>(w >> 8);
    webp[28] = static_cast<char>(h & 0xFF);
    webp[29] = static_cast<char>(h >> 8);
    return webp;
}

TEST(PictureFormats, brokenOrTooLarge_isRefusedWithItsText_andNothingIsWritten) {
    const auto g = test::Gradient();
    using Kind = PhotoError::Kind;
    struct Case {
        Picked picked;
        Kind kind;
        const char* says;
    };
    const Case cases[] = {
        {{"cut.jpg", Broken(test::MakeJpeg(300, 200, g)).substr(0, 100)}, Kind::NotJpeg, "JPEG"},
        {{"cut.heic", Broken(test::MakeHeic(300, 200, g))}, Kind::NotJpeg, "HEIC"},
        {{"header.heic", test::MakeHeic(300, 200, g).substr(0, 40)}, Kind::NotJpeg, "HEIC"},
        {{"cut.png", Broken(test::MakePng(300, 200, g))}, Kind::NotJpeg, "PNG"},
        {{"header.png", test::MakePng(300, 200, g).substr(0, 8)}, Kind::NotJpeg, "PNG"},
        {{"cut.webp", Broken(test::MakeWebp(300, 200, g))}, Kind::NotJpeg, "WebP"},
        {{"header.webp", test::MakeWebp(300, 200, g).substr(0, 16)}, Kind::NotJpeg, "WebP"},
        {{"notes.txt", "a list of seeds to buy"}, Kind::NotJpeg, "JPEG・HEIC・PNG・WebP"},
        {{"huge.png", PngClaiming(test::MakePng(30, 20, g), 20000, 20000)}, Kind::TooLarge, "大きすぎます"},
        {{"huge.heic", HeicClaiming(test::MakeHeic(64, 64, g), 20000, 20000)}, Kind::TooLarge, "大きすぎます"},
        {{"huge.webp", WebpClaiming(test::MakeWebp(30, 20, g), 16000, 16000)}, Kind::TooLarge, "大きすぎます"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked.name);
        Folder f;
        const auto picked = f.Write(c.picked);
        const auto before = Snapshot(f.tmp.path() / "data");
        try {
            ImportPhoto(f.catalogue, picked, "202612");
            ADD_FAILURE() << "imported";
        } catch (const PhotoError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        EXPECT_EQ(Snapshot(f.tmp.path() / "data"), before);
        EXPECT_EQ(f.catalogue.Count(), 0u);
    }
}

// The memory a decode takes is worked out from the header and weighed against
// what the machine has: under the same limit a small picture goes in and a
// larger one of the same kind is refused, before anything is written.
TEST(PictureFormats, moreThanTheMachineHas_isRefusedBeforeDecoding) {
    const auto g = test::Gradient();
    struct Case {
        Picked small, large;
        std::uint64_t availableMb;
    };
    const Case cases[] = {
        {{"s.heic", test::MakeHeic(64, 48, g)}, {"l.heic", test::MakeHeic(1200, 900, g)}, 30},
        {{"s.png", test::MakePng(64, 48, g, {}, 0, true)}, {"l.png", test::MakePng(1200, 900, g, {}, 0, true)}, 18},
        {{"s.webp", test::MakeWebp(64, 48, g, {}, 0, true)}, {"l.webp", test::MakeWebp(1200, 900, g, {}, 0, true)}, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.large.name);
        Folder f;
        const auto small = f.Write(c.small);
        const auto large = f.Write(c.large);
        memory::SetAvailableForTest(c.availableMb << 20);
        try {
            ImportPhoto(f.catalogue, large, "202612");
            ADD_FAILURE() << "imported";
        } catch (const PhotoError& e) {
            EXPECT_EQ(e.kind(), PhotoError::Kind::TooLargeForMemory);
            EXPECT_NE(std::string(e.what()).find("メモリー"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(f.Month()));
        EXPECT_EQ(ImportPhoto(f.catalogue, small, "202612")->No, "0");
        memory::SetAvailableForTest(std::nullopt);
        EXPECT_EQ(ImportPhoto(f.catalogue, large, "202612")->No, "1");
    }
}

// A PNG's signature and header, then a chunk of `type` that claims `length`
// bytes and holds a few: 57 bytes in all.
std::string PngWithChunkClaiming(const char* type, std::uint32_t length) {
    std::string png = test::MakePng(4, 4, test::Gradient()).substr(0, 33);
    png += Put32(std::string(4, '\0'), 0, length);
    png += type;
    return png + std::string("k\0\0\0xxxxxxxxxxxx", 16);
}

// Hostile pictures: a HEIC whose boxes claim 17 x 13 for a stream that
// decodes far larger, PNG chunks that claim a gigabyte. Each is refused from
// what its decoder would really make, before the decoder allocates it, and
// nothing is written. (bench/photo_bench measures their time and memory.)
TEST(PictureFormats, hostilePictures_areRefusedForWhatTheDecoderWouldMake_andNothingIsWritten) {
    const auto flat = [](int, int) { return Rgb{90, 140, 60}; };
    using Kind = PhotoError::Kind;
    struct Case {
        Picked picked;
        Kind kind;
        const char* says;
    };
    std::vector<Case> cases = {
        // Within the memory for its claim, far beyond it for its stream.
        {{"lying.heic", HeicClaiming(test::MakeHeic(1200, 900, flat), 17, 13)}, Kind::TooLargeForMemory, "メモリー"},
        // Its parameter sets inside its data: the boxes all say 64 x 48.
        {{"inside.heic", HeicWithLargeStreamInside(test::MakeHeic(64, 48, flat), test::MakeHeic(1200, 900, flat))},
         Kind::TooLargeForMemory,
         "メモリー"},
    };
    for (const char* chunk : {"tEXt", "zTXt", "iTXt", "pCAL", "sCAL", "sPLT", "iCCP", "eXIf", "prIv"}) {
        cases.push_back({{"claim.png", PngWithChunkClaiming(chunk, 0x40000000)}, Kind::NotJpeg, "PNG"});
    }
    memory::SetAvailableForTest(std::uint64_t{30} << 20);
    // In the reader child and, where no reader is set, in this process: the
    // decoders bound what they make themselves; the child is a second wall.
    const std::filesystem::path reader = PictureReader();
    for (const bool inChild : {true, false}) {
        SetPictureReader(inChild ? reader : std::filesystem::path());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.picked.name) + (inChild ? " in the reader" : " here"));
            Folder f;
            const auto picked = f.Write(c.picked);
            const auto before = Snapshot(f.tmp.path() / "data");
            try {
                ImportPhoto(f.catalogue, picked, "202612");
                ADD_FAILURE() << "imported";
            } catch (const PhotoError& e) {
                EXPECT_EQ(e.kind(), c.kind) << e.cause();
                EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            }
            EXPECT_EQ(Snapshot(f.tmp.path() / "data"), before);
            EXPECT_EQ(f.catalogue.Count(), 0u);
        }
    }
    SetPictureReader(reader);
    memory::SetAvailableForTest(std::nullopt);
}

// The picture reader is another process: when it crashes, hangs, is missing
// or answers nonsense, the picture is refused, nothing is written, and this
// process goes on.
TEST(PictureFormats, aReaderThatCrashesHangsOrIsMissing_refusesThePicture_andNothingIsWritten) {
    const std::filesystem::path real = PictureReader();
    struct Case {
        const char* name;
        const char* script;  // none: the reader is missing
        PhotoError::Kind kind;
        const char* says;
    };
    const Case cases[] = {
        {"crash", "kill -SEGV $$", PhotoError::Kind::NotJpeg, "PNG ファイルが壊れています"},
        {"hang", "exec sleep 30", PhotoError::Kind::TooLargeForMemory, "大きすぎて"},
        // Ended from outside: not the picture's fault, and said so.
        {"killed", "kill -KILL $$", PhotoError::Kind::Interrupted, "途中で止まりました"},
        {"terminated", "kill -TERM $$", PhotoError::Kind::Interrupted, "途中で止まりました"},
        {"out of processor time", "kill -XCPU $$", PhotoError::Kind::TooLargeForMemory, "大きすぎて"},
        {"nonsense", "printf 'copies\\n1\\n'", PhotoError::Kind::NotWritten, "写真の処理を始められませんでした"},
        {"missing", nullptr, PhotoError::Kind::NotWritten, "写真の処理を始められませんでした"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        const auto picked = f.Write({"a.png", test::MakePng(64, 48, test::Gradient())});
        const auto reader = f.tmp.path() / "reader";
        if (c.script) {
            test::WriteBytes(reader, std::string("#!/bin/sh\n") + c.script + "\n");
            std::filesystem::permissions(reader, std::filesystem::perms::owner_all);
        }
        SetPictureReader(reader, 1);
        try {
            ImportPhoto(f.catalogue, picked, "202612");
            ADD_FAILURE() << "imported";
        } catch (const PhotoError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.cause();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        SetPictureReader(real);
        EXPECT_FALSE(std::filesystem::exists(f.Month()));
        EXPECT_EQ(f.catalogue.Count(), 0u);
        // The real reader takes the same file.
        EXPECT_EQ(ImportPhoto(f.catalogue, picked, "202612")->No, "0");
    }
}

TEST(PictureFormats, severalFiles_oneBroken_theOthersGoIn_andTheMessageNamesIt) {
    Folder f;
    const auto g = test::Gradient();
    const std::vector<std::filesystem::path> picked = {
        f.Write({"first.heic", test::MakeHeic(320, 240, g)}),
        f.Write({"broken.png", Broken(test::MakePng(320, 240, g))}),
        f.Write({"third.webp", test::MakeWebp(320, 240, g)}),
        f.Write({"fourth.jpg", test::MakeJpeg(320, 240, g)}),
    };
    const auto outcomes = ImportPhotos(f.catalogue, picked, "202612");
    ASSERT_EQ(outcomes.size(), 4u);
    ASSERT_NE(outcomes[0].record, nullptr);
    EXPECT_EQ(outcomes[1].record, nullptr);
    ASSERT_NE(outcomes[2].record, nullptr);
    ASSERT_NE(outcomes[3].record, nullptr);
    // In the order picked, each its own number; the broken one took none.
    EXPECT_EQ(outcomes[0].record->No, "0");
    EXPECT_EQ(outcomes[2].record->No, "1");
    EXPECT_EQ(outcomes[3].record->No, "2");
    EXPECT_TRUE(std::filesystem::exists(f.Month() / "0.heic"));
    EXPECT_TRUE(std::filesystem::exists(f.Month() / "1.webp"));
    EXPECT_TRUE(std::filesystem::exists(f.Month() / "2.jpg"));
    EXPECT_FALSE(std::filesystem::exists(f.Month() / "1.png"));
    const std::string text = FailedImportsText(outcomes);
    EXPECT_EQ(text.rfind("次の写真を取り込めませんでした。", 0), 0u) << text;
    EXPECT_NE(text.find("broken.png"), std::string::npos) << text;
    EXPECT_NE(text.find("PNG ファイルが壊れています"), std::string::npos) << text;
    EXPECT_EQ(text.find("first.heic"), std::string::npos) << text;
    EXPECT_EQ(FailedImportsText({outcomes[0], outcomes[2]}), "");
}

TEST(PictureFormats, severalFiles_stoppedBetweenFiles_keepsThoseBefore) {
    Folder f;
    const auto g = test::Gradient();
    const std::vector<std::filesystem::path> picked = {
        f.Write({"a.png", test::MakePng(64, 48, g)}),
        f.Write({"b.png", test::MakePng(64, 48, g)}),
        f.Write({"c.png", test::MakePng(64, 48, g)}),
    };
    std::vector<std::size_t> asked;
    const auto outcomes = ImportPhotos(f.catalogue, picked, "202612", {}, [&](std::size_t i) {
        asked.push_back(i);
        return i < 2;
    });
    EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1, 2}));
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(f.catalogue.Count(), 2u);
    EXPECT_FALSE(std::filesystem::exists(f.Month() / "2.png"));
}

// Several pictures are read by readers running at once, each given a share
// of the memory; a stop while they run ends every one of them, and nothing
// of the import stays.
TEST(PictureFormats, severalFiles_readAtOnce_aStopEndsEveryReader) {
    Folder f;
    std::vector<std::filesystem::path> picked;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        picked.push_back(f.Write({name, test::MakePng(64, 48, test::Gradient())}));
    }
    // Notes its memory grant, then takes long.
    const auto grants = f.tmp.path() / "grants";
    const auto reader = f.tmp.path() / "slow-reader";
    test::WriteBytes(reader, "#!/bin/sh\necho \"$2\" >> '" + grants.string() + "'\nexec sleep 60\n");
    std::filesystem::permissions(reader, std::filesystem::perms::owner_all);
    const std::filesystem::path real = PictureReader();
    SetPictureReader(reader, 120);
    memory::SetAvailableForTest(std::uint64_t{1} << 30);
    int waits = 0;
    const auto start = std::chrono::steady_clock::now();
    std::vector<ImportOutcome> outcomes;
    {
        const WhileDecoding stopSoon([&] { return ++waits < 5; });
        outcomes = ImportPhotos(f.catalogue, picked, "202612");
    }
    const auto took = std::chrono::steady_clock::now() - start;
    memory::SetAvailableForTest(std::nullopt);
    SetPictureReader(real);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(f.catalogue.Count(), 0u);
    EXPECT_FALSE(std::filesystem::exists(f.Month()));
    EXPECT_LT(took, std::chrono::seconds(20));
    const std::size_t readers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, picked.size());
    if (readers > 1) {
        // Started at once, each with its share.
        const std::string noted = test::ReadBytes(grants);
        EXPECT_EQ(std::count(noted.begin(), noted.end(), '\n'), static_cast<long>(readers));
        EXPECT_NE(noted.find(std::to_string((std::uint64_t{1} << 30) / readers)), std::string::npos) << noted;
    }
}

}  // namespace
}  // namespace harvelle
