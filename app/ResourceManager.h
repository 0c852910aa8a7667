#pragma once
#include <cstdint>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "graphics/ImageAnimation.h"
#include "graphics/SharedImageRef.h"

namespace Lumo {

class Font;
class LumoAppBase;
class MemoryImage;
class XMLElement;
class XMLParser;

// Thrown by the getters that require a resource; the text is in mMessage (what() stays the library's).
class ResourceManagerException : public std::exception
{
public:
    explicit ResourceManagerException(const std::string& message) : mMessage(message) {}
    std::string mMessage;
};

// The program's images, sounds and fonts as the manifest "properties\\resources.xml" lists them in groups;
// loaded and unloaded by group, at once or one resource per call for a loading thread.
class ResourceManager
{
public:
    enum ResType
    {
        ResType_Image = 0,
        ResType_Sound = 1,
        ResType_Font = 2
    };

    struct BaseRes
    {
        virtual ~BaseRes() = default;
        // Frees what was loaded; the record stays declared.
        virtual void DeleteResource() {}

        int mType = ResType_Image;
        std::string mId;
        std::string mResGroup;
        std::string mPath;
        std::map<std::string, std::string> mXMLAttributes;
        bool mFromProgram = false;
    };

    struct ImageRes : public BaseRes
    {
        void DeleteResource() override;

        SharedImageRef mImage;
        std::string mAlphaImage;
        std::string mAlphaGridImage;
        std::string mVariant;
        bool mPalletize = true;
        bool mA4R4G4B4 = false;
        bool mA8R8G8B8 = false;
        bool mMinimizeSubdivisions = false;
        bool mDDSurface = false;
        bool mPurgeBits = false;
        int mRows = 1;
        int mCols = 1;
        uint32_t mAlphaColor = 0xFFFFFF;
        ImageAnimation mAnimInfo;
    };

    struct SoundRes : public BaseRes
    {
        void DeleteResource() override;

        int mSoundId = -1;
        double mVolume = -1.0;
        int mPanning = 0;
        LumoAppBase* mApp = nullptr;
    };

    struct FontRes : public BaseRes
    {
        ~FontRes() override;
        void DeleteResource() override;

        Font* mFont = nullptr;
        MemoryImage* mImage = nullptr;
        std::string mImagePath;
        std::string mTags;
        bool mSysFont = false;
        int mSize = 0;
        bool mBold = false;
        bool mItalic = false;
        bool mUnderline = false;
        bool mShadow = false;
    };

    using ResMap = std::map<std::string, BaseRes*>;
    using ResList = std::list<BaseRes*>;

    explicit ResourceManager(LumoAppBase* app);
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    virtual bool ParseCommonResource(XMLElement& element, BaseRes* res, ResMap& map);
    virtual bool ParseSoundResource(XMLElement& element);
    virtual bool ParseImageResource(XMLElement& element);
    virtual bool ParseFontResource(XMLElement& element);
    virtual bool ParseSetDefaults(XMLElement& element);
    virtual bool ParseResources();
    // Frees every resource of the group (all of them for an empty id); the records stay declared.
    virtual bool UnloadGroup(const std::string& group);
    virtual void UnloadGroupFromMap(ResMap& map, const std::string& group);
    virtual bool DoLoadImage(ImageRes* res);
    virtual bool DoLoadFont(FontRes* res);
    virtual bool DoLoadSound(SoundRes* res);
    virtual ~ResourceManager();
    // Loads the next resource of the started group that is not loaded yet; false at the end or on an error.
    virtual bool LoadNextResource();
    // Called after each successful load.
    virtual void ResourceLoaded(BaseRes* res);
    virtual void StartLoadGroup(const std::string& group);
    virtual bool LoadGroup(const std::string& group);
    virtual SharedImageRef GetImageThrow(const std::string& id);
    virtual int GetSoundThrow(const std::string& id);
    virtual Font* GetFontThrow(const std::string& id);

    bool ParseResourcesFile(const std::string& path);
    bool HadError() const { return mHasFailed; }
    std::string GetErrorText() const { return mError; }
    // The image, loaded on demand; empty when it is not declared or does not load. Never throws.
    SharedImageRef GetImage(const std::string& id);
    // The loaded font or null; loads nothing.
    Font* GetFont(const std::string& id);
    // Resources of the group the program does not supply itself (every declared one for an empty id).
    int GetNumResources(const std::string& group);
    // Puts a program-made image in place of a declared one; the record owns it from then on.
    bool ReplaceImage(const std::string& id, MemoryImage* image);
    bool IsGroupLoaded(const std::string& group) const { return mLoadedGroups.count(group) != 0; }

    ResMap mImageMap;
    ResMap mSoundMap;
    ResMap mFontMap;
    std::map<std::string, ResList> mResGroupMap;
    std::set<std::string> mLoadedGroups;

protected:
    bool Fail(const std::string& text);
    bool LoadAlphaImage(ImageRes* res, MemoryImage* image);
    bool LoadAlphaGridImage(ImageRes* res, MemoryImage* image);
    static bool IsLoaded(const BaseRes* res);

    std::string mError;
    bool mHasFailed = false;
    std::unique_ptr<XMLParser> mXMLParser;
    std::string mCurResGroup;
    std::string mDefaultPath;
    std::string mDefaultIdPrefix;
    ResList* mCurResGroupList = nullptr;
    ResList::iterator mCurResGroupListItr;
    LumoAppBase* mApp;
};

} // namespace Lumo
