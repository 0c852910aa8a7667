/*
 * Holds the common working parts of a page with five clickable level pictures: the buttons, the
 * hover state, the thumbnail loading and the drawing. A derived screen calls AddButtons to put the
 * buttons on the page, fills mPictures, and calls the two draw helpers with its own names and
 * locks. Button ids 0 to 4 are slot indexes, which ties the mouse events to mHoveredSlot and the
 * arrays.
 */
#include "game/screens/SlotPageScreen.h"

#include "foundation/FormatString.h"
#include "foundation/SystemHelpers.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/VexilButton.h"
#include "game/look/ImageMgr.h"
#include "game/screens/ScreenText.h"
#include "game/screens/SkinFactories.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

const int SlotPageScreen::SLOT_X[SLOT_COUNT] = {14, 276, 540, 13, 539};
const int SlotPageScreen::SLOT_Y[SLOT_COUNT] = {62, 62, 62, 312, 312};

// Creates the slot and paging buttons but does not add them to the screen; that waits for
// AddButtons, so the derived class can bring its own buttons first.
SlotPageScreen::SlotPageScreen(ScreenHost& app) : mApp(app), mImages(std::make_unique<ImageMgr>())
{
    for (int i = 0; i < SLOT_COUNT; ++i) {
        VexilButton* button = CreateButton(i, this, FormatString("Level %d", i + 1));
        button->Resize(SLOT_X[i], SLOT_Y[i], SLOT_WIDTH, SLOT_HEIGHT);
        // The highlight comes in at five times the rate at which it goes out.
        button->mOverAlphaFadeOutSpeed = 0.04;
        button->mOverAlphaFadeInSpeed = 0.2;
        // The button serves as hit area and source of the hover fade; the draw helpers below paint
        // the slot.
        button->mDrawEnabled = false;
        mSlotButtons[static_cast<size_t>(i)] = button;
    }
    mPrevButton = CreateImageButton(PREV_ID, this, IMAGE_LS_BACKBUTTON, false);
    mPrevButton->Move(284, 546);
    mNextButton = CreateImageButton(NEXT_ID, this, IMAGE_LS_NEXTBUTTON, false);
    mNextButton->Move(399, 546);
}

SlotPageScreen::~SlotPageScreen()
{
    RemoveAllWidgets(true, false);
    // Thumbnails handed out by LoadThumbnail come from this cache, so no pointer to one may be
    // used after this.
    mImages.reset();
}

void SlotPageScreen::AddButtons(std::initializer_list<VexilButton*> others)
{
    for (VexilButton* button : others)
        AddWidget(button);
    for (VexilButton* button : mSlotButtons)
        AddWidget(button);
}

// Does not count in turns: with 4 pages, -1 and -3 both give page 3, and 4 or 9 gives page 0. An
// empty list gives page 0.
int SlotPageScreen::WrapPage(int page, int count)
{
    if (page < 0)
        return count > 0 ? count - 1 : 0;
    return page >= count ? 0 : page;
}

// Tries the player's own picture before the shipped one and returns null when neither loads.
MemoryImage* SlotPageScreen::LoadThumbnail(const std::string& name)
{
    // The board writes its thumbnails into the data folder; the data set ships one for every level, for
    // the levels this player has not played yet.
    bool found = false;
    MemoryImage* image = mImages->GetImage(GetAppDataFolder() + "levels/cached_thumbnails/" + name, &found, true);
    if (image == nullptr)
        image = mImages->GetImage("levels/cached_thumbnails/" + name, &found, true);
    // A cached image was brightened when it was first loaded; doing it again would make it lighter
    // on each visit.
    if (image != nullptr && !found)
        BrightenThumbnail(image);
    return image;
}

void SlotPageScreen::Update()
{
    Widget::Update();
    // Runs the delay set by ButtonMouseLeave; the tenth update after leaving clears the slot.
    if (mLinger > 0 && --mLinger == 0)
        mHoveredSlot = -1;
}

void SlotPageScreen::ButtonMouseEnter(int id)
{
    // Paging buttons report here too, with ids from 100 up, and must not index a slot.
    if (id < 0 || id >= SLOT_COUNT)
        return;
    mHoveredSlot = id;
    // Stops a countdown left by the previous slot, which would otherwise clear the new one.
    mLinger = 0;
    MarkDirty();
}

void SlotPageScreen::ButtonMouseLeave(int id)
{
    if (id < 0 || id >= SLOT_COUNT)
        return;
    // Writes the slot again, so the leave of the old slot has to arrive before the enter of the
    // new one.
    mHoveredSlot = id;
    mLinger = LINGER_UPDATES;
}

void SlotPageScreen::DrawSlotPictures(Graphics* g, const std::array<bool, SLOT_COUNT>& locked)
{
    for (size_t i = 0; i < SLOT_COUNT; ++i) {
        const VexilButton& b = *mSlotButtons[i];
        g->SetColor(Color::Black);
        g->FillRect(b.mX - 10, b.mY - 10, b.mWidth + 20, b.mHeight + 20);
        // Scales the whole thumbnail to 200 x 177 and centres it: slot 0 at (14, 62) gets its
        // picture at (39, 81).
        if (mPictures[i] != nullptr)
            g->DrawImage(mPictures[i],
                         Rect(b.mX + (b.mWidth - PICTURE_WIDTH) / 2, b.mY + (b.mHeight - PICTURE_HEIGHT) / 2,
                              PICTURE_WIDTH, PICTURE_HEIGHT),
                         Rect(0, 0, mPictures[i]->GetWidth(), mPictures[i]->GetHeight()));
        if (locked[i] && IMAGE_LS_LOCK != nullptr)
            g->DrawImage(IMAGE_LS_LOCK, b.mX + (b.mWidth - IMAGE_LS_LOCK->GetWidth()) / 2,
                         b.mY + (b.mHeight - IMAGE_LS_LOCK->GetHeight()) / 2);
    }
}

void SlotPageScreen::DrawSlotNames(Graphics* g, const std::array<std::string, SLOT_COUNT>& names,
                                   const std::array<bool, SLOT_COUNT>& locked)
{
    Font* font = FONT_OVERLOAD16OUTLINE2;
    for (size_t i = 0; i < SLOT_COUNT; ++i) {
        const VexilButton& b = *mSlotButtons[i];
        if (!names[i].empty()) {
            const Color color = b.mIsOver ? Color(255, 246, 0) : Color(147, 200, 20);
            DrawTextCentred(g, font, color, names[i], b.mX + b.mWidth / 2, b.mY + FontAscent(font) + 26);
        }
        // Slots with no hover fade in progress need no selector.
        if (b.mOverAlpha <= 0 || IMAGE_LS_LEVELSELECTOR == nullptr)
            continue;
        g->SetTintImages(true);
        g->SetColor(locked[i] ? Color(102, 102, 102, static_cast<int>(250 * b.mOverAlpha))
                              : Color(255, 255, 255, static_cast<int>(255 * b.mOverAlpha)));
        g->DrawImage(IMAGE_LS_LEVELSELECTOR, b.mX + 4, b.mY);
        // Tinting is switched off again so that images drawn later keep their own colours.
        g->SetTintImages(false);
    }
}

} // namespace Lumo
