/*
 * Answers the editor's reads and writes of an object's named values. HandleEditVal tries its own
 * keys first, then passes "peg_" and "mover_" keys to the peg and the mover, which are made on the
 * first write and let go again when their type is 0. A key that nobody knows gives false, which
 * lets a derived class try it next.
 */
#include <cmath>

#include "game/physics/Mover.h"
#include "game/physics/PegInfo.h"
#include "game/physics/PhysObj.h"

namespace Lumo {

bool PhysObj::HandleEditVal(const std::string& key, bool set)
{
    if (key == "physobj_xpos" || key == "physobj_ypos") {
        const bool isX = key == "physobj_xpos";
        // A read counts as handled whatever SetRequestNumber returns, hence the "|| true".
        if (!set)
            return SetRequestNumber(isX ? GetAnchorX() : GetAnchorY()) || true;
        const float v = static_cast<float>(GetRequestNumber());
        // MoveTo needs both coordinates, so the one that was not asked for is passed back
        // unchanged.
        MoveTo(isX ? v : GetAnchorX(), isX ? GetAnchorY() : v);
        return true;
    }
    if (key == "physobj_align")
        return HandleAlign(set);

    struct BoolKey
    {
        const char* key;
        bool PhysObj::*member;
    };
    static const BoolKey FLAGS[] = {
        {"physobj_collidable", &PhysObj::mCollidable}, {"physobj_visible", &PhysObj::mVisible},
        {"physobj_drawshadow", &PhysObj::mDrawShadow}, {"physobj_moving", &PhysObj::mMoving},
        {"physobj_background", &PhysObj::mBackground}, {"physobj_ballstopreset", &PhysObj::mBallStopReset},
    };
    for (const BoolKey& k : FLAGS)
        if (key == k.key)
            return ValBool(this->*k.member);
    if (key == "physobj_bouncy")
        return ValFloat(mBouncy);
    if (key == "physobj_maxbouncevel")
        return ValFloat(mMaxBounceVel);
    if (key == "physobj_rolly")
        return ValFloat(mRolly);
    if (key == "physobj_solidcolor")
        return ValUInt(mSolidColor);
    if (key == "physobj_outlinecolor")
        return ValUInt(mOutlineColor);
    if (key == "physobj_id")
        return ValString(mId);
    if (key == "physobj_logic")
        return ValString(mLogic);
    // Sound and flipper bits are stored as one byte each.
    if (key == "physobj_sound")
        return ValIntRange(mSound, 0, MAX_BYTE_FIELD);
    if (key == "physobj_subid")
        return ValInt(mSubId);
    if (key == "physobj_flipperflags")
        return ValIntRange(mFlipperFlags, 0, MAX_BYTE_FIELD);
    if (key == "physobj_image")
        return ValString(mImage);
    if (key == "physobj_imagedx")
        return ValFloat(mImageDx);
    if (key == "physobj_imagedy")
        return ValFloat(mImageDy);
    static const BoolKey DRAW_FLAGS[] = {
        {"physobj_foreground", &PhysObj::mForeground}, {"physobj_foreground2", &PhysObj::mForeground2},
        {"physobj_drawsort", &PhysObj::mDrawSort},     {"physobj_drawfloat", &PhysObj::mDrawFloat},
        {"physobj_baseobj", &PhysObj::mBaseObj},
    };
    for (const BoolKey& k : DRAW_FLAGS)
        if (key == k.key)
            return ValBool(this->*k.member);
    if (key == "physobj_imagerot") {
        // The editor works in degrees while the member holds radians.
        if (set)
            mImageRot = DegreesToRadians(GetRequestNumber());
        else
            SetRequestNumber(RadiansToDegrees(mImageRot));
        return true;
    }
    if (KeyStartsWith("peg_", key))
        return HandlePegKey(key, set);
    if (KeyStartsWith("mover_", key))
        return HandleMoverKey(key, set);
    return false;
}

bool PhysObj::HandleAlign(bool set)
{
    const float x = GetAnchorX();
    const float y = GetAnchorY();
    // Candidate anchors by alignment code: 0 stays put, 1 puts the left edge at 0, 2 puts the
    // anchor at 320, 3 puts the right edge at 640. An anchor of 100 in a box from 80 to 120 gives
    // 100, 20, 320 and 620. The vertical table does the same with a height of 480.
    const float hx[4] = {x, x - mLeft, 320.0f, 640.0f - (mRight - x)};
    const float hy[4] = {y, y - mTop, 240.0f, 480.0f - (mBottom - y)};
    if (set) {
        // The horizontal code sits in bits 0 and 1, the vertical one in bits 4 and 5: 33 means
        // left edge and vertical middle.
        const int32_t v = TruncateToInt32(GetRequestNumber());
        const int xa = v & 3;
        const int ya = (v >> 4) & 3;
        MoveTo(hx[xa], hy[ya]);
        return true;
    }
    int xa = 0;
    int ya = 0;
    // A read finds the code whose anchor equals the present one exactly. The lowest match wins,
    // and 0 means that none fits.
    for (int i = 1; i <= 3 && xa == 0; i++)
        if (hx[i] == x)
            xa = i;
    for (int i = 1; i <= 3 && ya == 0; i++)
        if (hy[i] == y)
            ya = i;
    SetRequestNumber(ya * 16 + xa);
    return true;
}

bool PhysObj::HandlePegKey(const std::string& key, bool set)
{
    // The peg must exist before the key is forwarded, or a first write would have nothing to act
    // on.
    if (set && !mPeg)
        SetPeg(true);
    // A missing peg counts as type 0, so dropping a peg that already had type 0 is no change and
    // OnPegChanged stays quiet.
    const int32_t before = mPeg ? mPeg->mType : 0;
    const bool handled = ForwardEditVal(mPeg.Get(), this, key);
    if (handled && set && mPeg && mPeg->mType == 0 && !GetNotify())
        SetPeg(false);
    const int32_t after = mPeg ? mPeg->mType : 0;
    if (after != before)
        OnPegChanged(mPeg.Get() != nullptr);
    return handled;
}

bool PhysObj::HandleMoverKey(const std::string& key, bool set)
{
    if (set && !mMover)
        EnsureMover();
    const bool handled = ForwardEditVal(mMover.Get(), this, key);
    // A mover of type 0 is still kept while it has a link.
    if (handled && set && mMover && mMover->mType == 0 && !mMover->GetLink() && !GetNotify())
        mMover.Release();
    return handled;
}

void PhysObj::SetBoxAround(float cx, float cy, int32_t width, int32_t height)
{
    // Dividing as floats keeps odd sizes centred: a width of 5 around 10 spans 7.5 to 12.5.
    const float hw = static_cast<float>(width) / 2.0f;
    const float hh = static_cast<float>(height) / 2.0f;
    mLeft = cx - hw;
    mTop = cy - hh;
    mRight = cx + hw;
    mBottom = cy + hh;
}

} // namespace Lumo
