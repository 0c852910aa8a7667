#pragma once
#include <string>

namespace Lumo {

class BroadPhase;
class ImageMgr;
class PhysObj;
class SoundInstance;

// What the level objects need of the Board, the rules and the application above them. The default host
// answers as if no game were shown; the Board installs its own while it runs, tests install fakes.
class GameHost
{
public:
    virtual ~GameHost() = default;

    // A Board is shown; its field lies this far from the window's corner.
    virtual bool HasBoard() const { return false; }
    virtual int GetFieldOffsetX() const { return 75; }
    virtual int GetFieldOffsetY() const { return 40; }
    // The widget manager's last mouse position, in window coordinates.
    virtual int GetLastMouseX() const { return 0; }
    virtual int GetLastMouseY() const { return 0; }
    // Adds an object (a ball's companion) to the Board's objects.
    virtual void AddPhysObj(PhysObj* /*object*/) {}
    // A looping fireball sound instance, or none.
    virtual SoundInstance* CreateFireballLoop() { return nullptr; }
    // Takes over a sound instance that its ball no longer plays; without a Board it is released now.
    virtual void ReleaseSound(SoundInstance* sound);
    virtual ImageMgr* GetImageMgr() { return nullptr; }
    virtual void SetWindowCaption(const std::string& /*caption*/) {}

    // Board presentation that polygons ask for: a sound played at most once per gap of steps, and a
    // bubble effect starting at an age (negative ages appear later).
    virtual void PlayBoardSound(int /*soundId*/, int /*minGapSteps*/) {}
    virtual void AddBubble(float /*x*/, float /*y*/, int /*age*/) {}
    // The application draws through the 3D renderer (richer particle counts).
    virtual bool Is3DAccelerated() const { return false; }

    // What the launcher reads of the Board and the rules: the broad phase its guide queries, the field's
    // bottom edge, the rules' state (1 aiming, 2 ball in play, 10 shot search) and its timer, and whether
    // the current physics step is a slow-motion one.
    virtual BroadPhase* GetBroadPhase() { return nullptr; }
    virtual float GetFieldBottom() const { return 560.0f; }
    virtual int GetRulesState() const { return 0; }
    virtual int GetRulesStateTimer() const { return 0; }
    virtual bool IsSlowMotionStep() const { return false; }

    // What the drawing reads of the Board, the rules and the application: the Board's step counter (for
    // spins), fever, doubled buckets, the guide's reveal counter (0 fully shown), a ball on fire, the
    // shot-search power armed for this turn, the zoom amount and the colour-blind setting.
    virtual int GetStepCounter() const { return 0; }
    virtual bool IsFeverOn() const { return false; }
    virtual bool AreBucketsDoubled() const { return false; }
    virtual int GetGuideRevealCounter() const { return 0; }
    virtual bool AnyBallOnFire() const { return false; }
    virtual bool IsShotSearchArmed() const { return false; }
    virtual float GetZoomAmount() const { return 0.0f; }
    virtual bool IsColorBlind() const { return false; }
    // The level editor shows emitters as ring markers.
    virtual bool IsEditorMarkerView() const { return false; }
};

// The level editor's view mode (0 normal, 1 white outlines over the objects, 2 plain outlines and fills
// without images) and its vertex tool (0 none, 1 insert, 2 delete), which the objects read.
enum EditorViewMode : int
{
    EDITOR_VIEW_NORMAL = 0,
    EDITOR_VIEW_OUTLINE = 1,
    EDITOR_VIEW_PLAIN = 2,
};
enum EditorVertexTool : int
{
    VERTEX_TOOL_NONE = 0,
    VERTEX_TOOL_INSERT = 1,
    VERTEX_TOOL_DELETE = 2,
};
extern int gEditorViewMode;
extern int gEditorVertexTool;

// The host in use: the default one until SetGameHost installs another (null puts the default back).
GameHost& GetGameHost();
void SetGameHost(GameHost* host);

// Window coordinates to play-field coordinates while a Board is shown; unchanged otherwise.
int BoardToFieldX(int x);
int BoardToFieldY(int y);
int GetMouseFieldX();
int GetMouseFieldY();
ImageMgr* GetImageMgr();
// "Pinzo Skarnholt Edition", with " - " and the suffix when there is one, as the window caption.
std::string SetWindowTitleSuffix(const std::string& suffix);

} // namespace Lumo
