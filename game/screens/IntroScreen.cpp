#include "game/screens/ScreenText.h"
#include "game/screens/IntroScreen.h"
#include "game/data/ResourceBindings.h"
#include "game/screens/LoungeHost.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "game/screens/SkinFactories.h"
#include "game/screens/VexilButton.h"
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

void IntroScreen::BuildFrameImage()
{
    mFrameImage = std::make_unique<MemoryImage>();
    mFrameImage->Allocate(800, 600);
    Image* box = IMAGE_DLG_DIALOGBOX;
    if(!box)
        return;
    const int W = box->GetWidth();
    const int H = box->GetHeight();
    const int w3 = W / 3;
    const int h3 = H / 3;
    Graphics g(mFrameImage.get());
    const int top = h3 + mFrameOffset;
    const int left = 80 - w3;
    const int right = 800 - w3 - 40;
    auto piece = [&](int column, int row, int x, int y, int width, int height) {
        g.DrawImage(box, Rect(x, y, width, height), Rect(column * w3, row * h3, w3, h3));
    };
    // Top and bottom rows, stretched between their corners.
    piece(0, 0, left, top, w3, h3);
    piece(1, 0, left + w3, top, right - left - w3, h3);
    piece(2, 0, right, top, w3, h3);
    piece(0, 2, left, 600 - h3, w3, h3);
    piece(1, 2, left + w3, 600 - h3, right - left - w3, h3);
    piece(2, 2, right, 600 - h3, w3, h3);
    // Side pieces every third of the box's height between them.
    g.SetClipRect(0, top + h3, 800, 600 - 2 * h3 - top);
    for(int y = top + h3; y < 600 - h3; y += h3)
    {
        piece(0, 1, left, y, w3, h3);
        piece(2, 1, right, y, w3, h3);
    }
}

void IntroScreen::Draw(Graphics* g)
{
    Image* box = IMAGE_DLG_DIALOGBOX;
    const int W = box ? box->GetWidth() : 96;
    const int H = box ? box->GetHeight() : 96;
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
        view->ClipRect(120, H / 3 + mFrameOffset, 800 - 240, 600 - 2 * H / 3);
        DrawLounge(view.get(), mLoungeOffsetX, mLoungeOffsetY);
    }
    if(FONT_OVERLOAD24OUTLINE)
        g->SetFont(FONT_OVERLOAD24OUTLINE);
    g->DrawImage(mFrameImage.get(), 0, 0);
    if(IMAGE_DLG_SELECTORFRAME)
        g->DrawImageNineSlice(Rect(W / 3 + 32, H / 3 - 13, 800 - 2 * W / 3 - 64, 600 - 2 * H / 3 + 16),
                              IMAGE_DLG_SELECTORFRAME);
    if(g->GetFont())
        WriteCenteredLine(g, 50, INTRO_TITLE);
    if(mContinueButton->mVisible && IMAGE_DLG_PLAYWIDGET1)
        g->DrawImage(IMAGE_DLG_PLAYWIDGET1, mContinueButton->mX - 32, mContinueButton->mY - 20);
}

} // namespace Lumo
