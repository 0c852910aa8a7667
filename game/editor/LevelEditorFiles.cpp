// The level editor's files: level files, the autosave ring and its browsing, the settings file, the hand-off
// to a test play and the object buffers.
#include "game/editor/LevelEditor.h"
#include "game/editor/LevelEditorFiles.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "app/LumoAppBase.h"
#include "app/LumoFileDialog.h"
#include "foundation/Buffer.h"
#include "foundation/DataSync.h"
#include "foundation/PathHelpers.h"
#include "foundation/StringHelpers.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/editor/EditorWidget.h"
#include "game/physics/Ball.h"
#include "game/physics/GameHost.h"
#include "game/physics/LevelFile.h"
#include "game/physics/Mover.h"
#include "game/physics/PhysObjFactory.h"
#include "platform/AtomicSave.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

constexpr const char* kEditorFolder = "LevelEditor";
constexpr const char* kAutosavePrefix = "autosave";
constexpr const char* kDatSuffix = ".dat";
constexpr const char* kTestPlayLevel = "LevelEditor/editlevel.dat";
constexpr int kAutosaveRing = 25;
// Ring numbers beyond this are refused: they could not be written back as "%d" without overflow, and no
// ring grows that far.
constexpr int kMaxRingNumber = 100000000;
constexpr int kSettingsVersion = 2;
constexpr int kMsgBoxOk = 0;
constexpr int kMsgBoxOkWarning = 0x30;
constexpr int kMsgBoxYesNoCancelQuestion = 35;
constexpr int kAnswerYes = 6;
constexpr int kUndoBuffer = 11;

bool PlayingBack()
{
    return gLumoAppBase != nullptr && gLumoAppBase->mPlaying;
}

// A playback never autosaves, so a recorded run must not either: the ring's state (the changed flag, the
// newest autosave handed to a test play) then follows the same input in both runs, whatever the clock did.
bool AutosavesSuspended()
{
    return gLumoAppBase != nullptr && (gLumoAppBase->mPlaying || gLumoAppBase->mRecording);
}

std::string AutosavePath(int number)
{
    return std::string(kEditorFolder) + "/" + kAutosavePrefix + std::to_string(number) + kDatSuffix;
}

// The editor's own files are developer files that a recording need not hold: they are written outside it
// (so a run and its playback stay in step whatever the timer did), never during a playback, and always
// through a temporary file so that a failed write leaves the old file whole.
bool WriteEditorFile(const std::string& path, const void* data, size_t size, std::string* error = nullptr)
{
    if (PlayingBack())
        return false;
    const std::string folder = GetFileDir(path, false);
    if (!folder.empty())
        Platform::CreateFolderPath(folder);
    return Platform::SaveFileAtomically(path, data, size, error);
}

std::string Capitalised(std::string text)
{
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && StrEqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && StrEqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

bool IsPlainFile(const Platform::FindData& data)
{
    return (data.mAttributes & (Platform::FILE_ATTRIBUTE_DIRECTORY | Platform::FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// The names of the plain files a pattern finds, passed through the input recorder: what the browsing
// picks from them decides which level loads, so a playback takes the names the recorded run saw, whatever
// the folder holds by then.
std::vector<std::string> ListPlainFiles(const std::string& pattern)
{
    std::vector<std::string> names;
    const bool playing = gLumoAppBase != nullptr && gLumoAppBase->PlayingValues();
    if (!playing) {
        Platform::FileFind find;
        Platform::FindData data;
        for (bool more = find.First(pattern, data); more; more = find.Next(data))
            if (IsPlainFile(data) && data.mName.size() <= UINT16_MAX)
                names.push_back(data.mName);
        find.Close();
    }
    if (gLumoAppBase == nullptr || (!playing && !gLumoAppBase->RecordingValues()))
        return names;
    Buffer record;
    if (!playing) {
        record.WriteLong(static_cast<uint32_t>(names.size()));
        for (const std::string& name : names)
            record.WriteString(name);
    }
    gLumoAppBase->DemoSyncBuffer(record);
    if (!playing)
        return names;
    record.SeekFront();
    const size_t total = record.GetDataLen();
    auto left = [&] { return total - std::min(total, record.GetReadPos() / 8); };
    if (left() < 4)
        return names;
    // Every count and length from the recording is held to the bytes that are really there.
    const uint32_t count = record.ReadLong();
    for (uint32_t i = 0; i < count && left() >= 2; ++i) {
        const uint16_t length = record.ReadShort();
        if (length > left())
            break;
        std::string name(length, '\0');
        record.ReadBytes(name.data(), length);
        names.push_back(std::move(name));
    }
    return names;
}

// The ring number of "autosave" + digits + ".dat" in any letter case; false for anything else.
bool RingNumber(const std::string& name, int& number)
{
    const size_t prefix = std::char_traits<char>::length(kAutosavePrefix);
    const size_t suffix = std::char_traits<char>::length(kDatSuffix);
    if (name.size() <= prefix + suffix || !StartsWithNoCase(name, kAutosavePrefix) ||
        !EndsWithNoCase(name, kDatSuffix))
        return false;
    long long value = 0;
    for (size_t i = prefix; i < name.size() - suffix; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
        value = value * 10 + (name[i] - '0');
        if (value > kMaxRingNumber)
            return false;
    }
    if (value < 1)
        return false;
    number = static_cast<int>(value);
    return true;
}

// The autosave numbers present, ascending; folders, links and foreign names do not count.
std::set<int> ListAutosaves()
{
    std::set<int> numbers;
    for (const std::string& name : ListPlainFiles(std::string(kEditorFolder) + "/*" + kDatSuffix)) {
        int number = 0;
        if (RingNumber(name, number))
            numbers.insert(number);
    }
    return numbers;
}

// The level files of "levels" in case-blind name order, the same on every file system.
std::vector<std::string> ListLevelFiles()
{
    std::vector<std::string> names = ListPlainFiles("levels/*.dat");
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return StringToLower(a) < StringToLower(b);
    });
    return names;
}

// The "Save Level" dialog, offering the Board's level under its own name unless it is the test-play copy.
bool AskSaveLevelPath(const std::string& levelPath, std::string& path)
{
    LumoFileDialog dialog(true);
    const std::string registryKey = gLumoAppBase != nullptr ? gLumoAppBase->mRegistryKey : std::string();
    dialog.SetRegistryKey("SOFTWARE\\" + registryKey, "LevelFile");
    dialog.SetInitialDir("levels", false);
    dialog.SetOverwritePrompt(true);
    const std::string current = GetFileName(levelPath, false);
    if (!current.empty() && !StrEqualsNoCase(current, "editlevel.dat"))
        dialog.SetFileName(current);
    dialog.AddFilter("*.dat", "*.dat");
    dialog.SetTitle("Save Level");
    dialog.SetNoChangeDir(true);
    if (!dialog.DoDialog(nullptr))
        return false;
    path = dialog.GetFileName();
    return !path.empty();
}

std::vector<uint8_t> SettingsBytes(LevelEditor& editor)
{
    DataSync sync;
    DataWriter* writer = sync.WriteToMemory(32);
    editor.SyncGlobals(sync);
    writer->FlushBits();
    return std::vector<uint8_t>(writer->GetDataPtr(), writer->GetDataPtr() + writer->GetDataLen());
}

} // namespace

int EditorMsgBox(const std::string& text, const std::string& caption, uint32_t flags)
{
    if (gLumoAppBase == nullptr)
        return 0;
    // A playback shows nothing and takes the recorded answer.
    int answer = gLumoAppBase->mPlaying ? 0 : gLumoAppBase->MsgBox(text, caption, flags);
    gLumoAppBase->DemoSyncInt(answer);
    return answer;
}

std::vector<uint8_t> EditedLevelBytes(const LevelEditor& editor)
{
    std::vector<RefPtr<PhysObj>> objects;
    for (const RefPtr<PhysObj>& object : editor.mBoard.Objects()) {
        // The copies that still follow the pointer are not placed yet.
        if (editor.mPlacing != 0 && object->mEditorSelection != 0)
            continue;
        objects.push_back(object);
    }
    return LevelFile::Write(objects);
}

bool LevelEditor::SaveLevel(const std::string& requested)
{
    std::string path = requested;
    const bool fromDialog = path.empty();
    if (fromDialog) {
        if (!AskSaveLevelPath(mBoard.mLevelPath, path))
            return false;
        // Any '.' in the chosen path counts, one in a folder name too.
        if (path.find('.') == std::string::npos)
            path += kDatSuffix;
    }
    const std::vector<uint8_t> bytes = EditedLevelBytes(*this);
    // A save that did not reach the disk must not pass for one: the level stays changed, so that the
    // next autosave still keeps it. A playback writes nothing but follows the recorded run.
    std::string error;
    if (!WriteEditorFile(path, bytes.data(), bytes.size(), &error) && !PlayingBack()) {
        // The player asked for this save and is told; the ring's saves retry by themselves a minute on.
        // Not recorded: a playback writes nothing and so never fails here.
        if (fromDialog && gLumoAppBase != nullptr)
            gLumoAppBase->MsgBox("The level could not be saved to\n" + path + "\n\n" + Capitalised(error) +
                                     "\n\nAny file of that name was left as it was.",
                                 "Save Level", kMsgBoxOkWarning);
        return false;
    }
    if (fromDialog) {
        mBoard.mLevelPath = path;
        mBoard.Services().SetWindowTitleSuffix(GetFileName(path, false));
    }
    mLastSaveTick = Platform::GetTickMs();
    mLevelChanged = false;
    mAutosavePath.clear();
    return true;
}

bool LevelEditor::LoadLevel(const std::string& path)
{
    mLastSaveTick = Platform::GetTickMs();
    mLevelChanged = false;
    ResetEditState();
    const bool loaded = mBoard.LoadLevelNoBrickImages(path);
    // The Board's loader autosaved the level it replaced; that autosave belongs to the old level and must
    // not be handed to a test play of this one.
    mAutosavePath.clear();
    if (!loaded)
        return false;
    SetDisplayMode(mDisplayMode);
    return true;
}

void LevelEditor::LoadNextLevel()
{
    const std::string current = GetFileName(mBoard.mLevelPath, false);
    const std::vector<std::string> names = ListLevelFiles();
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        if (StrEqualsNoCase(names[i], current)) {
            LoadLevel("levels/" + names[i + 1]);
            return;
        }
    }
}

void LevelEditor::Autosave(bool force)
{
    if (AutosavesSuspended())
        return;
    if (!force && !mLevelChanged)
        return;
    mLevelChanged = false;
    if (StartsWithNoCase(GetFileName(mBoard.mLevelPath, false), kAutosavePrefix))
        return;
    Platform::CreateFolderPath(kEditorFolder);
    std::set<int> numbers = ListAutosaves();
    if (static_cast<int>(numbers.size()) >= kAutosaveRing) {
        Platform::DeleteFile(AutosavePath(*numbers.begin()));
        numbers.erase(numbers.begin());
    }
    const int next = numbers.empty() ? 1 : *numbers.rbegin() + 1;
    if (next > kMaxRingNumber)
        return;
    const std::string path = AutosavePath(next);
    if (SaveLevel(path))
        mAutosavePath = path;
    else
        mLevelChanged = true;
}

void LevelEditor::LoadAutosave(bool older)
{
    const std::set<int> numbers = ListAutosaves();
    if (numbers.empty()) {
        EditorMsgBox("No autosave data available", "No autosaves", kMsgBoxOk);
        return;
    }
    int start = older ? kMaxRingNumber : -kMaxRingNumber;
    const std::string name = GetFileName(mBoard.mLevelPath, false);
    int scanned = 0;
    if (std::sscanf(name.c_str(), "autosave%d", &scanned) == 1 && scanned >= -kMaxRingNumber &&
        scanned <= kMaxRingNumber) {
        start = scanned;
    } else if (!StartsWithNoCase(name, kAutosavePrefix)) {
        if (EditorMsgBox("Would you like to inspect AutoSaves?", "Inspect AutoSaves?",
                         kMsgBoxYesNoCancelQuestion) != kAnswerYes)
            return;
    }
    int pick = 0;
    auto at = numbers.find(start);
    if (at != numbers.end()) {
        if (older)
            pick = at == numbers.begin() ? *numbers.rbegin() : *std::prev(at);
        else
            pick = std::next(at) == numbers.end() ? *numbers.begin() : *std::next(at);
    } else {
        pick = older ? *numbers.rbegin() : *numbers.begin();
    }
    LoadLevel(AutosavePath(pick));
}

void LevelEditor::SyncGlobals(DataSync& sync)
{
    int version = kSettingsVersion;
    sync.SyncLong(version);
    for (EditorWidget* panel : mPanels)
        sync.SyncLong(panel->mGroupIndex);
    sync.SyncLong(mPanelCount);
    mPanelCount = std::clamp(mPanelCount, 0, 5);
    sync.SyncBoolByte(mSnapToGrid);
    sync.SyncBoolByte(mShowSelection);
    sync.SyncBoolByte(mSingleSelect);
    sync.SyncBoolByte(mMultiPlace);
    sync.SyncLong(mShowHandles);
    sync.SyncLong(mGridX);
    sync.SyncLong(mGridY);
    sync.SyncLong(mGridWidth);
    sync.SyncLong(mGridHeight);
    sync.SyncFloat(mBrickRadius);
    sync.SyncFloat(mBrickAngle);
    sync.SyncFloat(mBrickLeftAngle);
    sync.SyncFloat(mBrickRightAngle);
    sync.SyncFloat(mBrickThickness);
    sync.SyncFloat(mBrickRotation);
    sync.SyncLong(mBrickSubdiv);
    sync.SyncLong(mBrickType);
    sync.SyncLong(gEditorViewMode);
    sync.SyncLong(mDisplayFlags);
    sync.SyncLong(mSelectFlags);
    sync.SyncLong(mDisplayMode);
}

void LevelEditor::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    Autosave(false);
    for (EditorWidget* panel : mPanels)
        if (panel->mParent != nullptr)
            panel->mParent->RemoveWidget(panel);
    const std::vector<uint8_t> bytes = SettingsBytes(*this);
    WriteEditorFile(std::string(kEditorFolder) + "/globals.dat", bytes.data(), bytes.size());
}

void LevelEditor::CloseForTestPlay()
{
    ResetEditState();
    Autosave(false);
    if (!mAutosavePath.empty() && !PlayingBack()) {
        // A copy through a temporary file: the Board is pointed at the copy only once it is whole.
        Buffer bytes;
        if (gLumoAppBase != nullptr && gLumoAppBase->ReadBufferFromFile(mAutosavePath, &bytes, true) &&
            WriteEditorFile(kTestPlayLevel, bytes.GetDataPtr(), bytes.GetDataLen()))
            mBoard.mLevelPath = kTestPlayLevel;
    }
    // The level plays with its pegs' roles as placed, also when the Board starts it again; the rules take
    // the pegs as the edit left them.
    mBoard.mEditorTestMode = true;
    mBoard.Rules().TakePegsAsPlaced(false);
    for (const RefPtr<Ball>& ball : mBoard.Balls())
        ball->mStuckSteps = 0;
    gGravity = mTestGravity;
    // The fever finale's pieces stand where the finale puts them once it has started.
    if (mBoard.Rules().mFever)
        for (const RefPtr<PhysObj>& object : mBoard.Objects())
            if (object->mId == "fever")
                object->AdvanceMover(0.5f, true);
    if (mManager != nullptr) {
        WidgetManager* manager = mManager;
        manager->SetFocus(&mBoard);
        if (mParent != nullptr)
            mParent->RemoveWidget(this);
    }
}

bool LevelEditor::SaveBuffer(int number)
{
    if (number < 0 || number >= static_cast<int>(mBuffers.size()) || mSelection.empty())
        return false;
    DataWriter& buffer = mBuffers[static_cast<size_t>(number)];
    SyncPurposeScope purpose(2);
    DataSync sync(buffer);
    sync.SetVersion(LevelFile::VERSION);
    buffer.OpenMemory(32);
    int version = LevelFile::VERSION;
    sync.SyncLong(version);
    const DataOffset countAt = buffer.GetOffset();
    int count = 0;
    sync.SyncLong(count);

    std::set<Mover*> tied;
    for (const RefPtr<PhysObj>& object : mBoard.Objects()) {
        if (object->mEditorSelection == 0)
            continue;
        sync.SyncPointer<PhysObjMaker>(object.Get());
        ++count;
        if (number == kUndoBuffer && object->GetMover() != nullptr) {
            tied.insert(object->GetMover());
            if (Mover* leader = object->GetMover()->GetLink())
                tied.insert(leader);
        }
    }
    (void)buffer.PatchLong(count, countAt);

    if (number == kUndoBuffer) {
        mUndoMoverLinks.clear();
        for (const RefPtr<PhysObj>& object : mBoard.Objects()) {
            Mover* mover = object->GetMover();
            if (object->mEditorSelection != 0 || mover == nullptr)
                continue;
            if (tied.count(mover) == 0 && (mover->GetLink() == nullptr || tied.count(mover->GetLink()) == 0))
                continue;
            mUndoMoverLinks.push_back(object);
            sync.SyncPointer(mover);
            sync.SyncPointer(mover->GetLink());
        }
    }
    buffer.FlushBits();
    if (number <= 9) {
        const std::string path = std::string(kEditorFolder) + "/buffer" + std::to_string(number) + kDatSuffix;
        WriteEditorFile(path, buffer.GetDataPtr(), buffer.GetDataLen());
    }
    return true;
}

} // namespace Lumo
