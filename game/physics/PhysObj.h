#pragma once
#include <cstdint>
#include <string>

#include "foundation/RefPtr.h"
#include "game/physics/EditValObj.h"
#include "game/physics/GameHelpers.h"

namespace Lumo {

class Ball;
class DataSync;
class Graphics;
class Image;
class MemoryImage;
class Mover;
class PegInfo;

// Why a record is written or read: 0 game state, 1 level file, 2 editor buffer, 3 the computer
// opponent's copy (which carries derived geometry too).
extern int gSyncPurpose;
// Sets the record purpose for one scope and puts the old one back, also when a reader throws.
struct SyncPurposeScope
{
    explicit SyncPurposeScope(int purpose) : mOld(gSyncPurpose) { gSyncPurpose = purpose; }
    ~SyncPurposeScope() { gSyncPurpose = mOld; }
    SyncPurposeScope(const SyncPurposeScope&) = delete;
    SyncPurposeScope& operator=(const SyncPurposeScope&) = delete;
    int mOld;
};
// Set while the computer opponent copies the board: records skip their image setup.
extern bool gSkipObjectImages;

// The serial that the next level object takes (the Board starts every level at 0).
void SetNextPhysObjSerial(int32_t serial);

// Collision shapes of level objects.
enum ShapeKind : int32_t
{
    SHAPE_NONE = 0,
    SHAPE_HOLE = 1,
    SHAPE_BALL = 2,
    SHAPE_ROUND = 3,
    SHAPE_LINE = 4,
    SHAPE_POLY = 5,
    SHAPE_EMITTER = 6,
};

// Where and how a ball meets a surface: the ball's centre at the contact, the unit normal towards the ball,
// the surface's velocity along the normal and a further push that only polygons give.
struct ContactInfo
{
    Vector2 pos;
    Vector2 normal;
    Vector2 surfaceVel;
    Vector2 push;
};

// The base of every object of a level.
class PhysObj : public EditValObj
{
public:
    // Stored as one byte each.
    static constexpr int32_t MAX_BYTE_FIELD = 255;

    PhysObj();
    ~PhysObj() override;

    bool HandleEditVal(const std::string& key, bool set) override;
    virtual void SyncState(DataSync& sync);
    virtual int GetType() const { return 1; }
    virtual bool ContainsPoint(float x, float y, bool tolerance) const;
    virtual bool IntersectsRect(int x, int y, int w, int h) const;
    virtual void MoveBy(float dx, float dy);
    virtual void MoveTo(float x, float y);
    virtual void PickHandle(float x, float y);
    virtual void DragHandle(float /*x*/, float /*y*/) {}
    virtual void EmptyHook() {}
    virtual bool LoadImages();
    virtual void Flip(float axisX, float axisY, bool horizontal, bool apply);
    virtual void SetPosition(float /*x*/, float /*y*/) {}
    virtual void Translate(float dx, float dy);
    virtual void SetVelocity(float /*vx*/, float /*vy*/) {}
    virtual void OnPegChanged(bool /*pegPresent*/) {}
    virtual void FreeGeneratedImage();
    virtual void Update();
    virtual void InterpolateDraw(float fraction);
    virtual void ResetPrevPosition() {}
    virtual void OnBallHit(Ball* /*ball*/) {}
    virtual Vector2 GetCenter() const;
    virtual float GetX() const;
    virtual float GetY() const;
    virtual bool CanCollideWith(PhysObj* other);
    virtual void SetActive(bool on);

    // Drawing: the editor's overlays, the back pass (shadows, glows), the object and its peg's overlay.
    virtual void DrawMoverPath(Graphics& g);
    virtual void DrawEditOutline(Graphics& g);
    virtual void DrawEditHandles(Graphics& /*g*/) {}
    virtual void DrawBack(Graphics& /*g*/) {}
    virtual void Draw(Graphics& /*g*/) {}
    virtual void DrawPegInfo(Graphics& g);

    // Shapes that the classes of later levels bring (polygons and holes) answer the ball through these.
    // A polygon's swept test: like the line test, a hit only below the limit t, which it lowers.
    virtual bool TestBallShape(const Vector2& /*p*/, const Vector2& /*v*/, float /*r*/, float& /*t*/,
                               ContactInfo& /*contact*/)
    {
        return false;
    }
    // A hole's capture test; reports a capture through the contact callback itself.
    virtual bool ContainsBall(Ball* /*ball*/) { return false; }
    // Where a hole sends the ball it captures, or none.
    virtual PhysObj* GetWarpTarget() const { return nullptr; }

    void SetCollidableAndVisible(bool on);
    void SetMover(Mover* mover);
    void EnsureMover();
    static void LinkMover(PhysObj* leader, PhysObj* follower);
    float GetAnchorX() const;
    float GetAnchorY() const;
    float PredictMoverX(int32_t stepsAhead);
    void SetPeg(bool on);
    void SetPegType(int32_t type);
    int32_t GetEditFlags() const;
    bool HasEditFlags(int32_t mask) const;
    void UpdateFromMover();
    void SetMoverStep(int32_t step);
    void AdvanceMover(float phase, bool apply);
    static bool BoundsOverlap(const PhysObj& a, const PhysObj& b);
    // The image path that LoadImages asks for: a bare name lies under "images/levels/". Empty for a
    // name that is absolute or climbs out of the data folders ("..").
    static std::string ResolveImagePath(const std::string& name);
    // The object's image centred on (x, y) plus the image offset, turned by imagerot plus extraRot.
    void DrawImageAt(Graphics& g, Image* image, float x, float y, float extraRot, bool mirrored,
                     bool subPixel);
    // The part of the loaded image that a fade shows at fraction f (mode: the grow type).
    void DrawImagePart(Graphics& g, int32_t mode, float x, float y, float extraRot, bool subPixel, float f);
    // The editor's 3 x 3 handle square, its top-left one unit up and left of the point.
    static void DrawHandleSquare(Graphics& g, float x, float y);

    int32_t GetShapeKind() const { return mShapeKind; }
    int32_t GetSerial() const { return mSerial; }
    Mover* GetMover() const { return mMover.Get(); }
    PegInfo* GetPeg() const { return mPeg.Get(); }

    // Reset of the fields that every record carries afresh.
    void ResetRecordFields();

    int32_t mShapeKind = SHAPE_NONE;
    float mLeft = 0.0f;
    float mTop = 0.0f;
    float mRight = 0.0f;
    float mBottom = 0.0f;
    bool mCollidable = true;
    bool mVisible = true;
    bool mMoving = true;
    bool mBackground = false;
    bool mForeground = false;
    bool mForeground2 = false;
    bool mBaseObj = false;
    bool mBallStopReset = false;
    bool mDrawSort = false;
    bool mDrawFloat = false;
    bool mSubPixel = false;
    bool mImagePresent = false;
    bool mSimulationCopy = false;
    bool mDrawShadow = true;
    float mBouncy = 0.0f;
    float mRolly = 0.0f;
    float mMaxBounceVel = 0.0f;
    uint32_t mSolidColor = 0;
    uint32_t mOutlineColor = 0xFFFFFF;
    RefPtr<Mover> mMover;
    int32_t mMoverStep = 0;
    int32_t mMoverRun = 0;
    int32_t mSound = 0;
    int32_t mSerial = 0;
    // The Board's stable order of its objects (list order, renumbered after loads and reorders); the
    // rules order their peg sets by it instead of by address.
    int32_t mOrderKey = 0;
    std::string mId;
    std::string mLogic;
    std::string mImage;
    int32_t mSubId = 0;
    MemoryImage* mLoadedImage = nullptr;
    float mImageDx = 0.0f;
    float mImageDy = 0.0f;
    float mImageRot = 0.0f;
    bool mOwnsImage = false;
    int32_t mRemoval = 0;
    // Shown by the level's introduction yet; the rules reveal the pegs one by one (not saved).
    bool mRevealed = true;
    int32_t mFlipperFlags = 0;
    RefPtr<PegInfo> mPeg;
    int32_t mEditorSelection = 0;
    int32_t mEditorHandle = 0;
    int32_t mEditorGroupNumber = 0;
    bool mEditorGroupFlag = false;
    bool mEditorMark = false;

protected:
    // Zones with a size (holes, emitters): the box of width x height around a centre, halves as floats.
    void SetBoxAround(float cx, float cy, int32_t width, int32_t height);
    // "poly_width" and "poly_height" of such a zone, limited to 1 .. 100000; a write passes both sizes
    // to apply. False for any other key.
    template <class Apply> bool HandleZoneSizeKey(const std::string& key, int32_t w, int32_t h, Apply apply)
    {
        if (key != "poly_width" && key != "poly_height")
            return false;
        ValIntRange(key == "poly_width" ? w : h, 1, 100000);
        if (IsSetRequest())
            apply(w, h);
        return true;
    }
    bool HandleAlign(bool set);
    bool HandlePegKey(const std::string& key, bool set);
    bool HandleMoverKey(const std::string& key, bool set);
};

} // namespace Lumo
