#include "game/app/VexilorbApp.h"
#include "game/look/BlendedImage.h"
#include "game/look/ImageMgr.h"
#include "game/physics/GameHost.h"
#include "app/ResourceManager.h"
#include "foundation/PakInterface.h"
#include "foundation/PathHelpers.h"
#include "foundation/SystemHelpers.h"
#include "game/data/DataMigration.h"
#include "game/data/GameFiles.h"
#include "game/data/HighScoreMgr.h"
#include "game/data/PlayerInfo.h"
#include "game/data/PlayerStats.h"
#include "game/data/ProfileMgr.h"
#include "game/data/ResourceBindings.h"
#include "game/data/StageMgr.h"
#include "game/data/TrophyMgr.h"
#include "game/screens/GameScreenFactory.h"
#include "game/app/VexilorbBoardServices.h"
#include "game/app/VexilorbGameHost.h"
#include "game/board/Board.h"
#include "game/board/CharacterMgr.h"
#include "game/editor/LevelEditor.h"
#include "game/fx/EffectTypes.h"
#include "game/fx/WidgetMover.h"
#include "game/screens/LoadingScreen.h"
#include "game/screens/MainMenu.h"
#include "widgets/ButtonWidget.h"
#include "display/DDImage.h"
#include "graphics/MemoryImage.h"
#include "platform/FileSystem.h"
#include "platform/Instance.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "raster/TriRaster.h"
#include <filesystem>
#include <system_error>

namespace Lumo {

namespace {

// The start-up songs and their tracks, in the order they are registered.
struct StartSong
{
    const char* file;
    int track;
};
constexpr StartSong START_SONGS[] = {{"music\\odetojoy.ogg", 0}, {"music\\opening.ogg", 1},
                                     {"music\\Menu_Amb_2.ogg", 2}, {"music\\progress.ogg", 4},
                                     {"music\\menu.ogg", 3},      {"music\\credits.ogg", 5}};

constexpr const char* DATA_PAK = "main.pak";
constexpr const char* MANIFEST = "properties/resources.xml";

} // namespace

VexilorbApp::VexilorbApp()
{
    // Matrix and triangle blits on memory images draw nothing until the span table is filled.
    TriRaster::InitSpanTable();
    mWidth = 800;
    mHeight = 600;
    mColorDepth = 32;
    mProductName = "PinzoSkarn";
    mWindowTitle = "Pinzo Skarnholt Edition";
    mRegistryKey = "Halvane\\PinzoSkarn";
    // Every Board of the game carries its level editor.
    InstallLevelEditorFactory();
    mAutoAccel = true;
    mDebugKeys = false;

    std::error_code error;
    mRunFolder = std::filesystem::current_path(error).string();
    if(mRunFolder.size() > 260)
        mRunFolder.resize(260);

    mCharacterMgr = std::make_unique<CharacterMgr>();
    mHighScoreMgr = std::make_unique<HighScoreMgr>();
    mProfileMgr = std::make_unique<ProfileMgr>();
    mTrophyMgr = std::make_unique<TrophyMgr>(this);
    mStageMgr = std::make_unique<StageMgr>(this, mTrophyMgr.get());
    mStats = std::make_unique<PlayerStats>();
    mEditorStats = std::make_unique<PlayerStats>();
    mImageMgr = std::make_unique<ImageMgr>();
    mWidgetMover = std::make_unique<WidgetMover>();
    SetScreenMover(mWidgetMover.get());
    mBoardServices = std::make_unique<VexilorbBoardServices>(*this);
    // Before any Board: each Board's host passes the application's questions on to the host it finds.
    mGameHost = std::make_unique<VexilorbGameHost>(*this);
    SetGameHost(mGameHost.get());
    GameMusicHost& host = *this;
    mMusic = std::make_unique<GameMusic>(mSilentMusic, host);
    // The player hears of the files this run sets aside, not of those a tool before it did.
    GameFiles::TakeSetAside();
}

VexilorbApp::~VexilorbApp()
{
    // Screens talk to this object as they go, so they go before it does.
    KillScreens(false);
    RemoveScreen(mBoard);
    mBoard = nullptr;
    mWidgetMover->Clear();
    ProcessSafeDeleteList();
    // The effects must not draw the fever star copies that go with this application.
    for(int i = 0; i < FEVER_STAR_COPIES; ++i)
        SetFeverStarCopy(i, nullptr);
    for(DDImage*& cell : mBrickCells)
    {
        delete cell;
        cell = nullptr;
    }
    for(BlendedImage*& peg : gPegColors)
    {
        delete peg;
        peg = nullptr;
    }
    delete gPegShadow;
    gPegShadow = nullptr;
    if(&GetGameHost() == mGameHost.get())
        SetGameHost(nullptr);
    if(GetScreenMover() == mWidgetMover.get())
        SetScreenMover(nullptr);
}

bool VexilorbApp::LoadStartGroup(const char* group)
{
    if(!mResourceManager->LoadGroup(group) || !ExtractResourcesByName(mResourceManager.get(), group))
    {
        ShowResourceError(true);
        return false;
    }
    return true;
}

void VexilorbApp::Init()
{
    LumoApp::Init();
    if(mShutdown)
        return;
    if(mMusicInterface)
        mMusic->SetMusicInterface(*mMusicInterface);

    MigrateOldPlayerFolder(mRunFolder.empty() ? std::string() : mRunFolder + "/", GetAppDataFolder());
    // Windows have no handle another program could use here; the process id is what names this run.
    RegistryWriteInteger("hwnd", static_cast<int>(Platform::GetCurrentProcessId()));

    // The data set ships as one pak beside the program; loose files of the same names still work.
    const bool pakThere = Platform::FileExists(DATA_PAK);
    if(pakThere ? !gPakInterface.AddPakFile(DATA_PAK) : !Platform::FileExists(MANIFEST))
    {
        ReportMissingDataFile(pakThere);
        return;
    }
    if(!LoadResourceManifest())
    {
        ShowResourceError(true);
        return;
    }
    if(!LoadStartGroup("Init") || !LoadStartGroup("Load"))
        return;

    for(const StartSong& song : START_SONGS)
        mMusic->RegisterMusicFile(song.file, song.track);
    mMusic->SetLevelMusicPending(true);

    // The challenges name characters, so the cast comes first.
    mCharacterMgr->Load();

    Image* const cursors[4] = {IMAGE_CURSOR_POINTER, IMAGE_CURSOR_HAND, IMAGE_CURSOR_DRAGGING, IMAGE_CURSOR_TEXT};
    for(int kind = 0; kind < 4; ++kind)
        if(auto* cursor = dynamic_cast<MemoryImage*>(cursors[kind]))
            SetCursorImage(kind, cursor);

    mHighScoreMgr->Load();
    mProfileMgr->Load();
    mStageMgr->Load();
    mStats->Load();
    mEditorStats->Load(PlayerStats::EDITOR_FILE);
    mTrophyMgr->Load();
    mStageMgr->LoadLevelPacks();

    if(!mProfile)
    {
        std::string name;
        if(RegistryReadString("CurUser", &name))
            mProfile = mProfileMgr->FindProfile(name);
        if(!mProfile)
            mProfile = mProfileMgr->LoadFirstProfile();
    }
    if(IsScreenSaver() && !mProfile)
    {
        LogScreenSaverError("No User Profile");
        mShutdownRequested = true;
        return;
    }
    if(mStats->GetName().empty() && mProfile)
        mStats->SetName(mProfile->mName);

    CreateWindowButtons();
    RegistryWriteString("RunPath", mRunFolder);
    UpdateMaxProgress();
    ShowLoadingScreen();
}

void VexilorbApp::ReportMissingDataFile(bool unreadable)
{
    // The resource manager would name the first file it misses inside the archive, which tells the player
    // nothing: the archive itself is what to look for.
    std::string where = GetCurrentDir();
    if(where.empty() || where.back() != '/')
        where += '/';
    where += DATA_PAK;
    const std::string text =
        std::string(unreadable ? "A file of the game could not be read: " : "A file of the game is missing: ") +
        DATA_PAK + "\n\nThe game looked for it here:\n" + where + "\n\nPlease install the game again.";
    if(mMainWindow != Platform::kNoWindow)
        Platform::HideWindow(mMainWindow);
    MsgBox(text, mWindowTitle, Platform::MB_OK | Platform::MB_ICONERROR);
    DoExit(EXIT_CODE_REFUSED);
}

void VexilorbApp::ReadFromRegistry()
{
    LumoApp::ReadFromRegistry();
    int value = 85;
    RegistryReadInteger("FeverVolume", &value);
    mMusic->SetFeverVolume(FeverVolumeFromStored(value));
    int stage = 0;
    int level = 0;
    RegistryReadInteger("MaxStage", &stage);
    RegistryReadInteger("MaxLevel", &level);
    mKeptProgress.Merge(stage, level);
}

void VexilorbApp::WriteToRegistry()
{
    // The screen saver runs without a profile and must leave the player's settings alone.
    if(IsScreenSaver())
        return;
    // The settings of an exit go to disk together, in one save.
    Platform::RegistryBatch batch;
    LumoApp::WriteToRegistry();
    RegistryWriteInteger("FeverVolume", FeverVolumeToStored(mMusic->GetFeverVolume()));
    RegistryWriteInteger("MaxStage", mKeptProgress.stage);
    RegistryWriteInteger("MaxLevel", mKeptProgress.level);
    if(mProfile)
    {
        RegistryWriteString("CurUser", mProfile->mName);
        mProfile->SaveIfDirty();
    }
}

void VexilorbApp::UpdateMaxProgress()
{
    if(mProfile)
        mKeptProgress.Merge(mProfile->mHighestStage, mProfile->mHighestLevel);
}

void VexilorbApp::ShowDefinitionError(const std::string& text) { Popup(text); }

std::string VexilorbApp::GetProgramFolder() { return mProgramFolder; }

void VexilorbApp::ReportBrokenLevelPack(const std::string& /*path*/)
{
    // Before the main menu the definition error has already said what went wrong.
    if(mMainMenu)
        ShowDialog(BROKEN_PACK_DIALOG, "Error",
                   "There was a problem loading expansion content, please exit game and redownload.", "Ok", 3);
}

std::string VexilorbApp::GetCrashUserName() { return mProfile != nullptr ? mProfile->mName : std::string(); }

int VexilorbApp::FindCharacter(const std::string& name)
{
    int index = mCharacterMgr->FindCharacter(name);
    return index < 0 ? -1 : CharacterMgr::CharacterByConfigIndex(index);
}

} // namespace Lumo
