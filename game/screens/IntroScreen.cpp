#include "game/fx/VexilButton.h"
#include "game/screens/ScreenText.h"
#include "game/screens/IntroScreen.h"
#include "game/data/ResourceBindings.h"
#include "game/screens/LoungeHost.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "game/screens/SkinFactories.h"
#include <algorithm>
#include <cstdlib>

namespace Lumo {

namespace {

constexpr const char* INTRO_TITLE = "The Adventure Begins";

} // namespace

IntroScreen::IntroScreen(LoungeHost& host) : InstituteLounge(host)
{
    mPriority = 3;
    mShowQuestMark = false;
    mDecorHoverEnabled = false;
    mBubbleMinWidth = 100;

    mContinueButton = CreateTwoStateButton("Continue", this);
    mContinueButton->mId = 0;
    const int w = mContinueButton->mWidth;
    const int h = mContinueButton->mHeight;
    mContinueTargetX = 400 - w / 2;
    mContinueTargetY = 538;
    mContinueButton->Resize(mContinueTargetX, mContinueTargetY, w, h);
    mContinueButton->SetVisible(false);
    mContinueButton->Move(-100 - w, 538);
    AddWidget(mContinueButton);

    PickQuote(1);
    BuildFrameImage();
    UpdateTrophyRoom(false);
}

IntroScreen::~IntroScreen()
{
    mFrameImage.reset();
    RemoveWidget(mContinueButton);
    delete mContinueButton;
    mContinueButton = nullptr;
}

void IntroScreen::PickQuote(int state)
{
    if(state == mIntroState)
        return;
    mIntroState = state;
    mIntroTick = 0;
    const bool glimmix = ShowsGlimmix();
    const char* line = state == 1 ? (glimmix ? "Returned! This is excelling!" : "I can't wait to visit Orvanmere!")
                                  : (glimmix ? "Alltimes good to redo quests for larger experiences!"
                                             : "I clicked \"Accept!\" for every quest in the tour package!");
    if(InfoBubble* bubble = UpdateHintText(-1, line, 0, true))
    {
        bubble->SetWidth(200);
        // The tail tip moves towards the host's mouth.
        const int tipX = static_cast<int>(bubble->mX + bubble->mTailX);
        const int tipY = static_cast<int>(bubble->mY + bubble->mTailY);
        bubble->PlaceAt(9, 0, static_cast<float>(tipX + (glimmix ? 20 : 80)), static_cast<float>(tipY + 15));
    }
}

void IntroScreen::Update()
{
    UpdateLounge();
    mLoungeOffsetX = 86;
    mLoungeOffsetY = 15;
    mHintAnchorX = 262;
    mHintAnchorY = 202;
    if(mContinueButton->mVisible)
    {
        const int x = std::min(mContinueButton->mX + 30, mContinueTargetX);
        const int y = std::max(mContinueButton->mY - 15, mContinueTargetY);
        mContinueButton->Move(x, y);
        MarkDirty();
    }
    ++mIntroTick;
    if(mIntroState == 1 && mIntroTick == FIRST_LINE_TICKS)
        PickQuote(2);
    else if(mIntroState == 2 && mIntroTick == SECOND_LINE_TICKS)
        mHost.StartGame(true);
    MarkDirty();
}

void IntroScreen::MouseDown(int /*x*/, int /*y*/, int /*clickCount*/)
{
    if(!mContinueButton->mVisible)
    {
        // The first click only brings the button in; it never starts the game.
        mContinueButton->SetVisible(true);
        mContinueButton->mPulse = true;
        mContinueButton->mBlinkPeriod = 120;
        mContinueButton->StartBlink(1000, true);
        mHost.PlaySound(SOUND_DIALOG_MOVE);
        return;
    }
    if(mIntroState == 1)
        PickQuote(2);
}

void IntroScreen::ButtonReleased(int id)
{
    if(id != 0)
        return;
    if(mIntroState == 1)
        PickQuote(2);
    else
        mHost.StartGame(true);
}

Rect IntroScreen::ViewWindow() const
{
    Image* box = IMAGE_DLG_DIALOGBOX;
    const int h3 = (box ? box->GetHeight() : 96) / 3;
    // The top lies under the frame's top row, the right edge where the room's mode-button faces begin
    // (their pictures rest in the room at x 577, drawn here 86 further right).
    const int top = 2 * h3 + mFrameOffset;
    return Rect(VIEW_LEFT, top, VIEW_RIGHT - VIEW_LEFT, 600 - h3 + mFrameOffset - top);
}

void IntroScreen::BuildFrameImage()
{
    mFrameImage = std::make_unique<MemoryImage>();
    mFrameImage->Allocate(800, 600);
    Image* box = IMAGE_DLG_DIALOGBOX;
    if(!box)
        return;
    const int w3 = box->GetWidth() / 3;
    const int h3 = box->GetHeight() / 3;
    // One frame: the box's rim along the outside, its fill as the mount, and a hole just the size of the
    // view, so the room shows nowhere but through it and the selector's rim lies on the hole's edge.
    const int top = h3 + mFrameOffset;
    Graphics g(mFrameImage.get());
    g.DrawImageNineSlice(Rect(80 - w3, top, 800 - 40 - (80 - w3), 600 - top), box);
    mFrameImage->ClearRect(ViewWindow());
}

void IntroScreen::Draw(Graphics* g)
{
    // The edge bands' blue over the whole screen: between the bands and the view window only the frame's
    // pieces are drawn, and the menu this screen replaced must not show through beside them.
    CoverScreen(g, 800, 600, Color(0x000080, 255));
    int v = 0;
    if(mTick < 80)
        v = 512 - 512 * std::abs(40 - mTick) / 40;
    else if(mTick > 700 && mTick < 780)
        v = 512 - 512 * std::abs(740 - mTick) / 40;
    if(v > 0)
    {
        g->SetColor(Color(0, 0, 0, std::min(v, 255)));
        g->FillRect(0, 0, 800, 600);
    }
    g->SetColor(Color(255, 255, 255));
    {
        std::unique_ptr<Graphics> view(g->Create());
        const Rect window = ViewWindow();
        view->ClipRect(window.mX, window.mY, window.mWidth, window.mHeight);
        DrawLounge(view.get(), mLoungeOffsetX, mLoungeOffsetY);
    }
    if(FONT_OVERLOAD24OUTLINE)
        g->SetFont(FONT_OVERLOAD24OUTLINE);
    g->DrawImage(mFrameImage.get(), 0, 0);
    if(IMAGE_DLG_SELECTORFRAME)
    {
        // The selector's rim stands 3 pixels inside its picture: just outside the view.
        const Rect window = ViewWindow();
        g->DrawImageNineSlice(Rect(window.mX - 4, window.mY - 4, window.mWidth + 8, window.mHeight + 8),
                              IMAGE_DLG_SELECTORFRAME);
    }
    if(g->GetFont())
        WriteCenteredLine(g, 50, INTRO_TITLE);
    if(mContinueButton->mVisible && IMAGE_DLG_PLAYWIDGET1)
        g->DrawImage(IMAGE_DLG_PLAYWIDGET1, mContinueButton->mX - 32, mContinueButton->mY - 20);
}

} // namespace Lumo
