/*
 * Reads the cast from its definition file and prepares the pictures for drawing. ReadFile sends
 * each key to ParseKey, which fills the newest character; image lines go on to ParseImage, which
 * trims every frame and packs them all into one picture. Later eyes and charoff lines find their
 * frame through a countdown that ParseImage starts and AddressedFrame lowers. Pictures come from a
 * CharacterImageHost, which also works without an application, and loaded ones pass to mImageMgr,
 * so frames must not outlive its contents.
 */
#include "game/board/CharacterMgr.h"
#include "app/LumoAppBase.h"
#include "display/DDImage.h"
#include "foundation/ConfigParser.h"
#include "game/data/DefinitionErrors.h"
#include "game/board/Powers.h"
#include "game/look/ImageUtils.h"
#include "graphics/ImageLib.h"
#include "graphics/MemoryImage.h"
#include <algorithm>

namespace Lumo {

namespace {

bool Is(const std::string& key, const char* name)
{
    return StrEqualsNoCase(key, name);
}

// Index modulo count, counting negative indexes from the end; count must be above 0.
int Wrap(int index, int count)
{
    // The % operator keeps the sign of the index: with a count of 5, -1 gives -1 and is raised to
    // 4, while 7 gives 2.
    int wrapped = index % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}

// Pass comma for every number after the first in a list, so that "10,20" is read as two calls.
int ReadInt(ConfigValueParser& value, bool comma)
{
    if (comma)
        value.ExpectChar(',');
    return value.GetInt();
}

float ReadFloat(ConfigValueParser& value, bool comma)
{
    if (comma)
        value.ExpectChar(',');
    double number = 0;
    bool isDecimal = false;
    value.ReadNumber(number, isDecimal, true);
    return static_cast<float>(number);
}

} // namespace

// Returns null when the picture cannot be loaded. Otherwise the caller takes ownership, as
// ParseImage does with its unique_ptr.
MemoryImage* CharacterImageHost::LoadImage(const std::string& path)
{
    if (gLumoAppBase != nullptr)
        return gLumoAppBase->GetImage(path, true);
    // Tools that check the definitions run without an application.
    std::unique_ptr<ImageLib::Image> decoded = ImageLib::GetImage(path, true);
    if (decoded == nullptr)
        return nullptr;
    auto* image = new MemoryImage();
    image->SetPixels(decoded->GetBits(), decoded->GetWidth(), decoded->GetHeight(), true);
    return image;
}

MemoryImage* CharacterImageHost::NewImage(int width, int height)
{
    auto* image = new MemoryImage();
    image->Allocate(width, height);
    image->ClearPixels();
    return image;
}

// Without an application the pixels are copied by hand. The result has the full size of rect, and
// places outside the source stay cleared.
MemoryImage* CharacterImageHost::CopyImageRect(MemoryImage* source, const Rect& rect)
{
    if (gLumoAppBase != nullptr)
        return gLumoAppBase->CopyImageRect(source, rect);
    MemoryImage* image = NewImage(rect.mWidth, rect.mHeight);
    const uint32_t* from = source->GetPixels();
    uint32_t* to = image->GetPixels();
    for (int y = 0; y < rect.mHeight; ++y)
        for (int x = 0; x < rect.mWidth; ++x) {
            int sx = rect.mX + x, sy = rect.mY + y;
            if (sx >= 0 && sy >= 0 && sx < source->mWidth && sy < source->mHeight)
                to[y * rect.mWidth + x] = from[sy * source->mWidth + sx];
        }
    return image;
}

void CharacterImageHost::Popup(const std::string& text)
{
    if (gLumoAppBase != nullptr)
        gLumoAppBase->Popup(text);
}

// A host passed in stays the caller's and must outlive the manager. Without one, the manager
// creates and owns a default host.
CharacterMgr::CharacterMgr(CharacterImageHost* host)
{
    if (host == nullptr) {
        mDefaultHost = std::make_unique<CharacterImageHost>();
        host = mDefaultHost.get();
    }
    mHost = host;
}

CharacterMgr::~CharacterMgr() = default;

int CharacterMgr::CharacterByUnlockOrder(int order)
{
    return CharacterOrder::ByUnlockOrder(order);
}

int CharacterMgr::CharacterByConfigIndex(int index)
{
    return CharacterOrder::ByConfigIndex(index);
}

// The pointer leads into mCharacters, so it is invalid after the next ReadFile, which clears that
// list.
Character* CharacterMgr::GetCharacter(int index)
{
    return index >= 0 && index < GetCount() ? &mCharacters[index] : nullptr;
}

Character* CharacterMgr::GetCharacterWrapped(int index)
{
    // An empty cast has nothing to wrap onto.
    return mCharacters.empty() ? nullptr : &mCharacters[Wrap(index, GetCount())];
}

std::string CharacterMgr::GetCharacterName(int index)
{
    Character* character = GetCharacter(index);
    return character ? character->mName : std::string();
}

std::string CharacterMgr::GetCharacterDesc(int index)
{
    Character* character = GetCharacter(index);
    return character ? character->mDesc : std::string();
}

// The character index must be in range, but n wraps around the tips: with four tips, 5 gives tip 1
// and -1 gives tip 3. No character or no tips gives an empty string.
std::string CharacterMgr::GetCharacterQuote(int index, int n)
{
    Character* character = GetCharacter(index);
    if (character == nullptr || character->mTips.empty())
        return {};
    return character->mTips[Wrap(n, static_cast<int>(character->mTips.size()))];
}

// Ignores case and returns the first match, so a later character with the same name cannot be
// found this way.
int CharacterMgr::FindCharacter(const std::string& name) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (mCharacters[i].NameIs(name))
            return i;
    return -1;
}

// The listener is called even when the same character is picked again; the eyes are updated only
// on a change.
void CharacterMgr::SelectCharacter(int index)
{
    if (mCharacters.empty())
        return;
    mTicks = 0;
    int previous = mCurrent;
    mCurrent = Wrap(index, GetCount());
    if (mCurrent != previous)
        UpdateEyes(true);
    if (mPortraitListener)
        mPortraitListener();
}

// Leaves one character without frames, so the cast is not empty after a failed read. Needs
// mBlankImage, which ReadFile creates before anything can fail.
void CharacterMgr::ResetToDefault()
{
    mCharacters.clear();
    Character character;
    character.mPosX = 320;
    character.mPosY = 40;
    character.mEyeImage = character.mEyeImage2 = mBlankImage.get();
    mCharacters.push_back(character);
}

bool CharacterMgr::Load()
{
    return ReadFile(DEFINITION_FILE);
}

// Returns the same pointer for use in frames. It stays valid until ReadFile clears mImageMgr.
MemoryImage* CharacterMgr::OwnImage(MemoryImage* image)
{
    mImageMgr.AddOwnedImage(image);
    return image;
}

// Returns false after a parse error, with the text in mLastError and the cast replaced by the
// default one. Characters read before the error are not kept.
bool CharacterMgr::ReadFile(const std::string& path)
{
    if (!mBlankImage)
        mBlankImage.reset(mHost->NewImage(4, 4));
    // Characters go first because their frames point at pictures that mImageMgr is about to
    // release.
    mCharacters.clear();
    mImageMgr.Clear();
    mLastError.clear();
    mParseEyeLinesLeft = 0;
    mParseFrameCount = 0;
    // Keys before the first group change this object, and every later character starts as a copy
    // of it.
    Character defaults;
    ConfigParser parser(true);
    bool good = true;
    try {
        parser.OpenFile(path);
        while (parser.NextItem()) {
            switch (parser.GetItemKind()) {
            case ConfigParser::ItemGroupStart: {
                if (!parser.IsGroup("Character"))
                    parser.ErrorUnexpectedGroup();
                Character character = defaults;
                character.mName = parser.GetGroupName();
                if (character.mName.empty())
                    parser.Error("Need name for character", true, true);
                // The offset moves the inherited position only. A "pos" line inside the group
                // overwrites the result and is not shifted by it.
                character.mPosX += mPosOffsetX;
                character.mPosY += mPosOffsetY;
                // Set after the copy, so an eye picture given before the first group is not
                // inherited.
                character.mEyeImage = character.mEyeImage2 = mBlankImage.get();
                mCharacters.push_back(std::move(character));
                // Ends any countdown left from the previous character. Until an image with several
                // frames comes, eyes and charoff lines go to the last frame.
                mParseEyeLinesLeft = -1;
                break;
            }
            case ConfigParser::ItemKeyValue:
                ParseKey(parser, mCharacters.empty() ? defaults : mCharacters.back());
                break;
            default:
                break;
            }
        }
    } catch (const ParserException& error) {
        mLastError = DefinitionErrorText(parser, error);
        mHost->Popup("Character error: " + mLastError);
        ResetToDefault();
        good = false;
    }
    // The order of the two limits matters: an empty cast gives -1 here, which the next check turns
    // into 0.
    if (mCurrent >= GetCount())
        mCurrent = GetCount() - 1;
    if (mCurrent < 0)
        mCurrent = 0;
    UpdateEyes(true);
    return good;
}

// Counts from the end of the list. After a picture of 3 frames the counter is 4, so three eyes
// lines lower it to 3, 2 and 1 and reach the first, second and third frame. A charoff line does
// not lower it, so it belongs after the eyes line of its frame.
CharacterFrame& CharacterMgr::AddressedFrame(ConfigParser& parser, Character& target, bool lower)
{
    if (lower && mParseEyeLinesLeft > 0)
        --mParseEyeLinesLeft;
    int index = mParseEyeLinesLeft > 0 ? target.FrameCount() - mParseEyeLinesLeft : target.FrameCount() - 1;
    // A frame deleted since the "image" line leaves the counter pointing before the list.
    if (index < 0 || index >= target.FrameCount())
        parser.Error("You need to specify an image first.", true, true);
    return target.mFrames[index];
}

void CharacterMgr::ParseKey(ConfigParser& parser, Character& target)
{
    const std::string& key = parser.GetKey();
    ConfigValueParser& value = parser.GetValueParser();
    if (Is(key, "image")) {
        std::string file = value.GetString(false, true);
        int frames = 1;
        if (value.TryChar(','))
            frames = value.GetInt();
        ParseImage(parser, target, file, frames);
    } else if (Is(key, "eyeimage")) {
        std::string first = value.GetString(false, true);
        // A single file name serves both eye pictures.
        std::string second = value.TryChar(',') ? value.GetString(false, true) : first;
        MemoryImage* images[2] = {};
        const std::string files[2] = {first, second};
        for (int i = 0; i < 2; ++i) {
            std::string path = "characters/" + files[i];
            images[i] = mHost->LoadImage(path);
            if (images[i] == nullptr)
                parser.Error("Image not found: " + path, true, true);
            OwnImage(images[i]);
        }
        target.mEyeImage = images[0];
        target.mEyeImage2 = images[1];
    } else if (Is(key, "eyes")) {
        float x1 = ReadFloat(value, false);
        float y1 = ReadFloat(value, true);
        float x2 = ReadFloat(value, true);
        float y2 = ReadFloat(value, true);
        CharacterFrame& frame = AddressedFrame(parser, target, true);
        // The shift is always taken off. With 3 frames of height 100, the third eyes line has the
        // counter at 1, so a y of 250 becomes 250 - 2 * 100 = 50.
        if (mParseEyeLinesLeft > 0) {
            // Later frames of one picture may be given in the whole picture's coordinates.
            float shift =
                static_cast<float>((mParseFrameCount - mParseEyeLinesLeft) * frame.mSourceRect.mHeight);
            y1 -= shift;
            y2 -= shift;
        }
        frame.mEye1X = x1;
        frame.mEye1Y = y1;
        frame.mEye2X = x2;
        frame.mEye2Y = y2;
    } else if (Is(key, "pos")) {
        int x = ReadInt(value, false);
        int y = ReadInt(value, true);
        // Positions in the file are relative to (400, 70): "10,5" gives 410 and 75.
        target.mPosX = static_cast<float>(x + 400);
        target.mPosY = static_cast<float>(y + 70);
    } else if (Is(key, "charoff")) {
        int x = ReadInt(value, false);
        int y = ReadInt(value, true);
        CharacterFrame& frame = AddressedFrame(parser, target, false);
        frame.mOffsetX = x;
        frame.mOffsetY = y;
    } else if (Is(key, "deleteframe")) {
        int n = value.GetInt();
        // An index out of range is ignored. Since AddressedFrame counts from the end, deleting an
        // earlier frame does not move the target of the eyes lines still to come.
        if (n >= 0 && n < target.FrameCount())
            target.mFrames.erase(target.mFrames.begin() + n);
        // Keeps the current frame inside the shorter list: with frame 2 of 3 current, one deletion
        // makes it 1. An emptied list gives 0.
        target.mCurrentFrame = std::min(target.mCurrentFrame, std::max(0, target.FrameCount() - 1));
    } else if (Is(key, "Powerup")) {
        int power = FindPowerByName(value.GetString(false, true));
        if (power < 0)
            parser.Error("Unknown powerup type", true, true);
        target.mPowerup = power;
    } else if (Is(key, "tweenspeed")) {
        target.mTweenSpeed = value.GetInt();
    } else if (Is(key, "turnline")) {
        target.mTurnLine = value.GetInt();
    } else if (Is(key, "desc")) {
        target.mDesc = value.GetString(false, true);
    } else if (Is(key, "TrophyWin")) {
        target.mTrophyWin = value.GetString(false, true);
    } else if (Is(key, "TrophyIdle")) {
        // Idle trophies and tips add up over repeated lines, including those taken from the
        // defaults. The other text keys keep their last value.
        target.mTrophyIdle.push_back(value.GetString(false, true));
    } else if (Is(key, "TrophyWinAdventure")) {
        target.mTrophyWinAdventure = value.GetString(false, true);
    } else if (Is(key, "TrophyWinAce")) {
        target.mTrophyWinAce = value.GetString(false, true);
    } else if (Is(key, "TrophyWinAllClear")) {
        target.mTrophyWinAllClear = value.GetString(false, true);
    } else if (Is(key, "TrophyWinChallenge")) {
        target.mTrophyWinChallenge = value.GetString(false, true);
    } else if (Is(key, "tip")) {
        target.mTips.push_back(value.GetString(false, true));
    } else {
        parser.ErrorUnexpectedKey();
    }
}

// Needs a mask of the same size beside the picture; the second mask is optional. The code after
// each check relies on parser.Error not returning, and the unique_ptrs free the pictures when it
// throws.
void CharacterMgr::ParseImage(ConfigParser& parser, Character& target, const std::string& file, int frames)
{
    const std::string path = "characters/" + file;
    const std::string maskPath = path + "mask";
    const std::string mask2Path = path + "mask2";
    std::unique_ptr<MemoryImage> image(mHost->LoadImage(path));
    if (!image)
        parser.Error("Image not found: " + path, true, true);
    std::unique_ptr<MemoryImage> mask(mHost->LoadImage(maskPath));
    if (!mask)
        parser.Error("Image not found: " + maskPath, true, true);
    const int width = image->mWidth, height = image->mHeight;
    if (mask->mWidth != width || mask->mHeight != height)
        parser.Error("Mask size must be the same as image size", true, true);
    std::unique_ptr<MemoryImage> mask2(mHost->LoadImage(mask2Path));
    if (mask2 && (mask2->mWidth != width || mask2->mHeight != height))
        parser.Error("Mask2 size must be the same as image size", true, true);
    // Must stand before the height check, which would otherwise divide by 0.
    if (frames < 1)
        parser.Error("Invalid number of frames", true, true);
    if (height % frames != 0)
        parser.Error("Image height not divisble by number of frames", true, true);
    // From here on the image manager owns the picture. The masks are freed at the end of this
    // method, so anything kept from them has to be copied.
    MemoryImage* source = OwnImage(image.release());
    const int h = height / frames;
    // Grown frame by frame: a count far beyond the picture's rows fails at its first empty frame.
    std::vector<CharacterFrame> added;
    std::vector<Rect> grown;
    int packedWidth = 0, packedHeight = 0;
    for (int f = 0; f < frames; ++f) {
        CharacterFrame& frame = added.emplace_back();
        grown.emplace_back();
        const int top = f * h;
        frame.mSourceImage = source;
        frame.mSourceRect = Rect(0, top, width, h);
        frame.mTrimRect = FindTranslucentBounds(frame.mSourceRect, mask.get());
        if (frame.mTrimRect.mWidth <= 0 || frame.mTrimRect.mHeight <= 0)
            parser.Error(maskPath + " messed.", true, true);
        const Rect& trim = frame.mTrimRect;
        // Trim offsets count from the frame's own corner: with a frame starting at row 200, a trim
        // at row 215 gives 15.
        frame.mTrimOffsetX = trim.mX;
        frame.mTrimOffsetY = trim.mY - top;
        // Adds a border of one pixel on each side where the frame has room. In a picture 100 wide,
        // a trim at x 10 and 50 wide grows to x 9 and 52 wide. Growth stops at the frame's own
        // rows, so no pixels of a neighbouring frame come in.
        Rect g = trim;
        if (trim.mX > 0) {
            --g.mX;
            ++g.mWidth;
        }
        if (trim.mX + trim.mWidth < width)
            ++g.mWidth;
        if (trim.mY > top) {
            --g.mY;
            ++g.mHeight;
        }
        if (trim.mY + trim.mHeight < top + h)
            ++g.mHeight;
        grown[f] = g;
        if (mask2) {
            Rect bounds = FindTranslucentBounds(frame.mSourceRect, mask2.get());
            if (bounds.mWidth <= 0 || bounds.mHeight <= 0)
                parser.Error(mask2Path + " messed.", true, true);
            // Only the used part of the second mask is copied, and its offsets remember where it
            // lay in the frame.
            frame.mOverlayImage = OwnImage(mHost->CopyImageRect(mask2.get(), bounds));
            frame.mOverlayRect = Rect(0, 0, bounds.mWidth, bounds.mHeight);
            frame.mOverlayOffsetX = bounds.mX;
            frame.mOverlayOffsetY = bounds.mY - top;
        }
        // All frames share one cell size, so the largest grown width and height decide it.
        packedWidth = std::max(packedWidth, g.mWidth);
        packedHeight = std::max(packedHeight, g.mHeight);
    }
    // Starts one above the frame count because AddressedFrame lowers it before use. A single frame
    // needs no countdown.
    mParseEyeLinesLeft = frames >= 2 ? frames + 1 : 0;
    mParseFrameCount = frames >= 2 ? frames : 0;

    // The packed image is kept as owned too, so a second "image" line under the same name leaves the
    // frames that still show the first one intact.
    MemoryImage* packed = OwnImage(mHost->NewImage(packedWidth, packedHeight * frames));
    mImageMgr.SetImage("prog_char_" + target.mName, packed);
    for (int f = 0; f < frames; ++f) {
        CharacterFrame& frame = added[f];
        const Rect& g = grown[f];
        const Rect& trim = frame.mTrimRect;
        CompositeMasked(packed, g, mask.get(), source, g.mX, g.mY, f * packedHeight);
        // Skips the added border inside the cell. With cells 60 high, frame 1 with its trim at row
        // 110 and its grown area at 109 starts at 1 * 60 + 110 - 109 = 61.
        frame.mDrawRect = Rect(trim.mX - g.mX, f * packedHeight + trim.mY - g.mY, trim.mWidth, trim.mHeight);
        frame.mPackedImage = packed;
        // Without a second mask the frame's own visible area limits the pupils.
        if (!mask2) {
            frame.mOverlayImage = packed;
            frame.mOverlayRect = frame.mDrawRect;
            frame.mOverlayOffsetX = frame.mTrimOffsetX;
            frame.mOverlayOffsetY = frame.mTrimOffsetY;
        }
        // Frames reach the character only after the whole picture has passed its checks, and they
        // join those of earlier image lines.
        target.mFrames.push_back(frame);
    }
}

} // namespace Lumo
