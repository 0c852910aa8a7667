/*
 * Builds, resets and tears down the play field, and keeps its object list consistent. AddPhysObj
 * and RemovePhysObj update the object list, the ball list and the broad phase together, so objects
 * should enter and leave play through them. Each object carries an order key that rises along the
 * list; the reordering methods renumber the keys and have the rules sort their peg sets again.
 * Reset reaches into nearly every manager, so the constructor calls it only after they are all
 * built, and the destructor releases things in a deliberate order of its own.
 */
#include "game/board/Board.h"
#include "game/board/AIMgr.h"
#include "game/board/BoardHost.h"
#include "game/board/CharacterMgr.h"
#include "game/board/DebugMgr.h"
#include "game/board/RulesViews.h"
#include "game/fx/VexilButton.h"
#include "game/physics/Brick.h"
#include "game/physics/GameHost.h"
#include "game/board/LogicMgr.h"
#include "game/board/TypedWord.h"
#include "foundation/DataWriter.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/InfoBubble.h"
#include "game/fx/FloatingTextMgr.h"
#include "game/fx/InfoBubble.h"
#include "game/fx/InterfaceMgr.h"
#include "game/fx/SoundMgr.h"
#include "game/data/ResourceBindings.h"
#include "graphics/MemoryImage.h"
#include <algorithm>
#include <iterator>

namespace Lumo {

namespace {
// One slot shared by all Boards. It is read at the end of the constructor, so a change affects
// only Boards made afterwards.
Board::EditorFactory sEditorFactory = nullptr;
}

void Board::SetEditorFactory(EditorFactory factory)
{
    sEditorFactory = factory;
}

Board::Board(GameServices& services, DialogFactory& dialogs, std::unique_ptr<BoardEditor> editor)
    : mServices(&services),
      mDialogs(&dialogs),
      mEditor(std::move(editor))
{
    // Remembered now because mEditor is filled with a plain BoardEditor next and is no longer null
    // at the end. The installed factory receives this Board, so it is asked only once construction
    // is otherwise complete.
    const bool editorGiven = mEditor != nullptr;
    if (!editorGiven)
        mEditor = std::make_unique<BoardEditor>();
    Resize(FIELD_X, FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT);
    // The managers in their fixed order.
    mAIMgr = std::make_unique<AIMgr>(*this);
    // Characters supplied by the services are borrowed; only the fallback made here is owned,
    // through mOwnCharacters. Other code goes through mCharacters in both cases.
    mCharacters = mServices->GetCharacters();
    if (mCharacters == nullptr) {
        mOwnCharacters = std::make_unique<CharacterMgr>();
        mCharacters = mOwnCharacters.get();
    }
    mBroadPhase = std::make_unique<BroadPhase>();
    mDebugMgr = std::make_unique<DebugMgr>(*this);
    mEffectMgr = std::make_unique<EffectMgr>(this);
    mFloatingTextMgr = std::make_unique<FloatingTextMgr>();
    // The rules exist before the display that reads them; neither does anything on construction.
    mLogicMgr = std::make_unique<LogicMgr>(*this);
    mAIRules = MakeAIRulesView(*mLogicMgr);
    mAIMgr->SetRulesView(mAIRules.get());
    mDebugRules = MakeDebugRulesView(*mLogicMgr);
    mDebugMgr->SetRulesView(mDebugRules.get());
    mInterfaceMgr = std::make_unique<InterfaceMgr>(*this);
    mSoundMgr = std::make_unique<SoundMgr>(*mServices);
    mGun = new Gun();
    // The launcher stands at (400, 70) in window coordinates; subtracting the field's origin gives
    // its place on the field.
    mGun->SetPosition(400 - FIELD_X, 70 - FIELD_Y);
    // The widget sits on the field so that input arrives in field coordinates, while the frame, the
    // buttons and the display around the field draw outside it.
    mClip = false;
    MakeButtons();
    mReplayDialog = mDialogs->MakeReplayDialog(*this);
    mEndLevelDialog = mDialogs->MakeEndLevelDialog(*this);
    mSlotMachineDialog = mDialogs->MakeSlotMachineDialog(*this);
    MakeTypedWords();
    mHost = std::make_unique<BoardHost>(*this);
    // The host is installed before Reset and the editor factory run, so that anything they set off
    // already finds this Board as the game host.
    SetGameHost(mHost.get());
    Reset(true);
    if (!editorGiven && sEditorFactory != nullptr)
        mEditor = sEditorFactory(*this);
}

void Board::MakeButtons()
{
    const auto place = [this](VexilButton& button, Image* image, int x, int y) {
        button.mDrawEnabled = false; // the display draws them with the frame
        if (image != nullptr) {
            // The first cell is the button at rest, the second lit under the mouse.
            button.mNormalRect = image->GetCellRect(0);
            // An image with a single cell is as wide as that cell, so index 0 is used again and
            // the button looks the same under the mouse.
            button.mOverRect = button.mDownRect = image->GetCellRect(image->GetCellWidth() < image->GetWidth() ? 1 : 0);
        }
        // Window coordinates become relative to the widget here. Without an image the button gets
        // size 0 by 0.
        button.Resize(x - mX, y - mY, image != nullptr ? image->GetCellWidth() : 0,
                      image != nullptr ? image->GetCellHeight() : 0);
        AddWidget(&button);
    };
    mMenuButton = std::make_unique<VexilButton>(IMAGE_DLG_MENU, 0, this);
    place(*mMenuButton, IMAGE_DLG_MENU, MENU_BUTTON_X, MENU_BUTTON_Y);
    mReplayButtonWidget = std::make_unique<VexilButton>(IMAGE_DLG_INSTANTREPLAY, 1, this);
    place(*mReplayButtonWidget, IMAGE_DLG_INSTANTREPLAY, REPLAY_BUTTON_X, REPLAY_BUTTON_Y);
    mReplayButtonWidget->SetDisabled(true);
    // The display receives plain pointers, while the Board keeps ownership of both buttons.
    mInterfaceMgr->SetBoardButtons(mMenuButton.get(), mReplayButtonWidget.get());
}

void Board::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    // The Board is leaving the manager, so false makes the end-of-level dialog go at once instead
    // of starting a slide.
    RemoveChildWidgets(false);
}

void Board::RemoveChildWidgets()
{
    RemoveChildWidgets(mManager != nullptr);
}

void Board::RemoveChildWidgets(bool staying)
{
    mSoundMgr->SetMusicPaused(false);
    if (mEditor->IsShown())
        mEditor->RemoveFromManager();
    for (BoardDialog* dialog : {static_cast<BoardDialog*>(mReplayDialog.get()), static_cast<BoardDialog*>(mSlotMachineDialog.get())})
        if (dialog->IsInManager())
            dialog->RemoveFromManager();
    if (mEndLevelDialog->IsInManager()) {
        // Only a visible dialog has anything to slide; a hidden one is taken off directly even
        // when the Board stays.
        if (staying && mEndLevelDialog->IsVisible())
            mEndLevelDialog->SlideOut();
        else
            mEndLevelDialog->RemoveFromManager();
    }
    mServices->KillDialog(1);
    mServices->KillDialog(39);
}

void Board::RebuildBrickImages()
{
    for (auto& object : mObjects)
        if (auto* brick = dynamic_cast<Brick*>(object.Get()); brick != nullptr && brick->GetPeg() != nullptr) {
            brick->FreeGeneratedImage();
            brick->UpdateImage();
        }
}

void Board::ActivateHost()
{
    SetGameHost(mHost.get());
}

bool Board::IsLevelAltered() const
{
    return mDebugMgr->mLevelAltered;
}

bool Board::DebugHoldsBumpers() const
{
    return mDebugMgr->mShowFever;
}

Board::~Board()
{
    for (VexilButton* button : {mMenuButton.get(), mReplayButtonWidget.get()})
        if (button != nullptr)
            RemoveWidget(button);
    // A pending result is counted while the rules and the end-of-level dialog still exist; both
    // are gone or detached further down.
    CountPendingResult();
    HideBubbles(true);
    // The rules go first: they still hand their loop sounds to the board sounds.
    mLogicMgr.reset();
    for (BoardDialog* dialog : {static_cast<BoardDialog*>(mEndLevelDialog.get()),
                                static_cast<BoardDialog*>(mSlotMachineDialog.get()),
                                static_cast<BoardDialog*>(mReplayDialog.get())})
        if (dialog != nullptr && dialog->IsInManager())
            dialog->RemoveFromManager();
    mDialogs->ForgetBoard(*this);
    // The balls and objects go before the broad phase that still lists them.
    mBalls.clear();
    // mObjects still holds its references during this loop, so the pointers handed to the broad
    // phase are valid until the clear that follows.
    for (auto& object : mObjects)
        mBroadPhase->Remove(object.Get());
    mObjects.clear();
    // The application's host answers again, for the next Board to find.
    if (&GetGameHost() == mHost.get())
        SetGameHost(mHost->Outer());
}

void Board::Reset(bool full)
{
    mBannerAlpha = 1.0f;
    HideBubbles(true);
    mDuelIntro = false;
    mUpdateCounter = 0;
    mEmitters.clear();
    // A partial reset keeps a character that was fixed earlier; only a full one gives up that
    // choice.
    if (full)
        mCharacterFixed = false;
    StartIntroAnimation();
    mServices->StopMusic(0);
    mAIMgr->Reset();
    // The broad phase is emptied before mObjects is cleared below, so it does not go on listing
    // objects that have been released.
    mBroadPhase->Clear();
    mDebugMgr->Reset();
    mEffectMgr->Clear();
    mFloatingTextMgr->Clear();
    mInterfaceMgr->Reset();
    mSoundMgr->Reset();
    mGun->Reset();
    mLogicMgr->StartLevel(full, false);
    mCharacters->ResetForGame();
    UpdateCharacterGaze(true);
    mBalls.clear();
    mObjects.clear();
    mLevelPath.clear();
    // Serials and order keys both restart at 0, so the objects of the next level are numbered the
    // same way whatever was played before.
    SetNextPhysObjSerial(0);
    mNextOrderKey = 0;
    mReplayHold = 0;
    mBackdropShown = false;
    mNonStandardBackdrop = false;
    mBaseLevel = false;
    mLevelResultCounted = false;
    SetSlowMotion(false, NORMAL_TIME_SCALE);
    ClearSnapshots(false);
    mBannerImage.reset();
}

// Pauses nest: after two calls with true, one call with false leaves the count at 1 and the Board
// still paused. Only the call that brings the count to 0 resumes the music, and a surplus call
// with false changes no count.
void Board::Pause(bool on)
{
    if (on) {
        ++mPauseCount;
        if (!mServices->HasDialog(16) && !mServices->HasDialog(12))
            mSoundMgr->SetMusicPaused(true);
        mReplayDialog->SetButtonsActive(false);
        MarkDirty();
        return;
    }
    if (mPauseCount > 0) {
        --mPauseCount;
        if (mPauseCount == 0) {
            mRestoreButtons = true;
            mSoundMgr->SetMusicPaused(false);
            // IgnoresPressNow compares this stamp with the current update, so the click that
            // closed a pause does not also act on the field.
            mUnpauseStamp = mUpdateCount;
        }
    }
    MarkDirty();
}

// With balls 0 and 2 in play the result is 1. The search ends because a finite list cannot hold
// every number.
int Board::NextFreeBallNumber() const
{
    // The lowest number no ball in play holds. Numbers stay small and the same in play and in a replay,
    // so a third ball's recorded track is found again (a serial would differ between the two).
    for (int n = 0;; ++n) {
        bool used = std::any_of(mBalls.begin(), mBalls.end(),
                                [n](const RefPtr<Ball>& b) { return b->mBallNumber == n; });
        if (!used)
            return n;
    }
}

void Board::AddPhysObj(PhysObj* object)
{
    if (object == nullptr)
        return;
    RefPtr<PhysObj> ref(object);
    mObjects.push_back(ref);
    // The key is handed out as the object is appended, so keys rise along the list. Removal leaves
    // gaps but does not disturb that order.
    object->mOrderKey = mNextOrderKey++;
    mBroadPhase->Add(object);
    if (object->GetShapeKind() == SHAPE_BALL) {
        Ball* ball = static_cast<Ball*>(object);
        // A companion joins the object list and the broad phase but not mBalls, and gets no number
        // here; its owner reaches it through mCompanion.
        if (!ball->mIsCompanion) {
            // The number is chosen before the ball enters mBalls, so whatever number it carried
            // until now does not count as taken. Balls read back from a record keep theirs.
            if (!mKeepBallNumbers)
                ball->mBallNumber = NextFreeBallNumber();
            mBalls.emplace_back(ball);
        }
    }
    // An object read back from a record keeps the previous position the record gave it.
    if (!mKeepBallNumbers)
        object->ResetPrevPosition();
}

// Takes an object out of every list, and a ball's companion with it. An object that is not listed
// is ignored, so removing one twice does no harm.
void Board::RemovePhysObj(PhysObj* object)
{
    auto it = FindPhysObj(object, false);
    if (it == mObjects.end())
        return;
    // This reference keeps the object alive to the end of the method; the lists may hold the last
    // others, and object is still used after the ball list lets go.
    RefPtr<PhysObj> keep = *it;
    if (object->GetShapeKind() == SHAPE_BALL) {
        Ball* ball = static_cast<Ball*>(object);
        auto inBalls = std::find_if(mBalls.begin(), mBalls.end(),
                                    [ball](const RefPtr<Ball>& b) { return b.Get() == ball; });
        if (ball->mHasHat && inBalls != mBalls.end()) {
            // Moves the hat from the physical to the drawn position: with the ball at (100, 100),
            // drawn at (102, 101), and the hat at (100, 90), the effect starts at (102, 91).
            Vector2 at = ball->mDrawPos + ball->mHatPos - ball->mPos;
            Effect& hat = mEffectMgr->AddEffect(Effect::MAGIC_HAT, at.x, at.y, 0, false);
            hat.mVx = ball->mVel.x;
            hat.mVy = ball->mVel.y;
            hat.mGravity = gGravity;
            hat.mAge = 0;
            // Read before the companion link is cut below; afterwards this would give 0 for every
            // ball.
            hat.mIParam1 = ball->mCompanion.Get() != nullptr ? 1 : 0;
        }
        if (ball->mCompanion.Get() != nullptr) {
            // The local reference keeps the companion alive once the link is cleared and until the
            // nested removal has finished.
            RefPtr<Ball> companion = ball->mCompanion;
            ball->mCompanion = nullptr;
            RemovePhysObj(companion.Get());
        }
        if (inBalls != mBalls.end())
            mBalls.erase(inBalls);
    }
    mBroadPhase->Remove(object);
    mObjects.erase(FindPhysObj(object, false));
}

void Board::RemoveBalls()
{
    // RemovePhysObj erases from mBalls, which would invalidate a loop running over that list, so
    // the balls are gathered first. The copies hold references and keep each pointer valid.
    std::vector<RefPtr<Ball>> moving;
    for (auto& ball : mBalls)
        if (ball->GetShapeKind() == SHAPE_BALL)
            moving.push_back(ball);
    for (auto& ball : moving)
        RemovePhysObj(ball.Get());
}

// A linear search that returns end() when the object is not listed. With stepPast the result is
// the position after the object, which is also end() for the last one.
Board::ObjectList::iterator Board::FindPhysObj(PhysObj* object, bool stepPast)
{
    auto it = std::find_if(mObjects.begin(), mObjects.end(),
                           [object](const RefPtr<PhysObj>& o) { return o.Get() == object; });
    if (stepPast && it != mObjects.end())
        ++it;
    return it;
}

// Moves an object in front of the one now at index; an index equal to the list size means the end.
// A bad index or unlisted object returns false and changes nothing.
bool Board::SetObjectOrder(PhysObj* object, int index)
{
    if (index < 0 || static_cast<size_t>(index) > mObjects.size())
        return false;
    auto it = FindPhysObj(object, false);
    if (it == mObjects.end())
        return false;
    auto target = std::next(mObjects.begin(), index);
    // The index counts the list before the move. In A B C D, moving D to 1 gives A D B C, but
    // moving A to 2 gives B A C D, with A at place 1.
    if (target != it)
        mObjects.splice(target, mObjects, it);
    RenumberObjects();
    return true;
}

void Board::MoveObjectsToEnd(const std::string& id)
{
    // Gathered first because splicing the current object to the end during the walk would make the
    // next step reach end() and skip the rest.
    std::vector<PhysObj*> moving;
    for (auto& object : mObjects)
        if (object->mId == id)
            moving.push_back(object.Get());
    for (PhysObj* object : moving)
        mObjects.splice(mObjects.end(), mObjects, FindPhysObj(object, false));
    if (!moving.empty())
        RenumberObjects();
}

void Board::CollectEmitters()
{
    // Rebuilt from scratch in list order. Emitters added or reordered later show up only after
    // another call.
    mEmitters.clear();
    for (auto& object : mObjects)
        if (object->GetShapeKind() == SHAPE_EMITTER)
            mEmitters.push_back(object);
}

// Three objects get keys 0, 1 and 2, and the next one added gets 3. The peg sets are ordered by
// these keys, so they must be sorted again after any renumbering.
void Board::RenumberObjects()
{
    mNextOrderKey = 0;
    for (auto& object : mObjects)
        object->mOrderKey = mNextOrderKey++;
    mLogicMgr->ResortPegSets();
}

bool Board::HasShotsTaken() const
{
    return mLogicMgr->mStats[0][GameStats::SHOTS] > 0;
}

// Tells whether there is a game worth keeping. It stops a replay before answering, so it is not a
// plain query and can change the Board.
bool Board::IsGameInProgress()
{
    StopReplay();
    if (!mGameInProgress)
        return false;
    if (mLogicMgr->mState == LogicMgr::STATE_LEVEL_OVER) {
        const int result = mEndLevelDialog->GetResultCode();
        // After a finished level only a challenge can still go on, and only with results 0, 3, 4
        // or 5.
        return mMode == 4 && mChallenge != nullptr &&
               (result == 0 || result == 3 || result == 4 || result == 5);
    }
    if (mServices->GetProfile() == nullptr)
        return false;
    switch (mMode) {
    case 1: return true;
    // Modes 2 to 4 count as begun only once a player has points, or, in mode 4, once the challenge
    // is past its first level.
    case 2: return mLogicMgr->mScore[0] > 0;
    case 3: return mLogicMgr->mScore[0] > 0 || mLogicMgr->mScore[1] > 0;
    case 4: return mChallengeLevel > 0 || mLogicMgr->mScore[0] > 0;
    default: return false;
    }
}

void Board::LoadNewBall()
{
    RefPtr<Ball> ball(new Ball(false));
    // A new ball would carry the process-wide serial, which no record holds; it takes its number in play
    // when it is fired (AddPhysObj).
    ball->mBallNumber = 0;
    if (mLogicMgr->mMagicHatTurn)
        ball->AddCompanion(true);
    // The launcher holds the ball from here on. It joins mObjects and mBalls only when AddPhysObj
    // is called for it.
    mGun->LoadBall(ball.Get());
}

bool Board::AnyBallOnFire() const
{
    // The loaded ball is not yet in mBalls, so the search below would miss it.
    if (mGun->mLoadedBall.Get() != nullptr && mGun->mLoadedBall->mSparkState)
        return true;
    return std::any_of(mBalls.begin(), mBalls.end(), [](const RefPtr<Ball>& b) { return b->mSparkState; });
}

} // namespace Lumo
