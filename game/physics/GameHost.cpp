/*
 * Holds the one host pointer through which level objects reach the game, with short forwarding
 * functions around it. The pointer starts at a built-in default and is never null, so callers need
 * no check.
 */
#include "game/physics/GameHost.h"

#include "sound/SoundInstance.h"

namespace Lumo {

int gEditorViewMode = EDITOR_VIEW_NORMAL;
int gEditorVertexTool = VERTEX_TOOL_NONE;

namespace {
GameHost gDefaultHost;
GameHost* gHost = &gDefaultHost;
} // namespace

void GameHost::ReleaseSound(SoundInstance* sound)
{
    if (sound)
        sound->Release();
}

GameHost& GetGameHost()
{
    return *gHost;
}

void SetGameHost(GameHost* host)
{
    // Ownership stays with the caller, who has to install another host or null before destroying
    // this one.
    gHost = host ? host : &gDefaultHost;
}

int BoardToFieldX(int x)
{
    return gHost->HasBoard() ? x - gHost->GetFieldOffsetX() : x;
}

int BoardToFieldY(int y)
{
    return gHost->HasBoard() ? y - gHost->GetFieldOffsetY() : y;
}

int GetMouseFieldX()
{
    return BoardToFieldX(gHost->GetLastMouseX());
}

int GetMouseFieldY()
{
    return BoardToFieldY(gHost->GetLastMouseY());
}

ImageMgr* GetImageMgr()
{
    return gHost->GetImageMgr();
}

std::string SetWindowTitleSuffix(const std::string& suffix)
{
    std::string title = "Pinzo Skarnholt Edition";
    if (!suffix.empty())
        title += " - " + suffix;
    gHost->SetWindowCaption(title);
    return title;
}

} // namespace Lumo
