#include "game/screens/InstituteLounge.h"
#include "game/app/PlayerInfo.h"
#include "game/app/ResourceBindings.h"
#include "game/fx/ImageMgr.h"
#include "game/screens/LoungeHost.h"
#include "graphics/Font.h"
#include "widgets/HyperlinkWidget.h"
#include "widgets/WidgetManager.h"
#include <algorithm>

namespace Lumo {

namespace {

constexpr const char* BANNER_CURVE = "b+0,1,0,1,####        %|P## |~P##";
constexpr int BUBBLE_APPEAR_TICKS = 20;
constexpr int BUBBLE_DISAPPEAR_TICKS = 40;

} // namespace

void LoungeBubble::Hide()
{
    if(mState == APPEARING || mState == SHOWN)
    {
        mState = DISAPPEARING;
        mTick = 0;
    }
}

void LoungeBubble::Update()
{
    ++mTick;
    if(mState == APPEARING && mTick >= BUBBLE_APPEAR_TICKS)
        mState = SHOWN;
    else if(mState == SHOWN && mShownTime >= 0 && mTick >= BUBBLE_APPEAR_TICKS + mShownTime)
        Hide();
    else if(mState == DISAPPEARING && mTick >= BUBBLE_DISAPPEAR_TICKS)
        mState = HIDDEN;
}

float LoungeBubble::GetAlpha() const
{
    switch(mState)
    {
    case APPEARING:
        return std::min(1.0f, static_cast<float>(mTick) / BUBBLE_APPEAR_TICKS);
    case SHOWN:
        return 1.0f;
    case DISAPPEARING:
        return std::max(0.0f, 1.0f - static_cast<float>(mTick) / BUBBLE_DISAPPEAR_TICKS);
    default:
        return 0.0f;
    }
}

TorchFlame GetTorchFlame(int t, int flame, float brightness)
{
    const int A = 666 + 18 * flame;
    const int B = 13727 + 371 * flame;
    const int C = 6327 + 171 * flame;
    const int D = 242 + 3 * flame;
    const int E = 2418 + 31 * flame;
    const int i = 37 + flame;
    TorchFlame result;
    result.alpha = static_cast<int>((((t / 7) * 1321 + E + (t / 6) * 773) % 53 + 201) * brightness);
    result.picture = i % 4 + 1;
    result.offsetX = C % 33;
    result.offsetY = B % 47;
    result.scaleX = ((((i + 3 * (t / 3)) / 18) * (D + 80)) % 11 + 100) / 75.0f * brightness;
    result.scaleY = (((7 * (t / 2 + A)) / 21 * D) % 7 + 29) / 26.0f * brightness;
    return result;
}

InstituteLounge::InstituteLounge(LoungeHost& host) : mHost(host)
{
    mWidth = 800;
    mHeight = 600;
    mHost.PlaySong(4000, true);
    mImageMgr = std::make_unique<ImageMgr>();

    mUserLink = new HyperlinkWidget(this);
    mUserLink->mId = 0;
    mUserLink->mLabel = "If this is not you, click here.";
    mUserLink->mColor = Color(0xff8200, 255);
    mUserLink->mOverColor = Color(0xc14100, 255);
    mUserLink->mUnderlineSize = 0;
    mUserLink->mUnderlineOffset = 1;
    mUserLink->mDoFinger = true;
    int width = 200;
    int height = 24;
    if(FONT_PLAIN2)
    {
        mUserLink->SetFont(FONT_PLAIN2);
        width = FONT_PLAIN2->MeasureString(mUserLink->mLabel);
        height = FONT_PLAIN2->GetHeight() + 8;
    }
    mUserLink->Resize(170 - width / 2, 29, width, height);
    mUserLink->SetVisible(false);
    mUserLink->Move(275, 125);
    AddWidget(mUserLink);
    for(int i = 0; i < 4; ++i)
        mHairFlames.push_back(std::make_unique<ShapeParticleEmitter>());
    SetupEmitters();
}

InstituteLounge::~InstituteLounge()
{
    mBubbles.clear();
    mHairFlames.clear();
    mImageMgr.reset();
    ClearDecors();
    RemoveAllWidgets(true, false);
    mUserLink = nullptr;
}

bool InstituteLounge::ShowsGlimmix()
{
    const PlayerInfo* profile = mHost.GetProfile();
    return profile && profile->mAdventureCompletions > 0;
}

bool InstituteLounge::ShowsTamble()
{
    const PlayerInfo* profile = mHost.GetProfile();
    return profile && profile->mAdventureCompletions == 0;
}

void InstituteLounge::Update() { UpdateLounge(); }

IntPoint InstituteLounge::GetPointer()
{
    if(!mManager)
        return {-1, -1};
    return {mManager->mLastMouseX - mX, mManager->mLastMouseY - mY};
}

void InstituteLounge::UpdateLounge()
{
    mBannerCurve.SetCurve(BANNER_CURVE);
    if(mShowEffects)
        mRingAlpha = std::clamp(mRingAlpha + (mRingWanted ? 0.1f : -0.1f), 0.0f, 1.0f);
    // The 2D display shows no particles: without 3D nothing of them runs, and the banner tick runs on
    // until the trophy room restarts it.
    const bool is3D = mHost.Is3D();
    if(is3D)
        UpdateEffects();
    if(mBannerTick >= 0)
        ++mBannerTick;
    if(is3D)
        UpdateBannerFlames();
    Widget::Update();
    MarkDirty();
    const bool linkShown = mHost.GetProfile() != nullptr && mHintId == 0;
    if(mUserLink->mVisible != linkShown)
    {
        mUserLink->SetVisible(linkShown);
        MarkDirty();
    }
    UpdateDecors();
    UpdateBubbles();
    ++mTick;
}

void InstituteLounge::UpdateBubbles()
{
    for(auto it = mBubbles.begin(); it != mBubbles.end();)
    {
        LoungeBubble& bubble = **it;
        bubble.Update();
        if(bubble.mState == LoungeBubble::HIDDEN)
        {
            it = mBubbles.erase(it);
            continue;
        }
        if(std::next(it) != mBubbles.end())
            bubble.Hide();
        if(bubble.mWelcome)
            mUserLink->mColor = Color(0xff8200, static_cast<int>(bubble.GetAlpha() * 255));
        ++it;
    }
}

void InstituteLounge::MouseDown(int x, int y, int clickCount)
{
    // Clicks are dropped, not queued, while the scene fades.
    if(mSceneAlpha == 1.0f)
        Widget::MouseDown(x, y, clickCount);
}

void InstituteLounge::ButtonReleased(int id)
{
    if(id != 0)
        return;
    mHost.PlaySound(SOUND_BUTTON1);
    mHost.ShowUserDialog();
}

void InstituteLounge::HideAllBubbles()
{
    for(auto& bubble : mBubbles)
        bubble->Hide();
}

namespace {

struct HintTopic
{
    int id;
    int ring;
    const char* tamble;
    const char* other;
};

constexpr HintTopic HINT_TOPICS[] = {
    {1, 0xffff00, nullptr, nullptr},
    {2, 0xff8831, "Play individual levels that you have unlocked in Adventure!",
     "Play individual levels unlocked through Adventuring!"},
    {3, 0x6db9f2, "Play against a friend or the computer in this two player mode!",
     "Two-player mode versus friend or computer!"},
    {4, 0xed4a3f, "Complete all of these extra difficult\nchallenges to earn an astounding\ntrophy!",
     "Boost Pinzo trophy ownership factor with super extra challenging\nchallenges!"},
    {6, 0x00ffff, "View instant replays\nthat you've saved!", "View instant replays for ongoing satisfactions!"},
    {7, 0x00ffff, "Set options like sound volume\nand colorblind mode.\nHelp is also available here.",
     "Change sound volume\nand colorblind mode.\nAlso Help section!"},
    {8, 0xff00ff, "See you again soon!", "Return soon when able!"},
    {9, 0x00ffff, "Check your progress\nthrough the game.", "Examine progressions\nthrough game!"},
    {11, 0xffff00, "Clicking at me brings more questing joyness!", "Clicking at me brings more questing joyness!"},
};

const HintTopic* FindTopic(int id)
{
    for(const HintTopic& topic : HINT_TOPICS)
        if(topic.id == id)
            return &topic;
    return nullptr;
}

} // namespace

std::string InstituteLounge::GetHintText(int id)
{
    const HintTopic* topic = FindTopic(id);
    if(!topic)
        return std::string();
    const bool tamble = ShowsTamble();
    if(id != 1)
        return tamble ? topic->tamble : topic->other;
    const PlayerInfo* profile = mHost.GetProfile();
    const int s = profile ? profile->mAdventureStage : 0;
    const int l = profile ? profile->mAdventureLevel : 0;
    const bool completed = profile && profile->mAdventureCompletions > 0;
    if(s == -1 && !completed)
        return "New to Pinzo?\nClick here to start your adventure!";
    if((s > 0 && s < 2) || l > 0)
    {
        const char* format = tamble ? "Continue your adventure on\nStage %d-%d!" : "Continue your adventuring on\nStage %d-%d!";
        char text[96];
        std::snprintf(text, sizeof(text), format, s + 1, l + 1);
        return text;
    }
    return tamble ? "Start a new Adventure!\nCan you get a high score?" : "Begin new Adventure!\nReach for high scoring!";
}

LoungeBubble* InstituteLounge::UpdateHintText(int id, const std::string& text, int delay, bool force)
{
    if(!force)
    {
        if((text.empty() && id == mHintId) || (!text.empty() && text == mHintText))
            return nullptr;
        if(mHintDelayCount < delay)
        {
            ++mHintDelayCount;
            return nullptr;
        }
    }
    mHintDelayCount = 0;
    HideAllBubbles();
    const PlayerInfo* profile = mHost.GetProfile();
    const std::string name = profile ? profile->mName : std::string();
    mHintText.clear();
    int minHeight = 40;
    mRingWanted = false;
    if(const HintTopic* topic = FindTopic(id))
    {
        mRingColor = topic->ring;
        mRingWanted = true;
        mHintText = GetHintText(id);
        if(id == 8)
            minHeight = -10;
    }
    mHintId = id;
    if(id == -1)
        mHintText = text;

    LoungeBubble* made = nullptr;
    if(!mHintText.empty() || !name.empty())
    {
        auto bubble = std::make_unique<LoungeBubble>();
        bubble->mMinHeight = minHeight;
        bubble->mMinWidth = mBubbleMinWidth;
        if(profile && (id == 2 || id == 4))
            bubble->mMinHeight = 60;
        bubble->mText = mHintText;
        bubble->mAnchorX = mHintAnchorX;
        bubble->mAnchorY = mHintAnchorY;
        if(mHintText.empty())
        {
            bubble->mWelcome = true;
            bubble->mMinWidth = 150;
            bubble->mMinHeight = 80;
            bubble->mName = name + "!";
            if(profile->mAdventureStage < 0)
            {
                bubble->mTitle = "Welcome Adventurer ";
                bubble->mMinWidth = 230;
                mUserLink->Move(mHintAnchorX - 5, mHintAnchorY - 42);
            }
            else
            {
                bubble->mTitle = "Welcome Back,";
                mUserLink->Move(mHintAnchorX - 20, mHintAnchorY - 42);
            }
        }
        made = bubble.get();
        mBubbles.push_back(std::move(bubble));
    }
    MarkDirty();
    if(mSceneAlpha != 1.0f)
    {
        if(made)
            made->mHidden = true;
        mUserLink->Move(-800, -800);
    }
    return made;
}

} // namespace Lumo
