#pragma once
#include <cstdint>
#include <vector>

#include "foundation/RefPtr.h"
#include "game/physics/Line.h"
#include "game/physics/PhysObj.h"

namespace Lumo {

class Graphics;

// A polygonal level object: bumpers, blocks, walls, flippers, toggles; the base of bricks and the
// launcher. The outline is kept relative to the object's point; its edges live in field coordinates and
// follow moves and turns lazily.
class Poly : public PhysObj
{
public:
    // Length of the fade that SetActive starts, in steps.
    static constexpr int32_t FADE_STEPS = 20;

    Poly();
    Poly(float left, float top, float width, float height);
    ~Poly() override;

    void Reset();
    void AddVertex(float x, float y) { mVertices.push_back({x, y}); }
    void MakeRectangle(float left, float top, float width, float height);
    void RebuildEdges();
    void ApplyTransform();
    void ApplyRotation(float angle);
    void UpdateConvexity();
    void SetRotation(float angle);
    void SetScale(float s);
    void SetNormalDir(int32_t n);
    void ReverseVertices();
    void MoveOrigin(float x, float y);
    bool GetRectBoundsF(double& x, double& y, double& w, double& h);
    bool GetRectBounds(int& x, int& y, int& w, int& h);
    bool IsPointInside(float x, float y);
    void BubbleBurst(int sound);
    // Fill and outline in packed 0xRRGGBB colours; 0 leaves that part out.
    void DrawPlain(Graphics& g, uint32_t fillColor, uint32_t outlineColor);
    // Outline tools of the editor.
    void CentreOrigin();
    void ClosePath();
    void EnsureWinding();
    void Sync(DataSync& sync, bool withOutline);

    bool HandleEditVal(const std::string& key, bool set) override;
    void SyncState(DataSync& sync) override { Sync(sync, true); }
    int GetType() const override { return 3; }
    void SetPosition(float x, float y) override;
    void Translate(float dx, float dy) override { SetPosition(mPos.x + dx, mPos.y + dy); }
    void SetVelocity(float vx, float vy) override;
    void Update() override;
    void InterpolateDraw(float fraction) override;
    void OnBallHit(Ball* ball) override;
    Vector2 GetCenter() const override { return mPos; }
    float GetX() const override { return mPos.x; }
    float GetY() const override { return mPos.y; }
    void SetActive(bool on) override;
    bool TestBallShape(const Vector2& p, const Vector2& v, float r, float& t, ContactInfo& contact) override;
    void DrawEditOutline(Graphics& g) override;
    void DrawEditHandles(Graphics& g) override;
    bool ContainsPoint(float x, float y, bool loose) const override;
    bool IntersectsRect(int x, int y, int w, int h) const override;
    void PickHandle(float x, float y) override;
    void DragHandle(float x, float y) override;
    void Flip(float axisX, float axisY, bool horizontal, bool apply) override;
    void DrawBack(Graphics& g) override;
    void Draw(Graphics& g) override;

    std::vector<Vector2> mVertices;
    std::vector<Vector2> mShape;
    std::vector<RefPtr<Line>> mEdges;
    Vector2 mPos;
    float mRotation = 0.0f;
    float mAngularStep = 0.0f;
    float mScale = 1.0f;
    float mDrawRotation = 0.0f;
    bool mIsRectangle = false;
    bool mConvex = true;
    bool mClosed = true;
    bool mImageTile = false;
    bool mImageMirror = false;
    int32_t mNormalDir = 1;
    int32_t mFadeSteps = 0;
    int32_t mGrowType = 0;
    int32_t mFlashSteps = 0;
    bool mFlashEnabled = true;
    bool mRotationPending = false;
    bool mPositionPending = false;

protected:
    // Sub-pixel placement of the image: never for background objects, otherwise on a 3D target or when
    // the object asks for it.
    bool UsesSubPixel(const Graphics& g) const;
    // The box of the outline turned by an angle about the object's point.
    void SetBoxFromVertices(float angle);
    void SetBoxFromEdges();
    bool HandlePolyKey(const std::string& key, bool set);
};

// One turn of a vertex (x, y) by the angle whose cosine and sine are c and s.
inline Vector2 TurnVertex(const Vector2& v, float c, float s)
{
    return {c * v.x + s * v.y, c * v.y - s * v.x};
}

} // namespace Lumo
