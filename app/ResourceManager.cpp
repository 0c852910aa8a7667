/*
 * Keeps the images, sounds and fonts that an XML manifest declares, and loads them by group.
 * ParseResourcesFile builds one record per element, files it by id in the map of its kind and adds
 * it to its group's list, without loading anything. LoadGroup, or StartLoadGroup followed by
 * repeated LoadNextResource calls, then loads what a group still lacks in manifest order, and the
 * getters find records by id. The maps own the records and the group lists only point at them.
 * Failures share one state: Fail keeps the first message until a group load clears it.
 */
#include "app/ResourceManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/LumoAppBase.h"
#include "display/DDImage.h"
#include "foundation/FormatString.h"
#include "foundation/PathHelpers.h"
#include "foundation/StringHelpers.h"
#include "foundation/SystemHelpers.h"
#include "foundation/XMLElement.h"
#include "foundation/XMLParser.h"
#include "graphics/Font.h"
#include "graphics/FontData.h"
#include "graphics/ImageFont.h"
#include "graphics/ImageLib.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "sound/SoundManager.h"

namespace Lumo {

namespace {

constexpr const char* CACHE_TAG = "ResMan";
// Texture hints: prefer A4R4G4B4, prefer A8R8G8B8, as few texture pieces as possible.
constexpr int TEXTURE_HINT_4444 = 4;
constexpr int TEXTURE_HINT_8888 = 8;
// The hints are separate bits and are joined with |=, so an image with both a4r4g4b4 and
// minsubdivide gets 4 | 1 = 5.
constexpr int TEXTURE_HINT_MIN_SUBDIVIDE = 1;

// Only the presence of the attribute counts, not its value: nopal="0" still turns the palette off.
bool Has(const XMLElement& e, const char* name)
{
    return e.mAttributes.count(name) != 0;
}

// The attribute's text, or null when absent.
const std::string* Attr(const XMLElement& e, const char* name)
{
    // The pointer leads into the element's own attributes, so it must not be kept past the
    // element's next change.
    auto it = e.mAttributes.find(name);
    return it == e.mAttributes.end() ? nullptr : &it->second;
}

// The integer at the start of the text and after every comma.
std::vector<int> CommaList(const std::string& text)
{
    std::vector<int> values;
    size_t pos = 0;
    for (;;) {
        // Reading stops at the first character that is not part of a number, and an empty place
        // gives 0: "10,20,,5" becomes 10, 20, 0, 5, and an empty text gives a single 0.
        values.push_back(std::atoi(text.c_str() + pos));
        const size_t comma = text.find(',', pos);
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return values;
}

} // namespace

// Like its sound and font counterparts, this drops the loaded content and leaves the record with
// its settings, so the resource can be loaded again later.
void ResourceManager::ImageRes::DeleteResource()
{
    mImage.Release();
}

void ResourceManager::SoundRes::DeleteResource()
{
    // The sound manager may be absent by the time records are cleared, so it is checked first. The
    // id returns to -1 either way, the value IsLoaded takes as not loaded.
    if (mSoundId != -1 && mApp != nullptr && mApp->mSoundManager != nullptr)
        mApp->mSoundManager->ReleaseSound(mSoundId);
    mSoundId = -1;
}

ResourceManager::FontRes::~FontRes()
{
    // The class is named because a destructor does not reach overrides in derived classes. A
    // second run after an earlier unload does nothing, as both pointers are null by then.
    FontRes::DeleteResource();
}

void ResourceManager::FontRes::DeleteResource()
{
    // The font goes first, since it may have been built on the image that is deleted next.
    delete mFont;
    mFont = nullptr;
    delete mImage;
    mImage = nullptr;
}

ResourceManager::ResourceManager(LumoAppBase* app) : mApp(app) {}

// Each record sits in exactly one map and is deleted through it. The group lists hold the same
// pointers and are just cleared.
ResourceManager::~ResourceManager()
{
    for (ResMap* map : {&mImageMap, &mSoundMap, &mFontMap}) {
        for (auto& entry : *map) {
            entry.second->DeleteResource();
            delete entry.second;
        }
        map->clear();
    }
    mResGroupMap.clear();
}

// Later failures are ignored, so the message names the first cause. The result is false in every
// case, which lets callers write return Fail(...).
bool ResourceManager::Fail(const std::string& text)
{
    if (mHasFailed)
        return false;
    mHasFailed = true;
    mError = text;
    if (mXMLParser != nullptr) {
        const int line = mXMLParser->GetCurrentLineNum();
        if (line > 0)
            mError += " on Line " + std::to_string(line);
        const std::string file = mXMLParser->GetFileName();
        if (!file.empty())
            mError += " in File '" + file + "'";
    }
    return false;
}

bool ResourceManager::IsLoaded(const BaseRes* res)
{
    // The casts trust mType, which the parse methods set right after creating the record. Anything
    // that is not an image or a sound is taken for a font, here and in LoadNextResource, so a new
    // type needs its own case in both.
    switch (res->mType) {
    case ResType_Image:
        return static_cast<const ImageRes*>(res)->mImage.GetImage() != nullptr;
    case ResType_Sound:
        return static_cast<const SoundRes*>(res)->mSoundId != -1;
    default:
        return static_cast<const FontRes*>(res)->mFont != nullptr;
    }
}

// ---- Parsing ----

bool ResourceManager::ParseCommonResource(XMLElement& element, BaseRes* res, ResMap& map)
{
    // On failure the caller deletes the record, so no path that returns false may leave it in the
    // map or in the group list.
    const std::string* path = Attr(element, "path");
    if (path == nullptr || path->empty())
        return Fail("No path specified.");
    res->mXMLAttributes = element.mAttributes;
    // The path "!program" marks a resource that the program supplies: group loads and GetImage do
    // not try to load it, and ReplaceImage can fill it in.
    res->mFromProgram = *path == "!program";
    // A path starting with '!' is a special form and stays as written. Others get the default
    // folder: "images/" and "logo" make "images/logo".
    res->mPath = (*path)[0] == '!' ? *path : mDefaultPath + *path;
    const std::string* id = Attr(element, "id");
    // Without an id, the file name from the path serves, also behind the default prefix.
    res->mId = mDefaultIdPrefix + (id != nullptr ? *id : GetFileName(res->mPath, true));
    res->mResGroup = mCurResGroup;
    // An id must be unique within its kind, though an image and a sound may share one. On a
    // duplicate the earlier record stays and the new one is refused.
    if (!map.emplace(res->mId, res).second)
        return Fail("Resource already defined.");
    mCurResGroupList->push_back(res);
    return true;
}

bool ResourceManager::ParseSoundResource(XMLElement& element)
{
    auto* res = new SoundRes;
    res->mType = ResType_Sound;
    res->mApp = mApp;
    if (!ParseCommonResource(element, res, mSoundMap)) {
        delete res;
        return false;
    }
    // A negative volume is ignored, which leaves the record's default. Text that is not a number
    // reads as 0 and is taken as a volume of 0.
    if (const std::string* volume = Attr(element, "volume")) {
        const double v = std::atof(volume->c_str());
        if (v >= 0)
            res->mVolume = v;
    }
    if (const std::string* pan = Attr(element, "pan")) {
        const int p = std::atoi(pan->c_str());
        if (p != 0)
            res->mPanning = p;
    }
    return true;
}

bool ResourceManager::ParseImageResource(XMLElement& element)
{
    auto* res = new ImageRes;
    res->mType = ResType_Image;
    if (!ParseCommonResource(element, res, mImageMap)) {
        delete res;
        return false;
    }
    // The nobits3d and nobits2d choice is made now, by the mode in force while parsing. A later
    // switch of the 3D mode does not revisit it.
    const bool is3D = mApp != nullptr && mApp->Is3DAccelerated();
    res->mPalletize = !Has(element, "nopal");
    res->mA4R4G4B4 = Has(element, "a4r4g4b4");
    res->mA8R8G8B8 = Has(element, "a8r8g8b8");
    res->mMinimizeSubdivisions = Has(element, "minsubdivide");
    res->mDDSurface = Has(element, "ddsurface");
    res->mPurgeBits = Has(element, "nobits") || (is3D && Has(element, "nobits3d")) ||
                      (!is3D && Has(element, "nobits2d"));
    // The alpha files get the default folder without the '!' exception that the main path has.
    if (const std::string* v = Attr(element, "alphaimage"))
        res->mAlphaImage = mDefaultPath + *v;
    if (const std::string* v = Attr(element, "alphagrid"))
        res->mAlphaGridImage = mDefaultPath + *v;
    // The colour is hexadecimal and cut to 24 bits, so "FF112233" is kept as 0x112233.
    if (const std::string* v = Attr(element, "alphacolor"))
        res->mAlphaColor = static_cast<uint32_t>(std::strtoul(v->c_str(), nullptr, 16)) & 0xFFFFFF;
    if (const std::string* v = Attr(element, "variant"))
        res->mVariant = *v;
    if (const std::string* v = Attr(element, "rows"))
        res->mRows = std::atoi(v->c_str());
    if (const std::string* v = Attr(element, "cols"))
        res->mCols = std::atoi(v->c_str());

    int kind = ImageAnimation::KIND_NONE;
    if (const std::string* v = Attr(element, "anim")) {
        static const std::pair<const char*, int> KINDS[] = {{"none", ImageAnimation::KIND_NONE},
                                                            {"once", ImageAnimation::KIND_ONCE},
                                                            {"loop", ImageAnimation::KIND_LOOP},
                                                            {"pingpong", ImageAnimation::KIND_PINGPONG}};
        auto found = std::find_if(std::begin(KINDS), std::end(KINDS),
                                  [&](const auto& k) { return StrEqualsNoCase(*v, k.first); });
        // From here on the record belongs to the map, so a failure must not delete it as the one
        // above does.
        if (found == std::end(KINDS))
            return Fail("Invalid animation type.");
        kind = found->second;
    }
    res->mAnimInfo.mAnimType = kind;
    // Without an animation kind the delay and frame attributes are ignored, and DoLoadImage
    // attaches no animation.
    if (kind != ImageAnimation::KIND_NONE) {
        int beginDelay = 0, endDelay = 0;
        if (const std::string* v = Attr(element, "framedelay"))
            res->mAnimInfo.mFrameDelay = std::atoi(v->c_str());
        if (const std::string* v = Attr(element, "begindelay"))
            beginDelay = std::atoi(v->c_str());
        if (const std::string* v = Attr(element, "enddelay"))
            endDelay = std::atoi(v->c_str());
        if (const std::string* v = Attr(element, "perframedelay"))
            res->mAnimInfo.mPerFrameDelay = CommaList(*v);
        if (const std::string* v = Attr(element, "framemap"))
            res->mAnimInfo.mFrameMap = CommaList(*v);
        // The larger of rows and columns is passed, so a strip of 8 gives 8 whether it runs across
        // or down. The call comes last, once the delays and the frame map are in place.
        res->mAnimInfo.Compute(std::max(res->mRows, res->mCols), beginDelay, endDelay);
    }
    return true;
}

bool ResourceManager::ParseFontResource(XMLElement& element)
{
    auto* res = new FontRes;
    res->mType = ResType_Font;
    if (!ParseCommonResource(element, res, mFontMap)) {
        delete res;
        return false;
    }
    // Unlike the main path, this one is taken as written, without the default folder.
    if (const std::string* v = Attr(element, "image"))
        res->mImagePath = *v;
    if (const std::string* v = Attr(element, "tags"))
        res->mTags = *v;
    // "!sys:Arial" becomes a system font with the path "Arial". A default id was already taken
    // from the path before this cut. The other kinds of font are told apart in DoLoadFont.
    if (res->mPath.compare(0, 5, "!sys:") == 0) {
        res->mSysFont = true;
        res->mPath = res->mPath.substr(5);
        const std::string* size = Attr(element, "size");
        res->mSize = size != nullptr ? std::atoi(size->c_str()) : 0;
        // A missing size and one that is not a number both read as 0 and are refused here.
        if (res->mSize < 1)
            return Fail("SysFont needs point size");
        res->mBold = Has(element, "bold");
        res->mItalic = Has(element, "italic");
        res->mUnderline = Has(element, "underline");
        res->mShadow = Has(element, "shadow");
    }
    return true;
}

// The defaults apply to the elements that follow. An attribute that is absent leaves its default
// as it was, and nothing in the parse methods resets either one between groups or files.
bool ResourceManager::ParseSetDefaults(XMLElement& element)
{
    // An empty path means no prefix, never the root folder.
    if (const std::string* path = Attr(element, "path"))
        mDefaultPath = path->empty() ? std::string() : RemoveTrailingSlash(*path) + "/";
    if (const std::string* prefix = Attr(element, "idprefix"))
        mDefaultIdPrefix = RemoveTrailingSlash(*prefix);
    return true;
}

// Reads the inside of one Resources block and returns true at its end tag. If the parser runs out
// or fails first the result is false, and ParseResourcesFile picks up the parser's own message.
bool ResourceManager::ParseResources()
{
    XMLElement element;
    while (mXMLParser->NextElement(&element)) {
        if (element.mKind == XMLElement::KindStart) {
            const std::string& tag = element.mValue;
            bool ok;
            if (tag == "Image")
                ok = ParseImageResource(element);
            else if (tag == "Sound")
                ok = ParseSoundResource(element);
            else if (tag == "Font")
                ok = ParseFontResource(element);
            else if (tag == "SetDefaults")
                ok = ParseSetDefaults(element);
            else
                return Fail("Invalid Section '" + tag + "'");
            if (!ok)
                return false;
            // Each element must be closed at once: text or another element inside it is refused.
            XMLElement end;
            if (!mXMLParser->NextElement(&end))
                return false;
            if (end.mKind != XMLElement::KindEnd)
                return Fail("Unexpected element found.");
        } else if (element.mKind == XMLElement::KindText) {
            return Fail("Element Not Expected '" + element.mValue + "'");
        } else if (element.mKind == XMLElement::KindEnd) {
            return true;
        }
    }
    return false;
}

// An earlier failure is not cleared here. While one stands, both loops are skipped and the result
// is false.
bool ResourceManager::ParseResourcesFile(const std::string& path)
{
    mXMLParser = std::make_unique<XMLParser>();
    if (!mXMLParser->OpenFile(path))
        Fail("Resource file not found: " + path);

    XMLElement element;
    // Passes over whatever comes before the first start tag, which must be the manifest's root.
    while (!mHasFailed && mXMLParser->NextElement(&element)) {
        if (element.mKind == XMLElement::KindStart) {
            if (element.mValue != "ResourceManifest")
                Fail("Expecting ResourceManifest tag");
            break;
        }
    }
    while (!mHasFailed && mXMLParser->NextElement(&element)) {
        if (element.mKind == XMLElement::KindStart) {
            if (element.mValue != "Resources") {
                Fail("Invalid Section '" + element.mValue + "'");
                break;
            }
            const std::string* id = Attr(element, "id");
            if (id == nullptr) {
                Fail("No id specified.");
                break;
            }
            mCurResGroup = *id;
            // A group id seen for the first time gets an empty list here, while one that appears
            // again goes on filling the same list.
            mCurResGroupList = &mResGroupMap[*id];
            if (!ParseResources())
                break;
        } else if (element.mKind == XMLElement::KindText) {
            Fail("Element Not Expected '" + element.mValue + "'");
            break;
        }
    }
    // The parser's error is fetched after the loops, since NextElement returns false both at the
    // end and on failure. It must come before the reset below, which also takes away the line and
    // file that Fail adds.
    if (mXMLParser->HasFailed())
        Fail(mXMLParser->GetErrorText());
    mXMLParser.reset();
    return !mHasFailed;
}

// ---- Groups ----

bool ResourceManager::UnloadGroup(const std::string& group)
{
    UnloadGroupFromMap(mImageMap, group);
    UnloadGroupFromMap(mSoundMap, group);
    UnloadGroupFromMap(mFontMap, group);
    mLoadedGroups.erase(group);
    return true;
}

void ResourceManager::UnloadGroupFromMap(ResMap& map, const std::string& group)
{
    for (auto& entry : map) {
        // An empty group name matches every record in the map.
        if (group.empty() || entry.second->mResGroup == group)
            entry.second->DeleteResource();
    }
}

// Sets the position that LoadNextResource moves along. Parsing a manifest before the load is
// finished would point mCurResGroupList at another list than the iterator's. An unknown group gets
// an empty list, so loading it succeeds with nothing to do.
void ResourceManager::StartLoadGroup(const std::string& group)
{
    mError.clear();
    mHasFailed = false;
    mCurResGroup = group;
    mCurResGroupList = &mResGroupMap[group];
    mCurResGroupListItr = mCurResGroupList->begin();
}

// Loads at most one resource per call, so a caller can show progress between calls. False means
// either that the group is finished or that a load failed; mHasFailed tells the two apart.
bool ResourceManager::LoadNextResource()
{
    if (mHasFailed || mCurResGroupList == nullptr)
        return false;
    while (mCurResGroupListItr != mCurResGroupList->end()) {
        // The position moves on before the load, so a resource that fails is not tried again in
        // this pass.
        BaseRes* res = *mCurResGroupListItr++;
        // Resources that are already there, for instance through an earlier GetImage, are passed
        // over without ending the call.
        if (res->mFromProgram || IsLoaded(res))
            continue;
        switch (res->mType) {
        case ResType_Image:
            return DoLoadImage(static_cast<ImageRes*>(res));
        case ResType_Sound:
            return DoLoadSound(static_cast<SoundRes*>(res));
        default:
            return DoLoadFont(static_cast<FontRes*>(res));
        }
    }
    return false;
}

bool ResourceManager::LoadGroup(const std::string& group)
{
    mError.clear();
    mHasFailed = false;
    StartLoadGroup(group);
    while (LoadNextResource()) {
    }
    if (mHasFailed)
        return false;
    // Reached only when the whole group went through. After a failure the resources loaded so far
    // stay loaded, but the group is not listed. Stepping through LoadNextResource directly does
    // not list it either.
    mLoadedGroups.insert(group);
    return true;
}

void ResourceManager::ResourceLoaded(BaseRes*) {}

// An empty name counts every record, including those the program supplies; a named group leaves
// these out, matching what LoadNextResource would load. An unknown group gives 0 and is not
// created.
int ResourceManager::GetNumResources(const std::string& group)
{
    int count = 0;
    if (group.empty()) {
        for (ResMap* map : {&mImageMap, &mSoundMap, &mFontMap})
            count += static_cast<int>(map->size());
        return count;
    }
    auto it = mResGroupMap.find(group);
    if (it == mResGroupMap.end())
        return 0;
    for (BaseRes* res : it->second) {
        if (!res->mFromProgram)
            ++count;
    }
    return count;
}

// ---- Loading ----

bool ResourceManager::LoadAlphaImage(ImageRes* res, MemoryImage* image)
{
    std::unique_ptr<ImageLib::Image> alpha = ImageLib::GetImage(res->mAlphaImage, true);
    if (alpha == nullptr)
        return Fail(FormatString("Failed to load image: %s", res->mAlphaImage.c_str()));
    // The loop below uses one index for both images, so their sizes must be equal.
    if (alpha->GetWidth() != image->mWidth || alpha->GetHeight() != image->mHeight)
        return Fail(FormatString("AlphaImage size mismatch between %s and %s", res->mPath.c_str(),
                                 res->mAlphaImage.c_str()));
    uint32_t* bits = image->GetPixels();
    const uint32_t* source = alpha->GetBits();
    const size_t count = image->PixelCount();
    // The lowest byte of the alpha picture becomes the alpha and the colour stays: 0xFF336699 with
    // a source pixel of 0xFF808080 gives 0x80336699.
    for (size_t i = 0; i < count; ++i)
        bits[i] = (bits[i] & 0x00FFFFFF) | ((source[i] & 0xFF) << 24);
    image->OnPixelsChanged();
    return true;
}

// Here the alpha picture has the size of one cell, and it is laid over every cell of the grid in
// turn.
bool ResourceManager::LoadAlphaGridImage(ImageRes* res, MemoryImage* image)
{
    std::unique_ptr<ImageLib::Image> alpha = ImageLib::GetImage(res->mAlphaGridImage, true);
    if (alpha == nullptr)
        return Fail(FormatString("Failed to load image: %s", res->mAlphaGridImage.c_str()));
    // Rows and columns may be unset; at least 1 keeps the divisions below from dividing by zero.
    const int cols = std::max(res->mCols, 1);
    const int rows = std::max(res->mRows, 1);
    const int cellWidth = alpha->GetWidth();
    const int cellHeight = alpha->GetHeight();
    // The division rounds down: an image 100 wide with 3 columns needs an alpha picture 33 wide,
    // and the last pixel column keeps its alpha.
    if (cellWidth != image->mWidth / cols || cellHeight != image->mHeight / rows)
        return Fail(FormatString("GridAlphaImage size mismatch between %s and %s", res->mPath.c_str(),
                                 res->mAlphaGridImage.c_str()));
    uint32_t* bits = image->GetPixels();
    const uint32_t* source = alpha->GetBits();
    for (int cellRow = 0; cellRow < rows; ++cellRow) {
        for (int cellCol = 0; cellCol < cols; ++cellCol) {
            for (int y = 0; y < cellHeight; ++y) {
                uint32_t* dest = bits + static_cast<size_t>(cellRow * cellHeight + y) * image->mWidth +
                                 static_cast<size_t>(cellCol) * cellWidth;
                const uint32_t* src = source + static_cast<size_t>(y) * cellWidth;
                for (int x = 0; x < cellWidth; ++x)
                    dest[x] = (dest[x] & 0x00FFFFFF) | ((src[x] & 0xFF) << 24);
            }
        }
    }
    image->OnPixelsChanged();
    return true;
}

bool ResourceManager::DoLoadImage(ImageRes* res)
{
    const std::string fullPath = GetFullPath(res->mPath);
    // The cache entry is written at the end of this method, after the settings below have been
    // applied, so a hit returns without repeating them.
    if (DDImage* cached = DDImage::ReadFromCache(fullPath, CACHE_TAG)) {
        cached->mFilePath = res->mPath;
        res->mImage = mApp->SetSharedImage(res->mPath, res->mVariant, cached, nullptr);
        if (res->mImage.GetDDImage() != cached)
            delete cached; // another image of that name was shared meanwhile; it serves
        ResourceLoaded(res);
        return true;
    }

    // The manager stores the finished image in the cache itself.
    const bool useCache = mApp->mUseResourceCache;
    // The cache switch and the compose colour are shared state that applies to any image load.
    // Both are put back right after the call, before a failure can return, or later images would
    // load with this one's settings.
    mApp->mUseResourceCache = false;
    ImageLib::gAlphaComposeColor = res->mAlphaColor;
    bool isNew = false;
    SharedImageRef ref = mApp->GetSharedImage(res->mPath, res->mVariant, &isNew);
    ImageLib::gAlphaComposeColor = 0xFFFFFF;
    mApp->mUseResourceCache = useCache;

    DDImage* image = ref.GetDDImage();
    if (image == nullptr || image->mWidth == 0)
        return Fail(FormatString("Failed to load image: %s", res->mPath.c_str()));
    // The image may be shared with another record that has already merged its alpha, so the merge
    // is done only for a newly loaded one.
    if (isNew) {
        if (!res->mAlphaImage.empty() && !LoadAlphaImage(res, image))
            return false;
        if (!res->mAlphaGridImage.empty() && !LoadAlphaGridImage(res, image))
            return false;
    }

    // Comes after the alpha merge, because the pixels' alpha may just have changed and the surface
    // choice below depends on the result.
    image->RefreshAlphaFlags();
    res->mImage = ref;
    image->mDropBits = res->mPurgeBits;
    if (res->mDDSurface) {
        image->RefreshAlphaFlags();
        // Only an image without alpha gets a surface. Its memory pixels are then dropped even if
        // no nobits attribute asked for that.
        if (!image->mHasAlpha) {
            image->mWantSurface = true;
            image->mDropBits = true;
        }
    }
    if (res->mPalletize) {
        // A surface copy stays as it is; the hint converts the memory copy when one is made.
        if (image->mSurface != nullptr)
            image->mWantPalette = true;
        else
            image->ConvertToPalette();
    }
    if (res->mA4R4G4B4)
        image->mTextureFlags |= TEXTURE_HINT_4444;
    if (res->mA8R8G8B8)
        image->mTextureFlags |= TEXTURE_HINT_8888;
    if (res->mMinimizeSubdivisions)
        image->mTextureFlags |= TEXTURE_HINT_MIN_SUBDIVIDE;
    if (res->mAnimInfo.mAnimType != ImageAnimation::KIND_NONE)
        image->mAnimation = std::make_unique<ImageAnimation>(res->mAnimInfo);
    image->mNumRows = std::max(res->mRows, 1);
    image->mNumCols = std::max(res->mCols, 1);
    // Dropping the pixels waits until the alpha and palette steps, which work on them, are done.
    if (image->mDropBits)
        image->DropPixels();

    image->WriteToCache(fullPath, CACHE_TAG);
    ResourceLoaded(res);
    return true;
}

bool ResourceManager::DoLoadSound(SoundRes* res)
{
    SoundManager* sounds = mApp->mSoundManager;
    // Having no sound manager and having no free id both give -1 and end in the same failure.
    const int id = sounds != nullptr ? sounds->GetFreeSoundId() : -1;
    if (id < 0)
        return Fail("Out of free sound ids");
    if (!sounds->LoadSound(static_cast<unsigned>(id), res->mPath))
        return Fail(FormatString("Failed to load sound: %s", res->mPath.c_str()));
    if (res->mVolume >= 0)
        sounds->SetBaseVolume(static_cast<unsigned>(id), res->mVolume);
    if (res->mPanning != 0)
        sounds->SetBasePan(static_cast<unsigned>(id), res->mPanning);
    // The id is stored only after the sound has loaded, so a failed load leaves the record marked
    // as not loaded.
    res->mSoundId = id;
    ResourceLoaded(res);
    return true;
}

// The source is chosen in this order: a system font, a font over a given image, a copy of another
// font, and last a font file.
bool ResourceManager::DoLoadFont(FontRes* res)
{
    Font* font = nullptr;
    if (res->mSysFont) {
        // On Windows 9x the system font is made without bold and told to simulate it; elsewhere
        // the system's own bold is used.
        const bool simulateBold = IsWin9x();
        auto* sysFont = new SysFont(res->mPath, res->mSize, res->mBold && !simulateBold, res->mItalic,
                                    res->mUnderline);
        sysFont->mShadow = res->mShadow;
        if (simulateBold)
            sysFont->mSimulateBold = res->mBold;
        font = sysFont;
    } else if (!res->mImagePath.empty()) {
        MemoryImage* image = mApp->GetImage(res->mImagePath, true);
        if (image == nullptr)
            return Fail(FormatString("Failed to load image: %s", res->mImagePath.c_str()));
        // An image may be left from an earlier attempt that failed after this point. The record
        // owns it, so it is deleted before the new one takes its place.
        delete res->mImage;
        res->mImage = image;
        font = new ImageFont(image, res->mPath);
    } else if (res->mPath.compare(0, 5, "!ref:") == 0) {
        const std::string refId = res->mPath.substr(5);
        // GetFont does not load anything, so the font referred to must already be loaded, for
        // example by standing earlier in the same group.
        Font* ref = GetFont(refId);
        if (ref == nullptr)
            return Fail("Ref font not found: " + refId);
        // The copy belongs to this record, so either font can be unloaded without taking the other
        // with it.
        font = ref->Clone();
    } else {
        const std::string fullPath = GetFullPath(res->mPath);
        if (ImageFont* cached = ImageFont::ReadFromCache(fullPath, CACHE_TAG)) {
            res->mFont = cached;
            ResourceLoaded(res);
            return true;
        }
        auto* imageFont = new ImageFont(mApp, res->mPath);
        imageFont->WriteToCache(fullPath, CACHE_TAG);
        font = imageFont;
    }

    // Covers image fonts from an image, a file or a copy; a system font has no font data to check
    // and passes by. On failure the font is deleted here, since the record does not hold it yet.
    if (auto* imageFont = dynamic_cast<ImageFont*>(font)) {
        if (imageFont->mFontData == nullptr || !imageFont->mFontData->mInitialized) {
            delete font;
            return Fail(FormatString("Failed to load font: %s", res->mPath.c_str()));
        }
        if (!res->mTags.empty()) {
            // Split in place: any length of tag list is handled.
            size_t pos = 0;
            // For "bold, big" the first tag ends at 4, the search skips to 6, and the second runs
            // to the end of the text. The position is then npos, which makes the next search fail
            // and ends the loop.
            while ((pos = res->mTags.find_first_not_of(", \t\r\n", pos)) != std::string::npos) {
                const size_t end = res->mTags.find_first_of(", \t\r\n", pos);
                imageFont->AddTag(res->mTags.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
                pos = end;
            }
            imageFont->EnsureLayers();
        }
    }
    res->mFont = font;
    ResourceLoaded(res);
    return true;
}

// ---- Getters ----

SharedImageRef ResourceManager::GetImageThrow(const std::string& id)
{
    // Does not load: an unknown id and an image not yet loaded both throw. The exception carries
    // mError, which is an earlier message if a failure was already standing, and the failure
    // recorded here stops LoadNextResource until a new group load starts.
    auto it = mImageMap.find(id);
    if (it != mImageMap.end()) {
        auto* res = static_cast<ImageRes*>(it->second);
        if (res->mImage.GetImage() != nullptr)
            return res->mImage;
    }
    Fail(FormatString("Image resource not found: %s", id.c_str()));
    throw ResourceManagerException(mError);
}

// Follows the same rules as GetImageThrow. The id is good until the sound's group is unloaded.
int ResourceManager::GetSoundThrow(const std::string& id)
{
    auto it = mSoundMap.find(id);
    if (it != mSoundMap.end()) {
        auto* res = static_cast<SoundRes*>(it->second);
        if (res->mSoundId != -1)
            return res->mSoundId;
    }
    Fail(FormatString("Sound resource not found: %s", id.c_str()));
    throw ResourceManagerException(mError);
}

// The font stays the property of its record, so callers must not delete it, and the pointer ends
// with the unloading of its group.
Font* ResourceManager::GetFontThrow(const std::string& id)
{
    auto it = mFontMap.find(id);
    if (it != mFontMap.end()) {
        auto* res = static_cast<FontRes*>(it->second);
        if (res->mFont != nullptr)
            return res->mFont;
    }
    Fail(FormatString("Font resource not found: %s", id.c_str()));
    throw ResourceManagerException(mError);
}

SharedImageRef ResourceManager::GetImage(const std::string& id)
{
    auto it = mImageMap.find(id);
    if (it == mImageMap.end())
        return SharedImageRef();
    auto* res = static_cast<ImageRes*>(it->second);
    // Loads on demand, outside any group load. If that fails, the caller gets the empty reference
    // and the reason is in mError.
    if (res->mImage.GetImage() == nullptr && !res->mFromProgram)
        DoLoadImage(res);
    return res->mImage;
}

// Unlike GetImage this does not load: null means either an unknown id or a font that is not loaded
// yet.
Font* ResourceManager::GetFont(const std::string& id)
{
    auto it = mFontMap.find(id);
    return it == mFontMap.end() ? nullptr : static_cast<FontRes*>(it->second)->mFont;
}

// With an unknown id nothing changes and the image stays with the caller. Otherwise the old image
// is released first, and the record's reference is marked as the owner of the new one, so the
// caller must not delete it.
bool ResourceManager::ReplaceImage(const std::string& id, MemoryImage* image)
{
    auto it = mImageMap.find(id);
    if (it == mImageMap.end())
        return false;
    auto* res = static_cast<ImageRes*>(it->second);
    res->DeleteResource();
    res->mImage = image;
    res->mImage.mOwnsUnshared = true;
    return true;
}

} // namespace Lumo
