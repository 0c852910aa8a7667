/*
 * Stands in for a drawing target and turns each drawing call into a line of text, so that a test
 * can compare the order and arguments of calls without pixels. The overrides append to mCalls in
 * the order they are called, and R, C and F give rectangles, colours and numbers one fixed
 * spelling. Some arguments are left out of the lines, so a test cannot notice a change in those.
 */
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/Matrix3.h"
#include "graphics/Image.h"
#include "raster/TriVertex.h"

namespace LumoTest {

// An image without pixels that writes down every drawing call it receives, one line per call.
class RecordingImage : public Lumo::Image
{
public:
    RecordingImage(int width, int height)
    {
        // Only the size is set, for callers that ask for it; no pixel storage exists.
        mWidth = width;
        mHeight = height;
    }

    static std::string R(const Lumo::Rect& r)
    {
        return "(" + std::to_string(r.mX) + "," + std::to_string(r.mY) + "," + std::to_string(r.mWidth) +
               "," + std::to_string(r.mHeight) + ")";
    }
    static std::string C(const Lumo::Color& c)
    {
        char buf[16];
        // Alpha comes first, then red, green and blue, two hex digits each: alpha 128, red 255,
        // green 0, blue 16 gives "80ff0010".
        std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", c.mAlpha, c.mRed, c.mGreen, c.mBlue);
        return buf;
    }
    static std::string F(double v)
    {
        char buf[32];
        // Keeps six significant digits and drops trailing zeros: 2.0 becomes "2" and 1.5707963
        // becomes "1.5708". Smaller differences do not show in the text.
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }

    bool FillPolygon(const Lumo::IntPoint*, int count, const Lumo::Rect& clip, const Lumo::Color&, int,
                     int transX, int transY, bool convex) override
    {
        // The points, colour and mode are not written down; only the count, clip, offset and
        // convex flag are.
        mCalls.push_back("FillPolygon " + std::to_string(count) + " " + R(clip) + " " +
                         std::to_string(transX) + "," + std::to_string(transY) + " " +
                         (convex ? "convex" : "any"));
        // The test chooses the answer the caller gets, and the call is recorded either way.
        return mDrawsPolygons;
    }
    void FillRect(const Lumo::Rect& r, const Lumo::Color& c, int mode) override
    {
        mCalls.push_back("FillRect " + R(r) + " " + C(c) + " m" + std::to_string(mode));
    }
    void DrawRect(const Lumo::Rect& r, const Lumo::Color& c, int mode) override
    {
        mCalls.push_back("DrawRect " + R(r) + " " + C(c) + " m" + std::to_string(mode));
    }
    void DrawLine(double x1, double y1, double x2, double y2, const Lumo::Color&, int) override
    {
        mCalls.push_back("DrawLine " + F(x1) + "," + F(y1) + " " + F(x2) + "," + F(y2));
    }
    void FillSpans(const Lumo::SpanRecord* spans, int count, const Lumo::Color&, int) override
    {
        // Copies the records, so they can be examined after the caller's array is gone. Each call
        // replaces the previous spans, while mCalls keeps a line for every call.
        mSpans.assign(spans, spans + count);
        mCalls.push_back("FillSpans " + std::to_string(count));
    }
    void Blit(Lumo::Image*, int x, int y, const Lumo::Rect& src, const Lumo::Color& c, int mode) override
    {
        mCalls.push_back("Blit " + std::to_string(x) + "," + std::to_string(y) + " " + R(src) + " " + C(c) +
                         " m" + std::to_string(mode));
    }
    void BlitF(Lumo::Image*, float x, float y, const Lumo::Rect& src, const Lumo::Rect& clip,
               const Lumo::Color&, int) override
    {
        // The clip is recorded here, but the colour and mode are not.
        mCalls.push_back("BlitF " + F(x) + "," + F(y) + " " + R(src) + " " + R(clip));
    }
    void BlitRotated(Lumo::Image*, float x, float y, const Lumo::Rect& src, const Lumo::Rect&,
                     const Lumo::Color&, int, double angle, float cx, float cy) override
    {
        // Written as position, source, angle after "a" and centre after "c"; the clip, colour and
        // mode are dropped.
        mCalls.push_back("BlitRotated " + F(x) + "," + F(y) + " " + R(src) + " a" + F(angle) + " c" + F(cx) +
                         "," + F(cy));
    }
    void BlitStretched(Lumo::Image*, const Lumo::Rect& dest, const Lumo::Rect& src, const Lumo::Rect&,
                       const Lumo::Color&, int, bool quick) override
    {
        // The word "quick" appears only when the flag is set, so its absence in a line means the
        // filtered stretch.
        mCalls.push_back("BlitStretched " + R(dest) + " " + R(src) + (quick ? " quick" : ""));
    }
    void BlitMatrix(Lumo::Image*, float x, float y, const Lumo::Matrix3& m, const Lumo::Rect&,
                    const Lumo::Color&, int, const Lumo::Rect& src, bool smooth) override
    {
        // Only the top left matrix entry is recorded, so a wrong translation or rotation term
        // elsewhere in the matrix goes unseen.
        mCalls.push_back("BlitMatrix " + F(x) + "," + F(y) + " " + R(src) + " m00=" + F(m.m[0][0]) +
                         (smooth ? " smooth" : ""));
    }
    void BlitTriangles(Lumo::Image*, const Lumo::TriVertex* v, int count, const Lumo::Rect&,
                       const Lumo::Color&, int, float ox, float oy, bool) override
    {
        // Reads the first three vertices whatever the count, so the caller must pass at least one
        // whole triangle. Only their x positions are written down.
        mCalls.push_back("BlitTriangles " + std::to_string(count) + " " + F(v[0].mX) + "," + F(v[1].mX) +
                         "," + F(v[2].mX) + " o" + F(ox) + "," + F(oy));
    }
    void BlitMirrored(Lumo::Image*, int x, int y, const Lumo::Rect& src, const Lumo::Color&, int) override
    {
        mCalls.push_back("BlitMirrored " + std::to_string(x) + "," + std::to_string(y) + " " + R(src));
    }
    void BlitStretchedMirrored(Lumo::Image*, const Lumo::Rect& dest, const Lumo::Rect& src, const Lumo::Rect&,
                               const Lumo::Color&, int, bool) override
    {
        // Unlike BlitStretched, this line does not say whether the quick flag was set.
        mCalls.push_back("BlitStretchedMirrored " + R(dest) + " " + R(src));
    }

    std::vector<std::string> mCalls;
    std::vector<Lumo::SpanRecord> mSpans;
    // The value FillPolygon returns; false unless a test changes it.
    bool mDrawsPolygons = false;
};

} // namespace LumoTest
