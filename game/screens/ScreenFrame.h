#pragma once

namespace Lumo {

class Graphics;

// The thin frame along the screen's four edges, drawn over the full-screen scenes.
void DrawScreenFrame(Graphics* g);

} // namespace Lumo
