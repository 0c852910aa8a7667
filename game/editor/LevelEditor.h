#pragma once
#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>

#include "foundation/Color.h"
#include "foundation/DataWriter.h"
#include "foundation/RefPtr.h"
#include "game/board/BoardDialogs.h"
#include "game/physics/GlobalEditVal.h"
#include "game/physics/PhysObj.h"
#include "widgets/Widget.h"

namespace Lumo {

class Board;
class Brick;
class DataSync;
class EditorWidget;
class Graphics;
class MemoryImage;

// Set while the editor picks a handle of a single selected object: 1 with Shift, 2 with Ctrl. The
// polygon's pick reads it as its vertex tool (insert, delete).
extern int gHandlePickModifier;

// Orders the selection by object identity.
struct PhysObjRefLess
{
    bool operator()(const RefPtr<PhysObj>& a, const RefPtr<PhysObj>& b) const { return a.Get() < b.Get(); }
};

// The development editor that every Board carries: it edits the Board's level in place with its own
// view, grid, selection and property panels. Shown by adding it to the widget manager at the window's
// origin, covering the window; its settings (grid, brick template) are the GlobalEditSettings it
// derives from, which its global properties edit by name.
class LevelEditor : public Widget, public BoardEditor, public GlobalEditHost, public GlobalEditSettings
{
public:
    static constexpr int PANEL_COUNT = 5;
    static constexpr int BUFFER_COUNT = 13;
    static constexpr int COPY_BUFFER = 10;
    static constexpr int UNDO_BUFFER = 11;
    static constexpr int MIRROR_BUFFER = 12;
    static constexpr int VERSION = 82;
    static constexpr int GRID_TILE_SIZE = 200;
    static constexpr unsigned AUTOSAVE_INTERVAL_MS = 60000;

    enum HandleMode
    {
        HANDLE_NONE = 0,
        HANDLE_DRAG = 1,
        HANDLE_MAKE_POLY = 2,
        HANDLE_CENTER_DRAG = 3,
        HANDLE_IMAGE_DRAG = 4,
    };

    enum CreateKind
    {
        CREATE_PEG = 0,
        CREATE_BRICK = 1,
        CREATE_SQUARE = 2,
        CREATE_OBSTACLE = 3,
        CREATE_HOLE = 4,
    };

    explicit LevelEditor(Board& board);
    ~LevelEditor() override;

    // Widget
    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Update() override;
    void Draw(Graphics* g) override;
    void KeyChar(char c) override;
    void KeyDown(int key) override;
    using Widget::MouseDown;
    using Widget::MouseUp;
    void MouseDown(int x, int y, int clickCount) override;
    void MouseUp(int x, int y, int clickCount) override;
    void MouseDrag(int x, int y) override;
    void MouseWheel(int delta) override;

    // BoardEditor
    bool IsShown() const override { return mManager != nullptr; }
    void Autosave(bool force) override;
    void RemoveFromManager() override;

    // GlobalEditHost
    GlobalEditSettings& GetGlobalEditSettings() override { return *this; }
    int32_t GetDisplayFlags() const override { return mDisplayFlags; }
    void SetDisplayFlags(int32_t mask) override;
    int32_t GetSelectFlags() const override { return mSelectFlags; }
    void SetSelectFlags(int32_t mask) override;
    int32_t CountObjectsWithEditFlags(int32_t mask) const override;

    // View, selection and filters
    float GetMouseLevelX() const;
    float GetMouseLevelY() const;
    void SnapToGrid(float& x, float& y) const;
    PhysObj* PickObjectAt(int x, int y, int* listPos = nullptr);
    void SelectObject(PhysObj* object, bool makeCurrent);
    void DeselectObject(PhysObj* object);
    void ClearSelection();
    void CancelPlacement();
    void ResetEditState();
    void AddToBoard(PhysObj* object);
    void SetDisplayMode(int mode);
    void SetHandleMode(int mode);
    void RefreshPanels();
    bool IsSelected(const PhysObj* object) const { return object != nullptr && object->mEditorSelection != 0; }

    // Input
    void StepSelectOrType(bool up);
    void SelectNext(bool backward);
    void SetSingleSelect(bool on);
    void StepZoom(int direction);
    void OpenPanelNearSelection(bool isDouble);
    EditorWidget* GetActivePanel();
    // The first shown panel under a window point, or none.
    EditorWidget* GetPanelAt(int x, int y);
    void ShowKeyboardReference();
    // Ctrl+Page Up / Page Down: the active panel steps its attribute group.
    void StepActivePanelGroup(int step);

    // Creation and placement
    void CreateObject(int kind);
    void CycleCreateType(int step);
    void AddLine();
    void AddEmitter();
    void MakePoly();
    void AddBrick(bool reversed, bool grab);
    Brick* NewTemplateBrick();
    void ReanchorBrick();
    void JoinBricks();
    void AddBrickRing(bool withMovers);
    void PickUpBrickDef();
    void AddImageObject();
    void LoadBuffer(int n, bool place);
    void UseBuffer(int n, bool store);

    // Update and drawing
    void DrawObjectMarks(Graphics* g, const Color& color, PhysObj* object);
    void DrawGrid(Graphics* g);
    void UpdateGridImage();
    // The mode caption drawn at the top left ("Edit", "Edit (Drag) (Paused)", ...).
    std::string GetCaption() const;

    // Commands on the selection
    void DeleteSelection(bool copy, bool undo);
    void ClearLevel();
    void DiscardUndo();
    void TakeUndoSnapshot(bool isDelete);
    void Undo(bool discard);
    void NudgeSelection(int dx, int dy);
    void ShiftFollowerOrigin(PhysObj* object, float dx, float dy);
    void MoveSelectionInList(bool toEnd, bool besideCurrent);
    void SetOrderMode(bool on);
    void LinkMovers(bool link);
    void DistributePhase();
    void ResetMovers();
    void LinkHole(bool link);
    void SetShowPath(bool value, bool all);
    void ReversePolys();
    void MirrorSelection(bool horizontal, bool mirrorShapes);
    void CopyGroupAttributes();

    // Files
    bool SaveLevel(const std::string& path);
    bool LoadLevel(const std::string& path);
    void LoadNextLevel();
    void LoadAutosave(bool older);
    void SyncGlobals(DataSync& sync);
    void CloseForTestPlay();
    bool SaveBuffer(int n);

    // Panels
    void CreatePanels();
    void DestroyPanels();
    void SetPanelCount(int n);
    // Gives the panels the game's definitions once, when they have none yet; a broken file leaves them
    // empty and says why on the debug output.
    void LoadPanelDefinitions();

    Board& GetBoard() { return mBoard; }
    PhysObj* GetCurrentObj() const { return mCurrentObj.Get(); }

    Board& mBoard;
    std::unique_ptr<MemoryImage> mGridImage;
    RefPtr<GlobalEditVal> mGlobalEditVal;
    int mPanelCount = 1;
    std::array<EditorWidget*, PANEL_COUNT> mPanels{};
    std::array<DataWriter, BUFFER_COUNT> mBuffers;
    std::set<RefPtr<PhysObj>, PhysObjRefLess> mSelection;
    std::list<RefPtr<PhysObj>> mUndoMoverLinks;
    RefPtr<PhysObj> mCurrentObj;
    bool mSnapToGrid = false;
    std::array<int, 4> mGridImageKey{};
    float mPanX = 0.0f;
    float mPanY = 0.0f;
    float mGrabX = 0.0f;
    float mGrabY = 0.0f;
    float mHandleX = 0.0f;
    float mHandleY = 0.0f;
    bool mRubberBand = false;
    bool mShowSelection = true;
    int mShowHandles = 1;
    int mDownX = 0;
    int mDownY = 0;
    bool mDragged = false;
    int mPlacing = 0;
    int mCreateType = 0;
    int mHandleMode = HANDLE_NONE;
    bool mUndoIsDelete = false;
    bool mPaused = false;
    bool mSingleSelect = false;
    bool mMultiPlace = false;
    unsigned mLastSaveTick = 0;
    bool mLevelChanged = false;
    bool mOrderMode = false;
    std::string mAutosavePath;
    int32_t mDisplayFlags = 0;
    int32_t mSelectFlags = 0;
    int mDisplayMode = 0;
    bool mShowLauncherFrame = false;
    // The gravity a test play starts with: the one in force when the editor was made.
    float mTestGravity = 0.0f;
};

// Gives every Board made from now on its level editor.
void InstallLevelEditorFactory();

// The development entry point: shows the Board's editor over the whole window of the Board's widget
// manager, with the focus and its property panels. False when the Board is not shown, has no level editor
// or has it open already.
bool OpenLevelEditor(Board& board);

} // namespace Lumo
