#pragma once
#include "foundation/RefPtr.h"
#include "game/physics/PhysObj.h"
#include "graphics/MemoryImage.h"
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class DataSync;
class Font;
class Graphics;

// A short text over the play field: point values, announcements, hints. The rules set its fields
// directly and then call SetText.
class FloatingText
{
public:
    struct ScaleKey
    {
        float scale;
        int32_t tick;
    };
    struct PathPoint
    {
        float x, y;
        int32_t tick;
    };
    // Width of one line and the line spacing for a font id; by default measured with the font of the id.
    using Measure = std::function<int(int fontId, const std::string& line, bool colorCodes)>;
    using Spacing = std::function<int(int fontId)>;
    static Measure gMeasure;
    static Spacing gLineSpacing;
    // The font of a font resource id (null for any other id); tests put their own fonts in.
    using FontLookup = std::function<Font*(int fontId)>;
    static FontLookup gFont;
    // The prerendered image's sides are capped: stored widths come from files.
    static constexpr int MAX_IMAGE_SIDE = 4096;

    FloatingText() { Reset(); }
    FloatingText(const FloatingText&) = delete;
    FloatingText& operator=(const FloatingText&) = delete;
    virtual ~FloatingText() = default;

    void Reset();
    void SetText(const std::string& text);
    void AddScaleKey(int tick, float scale);
    void AddPathPoint(int x, int y, int ticks);
    void AddPathPause(int ticks);
    void Follow(PhysObj* object);
    // One tick; false once the text is finished.
    bool Update();
    void Draw(Graphics& g);
    // Draws the text unscaled into a new prerendered image.
    void RenderToImage();
    // The alpha of this tick's draw; 0 or less draws nothing.
    int Alpha() const;
    void Sync(DataSync& sync);
    static bool IsKnownFont(int fontId)
    {
        return (fontId >= 14 && fontId <= 16) || (fontId >= 46 && fontId <= 73);
    }

    std::unique_ptr<MemoryImage> mImage;
    std::vector<std::string> mLines;
    std::vector<int32_t> mLineWidths;
    std::vector<ScaleKey> mScaleKeys;
    std::vector<PathPoint> mPath;
    int32_t mTextHeight, mTextWidth;
    int32_t mHAlign, mVAlign;
    int32_t mId, mFontId, mColor, mShadowColor, mEndTick, mAge, mBlink, mFadeIn, mFadeOut, mLayer;
    float mX, mY, mVx, mVy, mScale, mAngle, mSpin;
    bool mBox, mColorCodes;
    int32_t mSpinTicks;
    int32_t mMarker, mMarkerFromX, mMarkerToX, mMarkerY;
    RefPtr<PhysObj> mFollow;
    float mFollowX, mFollowY;

private:
    void StartPath();
    void DrawDirect(Graphics& g, int alpha);
    void DrawMarker(Graphics& g, int left, int top, int alpha);
};

// The Board's floating texts: ids, steps, lifetimes and the record.
class FloatingTextMgr
{
public:
    static constexpr int DEFAULT_FONT = 46;

    virtual ~FloatingTextMgr() = default;

    FloatingText& AddText();
    FloatingText* FindText(int32_t id);
    void RemoveText(int32_t id);
    void Update();
    // Every text of the layer, in list order.
    void Draw(Graphics& g, int layer);
    void Clear() { mTexts.clear(); }
    void Sync(DataSync& sync);

    int32_t mIdCounter = 0;
    std::list<FloatingText> mTexts;
};

} // namespace Lumo
