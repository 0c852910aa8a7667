#pragma once
#include <cstdint>

namespace Lumo {

class Board;
class DataSync;
class Graphics;

// The character manager as the Board and the rules use it. The application's one manager implements it;
// without one the Board keeps this stand-in, which holds just the saved fields so records keep their
// layout.
class BoardCharacters
{
public:
    virtual ~BoardCharacters() = default;

    virtual void Sync(DataSync& sync);
    virtual void Clear(bool /*full*/) {}
    virtual void UpdateGaze(Board& /*board*/, bool /*force*/) {}
    virtual void UpdateEyes(bool /*snap*/) {}
    virtual void Update(Board& /*board*/) {}
    virtual void TickTurnTimer() {}
    virtual void UpdateFrame() {}
    virtual void SelectCharacter(int index) { mCurrent = index; }
    virtual void SetGlowingEyes(bool on) { mGlowingEyes = on; }
    virtual void SetPowerFlash(int n) { mPowerFlash = 40 * n - 1; }
    virtual void StartCounterBlink() { mCounterBlink = 239; }
    // The power of the character record (index wrapped over the cast); -1 without a cast.
    virtual int GetCharacterPower(int /*index*/) const { return -1; }
    // Drawing from the Board's frame: the shooter and launcher head (free context in field coordinates
    // and the window context), the portrait and the power counter; the portrait asks for the overlay pass
    // while it flies in.
    virtual void Draw(Graphics* /*free*/, Graphics* /*g*/, Board& /*board*/) {}
    virtual bool WantsOverlay() const { return false; }
    virtual void DrawCharacter(Graphics* /*g*/, Board& /*board*/) {}
    virtual void DrawPowerCounter(Graphics* /*g*/, Board& /*board*/) {}
    // The record index of a place in the unlocking order; 0 outside 0 to 11.
    static int CharacterByUnlockOrder(int order);

    int32_t mCurrent = 0;
    int32_t mPowerFlash = 0;
    int32_t mCounterBlink = 0;
    bool mGlowingEyes = false;
};

} // namespace Lumo
