#pragma once
#include <cstdint>

namespace Lumo {

class BoardView;
class Effect;
class EffectMgr;
class EffectTypeTable;
struct EffectContext;

// Where and how large a level-end ribbon is drawn at its age; false when it is not drawn.
struct RibbonPose
{
    float x = 0.0f;
    float y = 0.0f;
    float scale = 1.0f;
    // Below 255 the ribbon is drawn tinted white at this alpha.
    int alpha = 255;
};
bool GetRibbonPose(Effect& ribbon, bool threeD, RibbonPose& out);

// The coin toss's spin by one tick: +9 degrees, never showing its edge (88-92 and 268-272 are skipped).
int32_t NextCoinAngle(int32_t angle);

// The fever rainbow's drawn segments: from point tail to point head (of 126 along each edge).
void GetRainbowSpan(const Effect& rainbow, int& tail, int& head);

// The current drawing point of a fever letter.
void GetLetterPos(const Effect& letter, float& x, float& y);
// Adds up to count particles of the type at opaque pixels of the letter's glyph (each try kept with the
// chance in percent).
void EmitFromLetter(Effect& letter, EffectMgr& mgr, int count, int32_t type, float px, float py, int chance);

// The level's backdrop as the Board shows it, which the space blast's swirl is cut from; the Board installs
// it. Without one the swirl is not drawn.
class Image;
using BoardBackdropFn = Image* (*)(BoardView& board);
void SetBoardBackdropSource(BoardBackdropFn source);

// The families of banners, badges, characters and board-wide effects.
void RegisterBannerEffectTypes(EffectTypeTable& table);
void RegisterBoardWideEffectTypes(EffectTypeTable& table);

} // namespace Lumo
