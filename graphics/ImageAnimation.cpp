/*
 * Maps a time to the image cell to show. Compute must run after the kind, the frame delay and any
 * custom map or delays are set, because it settles the step count and total length that GetCell
 * reads. GetCell holds or wraps the time, finds the step, then turns that step into a cell through
 * the frame map when there is one.
 */
#include "graphics/ImageAnimation.h"

#include <algorithm>

namespace Lumo {

void ImageAnimation::Compute(int frameCount, int beginDelay, int endDelay)
{
    mNumFrames = std::max(frameCount, 1);
    mFrameDelay = std::max(mFrameDelay, 1);

    if (mAnimType == KIND_PINGPONG && mNumFrames > 1) {
        mFrameMap.clear();
        for (int i = 0; i < mNumFrames; ++i)
            mFrameMap.push_back(i);
        // The way back leaves out both end cells, so neither shows twice in a row: 4 frames give 0
        // 1 2 3 2 1, six steps.
        for (int i = mNumFrames - 2; i >= 1; --i)
            mFrameMap.push_back(i);
    }
    if (!mFrameMap.empty())
        mNumFrames = static_cast<int>(mFrameMap.size());

    if (beginDelay > 0)
        SetCellDelay(beginDelay, 0);
    // Must follow the map step: the end delay belongs to the last step, not to the last cell.
    if (endDelay > 0)
        SetCellDelay(endDelay, mNumFrames - 1);

    if (!mPerFrameDelay.empty()) {
        mPerFrameDelay.resize(static_cast<size_t>(mNumFrames), 0);
        mTotalAnimTime = 0;
        for (int& delay : mPerFrameDelay) {
            if (delay < 1)
                delay = mFrameDelay;
            mTotalAnimTime += delay;
        }
    } else {
        mTotalAnimTime = mNumFrames * mFrameDelay;
    }
}

void ImageAnimation::SetCellDelay(int delay, int index)
{
    if (index < 0)
        return;
    if (mPerFrameDelay.size() < static_cast<size_t>(index) + 1)
        mPerFrameDelay.resize(static_cast<size_t>(index) + 1, 0);
    mPerFrameDelay[static_cast<size_t>(index)] = delay;
}

int ImageAnimation::FrameForTime(int time) const
{
    int frames = static_cast<int>(mPerFrameDelay.size());
    for (int i = 0; i < frames; ++i) {
        time -= mPerFrameDelay[static_cast<size_t>(i)];
        if (time < 0)
            return i;
    }
    return std::max(frames - 1, 0);
}

int ImageAnimation::GetCell(int time) const
{
    int frame;
    if (mAnimType == KIND_ONCE && time >= mTotalAnimTime) {
        if (!mFrameMap.empty())
            return mFrameMap.back();
        return mNumFrames - 1;
    }
    // A record that was never computed has no length: it shows its first frame.
    if (mTotalAnimTime <= 0 || mNumFrames <= 0) {
        frame = 0;
    } else {
        // The remainder of a negative time is negative: -1 with a length of 10 becomes 9.
        int t = time % mTotalAnimTime;
        if (t < 0)
            t += mTotalAnimTime;
        if (!mPerFrameDelay.empty())
            frame = FrameForTime(t);
        else
            frame = (t / std::max(mFrameDelay, 1)) % mNumFrames;
    }
    if (!mFrameMap.empty()) {
        if (frame >= static_cast<int>(mFrameMap.size()))
            frame = static_cast<int>(mFrameMap.size()) - 1;
        return mFrameMap[static_cast<size_t>(frame)];
    }
    return frame;
}

} // namespace Lumo
