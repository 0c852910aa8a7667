// A tour of the game's screens and dialogs as a first-time player meets them, under an X server of the
// test's own: each one is pictured at rest and with the pointer over its main button, into
// "tour/" of the build's screenshots folder, with a contact sheet of them all. At rest each is checked
// for what a script can see: it lies inside the window, every button shows something where it stands, no
// two buttons of one screen lie over each other, and every caption fits its box in its font.
#include "OwnProgramFolder.h"
#include "ScriptedGameRun.h"
#include "common/TestEnv.h"
#include "game/data/PlayerStats.h"
#include "game/data/ResourceBindings.h"
#include "game/board/Board.h"
#include "game/board/DebugMgr.h"
#include "game/board/LogicMgr.h"
#include "game/physics/Ball.h"
#include "game/physics/Hole.h"
#include "game/screens/AdDialog.h"
#include "game/screens/AdventureScreen.h"
#include "game/screens/CharacterDialog.h"
#include "game/screens/ContinueDialog.h"
#include "game/screens/EndLevelDialog.h"
#include "game/screens/HelpScreen.h"
#include "game/screens/IntroScreen.h"
#include "game/screens/LoadingScreen.h"
#include "game/screens/NewUserDialog.h"
#include "game/screens/OptionsDialog.h"
#include "game/screens/ReplayDialog.h"
#include "game/screens/SlotPageScreen.h"
#include "game/screens/StageDialog.h"
#include "game/screens/StoryScreen.h"
#include "game/screens/VexilCheckbox.h"
#include "graphics/Font.h"
#include "graphics/Image.h"
#include "graphics/ImageLib.h"
#include "graphics/MemoryImage.h"
#include "widgets/ButtonWidget.h"
#include "widgets/DialogButton.h"
#include "widgets/WidgetManager.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>


using namespace Lumo;

namespace {

constexpr int kWidth = 800, kHeight = 600;

// One stop of the tour: how it opens, when it stands, the button the pointer goes to and how it is left.
struct Stop
{
    std::string name;
    std::function<void()> open;
    std::function<bool()> ready;
    std::function<Widget*()> mainButton;
    std::function<void()> leave;
};

Rect AbsRect(Widget* widget)
{
    const IntPoint at = widget->GetAbsPos();
    return Rect(at.mX, at.mY, widget->mWidth, widget->mHeight);
}

bool Inside(const Rect& r) { return r.mX >= 0 && r.mY >= 0 && r.mX + r.mWidth <= kWidth && r.mY + r.mHeight <= kHeight; }

bool Overlap(const Rect& a, const Rect& b)
{
    return a.mX < b.mX + b.mWidth && b.mX < a.mX + a.mWidth && a.mY < b.mY + b.mHeight && b.mY < a.mY + a.mHeight;
}

// The spread of the picture's brightness over the rectangle: a button that shows nothing at rest stands on
// an even ground and has almost none.
double Spread(const ImageLib::Image& picture, const Rect& r)
{
    double sum = 0, square = 0;
    int n = 0;
    for(int y = std::max(0, r.mY); y < std::min(picture.mHeight, r.mY + r.mHeight); ++y)
        for(int x = std::max(0, r.mX); x < std::min(picture.mWidth, r.mX + r.mWidth); ++x)
        {
            const uint32_t p = picture.GetBits()[static_cast<size_t>(y) * picture.mWidth + x];
            const double l = 0.3 * ((p >> 16) & 255) + 0.59 * ((p >> 8) & 255) + 0.11 * (p & 255);
            sum += l;
            square += l * l;
            ++n;
        }
    return n > 0 ? std::sqrt(std::max(0.0, square / n - (sum / n) * (sum / n))) : 0;
}

// The mean difference of two pictures' channels over the rectangle.
double MeanDifference(const ImageLib::Image& one, const ImageLib::Image& other, const Rect& r)
{
    double sum = 0;
    for(int y = r.mY; y < r.mY + r.mHeight; ++y)
        for(int x = r.mX; x < r.mX + r.mWidth; ++x)
        {
            const uint32_t a = one.GetBits()[static_cast<size_t>(y) * one.mWidth + x];
            const uint32_t b = other.GetBits()[static_cast<size_t>(y) * other.mWidth + x];
            for(int shift : {0, 8, 16})
                sum += std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255));
        }
    return sum / (3.0 * r.mWidth * r.mHeight);
}

class ScreenTour : public GameRun::ScriptedGame
{
public:
    ScreenTour()
    {
        BuildStops();
        AddLevelEndStops();
        AddStoryAndBoardDialogStops();
    }

    void UpdateFrames() override
    {
        VexilorbApp::UpdateFrames();
        NoteTheDrawingPath();
        if(mUpdateCount > 200000)
            Shutdown();
        if(mStop >= mStops.size())
        {
            if(++mWait == 60)
                Shutdown();
            return;
        }
        Stop& stop = mStops[mStop];
        ++mWait;
        switch(mStep)
        {
        case 0:
            // A screen ignores its buttons while screens slide: each stop opens once all is still.
            if(!Settled() || mWait < 20)
                break;
            if(stop.open)
                stop.open();
            mStep = 1;
            mWait = 0;
            break;
        case 1:
            // At rest: shown, nothing sliding, for a moment.
            if(!stop.ready() || !Settled())
                mStill = 0;
            else if(++mStill == 40)
            {
                Shoot(stop.name + "-rest", true);
                if(Widget* button = stop.mainButton ? stop.mainButton() : nullptr)
                {
                    const Rect r = AbsRect(button);
                    AppTest::PushMouse(mMainWindow, SDL_MOUSEMOTION, r.mX + r.mWidth / 2, r.mY + r.mHeight / 2);
                }
                mStep = 2;
                mWait = 0;
            }
            if(mStep == 1 && mWait > 3000)
            {
                mFaults.push_back(stop.name + ": never came to rest");
                Next();
            }
            break;
        case 2:
            if(mWait == 40)
            {
                Shoot(stop.name + "-hover", false);
                if(stop.leave)
                    stop.leave();
                Next();
            }
            break;
        default:
            break;
        }
    }

    void FillReport() override
    {
        std::string shots, faults;
        for(const std::string& shot : mShots)
            shots += shot + ",";
        for(const std::string& fault : mFaults)
            faults += fault + " | ";
        mReport["shots"] = shots;
        mReport["faults"] = faults;
        mReport["drawn"] = mDrawnIn3D ? (mDrawnIn2D ? "both" : "3d") : (mDrawnIn2D ? "2d" : "");
    }

private:
    void Next()
    {
        ++mStop;
        mStep = 0;
        mWait = 0;
        mStill = 0;
    }

    bool Settled()
    {
        if(mWidgetMover->IsMoving())
            return false;
        for(Widget* widget : mWidgetManager->mChildren)
            if(auto* dialog = dynamic_cast<VexilDialog*>(widget); dialog && dialog->IsAnimating())
                return false;
        return true;
    }

    Lumo::Dialog* Dialog(int id) { return GetDialog(id); }
    template <typename T> T* Find()
    {
        for(Widget* widget : mWidgetManager->mChildren)
            if(auto* found = dynamic_cast<T*>(widget))
                return found;
        return nullptr;
    }

    // The picture of the window, and at rest the checks of everything shown.
    void Shoot(const std::string& name, bool check)
    {
        TakeScreenshot();
        mShots.push_back(name);
        if(!check)
            return;
        const std::string folder = GetAppDataFolder() + "_screenshots/";
        std::unique_ptr<ImageLib::Image> picture =
            ImageLib::GetImage(folder + "image" + std::to_string(mShots.size()) + ".png", false);
        // What the player sees: the last screen that fills the window, and everything above it.
        auto first = mWidgetManager->mChildren.begin();
        for(auto it = first; it != mWidgetManager->mChildren.end(); ++it)
            if((*it)->mVisible && (*it)->mX <= 0 && (*it)->mY <= 0 && (*it)->mX + (*it)->mWidth >= kWidth &&
               (*it)->mY + (*it)->mHeight >= kHeight)
                first = it;
        for(auto it = mWidgetManager->mChildren.begin(); it != first; ++it)
            if(auto* dialog = dynamic_cast<VexilDialog*>(*it); dialog && dialog->mVisible)
                mFaults.push_back(name + ": dialog \"" + dialog->mDialogHeader + "\" (id " +
                                  std::to_string(dialog->mId) + ") lies under the screen");
        for(auto it = first; it != mWidgetManager->mChildren.end(); ++it)
        {
            Widget* widget = *it;
            if(!widget->mVisible)
                continue;
            if(auto* dialog = dynamic_cast<VexilDialog*>(widget); dialog && picture && Spread(*picture, AbsRect(dialog)) < 12)
                mFaults.push_back(name + ": dialog \"" + dialog->mDialogHeader + "\" (id " +
                                  std::to_string(dialog->mId) + ") does not show");
            if(auto* dialog = dynamic_cast<VexilDialog*>(widget))
            {
                if(!Inside(AbsRect(dialog)))
                    mFaults.push_back(name + ": dialog \"" + dialog->mDialogHeader + "\" outside the window");
                if(dialog->mHeaderFont && dialog->mHeaderFont->MeasureString(dialog->mDialogHeader) > dialog->mWidth)
                    mFaults.push_back(name + ": header \"" + dialog->mDialogHeader + "\" wider than its dialog");
            }
            CheckControls(name, widget, picture.get());
        }
    }

    void CheckControls(const std::string& name, Widget* parent, const ImageLib::Image* picture)
    {
        std::vector<std::pair<ButtonWidget*, Rect>> buttons;
        for(Widget* child : parent->mChildren)
        {
            if(!child->mVisible)
                continue;
            const Rect r = AbsRect(child);
            if(auto* button = dynamic_cast<ButtonWidget*>(child))
            {
                const std::string what = name + ": button \"" + button->mLabel + "\" (" + std::to_string(r.mX) +
                                         ", " + std::to_string(r.mY) + ", " + std::to_string(r.mWidth) + " x " +
                                         std::to_string(r.mHeight) + ")";
                if(!Inside(r) && !ClearOutside(button, r))
                    mFaults.push_back(what + " outside the window");
                if(!button->mLabel.empty() && button->mFont &&
                   button->mFont->MeasureString(button->mLabel) > button->mWidth)
                    mFaults.push_back(what + ": caption wider than the button");
                if(picture && Inside(r) && r.mWidth > 4 && r.mHeight > 4 && Spread(*picture, r) < 12)
                    mFaults.push_back(what + " shows nothing at rest");
                for(const auto& [other, rect] : buttons)
                    if(Overlap(r, rect))
                        mFaults.push_back(what + " lies over \"" + other->mLabel + "\"");
                buttons.emplace_back(button, r);
            }
            if(auto* box = dynamic_cast<VexilCheckbox*>(child))
                if(!box->mLabel.empty() && box->mFont &&
                   (box->mLook == 1 ? box->mFont->MeasureString(box->mLabel)
                                    : box->mLabelX + box->mFont->MeasureString(box->mLabel)) > box->mWidth)
                    mFaults.push_back(name + ": check box \"" + box->mLabel + "\" cut at its right edge");
            CheckControls(name, child, picture);
        }
    }

    // A button that takes the mouse only where its picture is opaque may stand partly past the window's
    // edge, as the promotion's download buttons do (their bottom edge at y 615): its face is the upper
    // part of the picture, so a quarter of its height may lie outside.
    static bool ClearOutside(ButtonWidget* button, const Rect& r)
    {
        auto* vexil = dynamic_cast<VexilButton*>(button);
        const Rect in = r.Intersection(Rect(0, 0, kWidth, kHeight));
        return vexil && vexil->mHitAlphaThreshold > 0 && in.mWidth == r.mWidth && in.mHeight * 4 >= r.mHeight * 3;
    }

    void ClickMenuButton()
    {
        if(Image* menu = IMAGE_DLG_MENU)
            ClickAt(Board::MENU_BUTTON_X + menu->GetCellWidth() / 2, Board::MENU_BUTTON_Y + menu->GetCellHeight() / 2);
    }

    // Tips and notices on the board are answered as the player does.
    bool AnswerNotices()
    {
        for(int id = 0; id < 64; ++id)
            if(auto* dialog = dynamic_cast<VexilDialog*>(Dialog(id)); dialog && id != 19)
            {
                if(!dialog->IsAnimating() && dialog->mYesButton && mUpdateCount % 30 == 0)
                    Click(dialog->mYesButton.get());
                return true;
            }
        return false;
    }

    bool BoardAiming()
    {
        if(!mBoard || mIntroScreen || mWidgetMover->IsMoving())
            return false;
        if(AnswerNotices())
            return false;
        LogicMgr& rules = mBoard->Rules();
        if(rules.mState == LogicMgr::STATE_LEVEL_INTRO && mUpdateCount % 120 == 0)
            ClickAt(400, 300);
        return rules.mState == LogicMgr::STATE_AIMING;
    }

    void BuildStops()
    {
        auto none = [] { return static_cast<Widget*>(nullptr); };
        mStops = {
            {"01-loading", nullptr,
             [this] {
                 return mLoadingScreen && mLoadingScreen->mPlayNowButton && mLoadingScreen->mPlayNowButton->mVisible &&
                        mLoadingScreen->mUpdateCount > 1500;
             },
             [this] { return mLoadingScreen->mPlayNowButton; }, [this] { Click(mLoadingScreen->mPlayNowButton); }},
            {"02-certificate", nullptr, [this] { return Dialog(10) != nullptr; },
             [this] { return static_cast<NewUserDialog*>(Dialog(10))->mCertificateOk.get(); },
             [this] { TypeLine("Tester"); }},
            {"03-main-menu", nullptr, [this] { return mMainMenu && !mLoadingScreen && !Dialog(10); },
             [this] { return mMainMenu->mButtons[0]; }, nullptr},
            {"04-options", [this] { DoOptionsDialog(); }, [this] { return Dialog(19) != nullptr; },
             [this] { return Dialog(19)->mYesButton.get(); },
             [this] { Click(static_cast<OptionsDialog*>(Dialog(19))->mHelpButton.get()); }},
            {"05-help", nullptr, [this] { return mHelpScreen != nullptr; },
             [this] { return static_cast<HelpScreen*>(mHelpScreen)->mOkButton.get(); },
             [this] { Click(static_cast<HelpScreen*>(mHelpScreen)->mOkButton.get()); }},
            {"06-stats", [this] { ShowAdventureScreen(); }, [this] { return mAdventureScreen && !mMainMenu; },
             [this] { return static_cast<AdventureScreen*>(mAdventureScreen)->mMainMenuButton.get(); },
             [this] { ShowMainMenu(); }},
            {"07-level-screen",
             [this] {
                 mGameMode = 2;
                 ShowLevelScreen();
             },
             [this] { return mLevelScreen && !mMainMenu; },
             [this] { return static_cast<SlotPageScreen*>(mLevelScreen)->mBackButton; }, [this] { ShowMainMenu(); }},
            {"08-duel-locked", [this] { Click(mMainMenu->mButtons[2]); }, [this] { return Dialog(42) != nullptr; },
             [this] { return Dialog(42)->mYesButton.get(); }, [this] { Click(Dialog(42)->mYesButton.get()); }},
            {"09-profiles", [this] { ShowUserDialog(); }, [this] { return Dialog(24) != nullptr; },
             [this] { return Dialog(24)->mYesButton.get(); }, [this] { Click(Dialog(24)->mNoButton.get()); }},
            {"10-quit", [this] { DoQuitDialog(); }, [this] { return Dialog(5) != nullptr; },
             [this] { return Dialog(5)->mYesButton.get(); }, [this] { Click(Dialog(5)->mNoButton.get()); }},
            {"11-intro", [this] { Click(mMainMenu->mButtons[0]); }, [this] { return mIntroScreen != nullptr; }, none,
             [this] {
                 CheckIntroFrame("11-intro-rest");
                 Click(mIntroScreen);
             }},
            {"12-board", [this] { Click(mIntroScreen); }, [this] { return BoardAiming(); }, none,
             [this] { ClickAt(400, 400); }},
            {"13-replay-controls", nullptr,
             [this] {
                 // Once the shot is over, the board's instant-replay button; the column then rises.
                 if(Find<ReplayDialog>() != nullptr)
                     return true;
                 if(BoardAiming() && mUpdateCount % 200 == 0)
                     ClickAt(Board::REPLAY_BUTTON_X + 28, Board::REPLAY_BUTTON_Y + 26);
                 return false;
             },
             [this] { return Find<ReplayDialog>()->mDoneButton.get(); },
             [this] { Click(Find<ReplayDialog>()->mDoneButton.get()); }},
            {"14-game-menu", [this] { ClickMenuButton(); }, [this] { return Dialog(19) != nullptr; },
             [this] { return Dialog(19)->mYesButton.get(); },
             [this] { Click(static_cast<OptionsDialog*>(Dialog(19))->mMainMenuButton.get()); }},
            {"15-leave-game", nullptr, [this] { return Dialog(4) != nullptr; },
             [this] { return Dialog(4)->mYesButton.get(); }, [this] { Click(Dialog(4)->mYesButton.get()); }},
            {"16-quit-to-promotion",
             [this] {
                 if(mMainMenu && !mBoard)
                     DoQuitDialog();
             },
             [this] {
                 if(!Dialog(5) && mMainMenu && !mBoard && Settled() && mUpdateCount % 100 == 0)
                     DoQuitDialog();
                 return Dialog(5) != nullptr;
             },
             [this] { return Dialog(5)->mYesButton.get(); }, [this] { Click(Dialog(5)->mYesButton.get()); }},
            {"17-promotion", nullptr, [this] { return mAdDialog != nullptr; }, [this] { return mAdDialog->mMenuButton; },
             [this] { Click(mAdDialog->mMenuButton); }},
        };
    }

    // The end of the first adventure level as the player meets it, back from the main menu into the saved
    // game: the last orange peg starts the fever and its camera zoom, the ball
    // falls into a fever bin and the end-of-level page slides in. The shot is the tour's: the level is
    // trimmed to one orange peg and the fired ball set just above it.
    void AddLevelEndStops()
    {
        const std::vector<Stop> stops = {
            {"15a-fever-zoom", nullptr, [this] { return FeverZoomed(); }, [] { return static_cast<Widget*>(nullptr); },
             [this] { CheckFeverZoom("15a-fever-zoom-rest"); }},
            {"15b-level-complete", nullptr,
             [this] {
                 auto* page = Find<EndLevelDialog>();
                 if(page == nullptr && mUpdateCount % 150 == 0)
                     ClickAt(400, 300);
                 return page != nullptr && page->mVisible && !page->IsAnimating();
             },
             [this] { return Find<EndLevelDialog>()->mNoButton.get(); },
             [this] {
                 CheckLevelPage("15b-level-complete");
                 ShowMainMenu();
             }},
        };
        const auto after = std::find_if(mStops.begin(), mStops.end(),
                                        [](const Stop& stop) { return stop.name == "15-leave-game"; });
        mStops.insert(after == mStops.end() ? after : after + 1, stops.begin(), stops.end());
    }

    std::unique_ptr<ImageLib::Image> Shot(const std::string& name)
    {
        const auto it = std::find(mShots.begin(), mShots.end(), name);
        if(it == mShots.end())
            return nullptr;
        return ImageLib::GetImage(GetAppDataFolder() + "_screenshots/image" +
                                      std::to_string(it - mShots.begin() + 1) + ".png",
                                  false);
    }

    // While the camera zooms in on the field the window's frame stands where it stood on the board at
    // rest, and the fever bins stand in the field with their values.
    void CheckFeverZoom(const std::string& name)
    {
        std::unique_ptr<ImageLib::Image> zoomed = Shot(name), still = Shot("12-board-rest");
        if(!zoomed || !still)
        {
            mFaults.push_back(name + ": no pictures to compare");
            return;
        }
        // Plain stretches of the frame: the left and right columns beside the tube and the fever meter,
        // and the top bar's right piece.
        for(const Rect& r : {Rect(2, 150, 16, 330), Rect(782, 150, 16, 330), Rect(495, 4, 170, 34)})
        {
            if(MeanDifference(*zoomed, *still, r) > 16)
                mFaults.push_back(name + ": the window's frame at (" + std::to_string(r.mX) + ", " +
                                  std::to_string(r.mY) + ") is not where it stands without the zoom");
        }
        int bins = 0;
        for(const auto& object : mBoard->Objects())
            if(object->mId == "fever" && object->mVisible)
            {
                ++bins;
                const auto* bin = static_cast<const Hole*>(object.Get());
                if(bin->mScore <= 0 || bin->mLoadedImage == nullptr)
                    mFaults.push_back(name + ": a fever bin without its value or its picture");
            }
        if(bins == 0)
            mFaults.push_back(name + ": no fever bin shows");
    }

    // The end-of-level page's header stands clear of the portrait's frame, the stage progress plate lies
    // within that frame, and the chain the page hangs on ends at the page's top edge.
    void CheckLevelPage(const std::string& name)
    {
        auto* page = Find<EndLevelDialog>();
        if(page == nullptr)
            return;
        if(page->mShowProgress && page->mHeaderFont)
        {
            const EndLevelDialog::ProgressLayout layout = page->LayoutProgressPanel(page->ContentTop() - page->mY);
            const int headerTop = page->mContentInsets.mTop + page->mBackgroundInsets.mTop -
                                  page->mHeaderFont->GetAscentPadding();
            const int headerBottom = headerTop + page->mHeaderFont->GetHeight();
            const Rect& frame = layout.frame;
            const Rect& plate = layout.plate;
            if(headerBottom > frame.mY)
                mFaults.push_back(name + ": the header \"" + page->mDialogHeader + "\" runs " +
                                  std::to_string(headerBottom - frame.mY) + " pixels into the portrait's frame");
            if(plate.mX < frame.mX || plate.mX + plate.mWidth > frame.mX + frame.mWidth ||
               plate.mY + plate.mHeight > frame.mY + frame.mHeight)
                mFaults.push_back(name + ": the stage progress plate (" + std::to_string(plate.mWidth) +
                                  " wide) overhangs the portrait's frame (" + std::to_string(frame.mWidth) +
                                  " wide)");
        }
        // The clasp is drawn with its bottom edge 6 pixels below the page's top: what of it is opaque
        // there lies over the page.
        if(auto* clasp = dynamic_cast<MemoryImage*>(IMAGE_DLG_CONNECTOR))
        {
            const uint32_t* bits = clasp->GetPixels();
            const int w = clasp->GetWidth(), h = clasp->GetHeight();
            int lowest = -1;
            for(int y = 0; bits && y < h; ++y)
                for(int x = 0; x < w; ++x)
                    if((bits[static_cast<size_t>(y) * w + x] >> 24) > 32)
                        lowest = y;
            if(6 - h + lowest >= 0)
                mFaults.push_back(name + ": the chain's clasp reaches " + std::to_string(6 - h + lowest + 1) +
                                  " pixels over the page");
        }
    }

    // The intro's room shows through one window: the frame's inner gold rim lies on the window's edge at
    // both sides, with at most the frame's outer rim beyond it, and the window ends before the room's
    // mode-button faces (at x 577 of the room and on).
    void CheckIntroFrame(const std::string& name)
    {
        auto* intro = dynamic_cast<IntroScreen*>(mIntroScreen);
        std::unique_ptr<ImageLib::Image> shot = Shot(name);
        if(!intro || !shot)
            return;
        const Rect window = intro->ViewWindow();
        if(window.mX + window.mWidth - intro->mLoungeOffsetX > 577)
            mFaults.push_back(name + ": the view shows the room up to x " +
                              std::to_string(window.mX + window.mWidth - intro->mLoungeOffsetX) +
                              ", over the main menu's mode buttons");
        const int y = window.mY + window.mHeight / 2;
        auto gold = [&](int x) {
            const uint32_t p = shot->GetBits()[static_cast<size_t>(y) * shot->mWidth + x];
            return ((p >> 16) & 255) > 180 && ((p >> 8) & 255) > 130 && (p & 255) < 140;
        };
        for(const int side : {-1, 1})
        {
            const int edge = side < 0 ? window.mX - 1 : window.mX + window.mWidth;
            int runs = 0, first = -1;
            bool in = false;
            for(int x = edge; x >= 0 && x < kWidth; x += side)
            {
                if(gold(x) && !in)
                {
                    ++runs;
                    if(first < 0)
                        first = std::abs(x - edge);
                }
                in = gold(x);
            }
            if(first < 0 || first > 3 || runs > 2)
                mFaults.push_back(name + ": beside the view's " + (side < 0 ? "left" : "right") + " edge " +
                                  std::to_string(runs) + " gold lines, the nearest " + std::to_string(first) +
                                  " pixels off it");
        }
    }

    // Into the adventure, at the last orange peg once aiming, then true while the fever's camera is
    // fully zoomed in.
    bool FeverZoomed()
    {
        if(!mBoard)
        {
            // The saved game is taken up again.
            if(auto* resume = dynamic_cast<ContinueDialog*>(Dialog(25)))
            {
                if(!resume->IsAnimating() && mUpdateCount % 50 == 0)
                    Click(resume->mFirstButton.get());
            }
            else if(mIntroScreen && Settled() && mUpdateCount % 100 == 0)
                Click(mIntroScreen);
            else if(mMainMenu && !mIntroScreen && Settled() && mUpdateCount % 100 == 0)
                Click(mMainMenu->mButtons[0]);
            return false;
        }
        LogicMgr& rules = mBoard->Rules();
        if(!rules.mFever)
        {
            if(!BoardAiming() && rules.mState != LogicMgr::STATE_BALL_IN_PLAY)
                return false;
            if(!mTrimmed)
            {
                mBoard->Debug().mOrangePegTarget = 1;
                mBoard->Debug().ApplyLevelSettings();
                mBoard->Debug().mOrangePegTarget = -1;
                mTrimmed = true;
            }
            if(rules.mState == LogicMgr::STATE_AIMING && !mFired && Settled() && mUpdateCount % 50 == 0)
            {
                ClickAt(400, 400);
                mFired = true;
            }
            PhysObj* peg = rules.FirstRequiredPeg();
            if(rules.mState == LogicMgr::STATE_BALL_IN_PLAY && peg != nullptr && !mBoard->Balls().empty() && mFired)
            {
                const RefPtr<Ball>& ball = mBoard->Balls().front();
                ball->PlaceAt(peg->GetX(), peg->GetY() - 40);
                ball->SetVelocity(0, 2);
                mFired = false;
            }
            return false;
        }
        return mBoard->mZoomOverlay == 20 && mBoard->mZoom > 0.2f;
    }
    bool mTrimmed = false;
    bool mFired = false;
    // Whether the screens were drawn through the Direct3D path, the 2D one, or both.
    void NoteTheDrawingPath()
    {
        if(mStop < mStops.size())
            (Is3DAccelerated() ? mDrawnIn3D : mDrawnIn2D) = true;
    }

    // The board's stage and character dialogs before the first shot (the intro's click now leads to the
    // stage dialog, and the board is pictured once both are answered), and the story screen told between
    // stages, once the adventure has been left (seen, the story no longer leads into the intro).
    void AddStoryAndBoardDialogStops()
    {
        auto at = [this](const std::string& name) {
            return std::find_if(mStops.begin(), mStops.end(), [&name](const Stop& stop) { return stop.name == name; });
        };
        mStops.insert(at("16-quit-to-promotion"),
                      Stop{"15c-story", [this] { ShowStoryScreen(); },
                           [this] {
                               // Typed out (a click skips the typing, as a player does) with "Continue" arrived.
                               auto* story = dynamic_cast<StoryScreen*>(mStoryScreen);
                               if(!story || mMainMenu)
                                   return false;
                               if(!story->mDone && mUpdateCount % 200 == 0)
                                   ClickAt(400, 450);
                               const VexilButton* button = story->mContinueButton.get();
                               return story->mDone && button->mX == story->mButtonX && button->mY == story->mButtonY;
                           },
                           [this] { return static_cast<StoryScreen*>(mStoryScreen)->mContinueButton.get(); },
                           [this] { ShowMainMenu(); }});
        at("12-board")->open = nullptr;
        constexpr int stage = StageDialog::STAGE_DIALOG_ID, character = CharacterDialog::CHARACTER_DIALOG_ID;
        const std::vector<Stop> dialogs = {
            {"11b-stage-dialog",
             [this] {
                 if(mIntroScreen)
                     Click(mIntroScreen);
             },
             [this] {
                 if(Dialog(stage))
                     return true;
                 if(mBoard && !mIntroScreen && mBoard->Rules().mState == LogicMgr::STATE_LEVEL_INTRO &&
                    mUpdateCount % 120 == 0)
                     ClickAt(400, 300);
                 return false;
             },
             [this] { return Dialog(stage)->mYesButton.get(); },
             [this] { Click(Dialog(stage)->mYesButton.get()); }},
            {"11c-character-dialog", nullptr,
             [this] {
                 if(Dialog(character))
                     return true;
                 if(!mCharacterAsked && BoardAiming())
                 {
                     mBoard->OpenCharacterDialog(true);
                     mCharacterAsked = true;
                 }
                 return false;
             },
             [this] { return Dialog(character)->mYesButton.get(); },
             [this] { Click(Dialog(character)->mYesButton.get()); }},
        };
        mStops.insert(at("12-board"), dialogs.begin(), dialogs.end());
    }

    bool mCharacterAsked = false;
    bool mDrawnIn3D = false, mDrawnIn2D = false;

    std::vector<Stop> mStops;
    size_t mStop = 0;
    int mStep = 0;
    int mWait = 0;
    int mStill = 0;
    std::vector<std::string> mShots;
    std::vector<std::string> mFaults;
};

std::vector<std::string> Split(const std::string& text, const std::string& by)
{
    std::vector<std::string> parts;
    for(size_t at = 0, next; at < text.size(); at = next + by.size())
    {
        next = text.find(by, at);
        if(next == std::string::npos)
            next = text.size();
        if(next > at)
            parts.push_back(text.substr(at, next - at));
    }
    return parts;
}

// Every picture scaled to a quarter of its width and height, four to a row, in the tour's order.
void WriteContactSheet(const std::string& folder, const std::vector<std::string>& names)
{
    constexpr int w = kWidth / 4, h = kHeight / 4, columns = 4, gap = 6;
    const int rows = (static_cast<int>(names.size()) + columns - 1) / columns;
    std::unique_ptr<ImageLib::Image> sheet = ImageLib::NewPicture(columns * (w + gap) + gap, rows * (h + gap) + gap);
    ASSERT_NE(sheet, nullptr);
    std::fill(sheet->GetBits(), sheet->GetBits() + sheet->PixelCount(), 0xFF202020u);
    std::ofstream index(folder + "/contact-sheet.html");
    index << "<html><body style=\"background:#202020;color:#eee;font-family:sans-serif\">\n";
    for(size_t i = 0; i < names.size(); ++i)
    {
        index << "<figure style=\"display:inline-block\"><img src=\"" << names[i] << ".png\" width=\"400\"><figcaption>"
              << names[i] << "</figcaption></figure>\n";
        std::unique_ptr<ImageLib::Image> shot = ImageLib::GetImage(folder + "/" + names[i] + ".png", false);
        if(!shot)
            continue;
        const int left = gap + static_cast<int>(i % columns) * (w + gap), top = gap + static_cast<int>(i / columns) * (h + gap);
        for(int y = 0; y < h; ++y)
            for(int x = 0; x < w; ++x)
                sheet->GetBits()[static_cast<size_t>(top + y) * sheet->mWidth + left + x] =
                    shot->GetBits()[static_cast<size_t>(y * shot->mHeight / h) * shot->mWidth + x * shot->mWidth / w];
    }
    index << "</body></html>\n";
    EXPECT_TRUE(ImageLib::WritePNG(folder + "/contact-sheet.png", *sheet));
}

} // namespace

namespace {

// One tour in a child process; its pictures go to the named folder of the screenshots, with their sheet.
// prepare fills the run's folder first (the registry of the run is its "user.dat"). The tour wins a level
// trimmed by the debug switches, whose statistics the game writes beside its data: the run has a program
// folder of its own, and the build's stays as it was.
GameRun::RunResult Tour(const std::string& name, const std::function<void()>& prepare = {})
{
    namespace fs = std::filesystem;
    const std::string runFolder = LumoTest::ScratchDir() + "/screen-" + name;
    const std::string program = runFolder + "/program";
    const std::string altered = PlayerStats::EDITOR_FILE;
    const fs::path bin = LUMO_TEST_BIN_DIR;
    const bool builtBefore = fs::exists(bin / altered);
    const GameRun::RunResult run = GameRun::RunInChild(
        runFolder,
        [program] {
            auto tour = std::make_unique<ScreenTour>();
            tour->mProgramFolder = program;
            return tour;
        },
        [&] {
            GameRun::MakeOwnProgramFolder(bin, program);
            if(prepare)
                prepare();
        });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(fs::exists(program + "/" + altered)) << "the altered level's statistics, in the run's own folder";
    if(!builtBefore)
        EXPECT_FALSE(fs::exists(bin / altered)) << "nothing written into the build's program folder";
    const std::vector<std::string> shots = Split(run["shots"], ",");
    const std::string folder = std::string(LUMO_TEST_SCREENSHOT_DIR) + "/" + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for(size_t i = 0; i < shots.size(); ++i)
    {
        const std::string from = run.dataFolder + "_screenshots/image" + std::to_string(i + 1) + ".png";
        EXPECT_TRUE(std::filesystem::exists(from)) << shots[i];
        if(std::filesystem::exists(from))
            std::filesystem::copy_file(from, folder + "/" + shots[i] + ".png");
    }
    WriteContactSheet(folder, shots);
    EXPECT_EQ(shots.size(), 44u) << "every stop of the tour, at rest and under the pointer: " << run["shots"];
    for(const std::string& fault : Split(run["faults"], " | "))
        ADD_FAILURE() << fault;
    return run;
}

} // namespace

// Each tour runs on an X server of its own.
class ScreenTourTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if(const std::string missing = mDesktop.Start(); !missing.empty())
            GTEST_SKIP() << missing;
    }

    GameRun::RunDesktop mDesktop{"1024x768x24"};
};

TEST_F(ScreenTourTest, EveryScreenAndDialogIsPicturedAtRestAndUnderThePointerAndLiesInTheWindowWithItsCaptionsShown)
{
    EXPECT_EQ(Tour("tour")["drawn"], "3d");
    // The help opens on its controls page, whose four rows tell of four different things: as the running
    // game shows them, no two of its pictures are alike.
    const std::unique_ptr<ImageLib::Image> help =
        ImageLib::GetImage(std::string(LUMO_TEST_SCREENSHOT_DIR) + "/tour/05-help-rest.png", false);
    ASSERT_NE(help, nullptr);
    constexpr int left = 72, top = 170, step = 90, size = 56;
    for(int a = 0; a < 4; ++a)
        for(int b = a + 1; b < 4; ++b)
        {
            // The page's shading runs down the rows; a picture's own pixels stand far out of it.
            int differing = 0;
            for(int y = 0; y < size; ++y)
                for(int x = 0; x < size; ++x)
                {
                    const uint32_t one = help->GetBits()[(top + step * a + y) * help->mWidth + left + x];
                    const uint32_t other = help->GetBits()[(top + step * b + y) * help->mWidth + left + x];
                    int apart = 0;
                    for(int shift : {0, 8, 16})
                        apart += std::abs(static_cast<int>((one >> shift) & 255) -
                                          static_cast<int>((other >> shift) & 255));
                    differing += apart > 60;
                }
            EXPECT_GT(differing, size * size / 20) << "pictures of rows " << a << " and " << b;
        }
}

// The same tour with the Direct3D path switched off, as a player's "Is3D" setting does: the 2D path draws
// every screen, and every check holds as well.
TEST_F(ScreenTourTest, WithoutDirect3DThe2DPathDrawsEveryScreenAndTheChecksHold)
{
    const std::string folder = LumoTest::ScratchDir() + "/screen-tour-2d";
    const GameRun::RunResult run = Tour("tour-2d", [folder] { GameRun::SeedRegistryNumber(folder, "Is3D", 0); });
    EXPECT_EQ(run["drawn"], "2d");
}
