/*
 * Turns generated JPEGs into a reduced copy and a thumbnail, and tests the size arithmetic and the
 * averaging separately. The copies come back as bytes in memory, so the tests write them to a temp
 * folder before JpegSize or DecodeJpeg reads them. Input that cannot be used has to end in a
 * PhotoError.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "entry/ImagePipeline.h"
#include "support/JpegFixture.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

TEST(FitToBox, examplesAndRounding) {
    struct Case {
        Size picture, box, expected;
    };
    // The side that overshoots more sets the scale: 500 x 400 into 130 gives 400 * 130 / 500 =
    // 104. A picture that already fits keeps its size. Only the 96.5 case tells half to even from
    // half up, which would give 97; 97.5 becomes 98 either way.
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
    // The source is progressive so that a copy which merely kept the source's coding would fail
    // the baseline check below.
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

TEST(ImagePipeline, areaAveragingKeepsTheMeanColour) {
    RgbImage img{4, 2, {}};
    // Two black and two white columns: any 2:1 reduction averages to grey.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t v = x % 2 ? 255 : 0;
            img.rgb.insert(img.rgb.end(), {v, v, v});
        }
    }
    // Each output pixel covers one black and one white column, (0 + 255) / 2 = 127.5, hence the
    // tolerance of 1 around 128. Picking single pixels would give 0 or 255.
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
    // JpegSize reports the size after the turn. The thumbnail is fitted to that size too: 300 *
    // 130 / 400 = 97.5, rounded to 98.
    EXPECT_EQ(JpegSize(file), (Size{300, 400}));
    const ScaledCopies c = MakeScaledCopies(file);
    EXPECT_EQ(c.thumbnailSize, (Size{98, 130}));
    test::WriteBytes(tmp.path() / "t.jpg", c.thumbnail);
    const RgbImage t = DecodeJpeg(tmp.path() / "t.jpg");
    ASSERT_EQ(t.width, 98);
    auto px = [&](int x, int y) { return &t.rgb[(static_cast<std::size_t>(y) * t.width + x) * 3]; };
    // The band is 40 of 300 stored rows, so about 13 of the 98 columns after the turn: x = 95 lies
    // inside it and x = 10 far outside. The loose limits allow for JPEG loss.
    EXPECT_GT(px(95, 65)[0], 200);  // right edge: red
    EXPECT_LT(px(95, 65)[2], 60);
    EXPECT_GT(px(10, 65)[2], 200);  // left: blue
    EXPECT_LT(px(10, 65)[0], 60);
}

TEST(ImagePipeline, badInputs_areRefusedWithAClearText) {
    test::TempFolder tmp;
    const std::string good = test::MakeJpeg(300, 200, test::Gradient());
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // The last text means "too large". That file only claims 65000 x 65000, which at 3 bytes a
    // pixel would take over 12 GB to decode.
    const Case cases[] = {
        {"text.jpg", "this is not a picture", "JPEG"},
        {"empty.jpg", "", "JPEG"},
        {"truncated.jpg", good.substr(0, good.size() / 2), "JPEG"},
        {"huge.jpg", test::WithClaimedSize(good, 65000, 65000), "大きすぎます"},
    };
    for (const Case& c : cases) {
        const auto file = tmp.path() / c.name;
        test::WriteBytes(file, c.bytes);
        try {
            MakeScaledCopies(file);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const PhotoError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
        }
    }
    EXPECT_THROW(MakeScaledCopies(tmp.path() / "missing.jpg"), PhotoError);
}

}  // namespace
}  // namespace harvelle
