/*
 * Loads the game's resources on a thread and builds from them the pictures that are not in the
 * data as such: brick cells, peg images with their shadow, and sized star copies. The loading run
 * goes first, the three Prepare steps follow, and a flag stored last publishes their results to
 * other threads. SetColorblindMode repeats the brick and peg steps from the other pair of sheets,
 * so these steps replace what an earlier run made.
 */
#include "app/ResourceManager.h"
#include "display/DDImage.h"
#include "game/app/DerivedImages.h"
#include "game/app/LoadingProcedure.h"
#include "game/data/ResourceBindings.h"
#include "game/app/VexilorbApp.h"
#include "game/board/Board.h"
#include "game/fx/EffectTypes.h"
#include "game/look/BlendedImage.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"

namespace Lumo {

std::array<BlendedImage*, 8> gPegColors{};
BlendedImage* gPegShadow = nullptr;

void VexilorbApp::LoadingThreadProc()
{
    ResourceManagerSource source(*mResourceManager);
    LoadTimeProfile profile([] { return Platform::GetTickMs(); });
    const LoadingResult result =
        RunLoadingGroups(source, LOADING_THREAD_GROUPS, mLoadingTotal, mLoadingDone,
                         [this] { return mShutdown.load() || mShutdownRequested.load(); }, profile);
    // A failure also raises mShutdownRequested, which the stop test handed to RunLoadingGroups
    // reads too.
    if(result == LoadingResult::FAILED)
    {
        // No derived image is made from a group that did not load whole.
        ShowResourceError(false);
        mShutdownRequested = true;
        return;
    }
    if(result != LoadingResult::DONE)
        return;
    PrepareBrickImages();
    PrepareBallPegImages();
    PrepareFeverStarImages();
    profile.WriteHeader(std::string());
    // Stored after all the image work: a thread that reads true with acquire order also sees the
    // finished images.
    mDerivedImagesReady.store(true, std::memory_order_release);
}

void VexilorbApp::PrepareBrickImages()
{
    // The cast gives null for a missing sheet or another image kind; the earlier cells then stay
    // in use.
    auto* source = dynamic_cast<MemoryImage*>(mColorblindImages ? IMAGE_BRICKCB : IMAGE_BRICK);
    if(!source)
        return;
    const int h = source->GetCellHeight();
    for(int n = 0; n < 8; ++n)
    {
        delete mBrickCells[static_cast<size_t>(n)];
        // The cells lie one below the other: with h = 20, cell 3 is the strip from y = 60 to 79.
        mBrickCells[static_cast<size_t>(n)] = CopyImageRect(source, Rect(0, n * h, source->GetWidth(), h));
    }
    mBrickGlow = IMAGE_BRICKGLOW;
}

void VexilorbApp::PrepareBallPegImages()
{
    auto* source = dynamic_cast<MemoryImage*>(mColorblindImages ? IMAGE_BALLPEGCB : IMAGE_BALLPEG);
    if(!source)
        return;
    if(std::unique_ptr<MemoryImage> relaid = RelayPegSheet(*source, this))
    {
        // Taken before release() empties the owner; the image itself does not move, so the pointer
        // stays good.
        source = relaid.get();
        // The manager's record owns the new sheet from here on.
        ReplaceImageById(mResourceManager.get(), mColorblindImages ? IMAGE_BALLPEGCB_ID : IMAGE_BALLPEG_ID,
                         relaid.release());
    }
    // Eight rows of equal height: a sheet 160 high gives h = 20, and peg 5 starts at y = 100.
    const int h = source->GetHeight() / 8;
    for(int n = 0; n < 8; ++n)
    {
        BlendedImage*& peg = gPegColors[static_cast<size_t>(n)];
        delete peg;
        peg = new BlendedImage();
        peg->SetImageRect(source, Rect(0, n * h, source->GetWidth(), h));
    }
    delete gPegShadow;
    // Cleared before the new lookup, so a missing shadow image leaves null here and not a deleted
    // object.
    gPegShadow = nullptr;
    if(auto* shadow = dynamic_cast<MemoryImage*>(IMAGE_PEGSHADOW))
    {
        gPegShadow = new BlendedImage();
        gPegShadow->SetImage(shadow);
    }
}

void VexilorbApp::PrepareFeverStarImages()
{
    Image* const sources[4] = {IMAGE_FEVERGLOWSTAR, IMAGE_FEVERSTAR_RED, IMAGE_FEVERSTAR_GREEN,
                               IMAGE_FEVERSTAR_BLUE};
    for(int k = 0; k < 4; ++k)
        for(int i = 0; i < 3; ++i)
        {
            // Three sizes for each source: source 2 in size 1 goes to slot 3 * 2 + 1 = 7, and the
            // slots run from 0 to 11.
            std::unique_ptr<MemoryImage>& star = mFeverStars[static_cast<size_t>(3 * k + i)];
            // The effects lose the old pointer before its image is freed.
            SetFeverStarCopy(3 * k + i, nullptr);
            star.reset();
            if(sources[k])
                star = MakeFeverStar(*sources[k], FEVER_STAR_SIZES[i], this);
            // The fever stars of the effects draw these copies without 3D.
            SetFeverStarCopy(3 * k + i, star.get());
        }
}

bool VexilorbApp::SetColorblindMode(bool on)
{
    if(on == mColorblindImages)
        return false;
    // Set before the Prepare steps, which read it to choose their sheets; the Board rebuilds its
    // bricks last, from the new cells.
    mColorblindImages = on;
    PrepareBrickImages();
    PrepareBallPegImages();
    if(mBoard)
        mBoard->RebuildBrickImages();
    return true;
}

} // namespace Lumo
