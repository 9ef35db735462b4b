/*
 * Two test canvases stand in for a real drawing surface and draw nothing. RecordingCanvas turns
 * each call into a short text token, so a test can compare a whole call sequence with one vector
 * of strings. CountingCanvas keeps only a count of path commands and the last point moved to.
 */
#pragma once
// A canvas that writes down every call, for checking what a rasterizer adds to a path.

#include <cstdio>
#include <string>
#include <vector>

#include "pdf/graphics/ScrivletGenericCanvas.h"
#include "pdf/graphics/ScrivletMatrix.h"

namespace parch::testfont {

class RecordingCanvas : public TPDFGenericCanvas {
public:
    void NewPath() override { Calls.push_back("newpath"); }
    void MoveTo(double x, double y) override { Calls.push_back("m" + Points({x, y})); }
    void LineTo(double x, double y) override { Calls.push_back("l" + Points({x, y})); }
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
        Calls.push_back("c" + Points({x1, y1, x2, y2, x3, y3}));
    }
    void QuadCurveTo(double x1, double y1, double x2, double y2) override {
        Calls.push_back("q" + Points({x1, y1, x2, y2}));
    }
    void ClosePath() override { Calls.push_back("h"); }
    void Stroke() override { Calls.push_back("stroke"); }
    void Fill() override { Calls.push_back("fill"); }
    void FillAndStroke() override { Calls.push_back("fillstroke"); }
    void DrawImage(const TPDFStreamableGraphic&, double, double, double, double, double, double) override {
        Calls.push_back("image");
    }

    // One token per call in call order, never cleared by the class; path tokens start with the PDF
    // operator letter (m, l, c, q, h) followed by their coordinates.
    std::vector<std::string> Calls;

private:
    // Each value with up to three decimals, trailing zeros dropped.
    static std::string Points(std::initializer_list<double> values) {
        std::string text;
        for (double value : values) {
            char number[32];
            // Rounds to three decimals first, so 41.99999 prints as " 42.000" and then trims to "
            // 42".
            std::snprintf(number, sizeof number, " %.3f", value);
            std::string item = number;
            while (item.back() == '0') item.pop_back();
            // The trimming loop stops at the point, so " 130.000" becomes " 130." and then " 130",
            // keeping the integer's own zeros.
            if (item.back() == '.') item.pop_back();
            // A tiny negative value rounds to " -0", which would not match an expected " 0".
            if (item == " -0") item = " 0";
            text += item;
        }
        return text;
    }
};

// Counts what a glyph adds to a path and keeps the point it last moved to.
class CountingCanvas : public TPDFGenericCanvas {
public:
    void NewPath() override {}
    void MoveTo(double x, double y) override {
        ++Commands;
        LastMove = {x, y};
    }
    void LineTo(double, double) override { ++Commands; }
    void CurveTo(double, double, double, double, double, double) override { ++Commands; }
    void QuadCurveTo(double, double, double, double) override { ++Commands; }
    void ClosePath() override { ++Commands; }
    void Stroke() override {}
    void Fill() override {}
    void FillAndStroke() override {}
    void DrawImage(const TPDFStreamableGraphic&, double, double, double, double, double, double) override {}

    // Counts MoveTo, LineTo, CurveTo, QuadCurveTo and ClosePath only; NewPath and painting calls
    // add nothing.
    int Commands = 0;
    TPDFPoint LastMove;
};

}  // namespace parch::testfont
