/*
 * Checks the matrix helpers and the replay of a generic shape onto a canvas. CallLog stands in for
 * a real canvas and records each path call as a short text entry, so a whole replay can be
 * compared as one list. The shape tests cover painting an empty shape, mapping every command
 * through the matrix, and how the shape's command storage grows for small and very large outlines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/graphics/ScrivletGenericCanvas.h"
#include "pdf/graphics/ScrivletMatrix.h"

namespace parch {
namespace {

TEST(ScrivletMatrix, ProductAppliesTheLeftMatrixFirst) {
    const TPDFMatrix translate{1, 0, 0, 1, 10, 20};
    const TPDFMatrix scale{2, 0, 0, 2, 0, 0};
    // The translation's offset (10, 20) passes through the scale and becomes (20, 40). With the
    // scale first, the offset stays (10, 20).
    EXPECT_EQ(MatrixProduct(translate, scale), (TPDFMatrix{2, 0, 0, 2, 20, 40}));
    EXPECT_EQ(MatrixProduct(scale, translate), (TPDFMatrix{2, 0, 0, 2, 10, 20}));

    TPDFMatrix inPlace = translate;
    // The expected value equals MatrixProduct(scale, translate), although inPlace is read and
    // written in the same call.
    MatrixMultiply(inPlace, scale, inPlace);  // the result may be an input
    EXPECT_EQ(inPlace, (TPDFMatrix{2, 0, 0, 2, 10, 20}));

    // With [a b c d e f] = [0 -1 1 0 0 612], x' = a*x + c*y + e = 50 and y' = b*x + d*y + f = -100
    // + 612 = 512.
    const TPDFPoint turned = MatrixTransformPoint({0, -1, 1, 0, 0, 612}, {100, 50});
    EXPECT_DOUBLE_EQ(turned.X, 50);
    EXPECT_DOUBLE_EQ(turned.Y, 512);
}

// Records the calls a shape replays.
class CallLog : public TPDFGenericCanvas {
public:
    // Holds one entry per call, in call order, such as "m 12 18".
    std::vector<std::string> calls;

    void NewPath() override { calls.push_back("n"); }
    void MoveTo(double x, double y) override { calls.push_back("m " + Text(x) + " " + Text(y)); }
    void LineTo(double x, double y) override { calls.push_back("l " + Text(x) + " " + Text(y)); }
    // Only the end point is recorded, so the replay test checks end points and not control points.
    void CurveTo(double, double, double, double, double x3, double y3) override {
        calls.push_back("c " + Text(x3) + " " + Text(y3));
    }
    void QuadCurveTo(double, double, double x2, double y2) override {
        calls.push_back("q " + Text(x2) + " " + Text(y2));
    }
    void ClosePath() override { calls.push_back("h"); }
    void Stroke() override { calls.push_back("S"); }
    void Fill() override { calls.push_back("f"); }
    void FillAndStroke() override { calls.push_back("B"); }
    void DrawImage(const TPDFStreamableGraphic&, double, double, double, double, double, double) override {
        calls.push_back("image");
    }

private:
    // Truncates to int, so every coordinate the tests check must be a whole number.
    static std::string Text(double v) { return std::to_string(static_cast<int>(v)); }
};

TEST(ScrivletGenericShape, ReplaysEveryCommandThroughTheMatrixAndNothingElse) {
    TPDFGenericShape shape;
    CallLog empty;
    // An empty shape records no calls at all, not even NewPath.
    PaintShape(empty, shape, {});
    EXPECT_TRUE(empty.calls.empty());

    shape.AddMoveTo(1, 1);
    shape.AddLineTo(2, 1);
    shape.AddCurveTo(0, 0, 0, 0, 3, 3);
    shape.AddQuadCurveTo(0, 0, 4, 2);
    shape.AddClosePath();
    CallLog log;
    // Each point maps as (2x + 10, -2y + 20): (1, 1) goes to (12, 18) and (3, 3) to (16, 14). No
    // NewPath, Stroke or Fill appears in the log.
    PaintShape(log, shape, {2, 0, 0, -2, 10, 20});
    EXPECT_EQ(log.calls, (std::vector<std::string>{"m 12 18", "l 14 18", "c 16 14", "q 18 16", "h"}));
}

TEST(ScrivletGenericShape, GrowsInStepsOfTwentyKeepingAFreeEntry) {
    TPDFGenericShape shape;
    for (int i = 0; i < 19; ++i) shape.AddLineTo(i, i);
    EXPECT_EQ(shape.Count(), 19);
    // Nineteen commands still leave one entry free, so the twentieth command, AddClosePath, grows
    // the storage to 40.
    EXPECT_EQ(shape.Capacity(), 20);
    shape.AddClosePath();
    EXPECT_EQ(shape.Capacity(), 40);
    EXPECT_EQ(shape.Command(0).X1, 0);
    EXPECT_EQ(shape.Command(18).Y1, 18);
}

// A damaged font's outline of tens of thousands of points grows in steps that grow with it:
// in steps of twenty it was copied over thousands of times, some ten seconds a glyph. The room
// kept past the commands stays a small part of them.
TEST(ScrivletGenericShape, LargeOutlinesGrowInStepsThatGrowWithThem) {
    TPDFGenericShape shape;
    int growths = 0;
    for (int i = 0; i < 65536; ++i) {
        const int before = shape.Capacity();
        shape.AddLineTo(i, 0);
        if (shape.Capacity() != before) ++growths;
        // Capacity stays strictly above Count after every add.
        ASSERT_GT(shape.Capacity(), shape.Count());
    }
    EXPECT_LT(growths, 100);
    // At 65536 commands the bound is 65536 + 8192 + 20 = 73748 entries.
    EXPECT_LE(shape.Capacity(), shape.Count() + shape.Count() / 8 + 20);
    EXPECT_EQ(shape.Command(65535).X1, 65535);
}

}  // namespace
}  // namespace parch
