#pragma once
#include "game/physics/PhysObj.h"

namespace Lumo {

// A straight segment: walls, ramps, invisible borders, and the edges of polygons.
class Line : public PhysObj
{
public:
    // Balls within this margin of the segment's box are tested at all.
    static constexpr float NEARBY_MARGIN = 20.0f;

    Line();

    void Init(float x1, float y1, float x2, float y2);
    void SetPoints(float x1, float y1, float x2, float y2);

    void SyncState(DataSync& sync) override;
    int GetType() const override { return 2; }
    bool ContainsPoint(float x, float y, bool tolerance) const override;
    bool IntersectsRect(int x, int y, int w, int h) const override;
    void PickHandle(float x, float y) override;
    void DragHandle(float x, float y) override;
    void Flip(float axisX, float axisY, bool horizontal, bool apply) override;
    void DrawEditOutline(Graphics& g) override;
    void DrawEditHandles(Graphics& g) override;
    void Draw(Graphics& g) override;
    void SetPosition(float x, float y) override;
    void Translate(float dx, float dy) override;
    void SetVelocity(float vx, float vy) override { mVel = {vx, vy}; }
    float GetX() const override { return mX1; }
    float GetY() const override { return mY1; }

    // The swept test of a ball (position p, velocity v, radius r) against the segment within the limit t.
    static bool TestBall(Line* line, const Vector2& p, const Vector2& v, float r, float& t,
                         ContactInfo& contact, bool testSecondEnd);
    bool TestOverlap(const Vector2& p, float r, ContactInfo& contact) const;
    bool TestSweep(const Vector2& p, const Vector2& v, float r, float& t, ContactInfo& contact) const;
    bool TestEndPoint(const Vector2& p, const Vector2& v, float r, float& t, const Vector2& end,
                      ContactInfo& contact) const;
    // Crossings (0, 1 or 2) of the circle with the segment; the point of the first that lies on it.
    int IntersectCircle(const Vector2& centre, float radius, Vector2& point) const;
    Vector2 SurfaceVelocity(const Vector2& n) const { return n * n.Dot(mVel); }
    float DistanceTo(float x, float y) const;

    Vector2 P1() const { return {mX1, mY1}; }
    Vector2 P2() const { return {mX2, mY2}; }

    Vector2 mDelta;
    float mX1 = 0.0f;
    float mX2 = 0.0f;
    float mY1 = 0.0f;
    float mY2 = 0.0f;
    Vector2 mVel;
    Vector2 mNormal;
    float mOffset = 0.0f;
    bool mMostlyVertical = false;
    bool mOneSided = false;

private:
    void UpdateBox();
    bool WithinMainAxis(const Vector2& q) const;
};

} // namespace Lumo
