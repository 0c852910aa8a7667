/*
 * Keeps the floating texts: hands them out, steps them, and reads and writes their record. AddText
 * gives a text a fresh id, the caller fills in its fields, and SetText then splits and measures
 * the lines. The manager's Update ages the texts, advances their scale, spin and position, and
 * drops those whose own Update returns false. Sync uses one field sequence for both reading and
 * writing, so its order is the stored format. After reading it checks the values, and the manager
 * takes the new texts over only when the whole list has come through.
 */
#include "game/fx/FloatingTextMgr.h"
#include "foundation/DataSync.h"
#include "game/physics/GameHelpers.h"
#include "game/fx/GameResources.h"
#include "game/physics/PhysObjFactory.h"
#include "graphics/Font.h"
#include <algorithm>
#include <numbers>

namespace Lumo {

FloatingText::FontLookup FloatingText::gFont = [](int fontId) { return GameFontById(fontId); };
// The font is looked up through gFont at the time of the call, so replacing gFont changes the
// measuring and the line spacing too.
FloatingText::Measure FloatingText::gMeasure = [](int fontId, const std::string& line, bool colorCodes) {
    return MeasureLine(gFont(fontId), line, colorCodes);
};
FloatingText::Spacing FloatingText::gLineSpacing = [](int fontId) {
    Font* font = gFont(fontId);
    return font != nullptr ? font->GetLineSpacing() : 0;
};

// The constructor relies on this for its starting values, and Sync for the fields an older record
// lacks. A new field without an initialiser must be set here too.
void FloatingText::Reset()
{
    mImage.reset();
    mLines.clear();
    mLineWidths.clear();
    mScaleKeys.clear();
    mPath.clear();
    mTextHeight = mTextWidth = mHAlign = mVAlign = 0;
    mId = mFontId = mColor = mShadowColor = mEndTick = mAge = mBlink = mFadeIn = mFadeOut = mLayer = 0;
    mX = mY = mVx = mVy = 0.0f;
    mScale = 1.0f;
    mAngle = mSpin = 0.0f;
    mBox = mColorCodes = false;
    mSpinTicks = 0;
    mMarker = mMarkerFromX = mMarkerToX = mMarkerY = 0;
    mFollow = nullptr;
    mFollowX = mFollowY = 0.0f;
}

// mFontId must be set before the call, because the widths and the height are measured with it.
// Changing the font afterwards leaves the old measurements until the next SetText.
void FloatingText::SetText(const std::string& text)
{
    mImage.reset();
    mLines.clear();
    mLineWidths.clear();
    // A caret switches the colour codes on; a text without one leaves the flag as the caller set
    // it.
    if (text.find('^') != std::string::npos)
        mColorCodes = true;
    size_t start = 0;
    // Empty pieces are kept: "A\n" gives "A" and an empty line, and an empty text gives one empty
    // line, so mLines always ends up with an entry.
    for (;;) {
        size_t nl = text.find('\n', start);
        mLines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    mTextWidth = 0;
    for (const std::string& line : mLines) {
        // One width per line, in the same order: DrawDirect looks them up by the line's index.
        mLineWidths.push_back(gMeasure(mFontId, line, mColorCodes));
        mTextWidth = std::max(mTextWidth, mLineWidths.back());
    }
    mTextHeight = static_cast<int32_t>(mLines.size()) * gLineSpacing(mFontId);
}

// Keys must be added in rising tick order, since Update stops at the first one that lies ahead. A
// key at tick 0 is applied at once, so a draw before the first Update already has its scale.
void FloatingText::AddScaleKey(int tick, float scale)
{
    mScaleKeys.push_back({scale, tick});
    if (tick == 0)
        mScale = scale;
}

void FloatingText::StartPath()
{
    if (mPath.empty())
        mPath.push_back({mX, mY, std::max(mAge, 0)});
}

// The duration counts from the end of the last point, or from the current age if that is later.
// Two points added at age 0 with 100 and 50 ticks get ticks 100 and 150.
void FloatingText::AddPathPoint(int x, int y, int ticks)
{
    StartPath();
    int32_t from = std::max(mPath.back().tick, mAge);
    mPath.push_back({static_cast<float>(x), static_cast<float>(y), ticks + from});
}

void FloatingText::AddPathPause(int ticks)
{
    // The path must have a point before the call below, because its arguments read mPath.back()
    // before AddPathPoint can start the path itself.
    StartPath();
    AddPathPoint(static_cast<int>(mPath.back().x), static_cast<int>(mPath.back().y), ticks);
}

// Remembers where the object is now. Update adds only the movement since then, so the text keeps
// its distance from the object instead of jumping onto it.
void FloatingText::Follow(PhysObj* object)
{
    mFollow = object;
    if (object != nullptr) {
        mFollowX = object->GetX();
        mFollowY = object->GetY();
    }
}

bool FloatingText::Update()
{
    mAge = CountUp(mAge);
    // A negative age is a delay: the text is kept, but it neither moves nor draws.
    if (mAge < 0)
        return true;
    // An mEndTick of 0 means no end. With 100, the text still lives at age 100 and is dropped at
    // 101.
    if (mEndTick != 0 && mAge > mEndTick)
        return false;
    if (mFollow.Get() != nullptr) {
        float fx = mFollow->GetX(), fy = mFollow->GetY();
        mX += fx - mFollowX;
        mY += fy - mFollowY;
        mFollowX = fx;
        mFollowY = fy;
    }
    if (mBlink != 0)
        --mBlink;
    // The scale runs in a straight line between keys, starting from 1 at tick 0: a single key of 2
    // at tick 50 gives 1.5 at age 25. Past the last key its scale holds. With keys present, a
    // value put straight into mScale is overwritten here.
    if (!mScaleKeys.empty()) {
        float prevScale = 1.0f;
        int32_t prevTick = 0;
        bool inside = false;
        for (const ScaleKey& key : mScaleKeys) {
            if (key.tick > mAge) {
                if (key.tick > prevTick) {
                    float f = static_cast<float>(int64_t{mAge} - prevTick) /
                              static_cast<float>(int64_t{key.tick} - prevTick);
                    mScale = (1.0f - f) * prevScale + f * key.scale;
                }
                inside = true;
                break;
            }
            prevScale = key.scale;
            prevTick = key.tick;
        }
        if (!inside)
            mScale = mScaleKeys.back().scale;
    }
    // After mSpinTicks the text goes on turning until the angle passes a full turn, or drops below
    // 0 for a backward spin. It is then set to exactly 0, so the text comes to rest upright and
    // this step is no longer entered.
    if (mAge < mSpinTicks || mAngle != 0.0f) {
        constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
        mAngle += mSpin;
        bool spinning = mAge < mSpinTicks;
        if (mAngle > TWO_PI)
            mAngle = spinning ? mAngle - TWO_PI : 0.0f;
        else if (mAngle < 0.0f)
            mAngle = spinning ? mAngle + TWO_PI : 0.0f;
    }
    bool onPath = false;
    if (mPath.size() > 1) {
        for (size_t i = 1; i < mPath.size(); ++i) {
            const PathPoint& target = mPath[i];
            // A leg that has ended is passed over; the first one still running sets the position.
            if (target.tick < mAge)
                continue;
            const PathPoint& prev = mPath[i - 1];
            int32_t t0 = i == 1 ? 0 : prev.tick;
            if (target.tick > t0) {
                float f = static_cast<float>(int64_t{mAge} - t0) / static_cast<float>(int64_t{target.tick} - t0);
                // In a pause the point is taken as it is, since blending two equal values may
                // round to a slightly different one.
                if (prev.x == target.x && prev.y == target.y) {
                    mX = target.x;
                    mY = target.y;
                } else {
                    mX = (1.0f - f) * prev.x + f * target.x;
                    mY = (1.0f - f) * prev.y + f * target.y;
                }
            }
            onPath = true;
            break;
        }
    }
    // The speed counts only while no leg is running, so a text with both follows its path first
    // and drifts on from its end.
    if (!onPath) {
        mX += mVx;
        mY += mVy;
    }
    return true;
}

void FloatingText::Sync(DataSync& stream)
{
    stream.SyncRecord([&](auto& sync) {
        // Versions that lack some of the fields below leave them at these defaults, for instance a
        // scale of 1 before version 20.
        if (sync.IsReading())
            Reset();
        const int version = sync.GetVersion();
        sync.SyncVector(mLines);
        sync.SyncVector(mLineWidths);
        sync.SyncLong(mTextHeight);
        sync.SyncLong(mTextWidth);
        sync.SyncByteSigned(mHAlign);
        sync.SyncByteSigned(mVAlign);
        for (int32_t* v : {&mId, &mFontId, &mColor, &mShadowColor, &mEndTick, &mAge, &mBlink})
            sync.SyncLong(*v);
        sync.SyncFloat(mX);
        sync.SyncFloat(mY);
        sync.SyncFloat(mVx);
        sync.SyncFloat(mVy);
        // These versions hold one more value here. It has to be passed over, or the fields after
        // it would be read from the wrong place.
        if (version >= 16 && version <= 25) {
            int ignored = 0;
            sync.SyncLong(ignored);
        }
        if (version >= 20) {
            sync.SyncVector(mScaleKeys, [](DataSync& s, ScaleKey& k) {
                s.SyncFloat(k.scale);
                s.SyncLong(k.tick);
            });
            sync.SyncVector(mPath, [](DataSync& s, PathPoint& p) {
                s.SyncFloat(p.x);
                s.SyncFloat(p.y);
                s.SyncLong(p.tick);
            });
            sync.SyncFloat(mScale);
        }
        if (version >= 26) {
            // When writing, the flags tell which optional fields follow; when reading, the stored
            // flags replace these values and decide what is read. Both directions must therefore
            // keep the same order.
            bool hasFadeIn = mFadeIn != 0, hasFadeOut = mFadeOut != 0, spinning = mSpin != 0.0f;
            bool hasMarker = mMarker != 0, following = mFollow.Get() != nullptr, hand = mMarker == 3;
            sync.SyncBool(hasFadeIn);
            sync.SyncBool(hasFadeOut);
            sync.SyncBool(spinning);
            sync.SyncBool(mBox);
            sync.SyncBool(mColorCodes);
            sync.SyncBool(hasMarker);
            sync.SyncBool(following);
            sync.SyncBool(hand);
            sync.ResetBits();
            if (hasFadeIn)
                sync.SyncLong(mFadeIn);
            if (hasFadeOut)
                sync.SyncLong(mFadeOut);
            if (hasMarker)
                sync.SyncByte(mMarker);
            if (following) {
                if (sync.IsReading())
                    mFollow = sync.template SyncPointer<PhysObjMaker>(static_cast<PhysObj*>(nullptr));
                else
                    sync.template SyncPointer<PhysObjMaker>(mFollow.Get());
                // The remembered position is stored with the pointer, so the first Update after
                // reading adds only what the object has moved since.
                sync.SyncFloat(mFollowX);
                sync.SyncFloat(mFollowY);
            }
            if (hand) {
                sync.SyncLong(mMarkerFromX);
                sync.SyncLong(mMarkerToX);
                sync.SyncLong(mMarkerY);
            }
            if (version >= 32)
                sync.SyncLong(mLayer);
            if (version >= 35 && spinning) {
                sync.SyncFloat(mAngle);
                sync.SyncFloat(mSpin);
                sync.SyncLong(mSpinTicks);
            }
        } else if (version >= 32) {
            sync.SyncLong(mLayer);
        }
        // The line widths index the lines when drawn: a record that disagrees is refused.
        if (sync.IsReading()) {
            // Ages and ticks are brought back to what play reaches, so the steps of Update stay in range.
            for (int32_t* v : {&mEndTick, &mAge, &mFadeIn, &mFadeOut, &mSpinTicks})
                *v = BoundTicks(*v);
            // A negative count would move away from 0 in Update, which takes one off per tick, so
            // it becomes 0 here.
            mBlink = std::clamp(mBlink, 0, RECORD_TICK_LIMIT);
            for (ScaleKey& key : mScaleKeys)
                key.tick = BoundTicks(key.tick);
            for (PathPoint& point : mPath)
                point.tick = BoundTicks(point.tick);
            // Positions, speeds, scales and angles become whole pixels when drawn.
            for (float v : {mX, mY, mVx, mVy, mScale, mFollowX, mFollowY, mAngle, mSpin})
                RequireCoordinate(v);
            for (const ScaleKey& key : mScaleKeys)
                RequireCoordinate(key.scale);
            for (const PathPoint& point : mPath) {
                RequireCoordinate(point.x);
                RequireCoordinate(point.y);
            }
            if (mLineWidths.size() != mLines.size())
                throw DataReaderException();
            // Only the font changes; the stored widths and height stay as read.
            if (!IsKnownFont(mFontId))
                mFontId = FloatingTextMgr::DEFAULT_FONT;
        }
    });
}

// The id after -1 is 1, so 0 is skipped there. The reference stays good while other texts come and
// go, as the list does not move its entries, but it ends when the text is removed or a record is
// read.
FloatingText& FloatingTextMgr::AddText()
{
    mIdCounter = mIdCounter == -1 ? 1 : mIdCounter + 1;
    FloatingText& text = mTexts.emplace_back();
    text.mId = mIdCounter;
    return text;
}

FloatingText* FloatingTextMgr::FindText(int32_t id)
{
    for (FloatingText& t : mTexts)
        if (t.mId == id)
            return &t;
    return nullptr;
}

void FloatingTextMgr::RemoveText(int32_t id)
{
    for (auto it = mTexts.begin(); it != mTexts.end(); ++it)
        if (it->mId == id) {
            // Erasing ends the iterator's validity, so the loop must be left at once. An unknown
            // id changes nothing.
            mTexts.erase(it);
            return;
        }
}

void FloatingTextMgr::Update()
{
    for (auto it = mTexts.begin(); it != mTexts.end();)
        it = it->Update() ? std::next(it) : mTexts.erase(it);
}

void FloatingTextMgr::Sync(DataSync& sync)
{
    if (!sync.IsReading()) {
        sync.SyncLong(mIdCounter);
        sync.SyncList(mTexts, [](DataSync& s, FloatingText& t) { t.Sync(s); });
        return;
    }
    // Read aside, so a damaged record leaves the texts as they were.
    int32_t counter = 0;
    std::list<FloatingText> texts;
    sync.SyncLong(counter);
    sync.SyncList(texts, [](DataSync& s, FloatingText& t) { t.Sync(s); });
    // Nothing of the manager is touched before this point. The counter comes along with the texts
    // so that new ids go on from the stored ones.
    mIdCounter = counter;
    mTexts.swap(texts);
}

} // namespace Lumo
