#pragma once
#include <vector>

namespace Lumo {

// Animation over the cells of an image; times are in the caller's unit.
class ImageAnimation
{
public:
    enum Kind
    {
        KIND_NONE = 0,
        KIND_ONCE = 1,
        KIND_PINGPONG = 2,
        KIND_LOOP = 3
    };

    void Compute(int frameCount, int beginDelay, int endDelay);
    void SetCellDelay(int delay, int index);
    int FrameForTime(int time) const;
    int GetCell(int time) const;

    int mAnimType = KIND_NONE;
    int mFrameDelay = 1;
    int mNumFrames = 1;
    std::vector<int> mPerFrameDelay;
    std::vector<int> mFrameMap;
    int mTotalAnimTime = 0;
};

} // namespace Lumo
