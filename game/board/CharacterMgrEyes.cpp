#include "foundation/DataSync.h"
#include "game/board/CharacterMgr.h"
#include "graphics/MemoryImage.h"
#include <algorithm>
#include <cmath>

namespace Lumo {

namespace {

constexpr int STATE_BALL_IN_PLAY = 2;
constexpr int STATE_COIN_TOSS = 4;
constexpr int STATE_ZEN_SEARCH = 10;

// One pupil's step towards its target: a jump when close, else half the way, between 0.5 and 3.
void MovePupil(float& x, float& y, float targetX, float targetY)
{
    float dx = targetX - x, dy = targetY - y;
    float distance = std::sqrt(dx * dx + dy * dy);
    if (distance < 1) {
        x = targetX;
        y = targetY;
        return;
    }
    float step = std::clamp(distance / 2, 0.5f, 3.0f);
    x += dx / distance * step;
    y += dy / distance * step;
}

} // namespace

void CharacterMgr::FrameOrigin(const Character& character, const CharacterFrame& frame, int& x0,
                               int& y0) const
{
    x0 = static_cast<int>(character.mPosX - frame.mSourceRect.mWidth / 2 + frame.mOffsetX);
    y0 = static_cast<int>(character.mPosY - frame.mSourceRect.mHeight / 2 + frame.mOffsetY);
}

void CharacterMgr::UpdateGaze(const CharacterGazeInput& in, bool force)
{
    if (in.mRulesState == STATE_ZEN_SEARCH)
        return;
    float x = in.mMouseX, y = in.mMouseY;
    bool keep = false;
    bool computerGaze = false;
    if (!in.mBallInPlay && in.mRulesState == STATE_BALL_IN_PLAY) {
        x = in.mLastBallX;
        y = in.mLastBallY;
    } else if (in.mRulesState == STATE_BALL_IN_PLAY) {
        x = in.mBallX;
        y = in.mBallY;
    } else if (in.mRulesState == 3 || in.mRulesState == STATE_COIN_TOSS) {
        x = in.mLastBallX;
        y = in.mLastBallY;
    } else if (in.mReplaying && !force) {
        keep = true;
    } else if (in.mComputerTurn) {
        if (in.mHasAimTarget) {
            x = in.mAimX;
            y = in.mAimY;
            computerGaze = true;
        } else if (!force) {
            keep = true;
        }
    }
    if (keep)
        return;

    if (in.mRulesState >= STATE_BALL_IN_PLAY && in.mRulesState <= STATE_COIN_TOSS) {
        mPointerOnCharacter = false;
    } else if (in.mDemoMode && !computerGaze) {
        mPointerOnCharacter = true;
    } else {
        mPointerOnCharacter = false;
        Character* character = GetCurrent();
        const CharacterFrame* frame = character ? character->CurrentFrame() : nullptr;
        if (frame != nullptr) {
            int x0, y0;
            FrameOrigin(*character, *frame, x0, y0);
            bool above = y <= y0 && x >= x0 - 150 && x <= x0 + 150;
            int left = static_cast<int>(x0 + frame->mEye1X - 50),
                top = static_cast<int>(y0 + frame->mEye1Y - 50);
            int right = static_cast<int>(x0 + frame->mEye2X + 50),
                bottom = static_cast<int>(y0 + frame->mEye1Y + 40);
            bool nearEyes = x >= left && x <= right && y >= top && y <= bottom;
            mPointerOnCharacter = above || nearEyes;
        }
    }
    mGazeX = x + in.mFieldX;
    mGazeY = y + in.mFieldY;
}

void CharacterMgr::UpdatePupilTarget(const Character& character, const CharacterFrame& frame,
                                     MemoryImage* pupil, float eyeX, float eyeY, float& targetX,
                                     float& targetY)
{
    int x0, y0;
    FrameOrigin(character, frame, x0, y0);
    float midX = x0 + (frame.mEye1X + frame.mEye2X) / 2, midY = y0 + (frame.mEye1Y + frame.mEye2Y) / 2;
    float dx = mGazeX - midX, dy = mGazeY - midY;
    float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0) {
        dx /= length;
        dy /= length;
    }
    if (std::fabs(dx) <= 0.1f && std::fabs(dy) <= 0.1f)
        return;
    int steps = 0;
    MemoryImage* overlay = frame.mOverlayImage;
    if (!mPointerOnCharacter && overlay != nullptr) {
        const Rect& area = frame.mOverlayRect;
        const uint32_t* bits = overlay->GetPixels();
        // The rectangle bounds the walk; the cap only guards against a degenerate direction.
        for (; steps < 4096; ++steps) {
            int ox = static_cast<int>(std::floor(eyeX + dx * steps - frame.mOverlayOffsetX));
            int oy = static_cast<int>(std::floor(eyeY + dy * steps - frame.mOverlayOffsetY));
            if (ox < 0 || oy < 0 || ox >= area.mWidth || oy >= area.mHeight)
                break;
            int px = area.mX + ox, py = area.mY + oy;
            if (bits == nullptr || px < 0 || py < 0 || px >= overlay->mWidth || py >= overlay->mHeight ||
                (bits[py * overlay->mWidth + px] >> 24) > 99)
                break;
        }
    }
    int half = pupil != nullptr ? pupil->mWidth / 2 : 0;
    float reach = std::max(0.0f, static_cast<float>(steps - half - 1));
    targetX = x0 + eyeX + dx * reach;
    targetY = y0 + eyeY + dy * reach;
}

void CharacterMgr::UpdateEyes(bool snap)
{
    Character* character = GetCurrent();
    const CharacterFrame* frame = character ? character->CurrentFrame() : nullptr;
    if (frame == nullptr)
        return;
    if (frame->mEye1X >= 0)
        UpdatePupilTarget(*character, *frame, character->mEyeImage, frame->mEye1X, frame->mEye1Y,
                          mPupil1TargetX, mPupil1TargetY);
    if (frame->mEye2X >= 0)
        UpdatePupilTarget(*character, *frame, character->mEyeImage2, frame->mEye2X, frame->mEye2Y,
                          mPupil2TargetX, mPupil2TargetY);

    const int count = character->FrameCount();
    const int last = count - 1;
    if (snap) {
        bool between = count > 2 && character->mCurrentFrame != 0 && character->mCurrentFrame != last;
        mTurnTimer = between ? character->mTweenSpeed : 20;
        mPupil1X = mPupil1TargetX;
        mPupil1Y = mPupil1TargetY;
        mPupil2X = mPupil2TargetX;
        mPupil2Y = mPupil2TargetY;
    } else {
        MovePupil(mPupil1X, mPupil1Y, mPupil1TargetX, mPupil1TargetY);
        MovePupil(mPupil2X, mPupil2Y, mPupil2TargetX, mPupil2TargetY);
    }

    if (count < 2 || mTurnTimer != 0 || mInTurn)
        return;
    int x0, y0;
    FrameOrigin(*character, *frame, x0, y0);
    int line = x0 + frame->mSourceRect.mWidth / 2;
    if (!snap)
        line += character->mTurnedToFirst ? character->mTurnLine : -character->mTurnLine;
    int next = line > mGazeX ? std::max(0, character->mCurrentFrame - 1)
                             : std::min(last, character->mCurrentFrame + 1);
    if (next == character->mCurrentFrame)
        return;
    character->mCurrentFrame = next;
    character->mTurnedToFirst = mGazeX < line;
    mInTurn = true;
    UpdateEyes(true);
    mInTurn = false;
}

void CharacterMgr::Update()
{
    for (int* timer : {&mTurnTimer, &mCounterBlink, &mPowerFlash})
        if (*timer > 0)
            --*timer;
    ++mTicks;
    mGlowAlpha = std::clamp(mGlowAlpha + (mGlowingEyes ? 0.1f : -0.1f), 0.0f, 1.0f);
    if (mFlyCountdown != 0) {
        --mFlyCountdown;
        Character* character = GetCurrent();
        if (mFlyCountdown > mFlyDuration - 5 && character != nullptr) {
            // The first steps of a fly-in hold the head still on its last frame.
            character->mCurrentFrame = std::max(0, character->FrameCount() - 1);
            mTurnTimer = 1;
            UpdateEyes(true);
            mTurnTimer = 0;
            return;
        }
    }
    UpdateEyes(false);
}

void CharacterMgr::TickTurnTimer()
{
    if (mTurnTimer > 0 && --mTurnTimer == 0)
        UpdateEyes(false);
}

bool CharacterMgr::UpdateFrame()
{
    Character* character = GetCurrent();
    if (character == nullptr)
        return false;
    int last = character->FrameCount() - 1;
    if (character->mCurrentFrame == 0 || character->mCurrentFrame >= last)
        return false;
    character->mCurrentFrame = character->mTurnedToFirst ? 0 : last;
    UpdateEyes(true);
    return true;
}

void CharacterMgr::ResetForGame()
{
    mTurnTimer = 0;
    mCounterBlink = 0;
    mPowerFlash = 0;
    mShownTurns = {-2, -2};
    mTicks = 0;
    mGlowingEyes = false;
    mGlowAlpha = 0;
}

void CharacterMgr::Sync(DataSync& sync)
{
    int32_t current = mCurrent;
    sync.SyncLong(current);
    if (sync.GetVersion() >= 39) {
        sync.SyncLong(mPowerFlash);
        sync.SyncLong(mCounterBlink);
    } else if (sync.IsReading()) {
        mPowerFlash = 0;
        mCounterBlink = 0;
    }
    if (sync.GetVersion() >= 48) {
        sync.SyncBool(mGlowingEyes);
        sync.ResetBits();
    }
    if (sync.IsReading()) {
        mTicks = 0;
        mShownTurns = {-2, -2};
        mGlowAlpha = mGlowingEyes ? 1.0f : 0.0f;
        // The index is taken modulo the cast, so a stored index beyond it still names a character; without
        // a cast it is kept as it came, so the record is written back as it was read.
        SelectCharacter(current);
        if (mCharacters.empty())
            mCurrent = current;
    }
}

void CharacterMgr::UpdatePowerIndicator(const PowerIndicatorInput& in)
{
    int count = -1;
    bool active = false;
    switch (in.mPower) {
    case 1:
    case 14:
        count = in.mTurns - (!in.mAiming && in.mTurns > 0 ? 1 : 0);
        active = count > 0;
        break;
    case 2:
    case 4:
    case 6:
        count = in.mTurns;
        active = count > 0;
        break;
    case 3:
    case 5:
    case 9:
        active = in.mGreenHit;
        break;
    case 7:
    case 12:
        count = in.mAiming ? in.mTurns : in.mTurns - 1;
        active = in.mStatusLabel;
        break;
    default:
        break;
    }
    mPowerActive = active;
    int player = std::clamp(in.mPlayer, 0, 1);
    if (count != mShownTurns[player]) {
        if (mShownTurns[player] != -2)
            StartCounterBlink();
        mShownTurns[player] = count;
    }
}

} // namespace Lumo
