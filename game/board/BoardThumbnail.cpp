#include "foundation/FolderHelpers.h"
#include "foundation/PakFile.h"
#include "foundation/PathHelpers.h"
#include "foundation/SystemHelpers.h"
#include "game/data/LevelInfo.h"
#include "game/board/Board.h"
#include "game/physics/PegInfo.h"
#include "graphics/Graphics.h"
#include "graphics/ImageLib.h"
#include "graphics/MemoryImage.h"
#include "platform/FileSystem.h"
#include <cstring>

namespace Lumo {

namespace {

constexpr int RENDER_WIDTH = Board::FIELD_WIDTH - 40;
constexpr int RENDER_HEIGHT = Board::FIELD_HEIGHT - 20;
constexpr int THUMB_WIDTH = 200;
constexpr int THUMB_HEIGHT = RENDER_HEIGHT * THUMB_WIDTH / RENDER_WIDTH;

// A thumbnail the game ships (through the data packs) or one made on an earlier run (in the data folder).
bool ThumbnailExists(const std::string& relative)
{
    if (PakHandle* shipped = PakOpen(relative, "rb")) {
        PakClose(shipped);
        return true;
    }
    return Platform::FileExists(GetAppDataFolder() + relative);
}

void DrawThumbnailObjects(const Board::ObjectList& objects, Graphics& g)
{
    for (const auto& ref : objects) {
        PhysObj* object = ref.Get();
        Image* image = object->mLoadedImage;
        const bool large = image != nullptr && image->GetWidth() > 400 && image->GetHeight() > 400;
        if (object->mBackground && (object->GetType() == 9 || !object->mBaseObj || large))
            object->Draw(g);
    }
    auto drawn = [](const PhysObj* object) {
        return (object->mVisible || object->GetPeg() != nullptr) && !object->mBackground && !object->mBaseObj;
    };
    for (const auto& ref : objects)
        if (drawn(ref.Get()))
            ref->DrawBack(g);
    for (const auto& ref : objects) {
        PhysObj* object = ref.Get();
        if (!drawn(object) || object->mForeground)
            continue;
        // Every peg is shown blue: the thumbnail tells nothing of this game's roles.
        PegInfo* peg = object->GetPeg();
        const int32_t type = peg != nullptr ? peg->mType : 0;
        if (peg != nullptr)
            peg->mType = 1;
        object->Draw(g);
        if (peg != nullptr)
            peg->mType = type;
    }
    for (const auto& ref : objects) {
        PhysObj* object = ref.Get();
        if (object->mForeground && object->mVisible && !object->mBaseObj)
            object->Draw(g);
        if (!object->mBackground && !object->mBaseObj)
            object->DrawPegInfo(g);
    }
}

} // namespace

void Board::MakeLevelThumbnail()
{
    const std::string name = GetFileName(mLevelPath, true);
    LevelInfo* entry = mServices->GetCurrentLevelInfo();
    if (name.empty() || entry == nullptr)
        return;
    const std::string folder = entry->mFromLevelPack ? "levelpacks/cached_thumbnails/" : "levels/cached_thumbnails/";
    if (ThumbnailExists(folder + name + ".jp2") || ThumbnailExists(folder + name + ".png"))
        return;

    // The launcher points straight down for the picture. Everything the turn touches is put back, so
    // whether a thumbnail was made leaves no trace in the game's record.
    Gun& gun = *mGun;
    const float angle = gun.mAngle, target = gun.mTargetAngle;
    const int32_t steadyTick = gun.mSteadyTick;
    const auto aimChanges = gun.mAimChanges;
    gun.SetAngle(1.5707964f, true);

    MemoryImage render;
    render.Allocate(RENDER_WIDTH, RENDER_HEIGHT);
    render.ForceAlphaFlags(false, false);
    {
        Graphics g(&render);
        g.SetColor(Color(0, 0, 0));
        g.FillRect(0, 0, RENDER_WIDTH, RENDER_HEIGHT);
        g.Translate(-20, -15);
        DrawThumbnailObjects(mObjects, g);
    }
    MemoryImage small;
    small.Allocate(THUMB_WIDTH, THUMB_HEIGHT);
    {
        Graphics g(&small);
        g.DrawImage(&render, Rect(0, 0, THUMB_WIDTH, THUMB_HEIGHT), Rect(0, 0, RENDER_WIDTH, RENDER_HEIGHT));
    }

    gun.SetAngle(angle, true);
    gun.mTargetAngle = target;
    gun.mSteadyTick = steadyTick;
    gun.mAimChanges = aimChanges;

    auto picture = ImageLib::NewPicture(THUMB_WIDTH, THUMB_HEIGHT);
    if (!picture)
        return;
    const uint32_t* bits = small.GetPixels();
    for (size_t i = 0; i < picture->PixelCount(); ++i)
        picture->GetBits()[i] = bits[i] | 0xFF000000u;
    CreateDirectoryPath(GetAppDataFolder() + folder);
    // Written through a temporary file: a failed write leaves no thumbnail, and the next level tries again.
    ImageLib::WritePNG(GetAppDataFolder() + folder + name + ".png", *picture);
}

} // namespace Lumo
