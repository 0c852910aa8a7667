/*
 * Runs the lounge tick by tick and builds its speech bubbles. UpdateLounge moves the ring, the
 * effects and the banner first, then the child widgets, the decors and the bubbles. A hint request
 * enters at UpdateHintText, which looks its id up in the topic table, hides the bubbles on show
 * and appends a new one; AddBubbleContent then draws the profile's figures or the welcome into
 * that bubble's picture. mHintId and mHintText record what is on show, and both the request delay
 * and the user link's visibility depend on them.
 */
#include "game/screens/InstituteLounge.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/data/StageMgr.h"
#include "game/data/TrophyMgr.h"
#include "game/look/ImageMgr.h"
#include "game/screens/LoungeHost.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include "widgets/HyperlinkWidget.h"
#include "widgets/WidgetManager.h"
#include <algorithm>
#include <cstdio>

namespace Lumo {

namespace {

constexpr const char* BANNER_CURVE = "b+0,1,0,1,####        %|P## |~P##";

} // namespace

// The flicker is plain integer arithmetic on the tick, so the same tick and flame give the same
// result and no state is kept. The offsets and the picture depend on the flame alone, so a flame
// stays in place while its alpha and scales change. Flame 0 at tick 0 with brightness 1 gives
// alpha 2418 % 53 + 201 = 234, picture 2, offsets 24 and 3, and scales 106 / 75 and 35 / 26.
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
    mUserLink->mColor = Color(LINK_TEXT, 255);
    // Lighter than the link at rest, so that it stays legible on the dark bubble while the pointer is on it.
    mUserLink->mOverColor = Color(LINK_OVER_TEXT, 255);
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
    // Only the size set here lasts, since the Move below gives another position at once. The link
    // stays hidden until UpdateLounge finds a profile with the welcome on show, and
    // AddBubbleContent places it on that bubble.
    mUserLink->Resize(170 - width / 2, 29, width, height);
    mUserLink->SetVisible(false);
    mUserLink->Move(275, 125);
    AddWidget(mUserLink);
    for(int i = 0; i < 4; ++i)
        mHairFlames.push_back(std::make_unique<ShapeParticleEmitter>());
    SetupEmitters();
}

// Decors hold plain pointers to pictures got from mImageMgr, which is gone by the time ClearDecors
// runs, so LoungeDecor::Free must not follow mImage.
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

// With a profile this is the opposite of ShowsGlimmix, as long as the count is not negative;
// without one both are false. It also picks the wording in GetHintText, so with no profile the
// other host's lines are used.
bool InstituteLounge::ShowsTamble()
{
    const PlayerInfo* profile = mHost.GetProfile();
    return profile && profile->mAdventureCompletions == 0;
}

void InstituteLounge::Update() { UpdateLounge(); }

// Without a manager the answer is (-1, -1), a point just outside the lounge's upper left corner.
IntPoint InstituteLounge::GetPointer()
{
    if(!mManager)
        return {-1, -1};
    return {mManager->mLastMouseX - mX, mManager->mLastMouseY - mY};
}

void InstituteLounge::UpdateLounge()
{
    mBannerCurve.SetCurve(BANNER_CURVE);
    // A full fade takes about ten ticks either way. With mShowEffects off the ring keeps the alpha
    // it has.
    if(mShowEffects)
        mRingAlpha = std::clamp(mRingAlpha + (mRingWanted ? 0.1f : -0.1f), 0.0f, 1.0f);
    // The 2D display shows no particles: without 3D nothing of them runs, and the banner tick runs on
    // until the trophy room restarts it.
    const bool is3D = mHost.Is3D();
    if(is3D)
        UpdateEffects();
    // -1 means the banner is not running; it is counted only after UpdateTrophyRoom has set it to
    // 0.
    if(mBannerTick >= 0)
        ++mBannerTick;
    if(is3D)
        UpdateBannerFlames();
    Widget::Update();
    MarkDirty();
    // Id 0 has no row in HINT_TOPICS, so it stands for the welcome, the one bubble that carries
    // the link.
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
    // The list runs from oldest to newest because UpdateHintText appends. An older bubble gets
    // Hide again on each tick until it reports STATE_HIDDEN, and only then is it destroyed, so its
    // fade can play out.
    for(auto it = mBubbles.begin(); it != mBubbles.end();)
    {
        InfoBubble& bubble = **it;
        bubble.Update();
        if(bubble.mState == InfoBubble::STATE_HIDDEN)
        {
            it = mBubbles.erase(it);
            continue;
        }
        // Only the newest bubble stays.
        if(std::next(it) != mBubbles.end())
            bubble.Hide();
        // The link is a widget of its own and not part of the picture, so it takes its alpha from
        // the bubble here: 0.5 gives 127. If several such bubbles are still fading, the newest one
        // sets the colour last.
        if(bubble.mKeepImage)
        {
            const CurvedVal& alpha =
                bubble.mState == InfoBubble::STATE_DISAPPEARING ? bubble.mDisappearAlpha : bubble.mAppearAlpha;
            mUserLink->mColor = Color(LINK_TEXT, static_cast<int>(alpha.GetValue() * 255));
        }
        ++it;
    }
}

void InstituteLounge::SetBubbleCurves(InfoBubble& bubble)
{
    bubble.mAppearAlpha.SetCurve("b+0,1,0.01,0.2,####         ~~###");
    bubble.mAppearScale.SetCurve("b+0,1.05,0.01,0.2,k###      }~###   $z###");
    bubble.mAppearY.SetCurve("b+0,1,0.01,0.2,####         ~####");
    bubble.mDisappearAlpha.SetCurve("b+0,1,0.01,0.4,~###         ~####");
    bubble.mDisappearScale.SetCurve("b+0,1,0.01,0.4,~###         ~`###");
    bubble.mDisappearY.SetCurve("b+0,1,0.01,0.4,####         ~####");
}

void InstituteLounge::MouseDown(int x, int y, int clickCount)
{
    // Clicks are dropped, not queued, while the scene fades.
    if(mSceneAlpha == 1.0f)
        Widget::MouseDown(x, y, clickCount);
}

// 0 is the id the constructor gives the user link.
void InstituteLounge::ButtonReleased(int id)
{
    if(id != 0)
        return;
    mHost.PlaySound(SOUND_BUTTON1);
    mHost.ShowUserDialog();
}

// This only starts the hiding. The bubbles stay in the list until UpdateBubbles finds them hidden,
// so pointers to them remain valid for a while.
void InstituteLounge::HideAllBubbles()
{
    for(auto& bubble : mBubbles)
        bubble->Hide();
}

namespace {

// One hint: the id, the ring's colour as 0xRRGGBB, and the line as each host words it.
struct HintTopic
{
    int id;
    int ring;
    const char* tamble;
    const char* other;
};

// Rows are found by id, so gaps in the numbering do no harm. Row 1 has no texts because
// GetHintText composes them; in any other row a null would be turned into a std::string, which is
// undefined.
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
    // A stage of -1 marks an adventure not yet begun. A profile that has finished the game once is
    // not greeted as new and goes on to the lines below.
    if(s == -1 && !completed)
        return "New to Pinzo?\nClick here to start your adventure!";
    // Stage and level count from 0 and are shown from 1: stage 0 with level 3 reads "Stage 1-4",
    // stage 1 with level 0 reads "Stage 2-1". Stage 0 with level 0 counts as a fresh start.
    if((s > 0 && s < 2) || l > 0)
    {
        const char* format = tamble ? "Continue your adventure on\nStage %d-%d!" : "Continue your adventuring on\nStage %d-%d!";
        // The longer format takes 60 bytes with two ints of full length, so nothing is cut off.
        char text[96];
        std::snprintf(text, sizeof(text), format, s + 1, l + 1);
        return text;
    }
    return tamble ? "Start a new Adventure!\nCan you get a high score?" : "Begin new Adventure!\nReach for high scoring!";
}

InfoBubble* InstituteLounge::UpdateHintText(int id, const std::string& text, int delay, bool force)
{
    if(!force)
    {
        // A request without text is compared by its id, one with text by that text, since decor
        // hints all share id -1. A request that matches leaves the delay count as it is, so the
        // differing ones need not follow one another directly.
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
    // For an id without a topic the ring fades out but keeps its last colour.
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
    // Id -1 is the caller's own text, as decors use it. For id 0 the text stays empty, which
    // AddBubbleContent takes as the sign for the welcome, so mHintText must be settled before that
    // call.
    if(id == -1)
        mHintText = text;

    InfoBubble* made = nullptr;
    // The welcome needs a name to greet; with neither text nor name the old bubbles go and none
    // follows.
    if(!mHintText.empty() || !name.empty())
    {
        auto bubble = std::make_unique<InfoBubble>();
        SetBubbleCurves(*bubble);
        bubble->mMinHeight = minHeight;
        bubble->mMinWidth = mBubbleMinWidth;
        bubble->SetSmallMargin();
        bubble->SetWidth(250);
        bubble->mLineSpacing = 20;
        bubble->mJustification = 0;
        // This height holds only until AddBubbleContent sets its own for these two topics.
        if(profile && (id == 2 || id == 4))
            bubble->mMinHeight = 60;
        if(mHintText.empty())
        {
            bubble->mMinWidth = 150;
            bubble->mMinHeight = 60;
        }
        else
            bubble->SetText(mHintText, Color(BUBBLE_TEXT, 255), FONT_PLAIN2);
        bubble->PlaceAt(7, 36, static_cast<float>(mHintAnchorX), static_cast<float>(mHintAnchorY));
        AddBubbleContent(*bubble, id, profile);
        bubble->Show();
        bubble->mShownTime = -1;
        // Taken before the move, which hands over ownership but leaves the bubble at the same
        // address.
        made = bubble.get();
        mBubbles.push_back(std::move(bubble));
    }
    MarkDirty();
    // While the scene fades, the new bubble is held back and the link is put outside the 800 by
    // 600 lounge. Asking for the same topic again returns early above, so bringing the link back
    // takes another topic first, or force.
    if(mSceneAlpha != 1.0f)
    {
        if(made)
            made->mHidden = true;
        mUserLink->Move(-800, -800);
    }
    return made;
}

// Topics 2 and 4 and the welcome get drawn content; other hints keep the plain layout. Heights
// must be final before BuildImage, because the drawing goes into the picture it makes. The lines
// have to be set already, as belowTheLines counts them.
void InstituteLounge::AddBubbleContent(InfoBubble& bubble, int id, const PlayerInfo* profile)
{
    if(!profile)
        return;
    const bool welcome = mHintText.empty();
    if(!welcome && id != 2 && id != 4)
        return;
    std::string title;
    // The figures' rows stand below the hint's lines: where the lines need more room than the rows leave
    // them, the rows and the bubble's bottom move down by the difference.
    int shift = 0;
    // Compares where the lines end with the top of the first row. With a baseline of 90 and an
    // ascent of 15 the row starts at 75; a top piece of 20, a margin of 10 and three lines of 20
    // end at 90, so the shift is 15. Short hints give 0.
    auto belowTheLines = [&](int firstBaseline) {
        if(FONT_PLAIN2)
            shift = std::max(0, bubble.PieceHeight(InfoBubble::TL) + bubble.mMarginY +
                                    static_cast<int>(bubble.LaidOutLines().size()) * bubble.mLineSpacing -
                                    (firstBaseline - FONT_PLAIN2->GetAscent()));
    };
    if(id == 2 && !welcome)
    {
        belowTheLines(90);
        bubble.mMinHeight = 110 + shift;
        bubble.BuildImage();
        bubble.PlaceAt(9, 0, static_cast<float>(mHintAnchorX), static_cast<float>(mHintAnchorY + 20));
    }
    else if(id == 4 && !welcome)
    {
        belowTheLines(105);
        bubble.mMinHeight = 100 + shift;
        // Built before it is placed, as the statistics' bubble is, so that the tail's tip lands on the anchor
        // whatever height the lines give it.
        bubble.BuildImage();
        bubble.PlaceAt(9, 0, static_cast<float>(mHintAnchorX), static_cast<float>(mHintAnchorY + 20));
    }
    else
    {
        bubble.mMinHeight = 80;
        if(profile->mAdventureStage < 0)
        {
            title = "Welcome Adventurer ";
            bubble.mMinWidth = 230;
            bubble.SetWidth(230);
        }
        else
            title = "Welcome Back,";
        bubble.BuildImage();
        // The welcome and the link stand on the bubble's middle line.
        mUserLink->Move(bubble.mX + (bubble.GetRect().mWidth - mUserLink->mWidth) / 2, mHintAnchorY - 42);
    }
    // Set before the picture is checked, so that the link follows the bubble's fade even when
    // there is no picture to draw on.
    bubble.mKeepImage = true;
    if(!bubble.mImage)
        return;
    // From here on coordinates are those of the bubble's picture, not of the lounge.
    Graphics g(bubble.mImage.get());
    auto write = [&g](Font* font, const std::string& text, int x, int y, uint32_t colour) {
        if(!font)
            return;
        g.SetFont(font);
        g.SetColor(Color(colour, 255));
        g.DrawString(text, x, y);
    };
    // Labels end at x 130 and figures start at 140, which keeps a gap of 10 whatever the label's
    // width: one 48 wide starts at 82.
    auto rightTo130 = [&](const std::string& text, int y) {
        if(FONT_PLAIN2)
            write(FONT_PLAIN2, text, 130 - FONT_PLAIN2->MeasureString(text), y, BUBBLE_TEXT);
    };
    auto half = [&g](Image* image, int x, int y) {
        if(image)
            g.DrawImage(image, x, y, image->GetWidth() / 2, image->GetHeight() / 2);
    };
    auto width = [](const std::string& text) { return FONT_PLAIN2 ? FONT_PLAIN2->MeasureString(text) : 0; };
    char value[64];
    if(id == 2 && !welcome)
    {
        const int total = mHost.GetStages() ? mHost.GetStages()->CountLevels(true) : 0;
        std::snprintf(value, sizeof(value), "%d / %d", static_cast<int>(profile->mAcedBuiltInLevels.size()), total);
        // Copied because the next snprintf writes over the same buffer.
        const std::string aced = value;
        std::snprintf(value, sizeof(value), "%d / %d", static_cast<int>(profile->mClearedBuiltInLevels.size()),
                      total);
        const std::string cleared = value;
        rightTo130("Aced:", 90 + shift);
        write(FONT_PLAIN2, aced, 140, 90 + shift, ACED_TEXT);
        rightTo130("All Cleared:", 110 + shift);
        write(FONT_PLAIN2, cleared, 140, 110 + shift, CLEARED_TEXT);
        // The icon stands 10 to the right of the figure, which starts at 140, and its top is 15
        // above the row's baseline.
        half(IMAGE_LS_TINYACED, width(aced) + 150, 75 + shift);
        half(IMAGE_LS_TINYBLUERIBBON, width(cleared) + 150, 95 + shift);
    }
    else if(id == 4 && !welcome)
    {
        const int total = mHost.GetTrophies() ? mHost.GetTrophies()->CountTrophies(true) : 0;
        std::snprintf(value, sizeof(value), "%d / %d", static_cast<int>(profile->mPassedBuiltInChallenges.size()),
                      total);
        rightTo130("Completed:", 105 + shift);
        write(FONT_PLAIN2, value, 140, 105 + shift, COMPLETED_TEXT);
        half(IMAGE_LS_TINYCHALLENGE, width(value) + 150, 90 + shift);
    }
    else if(FONT_PLAIN2BIG)
    {
        const int lineHeight = FONT_PLAIN2BIG->GetHeight();
        const int middle = bubble.mLeftSpace + bubble.GetRect().mWidth / 2;
        // Centred by the ink: the title's trailing blank takes room but shows nothing.
        auto centred = [&](const std::string& text, int baseline) {
            // "Welcome Adventurer " is cut to its first 18 characters. For a text of blanks only,
            // npos + 1 wraps to 0 and the result is empty.
            const std::string shown = text.substr(0, text.find_last_not_of(' ') + 1);
            write(FONT_PLAIN2BIG, shown, middle - FONT_PLAIN2BIG->MeasureString(shown) / 2, baseline, BUBBLE_TEXT);
        };
        centred(title, lineHeight);
        // The second baseline is 10 closer than a full line: a line height of 30 gives baselines
        // 30 and 50.
        centred(profile->mName + "!", 2 * lineHeight - 10);
    }
}

} // namespace Lumo
