/*
 * Softens the jagged steps of a mask by replacing the alpha of edge runs with ramps. Four passes
 * work in place, each on the result of the one before. SmoothLine finds the runs of one line in
 * scan order, and RampRun turns them back into memory order for Ramp to write. The tests ask just
 * whether alpha is zero, so pixels ramped to a nonzero value still count as solid.
 */
#include "game/look/AntialiasAlphaEdges.h"

#include "graphics/MemoryImage.h"

namespace Lumo {

namespace {

void SetAlpha(uint32_t* pixel, int alpha)
{
    *pixel = (*pixel & 0x00FFFFFF) | (static_cast<uint32_t>(alpha) << 24);
}

// n pixels from first in memory order, stride apart.
void Ramp(uint32_t* first, int n, int stride, bool split, bool falling)
{
    if (n <= 0)
        return;
    // An odd pixel goes to the falling half: n = 5 has m = 2 and r = 3, giving 85, 170, 192, 128,
    // 64.
    if (split) {
        int m = n / 2, r = n - m;
        for (int k = 0; k < m; ++k)
            SetAlpha(first + k * stride, (k + 1) * 255 / (m + 1));
        for (int k = 0; k < r; ++k)
            SetAlpha(first + (m + k) * stride, 255 - (k + 1) * 255 / (r + 1));
        return;
    }
    // Four rising pixels get 51, 102, 153, 204, leaving 0 and 255 to the neighbours.
    for (int k = 0; k < n; ++k) {
        int rise = (k + 1) * 255 / (n + 1);
        SetAlpha(first + k * stride, falling ? 255 - rise : rise);
    }
}

// One line of one pass, seen in scan order: the pixel at a scan position and its neighbours across
// the line (A before, B after; 0 outside the image).
struct Line
{
    uint32_t* bits;
    int width, height;
    bool rows;    // a row pass (neighbours above and below) or a column pass (left and right)
    bool forward; // left to right / top to bottom
    int index;    // the row or column
    int length;

    void Coords(int s, int& x, int& y) const
    {
        // With length 10, backward scan position 2 is pixel 7.
        int along = forward ? s : length - 1 - s;
        x = rows ? along : index;
        y = rows ? index : along;
    }
    int AlphaAt(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0;
        return bits[y * width + x] >> 24;
    }
    int Self(int s) const
    {
        int x, y;
        Coords(s, x, y);
        return AlphaAt(x, y);
    }
    int Before(int s) const
    {
        int x, y;
        Coords(s, x, y);
        return rows ? AlphaAt(x, y - 1) : AlphaAt(x - 1, y);
    }
    int After(int s) const
    {
        int x, y;
        Coords(s, x, y);
        return rows ? AlphaAt(x, y + 1) : AlphaAt(x + 1, y);
    }
    // Ramps scan positions [from, to); the ramp always runs in memory order.
    void RampRun(int from, int to, bool split, bool falling) const
    {
        // Scanning backward, the last position lies lowest in memory: positions 2 to 4 of 10 are
        // pixels 7, 6, 5, so the ramp starts at 5.
        int firstInMemory = forward ? from : to - 1;
        int x, y;
        Coords(firstInMemory, x, y);
        uint32_t* start = bits + y * width + x;
        int n = to - from;
        if (rows)
            RampAlphaRow(split, start + n, start, falling);
        else
            RampAlphaColumn(split, start, width, start + n * width, falling);
    }
};

void SmoothLine(const Line& line)
{
    const bool forward = line.forward;
    int pos = 0;
    while (pos < line.length) {
        while (pos < line.length && line.Self(pos) == 0)
            ++pos;
        if (pos >= line.length)
            return;
        int a = line.Before(pos), b = line.After(pos);
        // Type 1 is a run open before and solid after, type 2 the reverse; in both, the solid side
        // must already be there one position back, which marks a step. Anything else is type 0 and
        // gets no ramp, as does a run starting at position 0.
        int pa = pos > 0 ? line.Before(pos - 1) : 0;
        int pb = pos > 0 ? line.After(pos - 1) : 0;
        int type;
        if (a != 0 || (b != 0 && pb == 0))
            type = (b == 0 && a != 0 && pa != 0) ? 2 : 0;
        else
            type = b != 0 ? 1 : 0;

        int q = pos;
        bool resumed = false;
        for (; q < line.length; ++q) {
            if (line.Self(q) != 0) {
                // The open side has closed, so the ramp rises along the scan up to here. That side
                // was open at pos, so q is past pos and the outer loop advances.
                if ((type == 1 && line.Before(q) != 0) || (type == 2 && line.After(q) != 0)) {
                    line.RampRun(pos, q, false, !forward);
                    resumed = true;
                    break;
                }
                continue;
            }
            int bq = line.After(q), aq = line.Before(q);
            // If the solid side goes on at the gap, the run is a bump, which the forward pass
            // ramps up and down. The backward pass skips it, since a second ramp would overwrite
            // the first.
            if (forward) {
                if (type != 0)
                    line.RampRun(pos, q, (type == 1 && bq != 0) || (type == 2 && aq != 0), false);
            } else if ((type == 1 && bq == 0) || (type == 2 && aq == 0)) {
                line.RampRun(pos, q, false, true);
            }
            resumed = true;
            break;
        }
        // A run reaching the end of the line keeps its alpha.
        if (!resumed)
            return;
        pos = q;
    }
}

void SmoothPass(MemoryImage* image, bool rows, bool forward)
{
    Line line{image->GetPixels(), image->mWidth, image->mHeight, rows, forward, 0, 0};
    int lines = rows ? image->mHeight : image->mWidth;
    line.length = rows ? image->mWidth : image->mHeight;
    for (int i = 0; i < lines; ++i) {
        line.index = i;
        SmoothLine(line);
    }
}

void SmoothEdgesRowsForward(MemoryImage* image) { SmoothPass(image, true, true); }
void SmoothEdgesRowsBackward(MemoryImage* image) { SmoothPass(image, true, false); }
void SmoothEdgesColumnsForward(MemoryImage* image) { SmoothPass(image, false, true); }
void SmoothEdgesColumnsBackward(MemoryImage* image) { SmoothPass(image, false, false); }

} // namespace

void RampAlphaRow(bool split, uint32_t* runEnd, uint32_t* runStart, bool falling)
{
    Ramp(runStart, static_cast<int>(runEnd - runStart), 1, split, falling);
}

void RampAlphaColumn(bool split, uint32_t* runStart, int stride, uint32_t* runEnd, bool falling)
{
    if (stride <= 0)
        return;
    Ramp(runStart, static_cast<int>((runEnd - runStart) / stride), stride, split, falling);
}

void AntialiasAlphaEdges(MemoryImage* image)
{
    if (image->mWidth <= 0 || image->mHeight <= 0)
        return;
    SmoothEdgesRowsForward(image);
    SmoothEdgesRowsBackward(image);
    SmoothEdgesColumnsForward(image);
    SmoothEdgesColumnsBackward(image);
}

} // namespace Lumo
