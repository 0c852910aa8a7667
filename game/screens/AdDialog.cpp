/*
 * Plays a scripted promotional scene over the lounge and ends it with three buttons. RunScript is
 * the clock: it advances the lounge, counts mPhaseTick, moves mPhase from 0 to 3 and adds speech
 * bubbles at fixed ticks, while Draw works out scale, positions and curve values from mPhase and
 * mPhaseTick. Update decides how many script steps one update runs, which is how both the skip in
 * mode 0 and the held right button speed the scene up. The exchange's bubbles are laid out against
 * the final poses of speakers and sign, so the constants in TambleFace, KaldrinFace and SignRect
 * must agree with those in Draw.
 */
#include "game/screens/AdDialog.h"
#include "foundation/Transform2D.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/VexilButton.h"
#include "game/look/ImageUtils.h"
#include "game/screens/LoungeHost.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"
#include <algorithm>

namespace Lumo {

namespace {

// Only the opaque parts of the picture take the mouse.
VexilButton* MakeImageButton(int id, Image* image, ButtonListener* listener)
{
    auto* button = new VexilButton(image, id, listener);
    button->mHitAlphaThreshold = 128;
    // Without a picture the button still gets a size, 160 x 50, because Draw places the buttons by
    // their width and height.
    if(image)
    {
        button->mNormalRect = Rect(0, 0, image->GetWidth(), image->GetHeight());
        button->Resize(0, 0, image->GetWidth(), image->GetHeight());
    }
    else
        button->Resize(0, 0, 160, 50);
    return button;
}

} // namespace

AdDialog::AdDialog(LoungeHost& host, int mode) : InstituteLounge(host), mMode(mode)
{
    // Mode 0 shows the quit picture; ButtonReleased makes the same test to quit or go to the main
    // menu, so the two must change together.
    mMenuButton = MakeImageButton(MENU, mode == 0 ? IMAGE_UPSELL_QUIT_BTN : IMAGE_UPSELL_MAIN_MENU_BTN, this);
    mSkarnButton = MakeImageButton(SKARN, IMAGE_UPSELL_SKARN_DEMO_BTN, this);
    mNoctraButton = MakeImageButton(NOCTRA, IMAGE_UPSELL_NOCTRA_DEMO_BTN, this);
    for(ButtonWidget* button : {mMenuButton, mSkarnButton, mNoctraButton})
        AddWidget(button);
    mPriority = 3;
    mShowQuestMark = mode == 1;
    mShowRoom = false;
    mShowHill = true;
    mBubbleMinWidth = 100;
    mDecorHoverEnabled = false;
    mShowEffects = false;

    mGlimmixX = -500;
    mTick = 0;
    mPhase = 0;
    // Mode 0 skips ahead: the first Update runs these 1500 steps at once, before anything of the
    // start is seen.
    mFastForward = mode == 0 ? 1500 : 0;
    // A virtual call in a constructor body reaches this class's own override, so the shift of the
    // decors applies here too.
    UpdateTrophyRoom(false);
    // The banner is missing until the script replays it.
    for(auto it = mDecors.begin(); it != mDecors.end(); ++it)
        if((*it)->mName == "Trophy:0-anim")
        {
            // Free needs the element, so it comes before the erase; the break must follow at once,
            // as the erase invalidates the iterator.
            LoungeDecor::Free(**it);
            mDecors.erase(it);
            break;
        }
    mFlashCurve.SetCurve("b+0,1,0.01,4,#### %3###v####        )####");
    mFlashCurve.SetRangeMode(CurvedVal::RANGE_LOOP);
    mSlideCurve.SetCurve("b+0,1,0.01,0.5,#3zY         ~~P##");
    mRiseCurve.SetCurve("b+0,1,0.01,0.5,#2sl         ~~P##");
    mZoomCurve.SetCurve("b+0,1,0.01,1,~####~###         ~####");
    mSignCurve.SetCurve("b+0,1,0.01,0.75,~########    k~####~###  Il(O9 VoK7s 7oP##");
    mKaldrinCurve.SetCurve("b+0,1,0.01,1,~###         ~####");
    mQuestCurve.SetCurve("b+0,1,0,2,~###       6~### @#### M####");
    mHost.PlaySong(3000, true);
}

AdDialog::~AdDialog()
{
    // The buttons are raw pointers owned here. They are taken out of the widget tree before the
    // delete, and the loop goes over the members' addresses so that the members themselves end up
    // null.
    mScriptBubbles.clear();
    for(VexilButton** button : {&mMenuButton, &mSkarnButton, &mNoctraButton})
    {
        RemoveWidget(*button);
        delete *button;
        *button = nullptr;
    }
}

// Visible while some of the picture reaches past the left edge: at the starting x of -500 and the
// fallback width of 140, -500 > -140 fails and Glimmix is hidden.
bool AdDialog::ShowsGlimmix() { return mGlimmixX > -(IMAGE_MM_GLIMMIX ? IMAGE_MM_GLIMMIX->GetWidth() : 140); }

bool AdDialog::ShowsTamble() { return mTambleX > -(IMAGE_MM_TAMBLE ? IMAGE_MM_TAMBLE->GetWidth() : 160); }

void AdDialog::UpdateTrophyRoom(bool animate)
{
    // The base goes first, since the shift is added to whatever positions it leaves. Layers 1000
    // to 1049, both included, move by (30, 50).
    InstituteLounge::UpdateTrophyRoom(animate);
    for(auto& decor : mDecors)
        if(decor->mLayer >= 1000 && decor->mLayer <= 1049)
        {
            decor->mX += 30;
            decor->mY += 50;
        }
}

bool AdDialog::IsFastForwardHeld() { return mManager && mManager->IsRightButtonDown(); }

void AdDialog::Update()
{
    if(mFastForward > 0)
    {
        // The script is skipped by running every step, not by raising the counters: its cues test
        // for exact ticks, and a jump would pass over them.
        for(int i = 0; i < mFastForward; ++i)
            RunScript();
        mFastForward = 0;
    }
    MarkDirty();
    const int steps = IsFastForwardHeld() ? 3 : 1;
    for(int i = 0; i < steps; ++i)
        RunScript();
}

std::unique_ptr<InfoBubble> AdDialog::MakeLine(const char* text, int textWidth, int shownTime)
{
    auto bubble = std::make_unique<InfoBubble>();
    SetBubbleCurves(*bubble);
    bubble->mMinHeight = 30;
    bubble->mMinWidth = mBubbleMinWidth;
    bubble->SetSmallMargin();
    bubble->SetWidth(textWidth);
    bubble->mLineSpacing = 30;
    bubble->mJustification = 0;
    bubble->SetText(text, Color(BUBBLE_TEXT, 255), FONT_PLAIN2BIG);
    bubble->mShownTime = shownTime;
    return bubble;
}

void AdDialog::AddLine(const char* text, int x, int y, int tail, int tailOffset, int shownTime)
{
    std::unique_ptr<InfoBubble> bubble = MakeLine(text, 350, shownTime);
    bubble->PlaceAt(tail, tailOffset, static_cast<float>(x), static_cast<float>(y));
    bubble->Show();
    mScriptBubbles.push_back(std::move(bubble));
}

namespace {

// The lines' frames stand this far from a face, the sign and each other.
constexpr int CLEARANCE = 6;
// Kaldrin's two lines of text, the frame's rim and the gap below it: where Tamble's line begins.
constexpr int KALDRIN_LINE_HEIGHT = 2 * 30 + 32;

// A picture's size as drawn at the scale s, at (0, 0).
Rect Scaled(Image* image, int defaultW, int defaultH, float s)
{
    const int w = image ? image->GetWidth() : defaultW, h = image ? image->GetHeight() : defaultH;
    return Rect(0, 0, static_cast<int>(w * s), static_cast<int>(h * s));
}

Rect UpperMiddle(const Rect& r)
{
    // Multiplying before dividing keeps the integer percentages: a width of 136 gives 136 * 28 /
    // 100 = 38, while 28 / 100 alone would be 0.
    return Rect(r.mX + r.mWidth * 28 / 100, r.mY + r.mHeight * 5 / 100, r.mWidth * 44 / 100, r.mHeight * 45 / 100);
}

} // namespace

Rect AdDialog::TambleFace()
{
    // The lounge at 0.85, shifted by (-60, 150) about (1, 1), with Tamble at (86, 155) of it.
    constexpr float s = 0.85f;
    // With the fallback size the picture is 136 x 170 at (22, 259), and the face comes out as (60,
    // 267, 59, 76).
    Rect r = Scaled(IMAGE_MM_TAMBLE, 160, 200, s);
    r.mX = static_cast<int>(1 + s * (-60 + 86 - 1));
    r.mY = static_cast<int>(1 + s * (150 + 155 - 1));
    return UpperMiddle(r);
}

// The centre follows from Draw at rest, with t = -180 and k = 0: -180 + 904 - 135 = 589. The
// fallback size gives a face of (545, 201, 87, 98).
Rect AdDialog::KaldrinFace()
{
    // Centred on (589, 300) at 1.176 x 0.85.
    Rect r = Scaled(IMAGE_UPSELL_KALDRIN, 200, 220, 1.176f * 0.85f);
    r.mX = 589 - r.mWidth / 2;
    r.mY = 300 - r.mHeight / 2;
    return UpperMiddle(r);
}

Rect AdDialog::SignRect()
{
    Rect r = Scaled(IMAGE_UPSELL_SIGN, 300, 120, 1);
    r.mX = 400 - r.mWidth / 2;
    // Draw hangs the sign's lower edge at 160 times its curve, so this is its place at a curve
    // value of 1.
    r.mY = 160 - r.mHeight;
    return r;
}

void AdDialog::AddExchangeLine(Speaker speaker, const char* text, int shownTime)
{
    // Tamble's line is narrower, so that it passes left of Kaldrin's face.
    std::unique_ptr<InfoBubble> bubble = MakeLine(text, speaker == TAMBLE ? 330 : 350, shownTime);
    bubble->SetTail(speaker == TAMBLE ? 1 : 4, 0);
    // The sign's height cancels out: its lower edge is at 160 and the lines start at 166, however
    // tall the picture is.
    const int top = SignRect().mY + SignRect().mHeight + CLEARANCE;
    int x = 0, y = 0;
    if(speaker == KALDRIN)
    {
        // The bubble's width is subtracted from the face's left edge, so the text must already be
        // set, as MakeLine has done.
        x = KaldrinFace().mX - CLEARANCE - bubble->GetRect().mWidth;
        y = top;
    }
    else
    {
        const Rect face = TambleFace();
        x = face.mX + face.mWidth + 20;
        // Room for Kaldrin's line is kept free even when Tamble speaks first. With the fallback
        // pictures the choice is between 166 + 92 + 6 = 264 and 267 + 38 - 40 = 265, so 265 wins.
        y = std::max(top + KALDRIN_LINE_HEIGHT + CLEARANCE, face.mY + face.mHeight / 2 - 40);
    }
    // x and y are the frame's top left corner; adding the tail's offsets turns them into the point
    // handed to PlaceAt.
    bubble->PlaceAt(9, 0, x + bubble->mTailX, y + bubble->mTailY);
    bubble->Show();
    mScriptBubbles.push_back(std::move(bubble));
}

void AdDialog::ReplayBanner()
{
    // The profile is changed before the trophy room is updated, so that the update sees the banner
    // as not yet found. Without a profile the room is still updated.
    if(PlayerInfo* profile = mHost.GetProfile())
    {
        auto& finds = profile->mLoungeFinds;
        finds.erase(std::remove(finds.begin(), finds.end(), std::string("Trophy:0-anim")), finds.end());
        profile->mMilestonesAtLoad[PlayerInfo::MILESTONE_ADVENTURE] = 0;
        profile->mDirty = true;
    }
    UpdateTrophyRoom(true);
}

void AdDialog::RunScript()
{
    // One step adds exactly 1, which lets the cues below compare with == and fire once in their
    // phase.
    ++mPhaseTick;
    Widget::Update();
    UpdateLounge();
    mHintAnchorX = 262;
    mHintAnchorY = 202;
    mButtonFlash = static_cast<float>(mFlashCurve.GetValue());
    for(VexilButton* button : {mMenuButton, mSkarnButton, mNoctraButton})
        button->mFlash = mButtonFlash;
    // This test stands before the phase switch, which clears mPhaseTick; after it, a step with
    // both counters at 400 would miss the cue.
    if(mPhase == 0 && mPhaseTick == 400)
        UpdateTrophyRoom(true);
    if(mTick == 400 || mTick == 500 || mTick == 900)
    {
        mPhase = mTick == 400 ? 1 : mTick == 500 ? 2 : 3;
        mPhaseTick = 0;
    }
    if(mPhase == 0 && mPhaseTick == 20)
        AddLine("Whew! What an adventure!\nAnd look -- here's a banner!", 400, 180, 7, 36, 350);
    else if(mPhase == 0 && mPhaseTick == 100)
        ReplayBanner();
    else if(mPhase == 2 && mPhaseTick == 50)
        AddExchangeLine(TAMBLE, "Great realm you have here, Kaldrin!", 300);
    else if(mPhase == 2 && mPhaseTick == 150)
        AddExchangeLine(KALDRIN, "You shall not address me by name, peasant unicorn.", 200);
    else if(mPhase == 3 && mPhaseTick == 30)
        AddExchangeLine(TAMBLE, "Don't forget, there's lots more Pinzo to explore!", -1);
    else if(mPhase == 3 && mPhaseTick == 80)
        AddExchangeLine(KALDRIN, "Only the strongest heroes of Orvanmere can hope to challenge me!", -1);
    // The flash curve moves on in the last phase; before that the buttons keep its starting value.
    if(mPhase == 3)
        mFlashCurve.Step();
    for(auto& bubble : mScriptBubbles)
        bubble->Update();
}

void AdDialog::MouseDown(int /*x*/, int /*y*/, int /*clickCount*/) { mHost.PlaySound(SOUND_DIALOG_MOVE); }

void AdDialog::ButtonReleased(int id)
{
    switch(id)
    {
    case MENU:
        if(mMode == 0)
            mHost.QuitProgram();
        else
            mHost.ShowMainMenu();
        break;
    case NOCTRA:
        mHost.OpenDownloadPage("PinzoDownloadUrl");
        break;
    case SKARN:
        mHost.OpenDownloadPage("SkarnDownloadUrl");
        break;
    default:
        break;
    }
}

void AdDialog::Draw(Graphics* g)
{
    if(IMAGE_LOAD_BACK)
        g->DrawImage(IMAGE_LOAD_BACK, 0, 0);
    if(IMAGE_LOAD_HILL3)
        g->DrawImage(IMAGE_LOAD_HILL3, 0, 100);
    // ShowsTamble reads mTambleX, so from the first Draw on it sees 0 and reports Tamble as
    // visible.
    mTambleX = 0;
    mTambleY = 155;
    float s = 0.85f;
    int t = -180, r = 0, d = 0;
    float k = 0;
    mQuestMarkAlpha = 0;
    // A hundred script steps make one unit of curve input: tick 50 evaluates at 0.5.
    const double at = mPhaseTick / 100.0;
    switch(mPhase)
    {
    case 0:
        s = 1;
        t = 20;
        mQuestMarkAlpha = static_cast<float>(mQuestCurve.Evaluate(at));
        break;
    case 1:
        // Curve values of 1 give phase 0's pose, scale 1 and t = 20; values of 0 give the pose of
        // phases 2 and 3, scale 0.85 and t = -180. Changing one end without the other makes the
        // picture jump between phases.
        s = 0.85f + 0.15f * static_cast<float>(mZoomCurve.Evaluate(at));
        k = static_cast<float>(mKaldrinCurve.Evaluate(at));
        t = static_cast<int>(200 * k - 180);
        break;
    case 3:
        if(Image* sign = IMAGE_UPSELL_SIGN)
            g->DrawImage(sign, 400 - sign->GetWidth() / 2,
                         static_cast<int>(160 * mSignCurve.Evaluate(at) - sign->GetHeight()));
        // The buttons start 40 ticks after the sign; until then the curve input is negative.
        r = static_cast<int>(-250 * mRiseCurve.Evaluate((mPhaseTick - 40) / 100.0));
        d = static_cast<int>(200 * mSlideCurve.Evaluate((mPhaseTick - 40) / 100.0));
        break;
    default:
        break;
    }
    // With r and d at 0 the buttons wait outside an 800 x 600 page. At full curve values r = -250
    // and d = 200: the menu button's lower edge rises from 820 to 570, Noctra's left edge goes
    // from -190 to 10 and Skarn's right edge from 990 to 790.
    mSkarnButton->Move(990 - mSkarnButton->mWidth - d, r + 865 - mSkarnButton->mHeight);
    mNoctraButton->Move(d - 190, r + 865 - mNoctraButton->mHeight);
    mMenuButton->Move(400 - mMenuButton->mWidth / 2, r + 820 - mMenuButton->mHeight);

    mLoungeOffsetX = 86;
    mLoungeOffsetY = 0;
    g->SetScale(s, s, 1, 1);
    const int X = static_cast<int>(800 * (1 - s) + t);
    const int Y = static_cast<int>(1000 * (1 - s));
    g->Translate(X, Y);
    DrawLounge(g, mLoungeOffsetX, mLoungeOffsetY);
    // The shift and scale are undone here, because Kaldrin and the bubbles are placed in page
    // coordinates.
    g->Translate(-X, -Y);
    g->SetScale(1, 1, s, s);
    if(mPhase >= 1 && t != 0 && IMAGE_UPSELL_KALDRIN)
    {
        Transform2D transform;
        transform.Scale(1.176f * s, 1.176f * s);
        // At k = 1 and t = 20 Kaldrin's x is 924, to the right of the page; at rest it is 589.
        g->DrawImageWithTransformF(IMAGE_UPSELL_KALDRIN, transform, t + 904 - 135 * (1 - k), 300);
    }
    if(FONT_OVERLOAD24OUTLINE)
        g->SetFont(FONT_OVERLOAD24OUTLINE);
    g->SetColor(Color(255, 255, 255));
    for(const auto& bubble : mScriptBubbles)
        bubble->Draw(*g);
    DeferOverlay(0);
}

void AdDialog::DrawOverlay(Graphics* g)
{
    InstituteLounge::DrawOverlay(g);
    DrawFramePieces(g);
}

} // namespace Lumo
