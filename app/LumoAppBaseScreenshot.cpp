/*
 * Saves the screen as a numbered PNG, and dumps the memory use of the registered images as an HTML
 * table with pictures. The screenshot borrows the display's draw surface under the display lock,
 * copies the pixels out, and writes the file once the lock is released. The dump measures the
 * images first, sorts them by size, then writes rows and picture files in that order, so a row's
 * position gives its file names.
 */
#include "app/LumoAppBase.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <vector>

#include "display/DDImage.h"
#include "display/DDInterface.h"
#include "display/TexturePieces.h"
#include "foundation/AutoCrit.h"
#include "foundation/FolderHelpers.h"
#include "foundation/NumberHelpers.h"
#include "foundation/SystemHelpers.h"
#include "graphics/ImageLib.h"
#include "graphics/MemoryImage.h"
#include "platform/AtomicSave.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace Lumo {

namespace {

constexpr int THUMB_SIZE = 64;
constexpr int DUMP_FOLDER_TRIES = 20;

// Makes a deep copy, so the result outlives the surface or image that bits points into. The source
// must hold PixelCount() pixels without gaps between rows.
std::unique_ptr<ImageLib::Image> ToFileImage(const uint32_t* bits, int width, int height)
{
    auto image = std::make_unique<ImageLib::Image>();
    image->mWidth = width;
    image->mHeight = height;
    image->mBits = std::make_unique<uint32_t[]>(image->PixelCount());
    std::copy(bits, bits + image->PixelCount(), image->mBits.get());
    return image;
}

// The largest N among the folder's "imageN.png" files, compared as numbers.
int LastScreenshotNumber(const std::string& folder)
{
    int last = 0;
    Platform::FileFind find;
    Platform::FindData entry;
    // A folder without PNG files gives 0, which makes the first screenshot image1.png.
    if (!find.First(folder + "*.png", entry))
        return 0;
    do {
        int number = 0;
        // sscanf returns 1 as soon as the digits are read, so image7_old.png counts as 7 too.
        // Names that do not fit leave the maximum alone.
        if (std::sscanf(entry.mName.c_str(), "image%d.png", &number) == 1)
            last = std::max(last, number);
    } while (find.Next(entry));
    return last;
}

// Values above INT_MAX are held there before the narrowing cast, so a 3,000,000,000 byte total
// shows as 2,147,483,647 rather than wrapping to a negative number.
std::string Thousands(int64_t value)
{
    return FormatThousands(static_cast<int>(std::min<int64_t>(value, INT_MAX)));
}

// One image's memory by form, in bytes.
struct ImageUse
{
    MemoryImage* mImage = nullptr;
    int64_t mBits = 0, mSurface = 0, mPalette = 0, mNative = 0, mRLAlpha = 0, mRLAdditive = 0, mTexture = 0;
    int32_t mTextureFormat = 0;
    int64_t Total() const { return mBits + mSurface + mPalette + mNative + mRLAlpha + mRLAdditive + mTexture; }
};

// Works out sizes from the dimensions and from which forms are present, without reading pixels;
// only a texture states its own byte count. A 100 x 50 image holding just mBits counts 20,000
// bytes.
ImageUse MeasureImage(MemoryImage* image)
{
    ImageUse use;
    use.mImage = image;
    const int64_t pixels = static_cast<int64_t>(image->mWidth) * image->mHeight;
    if (image->mBits)
        use.mBits = 4 * pixels;
    // Only a DDImage can hold a surface; for other kinds the cast gives null and the surface
    // counts as zero.
    auto* dd = dynamic_cast<DDImage*>(image);
    if (dd != nullptr && dd->mSurface != nullptr)
        use.mSurface = 4 * pixels;
    // One byte a pixel plus 1024 for the table, so 100 x 50 comes to 6,024.
    if (image->mColorTable)
        use.mPalette = pixels + 1024;
    // With a colour table the native form is a fixed 1024 bytes whatever the image size; without
    // one it is four bytes a pixel.
    if (image->mNativeAlphaData)
        use.mNative = image->mColorTable ? 1024 : 4 * pixels;
    if (image->mRLAlphaData)
        use.mRLAlpha = pixels;
    if (image->mRLAdditiveData)
        use.mRLAdditive = pixels;
    if (image->mTexture != nullptr) {
        // A negative byte count is held to zero so it cannot lower the totals.
        use.mTexture = std::max<int32_t>(image->mTexture->mTextureBytes, 0);
        use.mTextureFormat = image->mTexture->mFormat;
    }
    return use;
}

std::string Cell(const std::string& content)
{
    return "<TD>" + (content.empty() ? std::string("&nbsp;") : content) + "</TD>\r\n";
}

// Zero bytes give an empty string, which Cell turns into a blank cell.
std::string Bytes(const char* label, int64_t bytes)
{
    return bytes > 0 ? std::string(label) + "<BR>" + Thousands(bytes) : std::string();
}

// A 64 x 64 nearest-sample copy, stretched whatever the proportions.
std::vector<uint32_t> Thumbnail(const uint32_t* bits, int w, int h)
{
    std::vector<uint32_t> thumb(THUMB_SIZE * THUMB_SIZE);
    for (int y = 0; y < THUMB_SIZE; ++y) {
        // Samples at the middle of each thumbnail pixel. For h = 128, y = 0 reads row 1 and y = 63
        // reads row 127, so a positive height never leads past the last row.
        const int sy = static_cast<int>((y + 0.5) * h) / THUMB_SIZE;
        for (int x = 0; x < THUMB_SIZE; ++x) {
            const int sx = static_cast<int>((x + 0.5) * w) / THUMB_SIZE;
            thumb[static_cast<size_t>(y) * THUMB_SIZE + x] = bits[static_cast<size_t>(sy) * w + sx];
        }
    }
    return thumb;
}

} // namespace

void LumoAppBase::TakeScreenshot()
{
    DDInterface* display = mDDInterface;
    if (display == nullptr || display->mDrawSurface == nullptr)
        return;
    std::string folder = GetAppDataFolder() + "_screenshots";
    CreateDirectoryPath(folder);
    folder += "/";
    const std::string path = folder + "image" + std::to_string(LastScreenshotNumber(folder) + 1) + ".png";

    // Declared outside the lock so that the slow PNG write can happen after the lock is released.
    std::unique_ptr<ImageLib::Image> picture;
    {
        AutoCrit lock(*display->mCritSect);
        // The display lets go of its surface while a temporary image holds it.
        Platform::DirectDrawSurface* surface = display->mDrawSurface;
        display->mDrawSurface = nullptr;
        {
            DDImage capture(display);
            capture.AdoptSurface(surface);
            // The pixels are copied while capture still holds the surface, because bits points
            // into what capture owns.
            if (const uint32_t* bits = capture.GetPixels())
                picture = ToFileImage(bits, capture.mWidth, capture.mHeight);
            capture.DeleteSurface();
        }
        // The surface goes back before the lock is released, so code that takes the same lock does
        // not find the display without it.
        display->mDrawSurface = surface;
    }
    // When no pixels could be read no file is written, and the number stays free for the next
    // attempt.
    if (picture == nullptr)
        return;
    ImageLib::WritePNG(path, *picture);
    ClearUpdateBacklog();
}

void LumoAppBase::DumpProgramInfo()
{
    const std::string folder = GetAppDataFolder() + "_dump";
    // The delete refuses a folder that is a link and never follows links inside it.
    DeleteFolderTree(folder);
    // Waits 100 ms after each failed try, about two seconds over 20 tries, then carries on
    // whatever the outcome.
    for (int i = 0; i < DUMP_FOLDER_TRIES && !Platform::CreateFolderPath(folder); ++i)
        Platform::SleepMs(100);
    const std::string dumpPrefix = folder + "\\";

    std::vector<ImageUse> uses;
    {
        AutoCrit lock(mDisplayCritSect);
        for (MemoryImage* image : mMemoryImages)
            uses.push_back(MeasureImage(image));
    }
    // Largest first; images of equal size keep their order from mMemoryImages.
    std::stable_sort(uses.begin(), uses.end(),
                     [](const ImageUse& a, const ImageUse& b) { return a.Total() > b.Total(); });

    // Has no image of its own; using the same type lets Total() add up the grand total by the same
    // formula as a row.
    ImageUse sum;
    for (const ImageUse& u : uses) {
        sum.mBits += u.mBits;
        sum.mSurface += u.mSurface;
        sum.mPalette += u.mPalette;
        sum.mNative += u.mNative;
        sum.mRLAlpha += u.mRLAlpha;
        sum.mRLAdditive += u.mRLAdditive;
        sum.mTexture += u.mTexture;
    }

    const std::time_t now = std::time(nullptr);
    // asctime ends its text with a newline, which is cut off before the date goes into the
    // heading.
    std::string date = std::asctime(std::localtime(&now));
    if (!date.empty() && date.back() == '\n')
        date.pop_back();
    std::string page = "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>" + date + "</B></FONT><BR>\r\n";
    page += "Total Image Allocation: " + Thousands(sum.Total()) + " bytes<BR>";
    page += "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>";

    for (size_t n = 0; n < uses.size(); ++n) {
        const ImageUse& u = uses[n];
        MemoryImage* image = u.mImage;
        char imageName[32], thumbName[32];
        // The largest image becomes img0000.png and thumb0000.jpg.
        std::snprintf(imageName, sizeof imageName, "img%04d.png", static_cast<int>(n));
        std::snprintf(thumbName, sizeof thumbName, "thumb%04d.jpg", static_cast<int>(n));

        page += "<TR>\r\n";
        page += std::string("<TD><A HREF=") + imageName + "><IMG SRC=" + thumbName + " WIDTH=" +
                std::to_string(THUMB_SIZE) + " HEIGHT=" + std::to_string(THUMB_SIZE) + "></A></TD>\r\n";
        page += "<TD ALIGN=RIGHT>" + std::to_string(image->mWidth) + " x " + std::to_string(image->mHeight) +
                "<BR>" + Thousands(u.Total()) + " bytes</TD>\r\n";
        page += Cell(Bytes("mBits", u.mBits));
        page += Cell(Bytes("Palletized", u.mPalette));
        page += Cell(Bytes("DDSurface", u.mSurface));
        // Tests the texture pointer rather than the byte count, so a texture that reports zero
        // bytes still shows its format.
        page += Cell(u.mImage->mTexture != nullptr
                         ? std::string("Texture<BR>") + GetTextureFormatName(u.mTextureFormat) + "<BR>" +
                               Thousands(u.mTexture)
                         : std::string());
        page += Cell(image->mIsVolatile ? "Volatile" : "");
        page += Cell(image->mForcedMode ? "Forced" : "");
        page += Cell(image->mHasAlpha ? "HasAlpha" : "");
        page += Cell(image->mHasTrans ? "HasTrans" : "");
        page += Cell(Bytes("NativeAlpha", u.mNative));
        page += Cell(Bytes("RLAlpha", u.mRLAlpha));
        page += Cell(Bytes("RLAdditive", u.mRLAdditive));
        page += Cell(image->mFilePath);
        page += "</TR>\r\n";

        // The copy reads the pixels from whichever form the image holds them in.
        MemoryImage copy(*image);
        const uint32_t* bits = copy.GetPixels();
        // The row is already in the page and stays there; only the two picture files are skipped.
        // The size test also keeps Thumbnail from sampling an empty image.
        if (bits == nullptr || copy.mWidth <= 0 || copy.mHeight <= 0)
            continue;
        const std::vector<uint32_t> thumb = Thumbnail(bits, copy.mWidth, copy.mHeight);
        ImageLib::WriteJPEG(dumpPrefix + thumbName, *ToFileImage(thumb.data(), THUMB_SIZE, THUMB_SIZE));
        ImageLib::WritePNG(dumpPrefix + imageName, *ToFileImage(bits, copy.mWidth, copy.mHeight));
    }

    // Follows the column order of the image rows: one label, five sums, four blanks under the
    // flags, three sums and one blank under the path make 14 cells. A new column needs a matching
    // cell here.
    page += "<TD>Totals</TD>\r\n";
    for (int64_t v : {sum.Total(), sum.mBits, sum.mPalette, sum.mSurface, sum.mTexture})
        page += "<TD>" + Thousands(v) + "</TD>\r\n";
    for (int i = 0; i < 4; ++i)
        page += "<TD>&nbsp;</TD>\r\n";
    for (int64_t v : {sum.mNative, sum.mRLAlpha, sum.mRLAdditive})
        page += "<TD>" + Thousands(v) + "</TD>\r\n";
    page += "<TD>&nbsp;</TD>\r\n";
    page += "</TABLE></CENTER></BODY></HTML>\r\n";
    Platform::SaveFileAtomically(dumpPrefix + "imagelist.html", page);
}

} // namespace Lumo
