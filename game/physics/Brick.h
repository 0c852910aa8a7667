#pragma once
#include <cstdint>
#include <memory>

#include "game/look/BlendedImage.h"
#include "game/physics/Poly.h"

namespace Lumo {

class Graphics;
class Image;

// The unit vector of a direction in degrees from an arc's circle centre (y down).
Vector2 BrickDirection(float thetaDeg);
// Degrees brought into [0, 360).
float WrapDegrees360(float deg);

// Set while a level loads without brick looks (the looks are built on first draw instead).
extern bool gBuildBrickImages;

// A peg shaped as a piece of a ring (or a straight slab), generated from a few arc parameters. Its
// outline is rebuilt whenever a parameter changes; one end can stay anchored for the editor's chains.
class Brick : public Poly
{
public:
    static constexpr int32_t LOOK_COUNT = 10;
    // Corner indices are stored as bytes: 2 (n + 2) + 1 vertices must stay below 256.
    static constexpr int32_t MAX_SUBDIV = 125;
    // A generated look larger than this on either side is skipped (the size comes from level data).
    static constexpr int32_t MAX_LOOK_SIDE = 2048;
    // Looks 0-7 show the peg states; this one the glow outline.
    static constexpr int GLOW_LOOK = 8;

    Brick();
    ~Brick() override;

    bool HandleEditVal(const std::string& key, bool set) override;
    void SyncState(DataSync& sync) override;
    int GetType() const override { return 6; }
    bool LoadImages() override;
    void OnPegChanged(bool pegPresent) override;
    void FreeGeneratedImage() override;
    void Flip(float axisX, float axisY, bool horizontal, bool apply) override;
    void PickHandle(float x, float y) override;
    void DragHandle(float x, float y) override;
    void DrawBack(Graphics& g) override;
    void Draw(Graphics& g) override;
    // The turn in degrees of the colour-blind icon on a brick of this rotation (degrees).
    static int IconTurnDegrees(float rotation);
    // The texture sheet of the peg looks while a peg is attached, else none.
    Image* GetPegOverlayImage() const;

    void BuildShape();
    void UpdateImage();
    // Renders one look: 0-7 by peg state, 8 the glow outline.
    void BuildImage(int index);
    bool GetCornerPoints(Vector2& startInner, Vector2& startOuter, Vector2& endInner, Vector2& endOuter);
    bool RebuildAnchored();
    // Turns and places the brick so that one end (0 start, 1 far end) lies on the segment q -> p.
    void FitEndToEdge(const Vector2& p, const Vector2& q, int whichEnd, bool reversed);
    // Draws one look (built on demand) at the brick's point.
    void DrawImage(int index, Graphics& g);
    // Editor chains: moves the free end towards (x, y) by the angle or the radius (one end anchored).
    void SnapTo(float x, float y, bool changeAngle, bool changeRadius);
    // Anchors the two ends where this brick and other meet in exactly two corners.
    void JoinWith(Brick* other);
    // The smallest shift of this brick that makes exactly two of its corners meet other's.
    bool FindSharedEdge(Brick* other, Vector2& bestOffset, float& bestDistSq);
    // Starts newBrick at the end of this brick nearest (x, y), anchoring the shared end on both.
    void NearestCorner(Brick* newBrick, float x, float y, bool reversed);
    MemoryImage* GetLook(int index) const { return mLooks[index].get(); }

    float mRadius = 35.0f;
    float mAngle = 30.0f;
    float mLeftAngle = 0.0f;
    float mRightAngle = 0.0f;
    float mThickness = 20.0f;
    float mBrickRotation = -90.0f;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
    int32_t mSubdiv = 2;
    int32_t mBrickType = 0;
    int32_t mStartInner = 0;
    int32_t mStartOuter = 0;
    int32_t mEndInner = 0;
    int32_t mEndOuter = 0;
    bool mTexFlip = false;
    bool mStartAnchored = false;
    bool mEndAnchored = false;
    BlendedImage mLookCopies[LOOK_COUNT];
    std::unique_ptr<MemoryImage> mLooks[LOOK_COUNT];

private:
    void ClearLooks();
};

} // namespace Lumo
