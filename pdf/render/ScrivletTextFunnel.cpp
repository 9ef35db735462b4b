/*
 * Gathers shown text into blocks in device space, so that runs drawn apart end up as one line of
 * text with per-character advances. AddText maps a run's box through its matrix, may drop it when
 * its start lies outside the window, and asks FindBlock for a block to extend. A block is found
 * only when font, colour and matrix match (each check can be switched off by its Ignore flag) and
 * the run starts near the block's end. Otherwise a new block is opened. JoinFlag decides whether
 * the search runs at all, and each AddText that gets past the window test sets it back to true.
 */
#include "pdf/render/ScrivletTextFunnel.h"

#include <cmath>

#include "base/NumberText.h"

namespace parch {

namespace {

double FunnelDistance(TPDFPoint a, TPDFPoint b) {
    return std::hypot(a.X - b.X, a.Y - b.Y);
}

}  // namespace

// Only the four linear entries go into the text, not the translation, so runs at different places
// under the same scale and rotation compare equal.
std::string FunnelMatrixText(const TPDFMatrix& matrix) {
    return FloatToPDFStr(4, matrix.a) + FloatToPDFStr(4, matrix.b) + FloatToPDFStr(4, matrix.c) +
           FloatToPDFStr(4, matrix.d);
}

void TPDFTextFunnel::Reset() {
    Blocks.clear();
    Images.clear();
}

bool TPDFTextFunnel::Matches(const TPDFTextFunnelBlock& block, const std::string& fontName,
                             const std::string& colorText, const std::string& matrixText) const {
    return (IgnoreFont || block.FontName == fontName) && (IgnoreColor || block.ColorText == colorText) &&
           (IgnoreMatrix || block.MatrixText == matrixText);
}

// First a block that the run continues or overprints, then one on the same line a gap away;
// distances are measured against the run's own em.
TPDFTextFunnel::Choice TPDFTextFunnel::FindBlock(TPDFPoint start, double emSize, const std::string& fontName,
                                                 const std::string& colorText, const std::string& matrixText) {
    for (TPDFTextFunnelBlock& block : Blocks) {
        if (!Matches(block, fontName, colorText, matrixText)) continue;
        // A start strictly between the block's base ends and on exactly its baseline overprints
        // the block, so it counts as distance 0.
        const bool inside = start.X > block.BaseStart.X && start.X < block.BaseEnd.X && start.Y == block.BaseEnd.Y;
        const double distance = inside ? 0 : FunnelDistance(block.BaseEnd, start);
        // The first matching block in list order within em/3.75 wins; for example, an em of 12
        // accepts distances below 3.2.
        if (emSize / 3.75 > distance) return {&block, false, false, distance};
    }
    for (TPDFTextFunnelBlock& block : Blocks) {
        if (!Matches(block, fontName, colorText, matrixText)) continue;
        const double distance = FunnelDistance(block.BaseEnd, start);
        // A second pass accepts a block on the same line (baselines under 2 units apart) less than
        // one em away. SmallGap holds below em*SpaceFactor/0.7*0.3; with SpaceFactor 0.7 and an em
        // of 10, that means gaps under 3.
        if (std::fabs(block.BaseEnd.Y - start.Y) < 2 && distance < emSize)
            return {&block, true, distance < emSize * (SpaceFactor / 0.7) * 0.3, distance};
    }
    // The default Choice has a null Block, so AddText opens a new block.
    return {};
}

void TPDFTextFunnel::AddText(const TPDFMatrix& matrix, const std::u16string& text, const std::string& colorText,
                             const std::string& fontName, double emSize, double startX, double baseline, double width,
                             double height, const std::vector<double>& advances) {
    const TPDFPoint p1 = MatrixTransformPoint(matrix, {startX, baseline});
    // Only the start point p1 is tested against the window.
    if (ClipToWindow && (p1.X < WindowLeft || p1.X > WindowRight || p1.Y > WindowTop || p1.Y < WindowBottom)) return;
    const std::string matrixText = FunnelMatrixText(matrix);
    const Choice choice = JoinFlag ? FindBlock(p1, emSize, fontName, colorText, matrixText) : Choice{};
    const TPDFPoint p2 = MatrixTransformPoint(matrix, {startX + width, baseline});
    const TPDFPoint p3 = MatrixTransformPoint(matrix, {startX + width, baseline + height});
    const TPDFPoint p4 = MatrixTransformPoint(matrix, {startX, baseline + height});
    std::vector<double> deviceAdvances;
    deviceAdvances.reserve(advances.size());
    // Advances are brought to device units by the matrix's a entry alone.
    for (double advance : advances) deviceAdvances.push_back(advance * matrix.a);

    const bool wideGap = choice.WithGap && !choice.SmallGap;
    // In WordMode a wide gap starts a new block; otherwise the gap becomes a space whose advance
    // is the measured distance.
    if (choice.Block && !(wideGap && WordMode)) {
        TPDFTextFunnelBlock& block = *choice.Block;
        if (wideGap) {
            block.Advances.push_back(choice.Distance);
            block.Text += u' ';
        }
        block.Advances.insert(block.Advances.end(), deviceAdvances.begin(), deviceAdvances.end());
        block.Text += text;
        // Only the end corners move: the block keeps its original start corners.
        block.BaseEnd = p2;
        block.TopEnd = p3;
    } else {
        TPDFTextFunnelBlock block;
        block.BaseStart = p1;
        block.BaseEnd = p2;
        block.TopEnd = p3;
        block.TopStart = p4;
        block.Text = text;
        block.Advances = std::move(deviceAdvances);
        block.FontName = fontName;
        block.MatrixText = matrixText;
        block.ColorText = colorText;
        block.EmSize = emSize;
        Blocks.push_back(std::move(block));
    }
    JoinFlag = true;
}

}  // namespace parch
