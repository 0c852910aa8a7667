#pragma once
#include "foundation/Color.h"
#include "foundation/DescParser.h"
#include "foundation/Rect.h"
#include "graphics/SharedImageRef.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class FontData;
class LumoAppBase;
class MemoryImage;

// One character of one layer.
struct CharData
{
    Rect mImageRect;
    int mOffsetX = 0;
    int mOffsetY = 0;
    std::map<char, int> mKerningOffsets; // following character -> extra advance
    int mWidth = 0;
    int mOrder = 0;
};

// One layer of a bitmap font: a glyph image, its characters, colours, metrics and the conditions under
// which it takes part.
class FontLayer
{
public:
    explicit FontLayer(FontData* owner) : mFontData(owner) {}
    FontLayer(const FontLayer& other) = default;
    FontLayer& operator=(const FontLayer&) = delete;

    // The character's record, made when missing.
    CharData* GetCharData(char c) { return &mCharDataMap[c]; }

    FontData* mFontData;
    std::map<std::string, std::string> mExtendedInfo;
    std::string mLayerName;
    std::vector<std::string> mRequiredTags;
    std::vector<std::string> mExcludedTags;
    std::map<char, CharData> mCharDataMap;
    Color mColorMult = Color::White;
    Color mColorAdd = Color(0, 0, 0, 0);
    SharedImageRef mImage;
    // Sheets replaced by repacking: fonts prepared earlier still draw from them. A list, since a
    // relocated handle would give up what it owns.
    std::list<SharedImageRef> mRetiredImages;
    std::string mImageFileName;
    int mDrawMode = -1; // -1: the drawing context's mode stays in force
    int mOffsetX = 0;
    int mOffsetY = 0;
    int mSpacing = 0;
    int mMinPointSize = -1;
    int mMaxPointSize = -1;
    int mPointSize = 0; // 0: the layer's pixels are not tied to a point size
    int mAscent = 0;
    int mAscentPadding = 0;
    int mHeight = 0; // 0: the default height
    int mDefaultHeight = 0;
    int mLineSpacingOffset = 0;
    int mBaseOrder = 0;
    bool mUseAlphaCorrection = true;
};

// A bitmap font description read from a descriptor file (or the older image-plus-widths form), shared
// with a count by every image font made from it.
class FontData : public DescParser
{
public:
    FontData();
    ~FontData() override;
    FontData(const FontData&) = delete;
    FontData& operator=(const FontData&) = delete;

    bool Error(const std::string& text) override;
    bool HandleCommand(ListDataElement* params) override;

    // False when already loaded; otherwise reads the description and returns true (the loaded flag tells
    // whether it was read completely).
    bool Load(const std::string& path, LumoAppBase* app);
    // The older form: the image's strip of glyphs and a text file of widths, read from the file system.
    bool LoadLegacy(MemoryImage* image, const std::string& descPath);

    void Retain() { ++mRefCount; }
    void Release();

    // Appends a new layer (or a copy of source) and registers it under the upper-cased name unless the name
    // is taken already.
    FontLayer* AddLayer(const std::string& name, bool* nameTaken = nullptr,
                        const FontLayer* source = nullptr);
    FontLayer* FindLayer(const std::string& name);
    char MapChar(char c) const;

    bool mInitialized = false;
    LumoAppBase* mApp = nullptr;
    int mDefaultPointSize = 0;
    std::map<char, char> mCharMap;
    std::vector<std::unique_ptr<FontLayer>> mFontLayerList; // creation order
    std::map<std::string, FontLayer*> mFontLayerMap;
    std::string mSourceFile;
    std::string mFontErrorHeader;
    int mRefCount = 0;

private:
    bool GetLayer(DataElement* element, FontLayer** layer);
    bool ReadInt(DataElement* element, int* value);
    bool ReadColor(DataElement* element, Color* color);
    bool ReadChars(DataElement* element, std::vector<char>* chars, bool* allValid);
    bool ReadIntLists(DataElement* element, size_t size, std::vector<std::vector<int>>* lists,
                      std::vector<bool>* valid);
    bool HandleLayerCommand(const std::string& command, std::vector<DataElement*>& args);
    bool HandleCharListCommand(const std::string& command, FontLayer* layer, DataElement* chars,
                               DataElement* values);
    bool SetImage(FontLayer* layer, DataElement* element);
    bool SetImageMap(FontLayer* layer, DataElement* chars, DataElement* rects);
};

} // namespace Lumo
