#include <gtest/gtest.h>

#include <algorithm>

#include "photos/ImagePipeline.h"
#include "platform/SystemMemory.h"
#include "support/JpegFixture.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

TEST(FitToBox, examplesAndRounding) {
    struct Case {
        Size picture, box, expected;
    };
    const Case cases[] = {
        {{4000, 3000}, {600, 600}, {600, 450}}, {{4000, 3000}, {130, 130}, {130, 98}},
        {{3000, 4000}, {600, 600}, {450, 600}}, {{3000, 4000}, {130, 130}, {98, 130}},
        {{500, 400}, {600, 600}, {500, 400}},   {{500, 400}, {130, 130}, {130, 104}},
        {{600, 600}, {600, 600}, {600, 600}},   {{600, 600}, {130, 130}, {130, 130}},
        {{260, 195}, {130, 130}, {130, 98}},  // 97.5: half to even gives 98
        {{260, 193}, {130, 130}, {130, 96}},  // 96.5: half to even gives 96
        {{130, 500}, {130, 130}, {34, 130}},  // taller than the box only
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitToBox(c.picture, c.box), c.expected) << c.picture.width << "x" << c.picture.height;
    }
}

TEST(ImagePipeline, copiesHaveTheFitSizes_andAreBaselineJpeg) {
    test::TempFolder tmp;
    const auto file = tmp.path() / "p.jpg";
    test::WriteBytes(file, test::MakeJpeg(1600, 1200, test::Gradient(), 0, /*progressive=*/true));
    const ScaledCopies c = MakeScaledCopies(file);
    EXPECT_EQ(c.reducedSize, (Size{600, 450}));
    EXPECT_EQ(c.thumbnailSize, (Size{130, 98}));
    test::WriteBytes(tmp.path() / "r.jpg", c.reduced);
    test::WriteBytes(tmp.path() / "t.jpg", c.thumbnail);
    EXPECT_EQ(JpegSize(tmp.path() / "r.jpg"), (Size{600, 450}));
    EXPECT_EQ(JpegSize(tmp.path() / "t.jpg"), (Size{130, 98}));
    // Baseline: a SOF0 frame marker, no progressive SOF2.
    EXPECT_NE(c.reduced.find("\xFF\xC0"), std::string::npos);
    EXPECT_EQ(c.reduced.find("\xFF\xC2"), std::string::npos);
}

// The codec decodes a JPEG shrunk by its DCT scaling (686 x 514 at 7/8 is
// 601 x 450, which fits to 600 x 449); the copies still have the fit sizes of
// the picture itself, and are written at those sizes.
TEST(ImagePipeline, copiesOfAScaledDecode_haveThePicturesOwnFitSizes) {
    struct Case {
        int width, height, orientation;
        Size reduced, thumbnail;
    };
    const Case cases[] = {
        {686, 514, 0, {600, 450}, {130, 97}},
        {687, 516, 0, {600, 451}, {130, 98}},
        {514, 686, 6, {600, 450}, {130, 97}},  // stored on its side
        {686, 457, 3, {600, 400}, {130, 87}},
    };
    test::TempFolder tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const ScaledCopies copies =
            MakeScaledCopiesFromBytes(test::MakeJpeg(c.width, c.height, test::Gradient(), c.orientation));
        EXPECT_EQ(copies.reducedSize, c.reduced);
        EXPECT_EQ(copies.thumbnailSize, c.thumbnail);
        test::WriteBytes(tmp.path() / "r.jpg", copies.reduced);
        test::WriteBytes(tmp.path() / "t.jpg", copies.thumbnail);
        EXPECT_EQ(JpegSize(tmp.path() / "r.jpg"), c.reduced);
        EXPECT_EQ(JpegSize(tmp.path() / "t.jpg"), c.thumbnail);
    }
}

TEST(ImagePipeline, areaAveragingKeepsTheMeanColour) {
    RgbImage img{4, 2, {}};
    // Two black and two white columns: any 2:1 reduction averages to grey.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t v = x % 2 ? 255 : 0;
            img.rgb.insert(img.rgb.end(), {v, v, v});
        }
    }
    const RgbImage half = Shrink(img, {2, 1});
    ASSERT_EQ(half.rgb.size(), 6u);
    for (auto v : half.rgb) {
        EXPECT_NEAR(v, 128, 1);
    }
}

TEST(ImagePipeline, exifOrientation6_givesAnUprightThumbnail) {
    test::TempFolder tmp;
    const auto file = tmp.path() / "phone.jpg";
    // Stored on its side, 400 x 300, with a red band along the stored top:
    // turned upright (90 degrees clockwise) the band runs down the right edge.
    test::WriteBytes(file, test::MakeJpeg(
                               400, 300,
                               [](int, int y) {
                                   return y < 40 ? test::Rgb{255, 0, 0} : test::Rgb{0, 0, 255};
                               },
                               6));
    EXPECT_EQ(JpegSize(file), (Size{300, 400}));
    const ScaledCopies c = MakeScaledCopies(file);
    EXPECT_EQ(c.thumbnailSize, (Size{98, 130}));
    test::WriteBytes(tmp.path() / "t.jpg", c.thumbnail);
    const RgbImage t = DecodeJpeg(tmp.path() / "t.jpg");
    ASSERT_EQ(t.width, 98);
    auto px = [&](int x, int y) { return &t.rgb[(static_cast<std::size_t>(y) * t.width + x) * 3]; };
    EXPECT_GT(px(95, 65)[0], 200);  // right edge: red
    EXPECT_LT(px(95, 65)[2], 60);
    EXPECT_GT(px(10, 65)[2], 200);  // left: blue
    EXPECT_LT(px(10, 65)[0], 60);
}

TEST(ImagePipeline, badInputs_areRefusedWithAClearText) {
    test::TempFolder tmp;
    const std::string good = test::MakeJpeg(300, 200, test::Gradient());
    // The baseline frame marker turned into another kind of frame.
    auto withFrame = [&](unsigned char marker) {
        std::string b = good;
        b[b.find("\xFF\xC0") + 1] = static_cast<char>(marker);
        return b;
    };
    using Kind = PhotoError::Kind;
    struct Case {
        const char* name;
        std::string bytes;
        Kind kind;
        const char* says;
    };
    const Case cases[] = {
        {"text.jpg", "this is not a picture", Kind::NotJpeg, "JPEG"},
        {"empty.jpg", "", Kind::NotJpeg, "JPEG"},
        {"start-only.jpg", good.substr(0, 2), Kind::NotJpeg, "JPEG"},
        {"header-only.jpg", good.substr(0, good.find("\xFF\xDA")), Kind::NotJpeg, "JPEG"},
        {"progressive-marker.jpg", withFrame(0xC2), Kind::NotJpeg, "JPEG"},
        {"lossless-marker.jpg", withFrame(0xC3), Kind::NotJpeg, "JPEG"},
        {"huge.jpg", test::WithClaimedSize(good, 65000, 65000), Kind::TooLarge, "大きすぎます"},
    };
    for (const Case& c : cases) {
        const auto file = tmp.path() / c.name;
        test::WriteBytes(file, c.bytes);
        try {
            MakeScaledCopies(file);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const PhotoError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.name;
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
        }
    }
    try {
        MakeScaledCopies(tmp.path() / "missing.jpg");
        ADD_FAILURE() << "a missing file was accepted";
    } catch (const PhotoError& e) {
        EXPECT_EQ(e.kind(), Kind::Unreadable);
    }
}

// Corrupt data the decoder gets past: the copies are made, marked damaged,
// so that the import can ask before it takes them.
TEST(ImagePipeline, damagedData_givesCopiesMarkedDamaged) {
    const std::string good = test::MakeJpeg(640, 480, [](int x, int y) {
        return test::Rgb{static_cast<unsigned char>(x * 7), static_cast<unsigned char>(y * 3),
                         static_cast<unsigned char>(x ^ y)};
    });
    std::string zeroed = good;
    std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(good.size() / 2), zeroed.end(), '\0');
    std::string arithmetic = good;
    arithmetic[good.find("\xFF\xC0") + 1] = static_cast<char>(0xC9);
    struct Case {
        const char* name;
        std::string bytes;
        bool damaged;
    };
    const Case cases[] = {
        {"intact", good, false},
        {"second half zeroed", zeroed, true},
        {"cut, end marker appended", good.substr(0, good.size() / 2) + "\xFF\xD9", true},
        {"cut", good.substr(0, good.size() / 2), true},
        {"frame marker says arithmetic coding", arithmetic, true},
        {"frame claims more rows", test::WithClaimedSize(good, 640, 960), true},
    };
    for (const Case& c : cases) {
        const ScaledCopies copies = MakeScaledCopiesFromBytes(c.bytes);
        EXPECT_EQ(copies.damaged, c.damaged) << c.name;
        EXPECT_EQ(copies.damage.empty(), !c.damaged) << c.name << ": " << copies.damage;
        EXPECT_EQ(std::max(copies.thumbnailSize.width, copies.thumbnailSize.height), 130) << c.name;
        EXPECT_FALSE(copies.thumbnail.empty()) << c.name;
    }
}

// Four quadrants of known colour, as a four-colour file of each kind: the
// copies show the same colours.
TEST(ImagePipeline, fourColourJpegs_giveCopiesInTheRightColours) {
    test::TempFolder tmp;
    const test::Rgb colours[4] = {{220, 30, 30}, {40, 170, 60}, {30, 60, 200}, {250, 250, 250}};
    const test::Pattern quadrants = [&](int x, int y) { return colours[(y >= 120 ? 2 : 0) + (x >= 160 ? 1 : 0)]; };
    struct Case {
        const char* name;
        test::FourColour kind;
    };
    const Case cases[] = {
        {"Adobe CMYK", test::FourColour::AdobeCmyk},
        {"Adobe YCCK", test::FourColour::AdobeYcck},
        {"CMYK without the Adobe block", test::FourColour::PlainCmyk},
    };
    for (const Case& c : cases) {
        const auto file = tmp.path() / "four.jpg";
        test::WriteBytes(file, test::MakeFourColourJpeg(320, 240, quadrants, c.kind));
        const ScaledCopies copies = MakeScaledCopies(file);
        EXPECT_FALSE(copies.damaged) << c.name;
        EXPECT_EQ(copies.reducedSize, (Size{320, 240})) << c.name;
        test::WriteBytes(tmp.path() / "r.jpg", copies.reduced);
        const RgbImage r = DecodeJpeg(tmp.path() / "r.jpg");
        for (int q = 0; q < 4; ++q) {
            const int x = q % 2 ? 240 : 80, y = q / 2 ? 180 : 60;
            const std::uint8_t* p = &r.rgb[(static_cast<std::size_t>(y) * r.width + x) * 3];
            EXPECT_NEAR(p[0], colours[q].r, 12) << c.name << " quadrant " << q;
            EXPECT_NEAR(p[1], colours[q].g, 12) << c.name << " quadrant " << q;
            EXPECT_NEAR(p[2], colours[q].b, 12) << c.name << " quadrant " << q;
        }
    }
}

// The memory a decode needs is known from the header: a picture that needs
// more than the machine has is refused as too large, before any decoding.
TEST(ImagePipeline, morePixelsThanMemory_isRefusedAsTooLarge) {
    test::TempFolder tmp;
    const auto file = tmp.path() / "p.jpg";
    // Progressive at full colour resolution: about 18 MB of coefficients.
    test::WriteBytes(file, test::MakeJpeg(2000, 1500, test::Gradient(), 0, /*progressive=*/true,
                                          /*subsampled=*/false));
    memory::SetAvailableForTest(std::uint64_t{8} << 20);
    try {
        MakeScaledCopies(file);
        ADD_FAILURE() << "decoded with too little memory";
    } catch (const PhotoError& e) {
        EXPECT_EQ(e.kind(), PhotoError::Kind::TooLargeForMemory);
        EXPECT_NE(std::string(e.what()).find("メモリー"), std::string::npos) << e.what();
    }
    memory::SetAvailableForTest(std::uint64_t{64} << 20);
    EXPECT_EQ(MakeScaledCopies(file).reducedSize, (Size{600, 450}));
    memory::SetAvailableForTest(std::nullopt);
}

}  // namespace
}  // namespace harvelle
