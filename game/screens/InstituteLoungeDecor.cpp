/*
 * Furnishes the lounge with decors, which are the trophies for the profile's milestones and the
 * stages' decals. UpdateTrophyRoom rebuilds mDecors, marks what the profile has not seen before
 * and sorts by layer. UpdateDecors then works out the hover and advances glow, curves, fades and
 * sparkles, UpdateDecorHint turns the hover into a bubble, and DrawDecors paints the list. The
 * sorted order serves two ends: drawing runs forward, so later decors lie on top, and hover tests
 * run backward, so the topmost is found first.
 */
#include "game/data/PlayerInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/data/StageInfo.h"
#include "game/data/StageMgr.h"
#include "game/look/ImageMgr.h"
#include "game/screens/InstituteLounge.h"
#include "game/screens/LoungeHost.h"
#include "graphics/DrawMode.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include "widgets/WidgetManager.h"
#include <algorithm>
#include <cstdio>
#include <set>

namespace Lumo {

namespace {

constexpr const char* STRIP_CURVE = "b+0,1,0,1,#### ;####       z~P##j~P##";

// Sparkles over the announced object's rectangle for the announcement's run.
std::unique_ptr<SparkleField> MakeAnnouncementSparkle(const LoungeDecor& decor)
{
    auto field = std::make_unique<SparkleField>();
    field->mImageIds = {IMAGE_TROPHY_PARTICLE1_ID, IMAGE_TROPHY_PARTICLE2_ID, IMAGE_TROPHY_PARTICLE3_ID,
                        IMAGE_TROPHY_PARTICLE4_ID, IMAGE_TROPHY_PARTICLE5_ID, IMAGE_TROPHY_PARTICLE6_ID};
    field->mRate.SetCurve("b+0,1,0,1,####  K[5|U   ^gl4>   v#C<v");
    field->mCenterX = static_cast<float>(decor.mHoverX + decor.mHoverWidth / 2);
    field->mCenterY = static_cast<float>(decor.mHoverY + decor.mHoverHeight / 2);
    field->mWidth = decor.mHoverWidth;
    field->mHeight = decor.mHoverHeight;
    field->mEllipse = false;
    field->mAdditive = true;
    field->mFieldAlpha = 1;
    field->mDuration = LoungeDecor::SPARKLE_TICKS;
    // The decor's own density scales a small base rate: 0.1 gives 0.000008, and 0 gives no density
    // at all.
    field->mDensity = decor.mSparkleDensity * 0.00008;
    return field;
}

// The hover rectangle is in lounge coordinates, and the offset leads from the picture's corner to
// it. Kind 1 hovers at 472, 222 with offset 7, 50, so its picture is drawn at 465, 172.
struct TrophyPlace
{
    int kind;
    int hoverX, hoverY, hoverW, hoverH;
    int offsetX, offsetY;
    const char* text;
};

// AddTrophies indexes this by kind, so row and kind must agree. Row 0 has no text because
// TabardText composes it.
constexpr TrophyPlace TROPHIES[4] = {
    {0, 324, 162, 0, 0, 7, 19, nullptr},
    {1, 472, 222, 42, 85, 7, 50, "For clearing all levels, this shinier trophy!"},
    {2, 428, 378, 144, 130, 20, 3, "For beating all challenges, this shinest trophy!"},
    {3, 318, 243, 42, 78, 13, 55, "For acing all levels, this trophy!"},
};

// Milestone 0 is not counted, since the tabard that carries this text appears only once it is
// reached.
std::string TabardText(const PlayerInfo& profile)
{
    int missing = 0;
    for(int kind : {3, 1, 2})
        if(!profile.mMilestones[kind])
            ++missing;
    if(missing == 0)
        return "All trophies located! You are maximum!";
    const char* which = missing == 1 ? "trophy final" : missing == 2 ? "other trophies two" : "other trophies three";
    char text[128];
    std::snprintf(text, sizeof(text), "Glorious completing! But can you locate %s?", which);
    return text;
}

// An empty text gives null, which DrawDecors reads as no offset, or for alpha as fully opaque.
std::unique_ptr<CurvedVal> MakeLoopCurve(const std::string& text)
{
    if(text.empty())
        return nullptr;
    auto curve = std::make_unique<CurvedVal>();
    curve->SetCurve(text);
    curve->SetRangeMode(CurvedVal::RANGE_LOOP);
    return curve;
}

} // namespace

// Releases what the decor owns. mImage is left alone because the picture belongs to others.
void LoungeDecor::Free(LoungeDecor& decor)
{
    decor.mSparkle.reset();
    decor.mAlphaCurve.reset();
    decor.mXCurve.reset();
    decor.mYCurve.reset();
    decor.mName.clear();
    decor.mText.clear();
}

void InstituteLounge::ClearDecors()
{
    for(auto& decor : mDecors)
        LoungeDecor::Free(*decor);
    mDecors.clear();
}

void InstituteLounge::AddTrophies(const PlayerInfo& profile)
{
    // The order 0, 3, 1, 2; layers count up in that order among the milestones the profile has.
    int layer = 1000;
    for(int kind : {0, 3, 1, 2})
    {
        if(!profile.mMilestones[kind])
            continue;
        const TrophyPlace& place = TROPHIES[kind];
        auto decor = std::make_unique<LoungeDecor>();
        // The name is also the key kept in the profile's mLoungeFinds, so a changed name would be
        // announced as a new find.
        decor->mName = "Trophy:" + std::to_string(kind);
        decor->mKind = kind;
        decor->mLayer = layer++;
        decor->mHoverX = place.hoverX;
        decor->mHoverY = place.hoverY;
        decor->mHoverWidth = place.hoverW;
        decor->mHoverHeight = place.hoverH;
        decor->mX = place.hoverX - place.offsetX;
        decor->mY = place.hoverY - place.offsetY;
        decor->mImage = kind == 0 ? IMAGE_MM_TABARD : GetTrophyKindImage(kind);
        decor->mText = kind == 0 ? TabardText(profile) : place.text;
        if(kind == 0)
        {
            decor->mSparkleDensity = 0;
            auto strip = std::make_unique<LoungeDecor>();
            // UpdateTrophyRoom compares this exact name to start the banner, so the two strings
            // must stay the same.
            strip->mName = "Trophy:0-anim";
            strip->mKind = 0;
            // The strip shares the tabard's layer and is added after it, so the stable sort keeps
            // it on top.
            strip->mLayer = decor->mLayer;
            strip->mText = decor->mText;
            strip->mHoverX = 361;
            strip->mHoverY = 196;
            strip->mHoverWidth = 108;
            strip->mHoverHeight = 184;
            strip->mX = 354;
            strip->mY = 170;
            strip->mImage = IMAGE_MM_TABARD_STRIP;
            strip->mSparkleDensity = 0.1f;
            strip->mAnimated = true;
            // 0.2 cells a tick means a new cell every five ticks.
            strip->mAnimationRate = 0.2f;
            // Pushed only now because the strip copies its layer and text from decor, which is
            // null after the move.
            mDecors.push_back(std::move(decor));
            mDecors.push_back(std::move(strip));
            continue;
        }
        mDecors.push_back(std::move(decor));
    }
}

void InstituteLounge::UpdateTrophyRoom(bool animate)
{
    ClearDecors();
    PlayerInfo* profile = mHost.GetProfile();
    if(profile)
        AddTrophies(*profile);

    std::set<int> decalStages;
    std::vector<std::pair<LoungeDecor*, int>> decals;
    if(StageMgr* stages = mHost.GetStages())
        for(int s = 0; s < static_cast<int>(stages->GetStages().size()); ++s)
            for(const StageDecal& decal : stages->GetStages()[static_cast<size_t>(s)]->mDecals)
            {
                // A picture that cannot be had ends this stage's decals; the next stage goes on as
                // usual.
                Image* image = mImageMgr->GetImage(decal.mImage, nullptr, true);
                if(!image)
                    break;
                auto decor = std::make_unique<LoungeDecor>();
                decor->mName = "Decal:" + decal.mImage + std::to_string(decal.mLayer);
                decor->mImage = image;
                decor->mX = decal.mX;
                decor->mY = decal.mY;
                decor->mHoverX = decal.mHoverX;
                decor->mHoverY = decal.mHoverY;
                decor->mHoverWidth = decal.mHoverWidth;
                decor->mHoverHeight = decal.mHoverHeight;
                decor->mText = decal.mText;
                decor->mLayer = decal.mLayer;
                decor->mSparkleDensity = decal.mEmitRateMod;
                // The stage index as group makes a stage's decals light up together under the
                // pointer.
                decor->mGroup = s;
                decor->mAlphaCurve = MakeLoopCurve(decal.mCurves[0]);
                decor->mXCurve = MakeLoopCurve(decal.mCurves[1]);
                decor->mYCurve = MakeLoopCurve(decal.mCurves[2]);
                decalStages.insert(s);
                decals.emplace_back(decor.get(), s);
                mDecors.push_back(std::move(decor));
            }

    if(animate && profile)
        for(auto& decor : mDecors)
        {
            std::vector<std::string>& finds = profile->mLoungeFinds;
            if(std::find(finds.begin(), finds.end(), decor->mName) != finds.end())
                continue;
            // Noted at once, so a later call does not announce it again, whether or not the
            // animation is watched to its end.
            finds.push_back(decor->mName);
            profile->mDirty = true;
            if(decor->mGroup < 0)
                decor->mFade = -0.2f;
            else
            {
                // Stages appear one after another, ranked among those that have decals; the set is
                // complete and sorted by now. Ranks 0 and 1 start at -0.2, rank 2 at -(1 + 0.2) =
                // -1.2 and rank 3 at -2.2. UpdateDecors adds 0.005 a tick, so each whole unit is a
                // wait of 200 ticks.
                const int rank = static_cast<int>(std::distance(decalStages.begin(), decalStages.find(decor->mGroup)));
                decor->mFade = -(static_cast<int>(0.8 * rank) + 0.2f);
            }
            if(decor->mName == "Trophy:0-anim")
                mBannerTick = 0;
            if(decor->HasHoverRect())
                decor->mSparkle = MakeAnnouncementSparkle(*decor);
        }
    // Comes after the announcements; being stable, it leaves decors of equal layer in the order
    // they were added.
    std::stable_sort(mDecors.begin(), mDecors.end(),
                     [](const auto& a, const auto& b) { return a->mLayer < b->mLayer; });
}

void InstituteLounge::UpdateDecors()
{
    const IntPoint pointer = GetPointer();
    const int px = pointer.mX;
    const int py = pointer.mY;
    for(auto& decor : mDecors)
        decor->mHovered = false;
    // Only the topmost decor under the pointer counts, and its group joins it. With hovering
    // disabled the flags stay cleared and the glow dies down.
    if(mDecorHoverEnabled)
        for(auto it = mDecors.rbegin(); it != mDecors.rend(); ++it)
            if((*it)->Contains(px, py))
            {
                const int group = (*it)->mGroup;
                (*it)->mHovered = true;
                if(group != -1)
                    for(auto& other : mDecors)
                        if(other->mGroup == group)
                            other->mHovered = true;
                break;
            }
    const bool sliding = mHost.IsSliding();
    for(auto& decor : mDecors)
    {
        // From nothing to full glow takes about 25 ticks.
        decor->mGlow = std::clamp(decor->mGlow + (decor->mHovered ? 0.04f : -0.04f), 0.0f, 1.0f);
        for(CurvedVal* curve : {decor->mAlphaCurve.get(), decor->mXCurve.get(), decor->mYCurve.get()})
            if(curve)
                curve->Step();
        // During a slide glow and curves go on, but fades and sparkles wait, so no part of an
        // announcement is used up before the screen has arrived.
        if(sliding)
            continue;
        decor->mFade = std::min(decor->mFade + 0.005f, 1.0f);
        // Sparkles start as the fade passes -0.2, about 40 ticks before the decor begins to show
        // at 0.
        if(decor->mSparkle && decor->mFade > -0.2f)
        {
            // A false return ends the sparkle and frees it. The sound comes once for each sparkle,
            // at its tenth tick.
            if(!decor->mSparkle->Update())
                decor->mSparkle.reset();
            else if(decor->mSparkle->mTick == 10)
                mHost.PlaySound(SOUND_DECAL_WIN);
        }
    }
}

// Relies on the flags UpdateDecors has set. As a whole group is flagged, the text is that of its
// topmost decal, even if the pointer is on a lower one. With nothing hovered the welcome returns,
// unless a character is hovered, whose hint is then left standing.
void InstituteLounge::UpdateDecorHint()
{
    for(auto it = mDecors.rbegin(); it != mDecors.rend(); ++it)
        if((*it)->mHovered)
        {
            UpdateHintText(-1, (*it)->mText, 20, false);
            return;
        }
    if(!mCharacterHovered)
        UpdateHintText(0, std::string(), 20, false);
}

void InstituteLounge::DrawDecors(Graphics* g)
{
    const bool is3D = g->mIs3D;
    for(const auto& decor : mDecors)
    {
        Image* image = decor->mImage;
        if(!image)
            continue;
        // mFade counts only for decors with an alpha curve; others are opaque from the start. A
        // curve value of 1 at fade 0.5 gives 127 of 255, and a negative fade gives 0.
        float alpha = decor->mAlphaCurve
                          ? static_cast<float>(decor->mAlphaCurve->GetValue()) * std::clamp(decor->mFade, 0.0f, 1.0f)
                          : 1.0f;
        alpha *= mSceneAlpha;
        const int x = static_cast<int>(decor->mX + (decor->mXCurve ? decor->mXCurve->GetValue() : 0));
        const int y = static_cast<int>(decor->mY + (decor->mYCurve ? decor->mYCurve->GetValue() : 0));
        if(alpha != 1)
        {
            g->SetTintImages(true);
            g->SetColor(Color(255, 255, 255, static_cast<int>(alpha * 255)));
        }
        const bool strip = image == IMAGE_MM_TABARD_STRIP;
        int column = 0, row = 0;
        if(decor->mAnimated)
        {
            // The floor of 1 here and below keeps the remainder and the division from a zero
            // divisor. With 4 columns, cell 6 is column 2 of row 1.
            const int cells = std::max(1, image->mNumRows * image->mNumCols);
            const int cell = static_cast<int>(mTick * decor->mAnimationRate) % cells;
            column = cell % std::max(1, image->mNumCols);
            row = cell / std::max(1, image->mNumCols);
            const bool clipped = strip && mBannerTick >= 0 && mBannerLength > 0 &&
                                 (is3D ? mBannerCurve.GetValue() >= 0 : mBannerTick < 300);
            if(clipped)
            {
                mStripCurve.SetCurve(STRIP_CURVE);
                const double s = mStripCurve.Evaluate(static_cast<double>(mBannerTick) / mBannerLength);
                // While the banner runs, the strip is uncovered from the top. At s = 0.5 that
                // shows 105 rows with 3D and 115 without.
                g->SetClipRect(x, y, image->GetCellRect(0).mWidth, static_cast<int>(s * (is3D ? 210 : 230)));
            }
            g->DrawImageCell(image, x, y, column, row);
            // A clip left in place would cut off the decors drawn after this one.
            if(clipped)
                g->ClearClipRect();
        }
        else
            g->DrawImage(image, x, y);
        if(decor->mGlow != 0)
        {
            // The glow is the same picture added on top, with at most 180 of 255: glow 0.5 on an
            // opaque decor gives 90. The strip glows only while the banner is not running, and
            // other animated decors get none.
            g->SetDrawMode(DrawMode::Additive);
            g->SetTintImages(true);
            g->SetColor(Color(255, 255, 255, static_cast<int>(alpha * 180 * decor->mGlow)));
            if(!decor->mAnimated)
                g->DrawImage(image, x, y);
            else if(strip && mBannerTick < 0)
                g->DrawImageCell(image, x, y, column, row);
            g->SetTintImages(false);
            g->SetDrawMode(DrawMode::Normal);
        }
        // Tint and colour are reset because an opaque decor sets neither and would otherwise
        // inherit the last one's alpha.
        g->SetTintImages(false);
        g->SetColor(Color(255, 255, 255));
    }
}

} // namespace Lumo
