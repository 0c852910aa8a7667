#pragma once
#include <array>
#include <memory>
#include <string>

#include "widgets/ButtonListener.h"
#include "widgets/Widget.h"

namespace Lumo {

class Image;
class ImageMgr;
class MemoryImage;
class ScreenHost;
class VexilButton;

// The page of five picture slots that the level selection and trophy screens share: three above, two
// below with the information panel between them, paging buttons, a panel that lingers on the last slot
// the pointer left, and level thumbnails cached (and brightened) for the screen's life.
class SlotPageScreen : public Widget, public ButtonListener
{
public:
    static constexpr int SLOT_COUNT = 5;
    static constexpr int SLOT_WIDTH = 250;
    static constexpr int SLOT_HEIGHT = 215;
    static constexpr int PICTURE_WIDTH = 200;
    static constexpr int PICTURE_HEIGHT = 177;
    static constexpr int LINGER_UPDATES = 10;
    static constexpr int BACK_ID = 100;
    static constexpr int NEXT_ID = 101;
    static constexpr int PREV_ID = 102;
    static const int SLOT_X[SLOT_COUNT];
    static const int SLOT_Y[SLOT_COUNT];

    explicit SlotPageScreen(ScreenHost& app);
    ~SlotPageScreen() override;

    using ButtonListener::ButtonPressed;

    void Update() override;
    void ButtonMouseEnter(int id) override;
    void ButtonMouseLeave(int id) override;

    // A page below 0 is the last one, one at or past the count the first.
    static int WrapPage(int page, int count);
    // A level thumbnail the board wrote, from the cache; brightened the one time it is loaded.
    MemoryImage* LoadThumbnail(const std::string& name);

    ScreenHost& mApp;
    std::unique_ptr<ImageMgr> mImages;
    int mPage = 0;
    int mHoveredSlot = -1;
    int mLinger = 0;
    std::array<VexilButton*, SLOT_COUNT> mSlotButtons{};
    std::array<MemoryImage*, SLOT_COUNT> mPictures{};
    VexilButton* mNextButton = nullptr;
    VexilButton* mPrevButton = nullptr;
    VexilButton* mBackButton = nullptr;

protected:
    // The other buttons first (in the order given), then the five slots.
    void AddButtons(std::initializer_list<VexilButton*> others);
    void DrawSlotPictures(Graphics* g, const std::array<bool, SLOT_COUNT>& locked);
    // Names of the slots that have one; hover fades tint the selector (grey over locked slots).
    void DrawSlotNames(Graphics* g, const std::array<std::string, SLOT_COUNT>& names,
                       const std::array<bool, SLOT_COUNT>& locked);
};

} // namespace Lumo
