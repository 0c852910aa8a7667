#pragma once

namespace Lumo {

class Board;
class CharacterMgr;
class D3DInterface;
class Graphics;

// The character manager's drawing as the Board's frame asks for it: these read what they show from the
// Board and its rules, so the application's adapter of the manager only forwards to them.
// The 3D renderer g draws through, or null on the software path.
D3DInterface* RendererOf(Graphics* g);

void DrawLauncherHead(CharacterMgr& characters, Graphics* free, Graphics* g, Board& board);
// Whether the portrait is to be seen now: the dialogs and the level's introduction hide it.
bool PortraitVisible(Board& board);
void DrawPortrait(CharacterMgr& characters, Graphics* g, Board& board);
void DrawPowerCounter(CharacterMgr& characters, Graphics* g, Board& board);

} // namespace Lumo
