// Fitting the phone's screen into windows of other shapes, and mapping window points back onto it.
#include <gtest/gtest.h>

#include "engine/letterbox.hpp"

namespace {

using engine::Letterbox;
using engine::Vector2;

TEST(LetterboxTest, FitsCentredWithBarsWhereTheShapesDiffer) {
    struct Case {
        const char* shape;
        float areaWidth, areaHeight;
        engine::Rect picture;
    };
    // The scale is the smaller of the two ratios. For 1000 x 568 these are 1000 / 640 = 1.5625 and
    // 568 / 1136 = 0.5, so the picture is 320 x 568 and the 680 left over is split into bars of
    // 340.
    const Case cases[] = {
        {"same shape, half size", 320, 568, {0, 0, 320, 568}},
        {"wider: bars left and right", 1000, 568, {340, 0, 320, 568}},
        {"taller: bars above and below", 320, 1000, {0, 216, 320, 568}},
        {"larger than the screen", 1280, 2272, {0, 0, 1280, 2272}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        const Letterbox fit = Letterbox::Fit(c.areaWidth, c.areaHeight, 640, 1136);
        EXPECT_FLOAT_EQ(fit.picture.x, c.picture.x);
        EXPECT_FLOAT_EQ(fit.picture.y, c.picture.y);
        EXPECT_FLOAT_EQ(fit.picture.width, c.picture.width);
        EXPECT_FLOAT_EQ(fit.picture.height, c.picture.height);
        // The picture's corners and centre map back to the screen's.
        const Vector2 corner = fit.ToPicture({c.picture.x, c.picture.y});
        // Bars on opposite sides are equal, so the middle of the area is also the middle of the
        // picture, whatever the shape.
        const Vector2 centre = fit.ToPicture({c.areaWidth / 2, c.areaHeight / 2});
        const Vector2 far = fit.ToPicture({c.picture.x + c.picture.width, c.picture.y + c.picture.height});
        EXPECT_NEAR(corner.x, 0, 1e-3);
        EXPECT_NEAR(corner.y, 0, 1e-3);
        EXPECT_NEAR(centre.x, 320, 1e-3);
        EXPECT_NEAR(centre.y, 568, 1e-3);
        EXPECT_NEAR(far.x, 640, 1e-3);
        EXPECT_NEAR(far.y, 1136, 1e-3);
    }
}

TEST(LetterboxTest, PointsInTheBarsFallOutsideTheScreen) {
    const Letterbox fit = Letterbox::Fit(1000, 568, 640, 1136);
    // Points are not clamped to the picture: with a bar of 340 and scale 0.5, x = 10 maps to (10 -
    // 340) / 0.5 = -660, and x = 990 to 1300.
    EXPECT_LT(fit.ToPicture({10, 300}).x, 0);
    EXPECT_GT(fit.ToPicture({990, 300}).x, 640);
}

TEST(LetterboxTest, EmptyAreaOrPictureLeavesPointsAsTheyAre) {
    // An area of zero size or a picture of zero width gives no usable scale to divide by, so the
    // mapping hands points back unchanged.
    for (const auto& fit : {Letterbox::Fit(0, 0, 640, 1136), Letterbox::Fit(400, 300, 0, 1136)}) {
        const Vector2 p = fit.ToPicture({12, 34});
        EXPECT_FLOAT_EQ(p.x, 12);
        EXPECT_FLOAT_EQ(p.y, 34);
    }
}

}  // namespace
