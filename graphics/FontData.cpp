/*
 * Builds the layers, character data and character map of a bitmap font, from descriptor commands
 * or from a plain list of characters and widths. HandleCommand runs the general commands itself
 * and passes those in the layer table to HandleLayerCommand, which hands paired character lists on
 * to HandleCharListCommand or SetImageMap. Order matters: a layer must exist before a command
 * names it, and its image must be set before its image map. mFontLayerList owns the layers, while
 * mFontLayerMap finds them by upper-cased name. Failures go through Error, which shows the message
 * and returns false.
 */
#include "graphics/FontData.h"

#include "app/LumoAppBase.h"
#include "display/DDImage.h"
#include "foundation/FormatString.h"
#include "foundation/NumberHelpers.h"
#include "foundation/PathHelpers.h"
#include "foundation/StringHelpers.h"
#include "graphics/MemoryImage.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace Lumo {

namespace {

const char* const INVALID_TYPE = "Invalid Paramater Type";
const char* const SIZE_MISMATCH = "List Size Mismatch";

// Channels outside 0-255 would index past the saturation tables of the blitters.
int Channel(double value)
{
    // Clamped before the conversion: a huge or NaN value has no int.
    double scaled = std::trunc(value * 255.0);
    // The negated test also catches NaN, for which the comparison is false, so NaN gives 0 just as
    // a negative value does.
    if (!(scaled > 0.0))
        return 0;
    // 0.5 becomes 127.5 and is truncated to 127; 1.0 gives 255, and larger values stay there.
    return scaled >= 255.0 ? 255 : static_cast<int>(scaled);
}

// Gives the text of a plain token, or null for a list or an element that carries mValue. The
// pointer leads into the element itself, so it must not outlive it.
const std::string* Token(DataElement* element)
{
    if (element->mIsList)
        return nullptr;
    auto* single = static_cast<SingleDataElement*>(element);
    return single->mValue ? nullptr : &single->mString;
}

// One row of the layer command table. HandleCommand compares the name with the upper-cased command
// word and checks the count before dispatch, so the handlers can index their arguments without
// testing the size again.
struct CommandInfo
{
    const char* mName;
    size_t mCount; // the command word included
};

// Commands whose second argument names a layer.
constexpr CommandInfo LAYER_COMMANDS[] = {
    {"LAYERREQUIRETAGS", 3},        {"LAYEREXCLUDETAGS", 3},      {"LAYERPOINTRANGE", 4},
    {"LAYERSETPOINTSIZE", 3},       {"LAYERSETHEIGHT", 3},        {"LAYERSETIMAGE", 3},
    {"LAYERSETDRAWMODE", 3},        {"LAYERSETCOLORMULT", 3},     {"LAYERSETCOLORADD", 3},
    {"LAYERSETASCENT", 3},          {"LAYERSETASCENTPADDING", 3}, {"LAYERSETLINESPACINGOFFSET", 3},
    {"LAYERSETOFFSET", 3},          {"LAYERSETCHARWIDTHS", 4},    {"LAYERSETSPACING", 3},
    {"LAYERSETIMAGEMAP", 4},        {"LAYERSETCHAROFFSETS", 4},   {"LAYERSETKERNINGPAIRS", 4},
    {"LAYERSETBASEORDER", 3},       {"LAYERSETCHARORDERS", 4},    {"LAYERSETEXINFO", 4},
    {"LAYERSETALPHACORRECTION", 3},
};

// The layer's int fields that one plain int argument sets.
int FontLayer::*IntField(const std::string& command)
{
    // Built once, on first use. Pointers to members let a single branch in HandleLayerCommand
    // serve all these commands; a new plain int setting needs a row here and one in
    // LAYER_COMMANDS.
    static const std::map<std::string, int FontLayer::*> fields = {
        {"LAYERSETPOINTSIZE", &FontLayer::mPointSize},
        {"LAYERSETHEIGHT", &FontLayer::mHeight},
        {"LAYERSETASCENT", &FontLayer::mAscent},
        {"LAYERSETASCENTPADDING", &FontLayer::mAscentPadding},
        {"LAYERSETLINESPACINGOFFSET", &FontLayer::mLineSpacingOffset},
        {"LAYERSETSPACING", &FontLayer::mSpacing},
        {"LAYERSETBASEORDER", &FontLayer::mBaseOrder},
    };
    auto it = fields.find(command);
    // Null tells the caller to go on to the commands with their own argument forms.
    return it == fields.end() ? nullptr : it->second;
}

} // namespace

FontData::FontData() = default;

FontData::~FontData() = default;

// Drops one reference and destroys the object when none is left, so the caller must not use it
// afterwards. Because of the delete, a counted object has to be created with new.
void FontData::Release()
{
    if (--mRefCount <= 0)
        delete this;
}

// The constant false result lets a handler report and fail in one statement, return Error(...).
// Line number and text are added only while mCurrentLine is filled; Load empties it first, so an
// early error does not quote a line from a previous attempt.
bool FontData::Error(const std::string& text)
{
    DescParser::Error(text);
    std::string message = mFontErrorHeader + text;
    if (!mCurrentLine.empty())
        message += " on Line " + FormatString("%d:\r\n\r\n", mCurrentLineNum) + WStringToString(mCurrentLine);
    Platform::ShowMessageBox(nullptr, message, "ERROR", Platform::MB_OK);
    return false;
}

bool FontData::Load(const std::string& path, LumoAppBase* app)
{
    // Only a load that succeeded blocks another one; after a failed description mInitialized is
    // still false and Load may be called again.
    if (mInitialized)
        return false;
    mApp = app;
    mCurrentLine.clear();
    mFontErrorHeader = "Font Descriptor Error in " + path + "\r\n";
    // Must be set before the description is read, because SetImage takes the directory for image
    // paths from it.
    mSourceFile = path;
    // A description that failed stays unloaded: its fonts prepare no layers, measure 0 and draw nothing.
    mInitialized = LoadDescriptor(path);
    return true;
}

// Appends a new layer, or a copy of source if one is given, and registers it under its upper-cased
// name. If the name is taken, emplace leaves the map as it was: lookups still find the earlier
// layer, while the new one is kept in the list. The returned pointer stays owned by the list.
FontLayer* FontData::AddLayer(const std::string& name, bool* nameTaken, const FontLayer* source)
{
    if (source) {
        // A copy shares the image but not the extra information, the name field or the file name.
        mFontLayerList.push_back(std::make_unique<FontLayer>(*source));
        mFontLayerList.back()->mExtendedInfo.clear();
        mFontLayerList.back()->mImageFileName.clear();
        mFontLayerList.back()->mLayerName.clear();
    } else {
        mFontLayerList.push_back(std::make_unique<FontLayer>(this));
        mFontLayerList.back()->mLayerName = StringToUpper(name);
    }
    FontLayer* layer = mFontLayerList.back().get();
    bool inserted = mFontLayerMap.emplace(StringToUpper(name), layer).second;
    if (nameTaken)
        *nameTaken = !inserted;
    return layer;
}

FontLayer* FontData::FindLayer(const std::string& name)
{
    auto it = mFontLayerMap.find(StringToUpper(name));
    return it == mFontLayerMap.end() ? nullptr : it->second;
}

// A single lookup, not a chain: with a mapped to b and b mapped to c, a gives b. Unmapped
// characters come back unchanged.
char FontData::MapChar(char c) const
{
    auto it = mCharMap.find(c);
    return it == mCharMap.end() ? c : it->second;
}

// An unknown name is reported here, whereas an argument that is no plain token is signalled by the
// false result alone, for the caller to report.
bool FontData::GetLayer(DataElement* element, FontLayer** layer)
{
    const std::string* name = Token(element);
    if (!name)
        return false;
    *layer = FindLayer(*name);
    if (!*layer) {
        Error("Undefined Layer");
        return false;
    }
    return true;
}

// The token's own text is parsed as it stands; a name is not looked up among the defines here.
bool FontData::ReadInt(DataElement* element, int* value)
{
    const std::string* text = Token(element);
    return text && StringToInt(*text, *value);
}

// Accepts two forms: a list of fractions, one per channel, or one packed integer. The list (1,
// 0.5, 0, 1) becomes 255, 127, 0, 255; it needs at least four values, and further ones are
// ignored.
bool FontData::ReadColor(DataElement* element, Color* color)
{
    if (element->mIsList) {
        std::vector<double> values;
        if (!DataToDoubleVector(element, &values) || values.size() < 4)
            return false;
        *color = Color(Channel(values[0]), Channel(values[1]), Channel(values[2]), Channel(values[3]));
        return true;
    }
    int packed = 0;
    if (!ReadInt(element, &packed))
        return false;
    *color = Color::FromInt(static_cast<uint32_t>(packed));
    return true;
}

// Every entry is read; an entry that is not one character becomes 0 and clears allValid.
bool FontData::ReadChars(DataElement* element, std::vector<char>* chars, bool* allValid)
{
    std::vector<std::string> texts;
    if (!DataToStringVector(element, &texts))
        return false;
    chars->clear();
    for (const std::string& text : texts) {
        if (text.size() != 1)
            *allValid = false;
        // The 0 keeps positions in step with the parallel value list, so the size comparison and
        // the pairing by index still hold after a bad entry.
        chars->push_back(text.size() == 1 ? text[0] : '\0');
    }
    return true;
}

// A list of int lists, each of the given size; entries of another shape are marked invalid.
bool FontData::ReadIntLists(DataElement* element, size_t size, std::vector<std::vector<int>>* lists,
                            std::vector<bool>* valid)
{
    ListDataElement list;
    if (!DataToList2(element, &list))
        return false;
    lists->clear();
    valid->clear();
    for (auto& child : list.mElementVector) {
        std::vector<int> values;
        bool ok = child->mIsList && DataToIntVector(child.get(), &values) && values.size() == size;
        // A bad entry is replaced by zeros of the full size, so indexing stays within bounds and
        // the lists keep their positions; callers must consult valid before using the numbers.
        lists->push_back(ok ? values : std::vector<int>(size, 0));
        valid->push_back(ok);
    }
    return true;
}

// The list must hold at least one element and begin with a plain token, since the first is cast
// without a test. Command words match in either case because they are upper-cased first. Commands
// in the layer table leave through the loop; those below check their own argument counts.
bool FontData::HandleCommand(ListDataElement* params)
{
    std::vector<DataElement*> args;
    for (auto& element : params->mElementVector)
        args.push_back(element.get());
    const std::string command = StringToUpper(static_cast<SingleDataElement*>(args[0])->mString);

    for (const CommandInfo& info : LAYER_COMMANDS) {
        if (command == info.mName) {
            if (args.size() != info.mCount)
                return Error("Invalid Number of Parameters");
            return HandleLayerCommand(command, args);
        }
    }

    if (command == "DEFINE") {
        if (args.size() != 3)
            return Error("Invalid Number of Parameters");
        const std::string* name = Token(args[1]);
        if (!name || IsImmediate(*name))
            return Error(INVALID_TYPE);
        // The define gets a value of its own. A token naming an existing define takes a duplicate
        // of that value, so redefining the other name later does not change this one; a token that
        // names none is stored as it is.
        std::unique_ptr<DataElement> value;
        if (args[2]->mIsList) {
            auto list = std::make_unique<ListDataElement>();
            if (!DataToList2(args[2], list.get()))
                return Error(INVALID_TYPE);
            value = std::move(list);
        } else if (DataElement* define = GetDefine(static_cast<SingleDataElement*>(args[2])->mString)) {
            value = define->Duplicate();
        } else {
            value = args[2]->Duplicate();
        }
        // Assignment, unlike emplace, replaces an earlier define of the same name.
        mDefineMap[StringToUpper(*name)] = std::move(value);
        return true;
    }
    // Cuts a row of side by side rectangles from a start rectangle and a list of widths, and
    // stores it as a define. Start (10, 5, 0, 20) with widths 8 and 6 gives (10, 5, 8, 20) and
    // (18, 5, 6, 20). The third number of the start must be present but is not used.
    if (command == "CREATEHORZSPANRECTLIST") {
        if (args.size() != 4)
            return Error("Invalid Number of Parameters");
        const std::string* name = Token(args[1]);
        std::vector<int> rect;
        std::vector<int> widths;
        if (!name || !DataToIntVector(args[2], &rect) || rect.size() != 4 ||
            !DataToIntVector(args[3], &widths))
            return Error(INVALID_TYPE);
        auto list = std::make_unique<ListDataElement>();
        // Kept in 64 bits because the widths are arbitrary ints whose running sum could overflow
        // an int.
        int64_t x = rect[0];
        for (int width : widths) {
            auto item = std::make_unique<ListDataElement>();
            for (int64_t v : {x, static_cast<int64_t>(rect[1]), static_cast<int64_t>(width),
                              static_cast<int64_t>(rect[3])})
                item->mElementVector.push_back(std::make_unique<SingleDataElement>(std::to_string(v)));
            list->mElementVector.push_back(std::move(item));
            x += width;
        }
        mDefineMap[StringToUpper(*name)] = std::move(list);
        return true;
    }
    if (command == "SETDEFAULTPOINTSIZE") {
        if (args.size() != 2)
            return Error("Invalid Number of Parameters");
        if (!ReadInt(args[1], &mDefaultPointSize))
            return Error(INVALID_TYPE);
        return true;
    }
    if (command == "SETCHARMAP") {
        if (args.size() != 3)
            return Error("Invalid Number of Parameters");
        // Shared by both reads, so a malformed entry in either list is remembered. The usable
        // pairs are still applied, and the error is raised only at the end.
        bool allValid = true;
        std::vector<char> from;
        std::vector<char> to;
        if (!ReadChars(args[1], &from, &allValid) || !ReadChars(args[2], &to, &allValid))
            return Error(INVALID_TYPE);
        if (from.size() != to.size())
            return Error(SIZE_MISMATCH);
        // Pairs with a 0 on either side are skipped. The first mapping of a character wins, since
        // emplace does not overwrite.
        for (size_t i = 0; i < from.size(); ++i) {
            if (from[i] != '\0' && to[i] != '\0')
                mCharMap.emplace(from[i], to[i]);
        }
        return allValid ? true : Error(INVALID_TYPE);
    }
    if (command == "CREATELAYER" || command == "CREATELAYERFROM") {
        const bool copy = command == "CREATELAYERFROM";
        if (args.size() != (copy ? 3u : 2u))
            return Error("Invalid Number of Parameters");
        const std::string* name = Token(args[1]);
        if (!name)
            return Error(INVALID_TYPE);
        // The source is looked up before anything is added, so an undefined one leaves the layer
        // list untouched.
        FontLayer* source = nullptr;
        if (copy && !GetLayer(args[2], &source))
            return Error(INVALID_TYPE);
        bool taken = false;
        AddLayer(*name, &taken, source);
        // A repeated name is reported, yet the command counts as handled because the layer has
        // been added.
        if (taken)
            Error("Layer Already Exists");
        return true;
    }
    return Error("Unknown Command");
}

// Expects the argument count to have been checked against LAYER_COMMANDS. The layer is resolved
// once, then the command is matched from the simplest argument form to the paired lists.
bool FontData::HandleLayerCommand(const std::string& command, std::vector<DataElement*>& args)
{
    FontLayer* layer = nullptr;
    if (!GetLayer(args[1], &layer))
        return Error(INVALID_TYPE);

    // The chosen member is written through the pointer, for example mAscent for LAYERSETASCENT.
    if (int FontLayer::*field = IntField(command)) {
        if (!ReadInt(args[2], &(layer->*field)))
            return Error(INVALID_TYPE);
        return true;
    }
    if (command == "LAYERREQUIRETAGS" || command == "LAYEREXCLUDETAGS") {
        std::vector<std::string> tags;
        if (!DataToStringVector(args[2], &tags))
            return Error(INVALID_TYPE);
        auto& target = command == "LAYERREQUIRETAGS" ? layer->mRequiredTags : layer->mExcludedTags;
        // Tags are added to those already there, so repeating the command extends the set instead
        // of replacing it.
        for (const std::string& tag : tags)
            target.push_back(StringToUpper(tag));
        return true;
    }
    if (command == "LAYERPOINTRANGE") {
        // Both bounds are read into locals first, so a bad second number does not leave the layer
        // with half a range.
        int low = 0;
        int high = 0;
        if (!ReadInt(args[2], &low) || !ReadInt(args[3], &high))
            return Error(INVALID_TYPE);
        layer->mMinPointSize = low;
        layer->mMaxPointSize = high;
        return true;
    }
    if (command == "LAYERSETIMAGE")
        return SetImage(layer, args[2]);
    if (command == "LAYERSETDRAWMODE") {
        int mode = 0;
        // Checked before it is stored, so a rejected mode leaves the previous one in force.
        if (!ReadInt(args[2], &mode) || (mode != 0 && mode != 1))
            return Error(INVALID_TYPE);
        layer->mDrawMode = mode;
        return true;
    }
    if (command == "LAYERSETCOLORMULT" || command == "LAYERSETCOLORADD") {
        Color color;
        if (!ReadColor(args[2], &color))
            return Error(INVALID_TYPE);
        (command == "LAYERSETCOLORMULT" ? layer->mColorMult : layer->mColorAdd) = color;
        return true;
    }
    if (command == "LAYERSETOFFSET") {
        std::vector<int> offset;
        if (!DataToIntVector(args[2], &offset) || offset.size() != 2)
            return Error(INVALID_TYPE);
        layer->mOffsetX = offset[0];
        layer->mOffsetY = offset[1];
        return true;
    }
    if (command == "LAYERSETALPHACORRECTION") {
        int value = 0;
        if (!DataToInt(args[2], &value))
            return Error(INVALID_TYPE);
        layer->mUseAlphaCorrection = value != 0;
        return true;
    }
    if (command == "LAYERSETIMAGEMAP")
        return SetImageMap(layer, args[2], args[3]);
    // The commands still left all have a count of 4 in the table, which guarantees that args[3]
    // exists.
    return HandleCharListCommand(command, layer, args[2], args[3]);
}

// Applies two parallel lists, where entry i of the second belongs to entry i of the first. An
// unreadable list or unequal sizes stop the command before anything is changed. A single malformed
// entry is only skipped, so the rest take effect before the error is returned.
bool FontData::HandleCharListCommand(const std::string& command, FontLayer* layer, DataElement* charsArg,
                                     DataElement* valuesArg)
{
    bool allValid = true;
    if (command == "LAYERSETKERNINGPAIRS" || command == "LAYERSETEXINFO") {
        std::vector<std::string> keys;
        std::vector<std::string> values;
        if (!DataToStringVector(charsArg, &keys) || !DataToStringVector(valuesArg, &values))
            return Error(INVALID_TYPE);
        if (keys.size() != values.size())
            return Error(SIZE_MISMATCH);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (command == "LAYERSETEXINFO") {
                // Keys keep their case here, unlike tags and layer names, and the first value
                // given for a key stays.
                layer->mExtendedInfo.emplace(keys[i], values[i]);
                continue;
            }
            // The key is exactly two characters: "AV" with -2 stores -2 in the data of A under V.
            // A pair given twice keeps its first offset.
            int offset = 0;
            if (keys[i].size() != 2 || !StringToInt(values[i], offset)) {
                allValid = false;
                continue;
            }
            layer->GetCharData(keys[i][0])->mKerningOffsets.emplace(keys[i][1], offset);
        }
        return allValid ? true : Error(INVALID_TYPE);
    }

    std::vector<char> chars;
    if (!ReadChars(charsArg, &chars, &allValid))
        return Error(INVALID_TYPE);
    if (command == "LAYERSETCHAROFFSETS") {
        std::vector<std::vector<int>> offsets;
        std::vector<bool> valid;
        if (!ReadIntLists(valuesArg, 2, &offsets, &valid))
            return Error(INVALID_TYPE);
        if (offsets.size() != chars.size())
            return Error(SIZE_MISMATCH);
        for (size_t i = 0; i < chars.size(); ++i) {
            if (chars[i] == '\0' || !valid[i]) {
                allValid = false;
                continue;
            }
            CharData* data = layer->GetCharData(chars[i]);
            data->mOffsetX = offsets[i][0];
            data->mOffsetY = offsets[i][1];
        }
        return allValid ? true : Error(INVALID_TYPE);
    }

    std::vector<std::string> texts;
    if (!DataToStringVector(valuesArg, &texts))
        return Error(INVALID_TYPE);
    if (texts.size() != chars.size())
        return Error(SIZE_MISMATCH);
    // Widths and orders differ only in the field they fill, so both share the loop below. Any
    // command other than LAYERSETCHARWIDTHS that gets this far writes mOrder.
    int CharData::*field = command == "LAYERSETCHARWIDTHS" ? &CharData::mWidth : &CharData::mOrder;
    for (size_t i = 0; i < chars.size(); ++i) {
        int value = 0;
        if (chars[i] == '\0' || !StringToInt(texts[i], value)) {
            allValid = false;
            continue;
        }
        layer->GetCharData(chars[i])->*field = value;
    }
    return allValid ? true : Error(INVALID_TYPE);
}

// Replaces the layer's image only on success; after a failed load the earlier image stays,
// although mImageFileName already holds the new path. Without an application there is nothing to
// load from, and the command fails.
bool FontData::SetImage(FontLayer* layer, DataElement* element)
{
    std::string fileName;
    if (!DataToString(element, &fileName))
        return Error(INVALID_TYPE);
    // The description's own directory is the base, so a font and its images can be moved together.
    std::string path = ResolvePath(fileName, GetFileDir(mSourceFile));
    SharedImageRef image;
    bool isNew = false;
    if (mApp) {
        // The application must not store the image itself; a newly loaded one is palettised first.
        bool useCache = mApp->mUseResourceCache;
        // The flag belongs to the whole application, so its former value is put back right after
        // the call.
        mApp->mUseResourceCache = false;
        image = mApp->GetSharedImage(path, "", &isNew);
        mApp->mUseResourceCache = useCache;
    }
    layer->mImageFileName = path;
    if (!image.GetImage())
        return Error("Failed to Load Image");
    // An image that was already shared skips this step, so the conversion and the cache write are
    // done only when it is first loaded.
    if (isNew) {
        image.GetImage()->ConvertToPalette();
        if (DDImage* ddImage = image.GetDDImage())
            ddImage->WriteToCache(GetFullPath(path), "GetImage");
    }
    layer->mImage = image;
    return true;
}

// Assigns each character its rectangle in the layer image. The image has to be set beforehand,
// because the rectangles are checked against its size: with a width of 64, x 56 and width 8 just
// fit, while x 60 and width 8 reach 68 and are refused. Such a rectangle ends the command at once,
// unlike a malformed entry, which is skipped.
bool FontData::SetImageMap(FontLayer* layer, DataElement* charsArg, DataElement* rectsArg)
{
    bool allValid = true;
    std::vector<char> chars;
    std::vector<std::vector<int>> rects;
    std::vector<bool> valid;
    if (!ReadChars(charsArg, &chars, &allValid) || !ReadIntLists(rectsArg, 4, &rects, &valid))
        return Error(INVALID_TYPE);
    if (chars.size() != rects.size())
        return Error(SIZE_MISMATCH);
    MemoryImage* image = layer->mImage.GetImage();
    if (!image)
        return Error("Layer image not set");
    for (size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] == '\0' || !valid[i]) {
            allValid = false;
            continue;
        }
        const std::vector<int>& r = rects[i];
        // A rectangle of negative size is as far outside the image as one past its edges.
        if (r[0] < 0 || r[1] < 0 || r[2] < 0 || r[3] < 0 ||
            static_cast<int64_t>(r[0]) + r[2] > image->mWidth ||
            static_cast<int64_t>(r[1]) + r[3] > image->mHeight)
            return Error("Image rectangle out of bounds");
        layer->GetCharData(chars[i])->mImageRect = Rect(r[0], r[1], r[2], r[3]);
    }
    // Offsets are any ints the description gives, so the sum is formed wide and kept in range.
    int64_t defaultHeight = 0;
    // Covers all characters of the layer, including those from earlier commands. A rectangle 20
    // high with offset 3 counts as 23, and the largest sum wins. Starting from 0 keeps the result
    // from going negative.
    for (auto& [c, data] : layer->mCharDataMap)
        defaultHeight =
            std::max(defaultHeight, static_cast<int64_t>(data.mImageRect.mHeight) + data.mOffsetY);
    layer->mDefaultHeight = static_cast<int>(std::min<int64_t>(defaultHeight, INT32_MAX));
    return allValid ? true : Error(INVALID_TYPE);
}

// Reads the plain format: the width of the space and the ascent, then pairs of a character and its
// width. Everything goes into one layer named MAIN, whose image is a single strip with the
// characters side by side in file order.
bool FontData::LoadLegacy(MemoryImage* image, const std::string& descPath)
{
    if (mInitialized)
        return false;
    FontLayer* layer = AddLayer("MAIN");
    layer->mImage = image;
    const int imageHeight = image ? image->mHeight : 0;
    // The image height serves as ascent until the file supplies one, and remains if the two
    // leading numbers cannot be read.
    layer->mAscent = imageHeight;
    layer->mDefaultHeight = imageHeight;

    FILE* file = Platform::OpenFile(descPath, "r");
    if (!file)
        return false;
    mSourceFile = descPath;
    int spaceWidth = 0;
    int ascent = 0;
    if (std::fscanf(file, "%d%d", &spaceWidth, &ascent) == 2) {
        layer->GetCharData(' ')->mWidth = spaceWidth;
        layer->mAscent = ascent;
    }
    // Left edge of the next character. With A 10 and B 8, A gets x 0 and B gets x 10, and the next
    // would start at 18.
    int64_t x = 0;
    for (;;) {
        char text[2] = {};
        int width = 0;
        // The %1s conversion skips white space, so a space can never be listed as a character; its
        // width comes from the leading number instead. A character without a readable number still
        // counts as one match and gets width 0.
        if (std::fscanf(file, "%1s%d", text, &width) < 1 || text[0] == '\0')
            break;
        // Widths come from the file: a sum past the int range would wrap the rectangles.
        if (x > INT32_MAX || x < INT32_MIN)
            break;
        CharData* data = layer->GetCharData(text[0]);
        data->mImageRect = Rect(static_cast<int>(x), 0, width, imageHeight);
        data->mWidth = width;
        x += width;
    }
    // Lets a font with one letter case serve both: if only a has a width, A is mapped to a.
    // Letters with a width of their own are left unmapped.
    for (char upper = 'A'; upper <= 'Z'; ++upper) {
        char lower = static_cast<char>(upper - 'A' + 'a');
        if (layer->GetCharData(upper)->mWidth == 0 && layer->GetCharData(lower)->mWidth != 0)
            mCharMap.emplace(upper, lower);
    }
    // The same in the other direction. A pair cannot be mapped both ways, because each loop needs
    // one width to be zero and the other not.
    for (char lower = 'a'; lower <= 'z'; ++lower) {
        char upper = static_cast<char>(lower - 'a' + 'A');
        if (layer->GetCharData(lower)->mWidth == 0 && layer->GetCharData(upper)->mWidth != 0)
            mCharMap.emplace(lower, upper);
    }
    // Set only after the whole file is read; from here on both load methods refuse to run again.
    mInitialized = true;
    std::fclose(file);
    return true;
}

} // namespace Lumo
