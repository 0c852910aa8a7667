/*
 * Chooses, loads and prepares the levels a Board plays, along with their players, backdrop, intro
 * curves and song. StartLevel clears what the last level left, lets ChooseLevelForMode set the
 * path and players from the game mode, then calls LoadLevel, or prepares an empty board when there
 * is no path. LoadLevel reads the level and base files, adds their objects and ends in
 * PrepareLevel, which sets up the rules. The mode, the challenge and mLevelPath are the state
 * these steps share, so their order matters.
 */
#include "foundation/PathHelpers.h"
#include "foundation/Random.h"
#include "foundation/StringHelpers.h"
#include "game/data/LevelInfo.h"
#include "game/data/PlayerInfo.h"
#include "game/data/TrophyInfo.h"
#include "game/board/Board.h"
#include "game/board/CharacterMgr.h"
#include "game/board/DebugMgr.h"
#include "game/board/LogicMgr.h"
#include "game/fx/InterfaceMgr.h"
#include "game/fx/SoundMgr.h"
#include "game/look/DrawRandom.h"
#include "game/look/ImageMgr.h"
#include "game/physics/Brick.h"
#include "game/physics/GameHost.h"
#include "game/physics/Poly.h"
#include "graphics/MemoryImage.h"
#include <algorithm>

namespace Lumo {

namespace {

const char* const INTRO_CURVE_TEXT[Board::INTRO_CURVES] = {
    "b+0,0,0.01,0.7,P###         ~PP[Q",    "b+-0.1,0.1,0.01,0.7,P###         ~PP[Q",
    "b+0,1,0.01,0.7,#*(Z#~###         ~~P##", "b+0,1,0.01,0.7,#*(Z#~###         ~~P##",
    "b+0,1,0.01,0.7,####         ~~###",       "b+0,1,0.01,0.9,####         ~#P##",
    "b+0,1,0.01,0.9,####         ~#P##",       "b+0,1,0.01,0.9,~###         ~~P##",
    "b+0,1,0.01,0.9,~###         ~~P##",       "b+0,1,0.01,0.9,~###         ~####",
};

// The level songs play in one shuffled order for the whole run.
std::vector<int> gSongOrder;
// Raised before it is used as an index, so a fresh order starts at its second entry.
int gSongCounter = 0;

// Maps a stored difficulty to the computer's skill: -1 stays -1, 1 gives 1, 2 gives 10 and other
// values give 0.
int SkillOfDifficulty(int difficulty)
{
    return difficulty == -1 ? -1 : difficulty == 1 ? 1 : difficulty == 2 ? 10 : 0;
}

} // namespace

// An empty order makes the next PlayNextLevelSong shuffle anew.
void Board::ResetSongOrder()
{
    gSongOrder.clear();
    gSongCounter = 0;
}

// Begins a level in the current game mode; retry adds to the profile's retry count in mode 1. The
// path may come from ChooseLevelForMode or be left from before, as in mode 0, which has no case
// there and so loads mLevelPath again.
void Board::StartLevel(bool retry)
{
    ActivateHost();
    // The finished level's statistics and result are dealt with first, because the flags and
    // counters below are then cleared for the new one.
    RecordPlayerStats();
    CountPendingResult();
    mDuelIntro = false;
    mUpdateCounter = 0;
    mZoom = 0.0f;
    mMode = mServices->GetGameMode();
    ++mLevelsStarted;
    mBannerAlpha = 1.0f;
    ++mLevelsSinceResume;
    mZoomHold = mZoomOverlay = mShakeTicks = 0;
    mSmallShake = false;
    mZoomRequest = false;
    mGameInProgress = true;
    mAimAreaHover = false;
    PlayerInfo* profile = mServices->GetProfile();
    if (retry && profile != nullptr && mServices->GetGameMode() == 1)
        profile->AddAdventureRetry();
    StartIntroAnimation();
    mDialogOpen = mRibbonMarker = mAcedMarker = mStatsRecorded = false;
    mServices->KillDialog(1);
    mReplayDialog->RemoveFromManager();
    CloseModalDialog();
    if (mEndLevelDialog->IsVisible())
        mEndLevelDialog->SlideOut();
    else
        mEndLevelDialog->RemoveFromManager();
    // This may set mMode back to 0, so the editor test below must look at the mode after the call.
    ChooseLevelForMode();
    // A level the game chose is not the editor's: its pegs get their roles again.
    if (mMode != 0)
        mEditorTestMode = false;
    mServices->StopMusic(0);
    if (!mLogicMgr->mReplaying)
        PlayNextLevelSong();
    if (!mLevelPath.empty()) {
        // LoadLevel clears mLevelPath before it reads the file, so the failure report needs this
        // copy to still have a name.
        const std::string path = mLevelPath;
        if (!LoadLevelNoBrickImages(path))
            mServices->LevelLoadFailed(path);
    } else {
        Reset(false);
        PrepareLevel();
    }
}

// Fills in mLevelPath and the players for the mode. When no level can be found it returns early
// and leaves the path as it was.
void Board::ChooseLevelForMode()
{
    LogicMgr& rules = *mLogicMgr;
    auto clearPlayers = [&] {
        rules.mTwoPlayers = false;
        rules.mComputerPlayer = {};
    };
    switch (mMode) {
    case 5:
        mReplayFileMode = true;
        rules.mReplaying = true;
        mReplayDialog->SetMode(false, true, true);
        break;
    case 6: {
        LevelInfo* level = mServices->PickDemoLevel();
        if (level == nullptr)
            return;
        mLevelPath = "levels/" + level->mFileName + ".dat";
        SetupPlayers(true);
        break;
    }
    case 4: {
        mChallenge = mServices->GetTrophy(mServices->GetCurrentChallengeId());
        // The index is tested for being negative before the cast to size_t. With five levels, 0 to
        // 4 are accepted; outside that range the game falls back to mode 0.
        if (mChallenge == nullptr || mChallengeLevel < 0 ||
            static_cast<size_t>(mChallengeLevel) >= mChallenge->mLevels.size()) {
            mServices->SetGameMode(0);
            mMode = 0;
            return;
        }
        clearPlayers();
        std::string entry = mChallenge->mLevels[static_cast<size_t>(mChallengeLevel)];
        // An entry is normally a file name, but "rand" and "rand2" draw a level and "pick" takes
        // the current one. The level order is reset at the challenge's first level, so later draws
        // carry on from the earlier ones.
        if (StrPrefixNoCase("rand", entry.c_str())) {
            if (mChallengeLevel == 0)
                mServices->ResetLevelOrder();
            if (LevelInfo* level = mServices->PickRandomLevelInfo(StrEqualsNoCase(entry, "rand2")))
                entry = level->mFileName;
        } else if (StrEqualsNoCase(entry, "pick")) {
            LevelInfo* level = mServices->GetCurrentLevelInfo();
            if (level == nullptr)
                return;
            entry = level->mFileName;
        }
        mLevelPath = "levels/" + entry + ".dat";
        SetupPlayers(true);
        break;
    }
    case 1:
    case 2:
    case 3: {
        LevelInfo* level = mServices->GetCurrentLevelInfo();
        if (level == nullptr)
            return;
        // With mKeepLevelPath set, the level's own file name does not replace the path already
        // chosen.
        if (!mKeepLevelPath)
            mLevelPath = "levels/" + level->mFileName + ".dat";
        clearPlayers();
        rules.mTwoPlayers = mMode == 3;
        // Mode 1 passes false, which lets a character drawn earlier be kept from level to level;
        // modes 2 and 3 draw again.
        SetupPlayers(mMode != 1);
        break;
    }
    default: break;
    }
}

// Settles both players' characters, names, computer control and powers. Each slot starts from the
// profile's choice, the mode may replace it, and DEMO_CHARACTER is then resolved to a real
// character. With no profile nothing changes.
void Board::SetupPlayers(bool random)
{
    PlayerInfo* profile = mServices->GetProfile();
    if (profile == nullptr)
        return;
    LogicMgr& rules = *mLogicMgr;
    std::string secondName = mServices->GetSecondPlayerName();
    if (secondName.empty())
        secondName = "Player2";
    int stages = profile->mHighestStage;
    std::array<int, 2> chosen = {profile->mCharacter, profile->mDuelCharacter};
    bool firstRandom = false;
    for (size_t i = 0; i < 2; ++i) {
        int c = chosen[i];
        if (mMode == 1) {
            // Until the profile has reached stage 2, the character follows the current adventure
            // stage and not the player's choice.
            if (profile->mHighestStage < 2)
                c = CharacterMgr::CharacterByUnlockOrder(mServices->GetCurrentAdventureStage());
        } else if (mMode == 4 && i == 1 && mChallenge != nullptr) {
            const TrophyInfo::Opponent* opponent = mChallenge->GetOpponent(mChallengeLevel);
            // A challenge level with a valid opponent slot turns the game into a two-player one
            // against the computer. The other branch must clear mTwoPlayers, or a level without an
            // opponent would keep the earlier setting.
            if (opponent != nullptr && opponent->mSlot >= 0) {
                rules.mTwoPlayers = true;
                rules.mComputerPlayer[1] = true;
                secondName = "Computer";
                c = CharacterMgr::CharacterByUnlockOrder(opponent->mSlot);
                rules.mComputerSkill[1] = SkillOfDifficulty(opponent->mDifficulty);
            } else {
                rules.mTwoPlayers = false;
            }
        } else if (mMode == 6) {
            if (mServices->IsScreenSaver())
                stages = mServices->GetKeptValue("MaxStage");
            rules.mTwoPlayers = false;
            rules.mComputerPlayer[0] = true;
            rules.mComputerSkill[0] = 10;
            c = mDemoCharacter;
        }
        // DEMO_CHARACTER asks for a drawn character. Unless random is set, the slot's present
        // character is kept when it lies in 0 to 9; otherwise one is drawn by unlock order.
        if (c == DEMO_CHARACTER) {
            if (!random && rules.mCharacter[i] >= 0 && rules.mCharacter[i] <= 9) {
                c = rules.mCharacter[i];
            } else {
                const int n = std::clamp(std::min(stages + 1, 2), 1, 11);
                // NextRandom's value is made unsigned before the remainder, since a negative one
                // would give a negative index.
                c = CharacterMgr::CharacterByUnlockOrder(static_cast<int>(static_cast<uint32_t>(NextRandom()) %
                                                                             static_cast<uint32_t>(n)));
                if (i == 0)
                    firstRandom = true;
            }
        }
        chosen[i] = c;
    }
    // The raw opponent list decides here while the opponent itself repeats its last entry, so a level past
    // the list both fixes the character and brings the computer; that pairing is what the game does.
    if (mChallenge != nullptr && static_cast<size_t>(mChallengeLevel) < mChallenge->mCharacters.size() &&
        mChallengeLevel >= 0 && static_cast<size_t>(mChallengeLevel) >= mChallenge->mOpponents.size()) {
        // With five characters and three opponents listed, levels 3 and 4 come here, while 0 to 2
        // keep what the loop chose.
        chosen[0] = CharacterMgr::CharacterByUnlockOrder(mChallenge->mCharacters[static_cast<size_t>(mChallengeLevel)]);
        mCharacterFixed = true;
    }
    // The third argument is false just when the first player's character was drawn in the loop
    // outside mode 6.
    rules.SetCharacters(chosen[0], chosen[1], !(firstRandom && mMode != 6));
    rules.mPlayerName = {profile->mName, secondName};
    if (mMode == 3) {
        const std::string duelName = mServices->GetFirstDuelPlayerName();
        if (!duelName.empty())
            rules.mPlayerName[0] = duelName;
        // In a duel the profile's option decides whether the second player is the computer, and
        // its skill is set only then.
        rules.mComputerPlayer[1] = profile->mDuelOption;
        if (profile->mDuelOption)
            rules.mComputerSkill[1] = SkillOfDifficulty(profile->mDuelDifficulty);
    }
    // The powers are looked up from rules.mCharacter, so this has to follow SetCharacters. A slot
    // for which no character is found keeps its old power.
    for (size_t i = 0; i < 2; ++i) {
        if (const Character* character = mCharacters->GetCharacterWrapped(rules.mCharacter[i]))
            rules.mPower[i] = character->mPowerup;
    }
}

// Sets the rules and the display for the level whose objects are already on the Board. A challenge
// carries balls and score from level to level, so its values are put in place before SetupLevel
// runs.
void Board::PrepareLevel()
{
    mStepCounter = 0;
    bool newGame = true;
    LogicMgr& rules = *mLogicMgr;
    if (mChallenge != nullptr) {
        // StartLevel has already raised the count, so 1 means the run's first level.
        const bool first = mLevelsStarted == 1;
        if (first) {
            // Missing or negative challenge values fall back to 25 oranges and one try.
            rules.mOrangeRequired = mChallenge->mNumOrange > 0 ? mChallenge->mNumOrange : 25;
            mChallengeTries = mChallenge->mLives > 0 ? mChallenge->mLives : 1;
        }
        // Zero balls in the challenge means a fresh supply at every level, 10 for one player or 6
        // each for two. Otherwise the first level gives the full number and later ones go on with
        // what is left, but at least one: a player who ended on 0 starts the next level with 1.
        if (mChallenge->mBalls == 0)
            rules.mBalls.fill(rules.mTwoPlayers ? 6 : 10);
        else if (first)
            rules.mBalls[0] = mChallenge->mBalls;
        else
            rules.mBalls[0] = std::max(rules.mBalls[0], 1);
        if (first || mChallenge->mScoreReset)
            rules.mScore = {};
        rules.mClearMode = mChallenge->mClearLevel;
        for (size_t i = 0; i < rules.mStyleShotsRequired.size(); ++i)
            rules.mStyleShotsRequired[i] = mChallenge->mStyleShotReqs[i];
        // Tells SetupLevel that this is no new game, as the balls and score above were chosen for
        // the challenge.
        newGame = false;
    }
    rules.SetupLevel(newGame, true, false);
    mInterfaceMgr->LoadLevelInfo();
    mDebugMgr->ApplyLevelSettings();
    // Brings the gun to its target angle at once, so the level does not open with it still apart
    // from its target.
    if (mGun->mAngle != mGun->mTargetAngle)
        mGun->SetAngle(mGun->mTargetAngle, true);
    mCharacters->UpdateEyes(true);
    mInterfaceMgr->RebuildFrame();
    PlayerInfo* profile = mServices->GetProfile();
    if (profile != nullptr && !rules.mTwoPlayers) {
        // The cleared and aced sets are keyed by the name taken from the level's path, so
        // mLevelPath must be set before this method runs. In two-player games neither marker is
        // set.
        const std::string key = GetFileName(mLevelPath, true);
        if (profile->mClearedLevels.count(key))
            mRibbonMarker = true;
        if (profile->mAcedLevels.count(key))
            mAcedMarker = true;
    }
    mServices->CountLevelPlayed();
    MakeLevelThumbnail();
}

// Loads a level from a path, or asks for a file when the path is empty. Cancelling that choice
// returns false before the Board is reset; a failed read returns false with the Board reset and
// mLevelPath empty.
bool Board::LoadLevel(const std::string& requested)
{
    ActivateHost();
    std::string path = requested;
    bool byDialog = false;
    if (path.empty()) {
        if (!mServices->ChooseLevelFile(path))
            return false;
        // A chosen name such as "mine" becomes "mine.dat"; a path with a dot anywhere in it is
        // left alone.
        if (path.find('.') == std::string::npos)
            path += ".dat";
        byDialog = true;
    }
    // The editor's work is saved before Reset clears the Board.
    if (IsEditorShown())
        mEditor->Autosave(false);
    // A level file opened on its own is played as the game plays any level.
    if (byDialog)
        mEditorTestMode = false;
    // Assumed until AddBackgroundPicture meets a picture of the standard size.
    mNonStandardBackdrop = true;
    Reset(false);
    mLevelPath.clear();
    // Both files are read into local lists first, so no object joins the Board until both reads
    // have succeeded.
    ObjectList level, base;
    if (!LoadStateFile(level, path, false)) {
        Reset(true);
        return false;
    }
    const std::string fileName = GetFileName(path, false);
    // A file whose name begins with an underscore is a base level itself, so it gets neither the
    // shared base objects nor a background picture.
    if (!fileName.empty() && fileName[0] == '_') {
        mBaseLevel = true;
    } else if (!LoadStateFile(base, "levels/_base.dat", true)) {
        Reset(true);
        return false;
    }
    // Base objects go in first, then the picture, then the level's own objects. mBaseObj records
    // which of them belong to the level file.
    for (auto& object : base) {
        object->mBaseObj = true;
        AddPhysObj(object.Get());
    }
    if (!mBaseLevel)
        AddBackgroundPicture(path);
    for (auto& object : level) {
        object->mBaseObj = false;
        AddPhysObj(object.Get());
    }
    // Set once the objects are in place and before PrepareLevel, which takes the profile key from
    // it.
    mLevelPath = path;
    mServices->SetWindowTitleSuffix(mServices->GetGameMode() != 0 ? std::string() : fileName);
    PrepareLevel();
    mServices->ClearUpdateBacklog();
    if (byDialog) {
        mServices->SetGameMode(0);
        mMode = 0;
    }
    PrepareBackdrops();
    return true;
}

bool Board::LoadLevelNoBrickImages(const std::string& path)
{
    // The destructor turns brick images back on however LoadLevel is left, an exception included,
    // so a failed load cannot leave them off for later levels.
    struct BrickImagesOff
    {
        BrickImagesOff() { gBuildBrickImages = false; }
        ~BrickImagesOff() { gBuildBrickImages = true; }
    } off;
    return LoadLevel(path);
}

// Adds the level's picture as a background object that balls do not collide with. It looks under
// "levels/" or the challenge's override first, then beside the level file; if neither is found, a
// picture is painted when mKeepLevelPath is set, and otherwise no object is added.
void Board::AddBackgroundPicture(const std::string& path)
{
    ImageMgr* images = GetGameHost().GetImageMgr();
    if (images == nullptr)
        return;
    std::string name = "levels/" + GetFileName(path, true);
    if (mChallenge != nullptr && !mChallenge->mBackgroundOverride.empty())
        name = mChallenge->mBackgroundOverride;
    bool found = false;
    MemoryImage* image = images->GetImage(name, &found, true);
    if (image == nullptr) {
        name = GetFileDir(path, true) + GetFileName(path, true);
        image = images->GetImage(name, &found, true);
    }
    if (image == nullptr && mKeepLevelPath) {
        image = new MemoryImage();
        image->Allocate(646, 543);
        uint32_t* pixels = image->GetPixels();
        for (int y = 0; y < 543; ++y) {
            // The blue fades from 120 in the top row to 11 in the last: 120 - 0.2 * 542 is 11.6,
            // cut to 11. The mask 0xFF000000 makes the pixels opaque.
            const auto blue = static_cast<uint32_t>(std::clamp(static_cast<int>(120 - 0.2 * y), 0, 255));
            std::fill(pixels + y * 646, pixels + (y + 1) * 646, 0xFF000000u | blue);
        }
        // Registered under the same name so that the backdrop's LoadImages can find it by mImage.
        // Clearing found makes mImagePresent say that there is no picture file behind it.
        images->SetImage(name, image);
        found = false;
    }
    if (image == nullptr)
        return;
    RefPtr<Poly> backdrop(new Poly());
    backdrop->mImage = name;
    backdrop->LoadImages();
    backdrop->mCollidable = false;
    backdrop->mBackground = true;
    backdrop->mImagePresent = found;
    // The outline takes its size from the loaded picture, so it can be made only when there is
    // one. The object is added to the Board in either case.
    if (backdrop->mLoadedImage != nullptr) {
        MemoryImage* loaded = backdrop->mLoadedImage;
        mBackdropImage = loaded;
        backdrop->MakeRectangle(0, 0, static_cast<float>(loaded->GetWidth()), static_cast<float>(loaded->GetHeight()));
        backdrop->mNormalDir = -1;
        const bool standard = loaded->GetWidth() == 646 && loaded->GetHeight() == 543;
        if (standard)
            mNonStandardBackdrop = false;
        // A 646 by 543 picture is placed at y 284, other sizes at y 260.
        backdrop->SetPosition(325.0f, standard ? 284.0f : 260.0f);
    }
    backdrop->mBaseObj = true;
    AddPhysObj(backdrop.Get());
}

// Shows the large background pictures and notes whether there was one. Both sides must exceed 400,
// so one of exactly 400 by 600 does not count.
void Board::PrepareBackdrops()
{
    mBackdropShown = false;
    mInterfaceMgr->RebuildFrame();
    for (auto& object : mObjects) {
        MemoryImage* image = object->mLoadedImage;
        if (object->mBackground && image != nullptr && image->GetWidth() > 400 && image->GetHeight() > 400) {
            mBackdropShown = true;
            object->mVisible = true;
        }
    }
}

void Board::StartIntroAnimation()
{
    for (int i = 0; i < INTRO_CURVES; ++i)
        mIntroCurves[static_cast<size_t>(i)].SetCurve(INTRO_CURVE_TEXT[i]);
}

// Sends the first four curves to their end and holds the fourth's output at 0. Moving curve 0 is
// what ends the intro for IsIntroRunning, which looks at that curve alone.
void Board::FinishIntroCurves()
{
    for (int i = 0; i < 4; ++i)
        mIntroCurves[static_cast<size_t>(i)].SetTime(mIntroCurves[static_cast<size_t>(i)].mTimeEnd);
    mIntroCurves[3].SetOutputRange(0.0, 0.0);
}

bool Board::IsIntroRunning() const
{
    return mIntroCurves[0].GetTime() < mIntroCurves[0].mTimeEnd;
}

void Board::PlayNextLevelSong()
{
    if (!mVisible)
        return;
    // The order is built on first need and kept until ResetSongOrder. The shuffle walks from the
    // back and swaps each entry with one at or before it, so no song is lost or doubled.
    if (gSongOrder.empty()) {
        const int songs = mServices->GetLevelSongCount();
        for (int i = 0; i < songs; ++i)
            gSongOrder.push_back(i);
        // Drawing-only randomness: the song order is no part of a replay.
        for (size_t i = gSongOrder.size(); i > 1; --i)
            std::swap(gSongOrder[i - 1], gSongOrder[static_cast<size_t>(DrawRandom()) % i]);
    }
    // No level songs: nothing to play (and nothing to take a remainder of).
    if (gSongOrder.empty())
        return;
    ++gSongCounter;
    // With three songs the entries used are 1, 2, 0, then 1 again. The number passed to PlaySong
    // is entry * 6 + 1, so songs 0, 1 and 2 give 1, 7 and 13.
    const int entry = gSongOrder[static_cast<size_t>(gSongCounter) % gSongOrder.size()];
    mServices->PlaySong(true, entry * 6 + 1);
    mServices->SetMusicPitch(0);
}

void Board::OpenCharacterDialog(bool slide)
{
    mDialogOpen = true;
    mDialogs->OpenCharacterDialog(*this, mLogicMgr->mTwoPlayers, slide);
}

bool Board::OpenReplayFileDialog(bool saveMode, int snapshotIndex, bool browsing)
{
    // The game is paused only after the dialog has really opened; pausing first would leave it
    // paused on failure. OpenLevelFileDialog keeps the same order.
    if (!mDialogs->OpenReplayFileDialog(*this, saveMode, snapshotIndex, browsing))
        return false;
    Pause(true);
    return true;
}

bool Board::OpenLevelFileDialog()
{
    if (!mDialogs->OpenLevelFileDialog(*this))
        return false;
    Pause(true);
    return true;
}

void Board::OpenNameEntryDialog(const std::string& name)
{
    mDialogs->OpenNameEntryDialog(*this, name);
}

void Board::SetEndLevelPlayerName(const std::string& name)
{
    mEndLevelDialog->SetPlayerName(name);
}

// Shows the level's introduction text and returns false when there is none to show. Text from a
// level pack appears whenever asked for, other text only while mLevelsSinceResume is at most 1.
bool Board::OpenStageDialog(bool slide)
{
    LevelInfo* level = mServices->GetCurrentLevelInfo();
    if (level == nullptr || level->mDialogText.empty() || !(level->mFromLevelPack || mLevelsSinceResume <= 1))
        return false;
    mDialogOpen = true;
    PlayerInfo* profile = mServices->GetProfile();
    if (profile != nullptr && profile->mHighestStage < 10 &&
        mLogicMgr->mCharacter[0] != mServices->GetCurrentAdventureStage())
        SetupPlayers(true);
    if (level->mFromLevelPack)
        mDialogs->OpenStageDialog(*this, level->mSpeakerStage, true, slide);
    else
        mDialogs->OpenStageDialog(*this, -1, false, slide);
    return true;
}

void Board::CloseModalDialog()
{
    // Leaving early when the slot machine is closed keeps this from resuming music that something
    // else paused. When it is open, the resume undoes the pause made by OpenSlotMachine.
    if (!mSlotMachineDialog->IsInManager())
        return;
    mSlotMachineDialog->RemoveFromManager();
    mSoundMgr->SetMusicPaused(false);
    mUnpauseStamp = 0;
}

} // namespace Lumo
