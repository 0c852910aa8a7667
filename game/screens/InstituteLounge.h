#pragma once
#include "game/fx/InfoBubble.h"
#include "game/fx/MainMenuEffect.h"
#include "game/fx/ParticleEmitter.h"
#include "game/physics/CurvedVal.h"
#include "game/screens/LoungeDecor.h"
#include "widgets/ButtonListener.h"
#include "widgets/Widget.h"
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Lumo {

class HyperlinkWidget;
class ImageMgr;
class PlayerInfo;
class LoungeHost;

// The animated room behind the front end: portal, sun, torch, the host, the magic ring, the hint bubbles
// and the user link. The main menu, the intro screen and the promotional dialog derive from it.
class InstituteLounge : public Widget, public ButtonListener, public IPartInitializer
{
public:
    explicit InstituteLounge(LoungeHost& host);
    ~InstituteLounge() override;

    void Update() override;
    void Draw(Graphics* g) override;
    using Widget::DrawOverlay;
    void DrawOverlay(Graphics* g) override;
    using Widget::MouseDown;
    void MouseDown(int x, int y, int clickCount) override;
    void ButtonReleased(int id) override;

    void UpdateLounge();
    void DrawLounge(Graphics* g, int dx, int dy);
    void DrawQuestMark(Graphics* g);
    virtual bool ShowsGlimmix();
    virtual bool ShowsTamble();
    // The pointer in the lounge's space.
    virtual IntPoint GetPointer();

    // Hint bubbles: a change of topic takes effect on the (delay + 1)-th request that differs from the
    // shown one; force rebuilds at once. Returns the new bubble or null.
    InfoBubble* UpdateHintText(int id, const std::string& text, int delay, bool force);
    void HideAllBubbles();
    // The trophy room: trophies of the profile's milestones and the stages' decals; with animate, the
    // ones the profile has not seen yet are announced.
    virtual void UpdateTrophyRoom(bool animate);
    void ClearDecors();
    void UpdateDecorHint();
    // The text of a hint id as the host on stage says it.
    std::string GetHintText(int id);
    // The hosts' and the banner's particles, run only with 3D acceleration.
    void SetupEmitters();
    void InitializePart(ParticleEmitter& emitter, Particle& particle) override;
    void UpdateEffects();
    void UpdateBannerFlames();

    LoungeHost& mHost;
    std::list<std::unique_ptr<InfoBubble>> mBubbles;
    float mGlimmixX = -5.0f;
    float mTambleX = 0, mTambleY = 151.0f;
    float mTorchBrightness = 1.0f;
    int mTick = 0;
    int mBubbleMinWidth = 200;
    std::string mHintText;
    int mHintId = -1;
    int mHintDelayCount = 0;
    int mEasterEggTick = -1;
    int mSavedHostX = 0;
    float mSceneAlpha = 1.0f;
    int mBannerTick = -1;
    int mBannerLength = 100;
    CurvedVal mBannerCurve;
    HyperlinkWidget* mUserLink = nullptr;
    bool mShowQuestMark = true;
    float mQuestMarkAlpha = 1.0f;
    int mHintAnchorX = 262, mHintAnchorY = 202;
    bool mShowRoom = true;
    bool mShowHill = false;
    bool mShowEffects = true;
    float mRingAlpha = 0;
    int mRingColor = 0;
    bool mRingWanted = false;
    bool mCharacterHovered = false;
    bool mDecorHoverEnabled = true;
    float mCharacterGlow = 0;
    std::unique_ptr<ImageMgr> mImageMgr;
    std::vector<std::unique_ptr<LoungeDecor>> mDecors;
    ParticleEmitter mGlimmixFlames;
    ParticleEmitter mGlimmixLightning;
    ShapeParticleEmitter mTambleOutline;
    ShapeParticleEmitter mBannerFlames;
    std::vector<std::unique_ptr<ShapeParticleEmitter>> mHairFlames;
    MainMenuEffect mMainMenuEffect;

    // The six appear and disappear curves every speech bubble of the lounge's screens moves by.
    static void SetBubbleCurves(InfoBubble& bubble);

    // Every colour of a text on the lounge screens' speech bubbles: the lines and labels, the statistics'
    // figures, and the welcome's link at rest and under the pointer.
    static constexpr uint32_t BUBBLE_TEXT = 0xffd255, ACED_TEXT = 0xff3333, CLEARED_TEXT = 0x6666ff,
                              COMPLETED_TEXT = 0xffff00, LINK_TEXT = 0xff8200, LINK_OVER_TEXT = 0xffb347;
    static constexpr uint32_t BUBBLE_TEXT_COLOURS[] = {BUBBLE_TEXT,    ACED_TEXT, CLEARED_TEXT,
                                                       COMPLETED_TEXT, LINK_TEXT, LINK_OVER_TEXT};

protected:
    // The statistics, challenge and welcome lines drawn into a hint bubble's own picture.
    void AddBubbleContent(InfoBubble& bubble, int id, const PlayerInfo* profile);

private:
    void DrawTorchFlames(Graphics* g);
    void DrawMagicRing(Graphics* g);
    void UpdateBubbles();
    void AddTrophies(const PlayerInfo& profile);
    void UpdateDecors();
    void DrawDecors(Graphics* g);
    void DrawWalker(Graphics* g);
    void DrawRider(Graphics* g);

    CurvedVal mStripCurve;
};

// One torch flame of the lounge at a tick: what the flicker gives it.
struct TorchFlame
{
    int alpha;
    int picture; // 1 to 4
    int offsetX, offsetY;
    float scaleX, scaleY;
};
TorchFlame GetTorchFlame(int tick, int flame, float brightness);

// Where the small rider crossing the portal is, t ticks into its walk: its x from the start, the way it
// faces and how far it has faded out on the last stretch.
struct WalkerPlace
{
    int x;
    bool facingLeft;
    float fade;
};
WalkerPlace GetWalkerPlace(int t);

// The emitters' paths, traced on the character art: Tamble's outline and the four hair flames'.
std::vector<std::pair<float, float>> GetTambleOutlinePath();
std::vector<std::pair<float, float>> GetHairFlamePath(int flame);

} // namespace Lumo
