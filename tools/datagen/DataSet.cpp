/*
 * Turns the table of resource rows, plus songs, levels, definitions and characters, into a
 * finished data folder. BuildDataSet is the driver: it renders the pak's files in memory, writes
 * the loose files to disk, reads the definitions back, and only then writes the pak. The manifest,
 * the pak's file names and the contact sheet are each derived from the same rows through the same
 * small helpers, so a change to naming belongs in those helpers. Each failing step stops the run
 * with a message in the error string and leaves the files written so far in place.
 */
#include "tools/datagen/DataSet.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "foundation/PakWriter.h"
#include "platform/AtomicSave.h"
#include "platform/FileSystem.h"
#include "tools/datagen/Canvas.h"
#include "tools/datagen/Definitions.h"
#include "tools/datagen/EditorPanels.h"
#include "game/editor/EditorDefinitions.h"
#include "tools/datagen/Levels.h"
#include "tools/datagen/FontSheets.h"
#include "tools/datagen/Music.h"
#include "tools/datagen/Painters.h"
#include "tools/datagen/PngBytes.h"
#include "tools/datagen/Characters.h"
#include "tools/datagen/Synth.h"
#include "tools/datagen/TextMask.h"
#include "tools/datagen/XmWriter.h"

namespace Lumo::DataGen {

namespace {

// Indexed by int(row.mKind), so the order has to follow the enumerators of Kind.
const char* const FOLDER_OF[] = {"images", "sounds", "fonts"};

// Says whether a picture may be drawn smaller in the mini profile: a single cell, one of the
// listed painters, and more than 32 pixels in at least one direction.
bool ShrinksInMini(const Row& row)
{
    // Sheets of several cells keep their size, since an eighth of it might no longer divide evenly
    // into rows and columns.
    if (row.mRows * row.mCols != 1)
        return false;
    switch (row.mPainter) {
    case Painter::Glow:
    case Painter::Smoke:
    case Painter::Logo:
    case Painter::Ring:
    case Painter::Tree:
    case Painter::Portal:
    case Painter::Trophy:
    case Painter::Sun:
    case Painter::Swirl:
    case Painter::Streak:
    case Painter::Ray:
    case Painter::Backdrop:
    case Painter::Hill:
        return row.mWidth > 32 || row.mHeight > 32;
    // A new painter keeps its full size in the mini profile until it is added to the list above.
    default:
        return false;
    }
}

std::string XmlEscape(const std::string& text)
{
    // Each input character is handled once, so the ampersand of an entity just written is not
    // escaped again. The result is meant for attributes in double quotes, which is why apostrophes
    // pass through.
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// The data set is read by every player of an installed copy, so its folders take the build's umask as its
// files do, rather than the private mode of the player's own folders. A folder left by an older build is
// opened up as well.
bool CreateDataFolder(const std::string& out, const std::string& relative)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // A folder that already exists is no error here, so the function can be called again for the
    // same path.
    fs::create_directories(fs::path(out) / relative, error);
    if (error)
        return false;
    // The umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    fs::path folder = out;
    // Walks the relative path part by part and sets the mode of each folder on the way; the output
    // folder itself is left as it is. With a umask of 022 each part gets 0755.
    for (const fs::path& part : fs::path(relative)) {
        folder /= part;
        fs::permissions(folder, fs::perms(0777 & ~mask), error);
        if (error || !fs::is_directory(folder))
            return false;
    }
    return true;
}

// Commit is reached only when all bytes went out; a short write returns false without it. An empty
// vector skips the write and commits an empty file.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    Platform::AtomicSaveStream stream;
    if (!stream.Open(path))
        return false;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream.GetFile()) != bytes.size())
        return false;
    return stream.Commit();
}

std::vector<uint8_t> ToBytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace

// The licence text is read from the machine that runs the build, so the notice can differ between
// machines; the short text below stands in when that file cannot be opened.
std::string NoticeText()
{
    std::string text =
        "Pinzo Skarnholt Edition: the data set\n"
        "=====================================\n\n"
        "Every picture, sound, piece of music and text of this folder was made by the game's own data-set\n"
        "builder (tools/databuild) from code: shapes, shading and noise drawn procedurally, sounds and "
        "music\n"
        "synthesised, tracker modules written by the builder's own writer. No asset of any other game and "
        "no\n"
        "recorded sample was used.\n\n"
        "The one outside input is the DejaVu fonts (DejaVu Sans Bold, DejaVu Serif Bold, DejaVu Sans Mono\n"
        "Bold, as packaged by Debian in fonts-dejavu-core), rendered through FreeType into the glyph sheets "
        "of\n"
        "the fonts folder. Their licence follows.\n\n";
    std::ifstream licence("/usr/share/doc/fonts-dejavu-core/copyright");
    if (licence) {
        std::stringstream body;
        body << licence.rdbuf();
        text += body.str();
    } else {
        text +=
            "DejaVu fonts: Copyright (c) 2003 by Bitstream, Inc. (Bitstream Vera), with changes by the "
            "DejaVu\n"
            "authors, placed in the public domain; Bitstream Vera licence terms apply to the Vera glyphs.\n";
    }
    return text;
}

// The product name is the one the game's application gives itself, so that the data folder, the
// single-instance names and the crash report stay the same with or without the document.
std::string PartnerDocument()
{
    return "<?xml version=\"1.0\"?>\n<Properties>\n"
           "  <String id=\"ProdName\">PinzoSkarn</String>\n"
           "  <Boolean id=\"DefaultWindowed\">true</Boolean>\n"
           "</Properties>\n";
}

// An 800 by 600 backdrop becomes 100 by 75 in the mini profile, and a 40 by 100 picture becomes 8
// by 12, because neither side goes below 8.
void ImageSize(const Row& row, Profile profile, int& width, int& height)
{
    width = row.mWidth;
    height = row.mHeight;
    if (profile == Profile::Mini && ShrinksInMini(row)) {
        width = std::max(8, width / 8);
        height = std::max(8, height / 8);
    }
}

// Decides three things that have to agree: the underscore in the stored name, the alphacolor
// attribute in the manifest, and the alpha flag given to the PNG encoder.
bool IsAlphaOnly(const Row& row)
{
    return row.mKind == Kind::Image && row.mPainter == Painter::Mask;
}

// Uses backslashes, as the pak's stored names do. Images and sounds get no extension here;
// BuildPakFiles adds .png or .wav when it stores the bytes, while fonts already carry .txt.
std::string ResourcePath(const Row& row)
{
    std::string path = std::string(FOLDER_OF[int(row.mKind)]) + "\\" + FileStem(row);
    if (row.mKind == Kind::Font)
        path += ".txt";
    return path;
}

std::string BuildManifest()
{
    std::string x =
        "<?xml version=\"1.0\"?>\n"
        "<!-- The game's resources, written by the data-set builder; ids in the game's order. -->\n"
        "<ResourceManifest>\n";
    std::string group;
    for (const Row& row : GetRows()) {
        // A new Resources element opens whenever the group changes from one row to the next, so
        // rows of one group have to stand together or its id would appear twice.
        if (group != row.mGroup) {
            if (!group.empty())
                x += "  </Resources>\n";
            group = row.mGroup;
            x += "  <Resources id=\"" + group + "\">\n";
        }
        std::string attributes = "id=\"" + std::string(row.mName) + "\"";
        switch (row.mKind) {
        case Kind::Image:
            x += "    <Image " + attributes + " path=\"" + XmlEscape(ResourcePath(row)) + "\"";
            // A count of 1 is left out, so an image without rows or cols is a single cell.
            if (row.mRows > 1)
                x += " rows=\"" + std::to_string(row.mRows) + "\"";
            if (row.mCols > 1)
                x += " cols=\"" + std::to_string(row.mCols) + "\"";
            if (IsAlphaOnly(row))
                x += " alphacolor=\"FFFFFF\"";
            x += "/>\n";
            break;
        case Kind::Sound:
            x += "    <Sound " + attributes + " path=\"" + XmlEscape(ResourcePath(row)) + "\"/>\n";
            break;
        case Kind::Font:
            // A system font is named directly with its size and has no file in the pak;
            // BuildPakFiles skips it to match.
            if (row.mFace == Face::Sys)
                x += "    <Font " + attributes + " path=\"!sys:Arial\" size=\"" +
                     std::to_string(row.mPixels) + "\" bold=\"1\"/>\n";
            else
                x += "    <Font " + attributes + " path=\"" + XmlEscape(ResourcePath(row)) + "\"/>\n";
            break;
        }
    }
    // Closes the last group without a test, so the table needs at least one row with a group name.
    x += "  </Resources>\n</ResourceManifest>\n";
    return x;
}

// A null groups pointer means all rows. The map sorts by stored name, so the order of the files
// does not depend on the order of the rows, and a second file of the same name replaces the first.
FileMap BuildPakFiles(Profile profile, std::vector<std::string>* contactNames,
                      const std::vector<std::string>* groups)
{
    FileMap files;
    for (const Row& row : GetRows()) {
        if (groups != nullptr && std::find(groups->begin(), groups->end(), row.mGroup) == groups->end())
            continue;
        switch (row.mKind) {
        case Kind::Image: {
            int w, h;
            ImageSize(row, profile, w, h);
            // Painted at the profile's size, so the encoder below has to be given the same w and
            // h.
            Canvas canvas = PaintImage(row, w, h);
            std::string stem = FileStem(row);
            std::string name = IsAlphaOnly(row) ? "images\\_" + stem + ".png" : "images\\" + stem + ".png";
            files[name] = EncodePng(canvas.ToArgb(), w, h, IsAlphaOnly(row));
            // Names are appended in row order, without clearing what the caller's list already
            // holds.
            if (contactNames)
                contactNames->push_back(name);
            break;
        }
        case Kind::Sound:
            files[ResourcePath(row) + ".wav"] = WavBytes(SynthesiseSound(row), SOUND_RATE, 1);
            break;
        case Kind::Font:
            if (row.mFace == Face::Sys)
                break;
            {
                FontFiles font = BuildFont(row);
                files[ResourcePath(row)] = ToBytes(font.mDescription);
                // One font gives a description file and one PNG for each glyph sheet, all in the
                // fonts folder.
                for (const FontFiles::Sheet& sheet : font.mSheets)
                    files["fonts\\" + sheet.mFileName] =
                        EncodePng(sheet.mPixels, sheet.mWidth, sheet.mHeight);
            }
            break;
        }
    }
    // Written from the whole table even when groups limits the files above.
    files["properties\\resources.xml"] = ToBytes(BuildManifest());
    return files;
}

std::vector<uint8_t> BuildContactSheet(const FileMap& files)
{
    const int tile = 136, label = 14, cols = 12;
    std::vector<const Row*> images;
    for (const Row& row : GetRows())
        if (row.mKind == Kind::Image)
            images.push_back(&row);
    // Rounds up, so 25 images take 3 rows of 12.
    int rows = int((images.size() + cols - 1) / cols);
    Canvas sheet(cols * tile, rows * (tile + label));
    for (int y = 0; y < sheet.Height(); ++y)
        for (int x = 0; x < sheet.Width(); ++x) {
            // Squares of 8 pixels in two greys, so transparent parts of a picture can be told from
            // dark ones.
            bool dark = ((x / 8) + (y / 8)) % 2 == 0;
            sheet.Blend(x, y, dark ? Rgba{0.32f, 0.32f, 0.36f, 1} : Rgba{0.42f, 0.42f, 0.46f, 1}, 1);
        }
    for (size_t i = 0; i < images.size(); ++i) {
        const Row& row = *images[i];
        // The shipped bytes, decoded: the sheet shows what the game loads.
        std::string stem = FileStem(row);
        auto file = files.find(IsAlphaOnly(row) ? "images\\_" + stem + ".png" : "images\\" + stem + ".png");
        std::vector<uint32_t> pixels;
        int pw = 0, ph = 0;
        // An image that is absent or does not decode leaves its tile empty; the position comes
        // from i, so the others do not move up.
        if (file == files.end() || !DecodePng(file->second, pixels, pw, ph))
            continue;
        Canvas picture = Canvas::FromArgb(pixels.data(), pw, ph);
        // Fits the picture into 128 by 128 without ever enlarging it: 512 by 256 gives a factor of
        // 0.25 and a size of 128 by 64.
        float k =
            std::min(1.0f, std::min(float(tile - 8) / picture.Width(), float(tile - 8) / picture.Height()));
        // At least one pixel remains each way: 1024 by 4 scales to 128 by 0.5, which would
        // otherwise be cut to nothing.
        int tw = std::max(1, int(picture.Width() * k)), th = std::max(1, int(picture.Height() * k));
        // Centres the picture in its tile; the 128 by 64 case starts 4 pixels in and 36 down.
        int ox = int(i % cols) * tile + (tile - tw) / 2,
            oy = int(i / cols) * (tile + label) + (tile - th) / 2;
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x) {
                // Takes the nearest source pixel without averaging. The limits keep a rounded-up x
                // / k or y / k from reading past the last column or row.
                const Rgba& p = picture.At(std::min(picture.Width() - 1, int(x / k)),
                                           std::min(picture.Height() - 1, int(y / k)));
                if (p.a > 0) {
                    // Canvas pixels are premultiplied but Blend takes a straight colour, so alpha
                    // is divided out first: red 0.25 at alpha 0.5 becomes 0.5. The test above
                    // avoids dividing by zero.
                    Rgba straight{p.r / p.a, p.g / p.a, p.b / p.a, 1};
                    sheet.Blend(ox + x, oy + y, straight, p.a);
                }
            }
    }
    return EncodePng(sheet.ToArgb(), sheet.Width(), sheet.Height());
}

// Returns false with error set at the first step that fails; waiting is cleared only on success
// and is otherwise left as the caller passed it.
bool BuildDataSet(const BuildOptions& options, std::string& error, std::vector<std::string>& waiting)
{
    const std::string out = options.mOutFolder;
    // Creating the music folder also creates the output folder above it, so this one call covers
    // both.
    if (out.empty() || !CreateDataFolder(out, "music")) {
        error = "cannot create the output folder " + out;
        return false;
    }
    // The lettering is rendered from the DejaVu files; without them every font would come out empty.
    for (Face face : {Face::Sans, Face::Serif, Face::Mono})
        if (!Platform::FileExists(FontFilePath(face))) {
            error = "font file not found: " + FontFilePath(face) +
                    " (install fonts-dejavu-core or pass --fonts=DIR)";
            return false;
        }
    std::vector<std::string> names;
    // Kept until the end, because the contact sheet is made from these same bytes.
    FileMap files = BuildPakFiles(options.mProfile, &names);

    PakWriter pak;
    // Entries are only collected here; the file itself is written by the last step of this
    // function.
    for (auto& [name, bytes] : files)
        if (!pak.AddEntry(name, bytes, 0)) {
            error = pak.GetLastError();
            return false;
        }
    if (options.mWithProperties) {
        const std::string properties = PartnerDocument();
        if (!CreateDataFolder(out, "properties") ||
            !WriteBytes(out + "/properties/partner.xml", ToBytes(properties))) {
            error = "cannot write the properties document";
            return false;
        }
    }

    // Level songs: every tracker module in the music folder is one song group.
    const bool mini = options.mProfile == Profile::Mini;
    const std::vector<SongStyle>& songs = LevelSongs();
    // The mini profile writes only level1.xm, from the first song, so the song list must not be
    // empty.
    for (size_t i = 0; i < (mini ? 1 : songs.size()); ++i)
        if (!WriteBytes(out + "/music/level" + std::to_string(i + 1) + ".xm",
                        WriteXm(BuildLevelSong(songs[i])))) {
            error = "cannot write the level songs";
            return false;
        }
    for (const Track& track : StartupTracks()) {
        // The mini profile renders only the first variant to save length, so a track needs at
        // least one.
        std::vector<int> variants = mini ? std::vector<int>{track.mVariants.front()} : track.mVariants;
        std::vector<float> pcm = RenderSong(track.mStyle, variants);
        // Left as WAV for the build's Ogg encoder step, which replaces each with its .ogg.
        std::string ogg = out + "/music/" + track.mFile;
        // Cuts the last four characters, so mFile has to end in a dot and three letters: title.ogg
        // gives title.wav.
        std::string wav = ogg.substr(0, ogg.size() - 4) + ".wav";
        if (!WriteBytes(wav, WavBytes(pcm, MUSIC_RATE, 1))) {
            error = "cannot write " + wav;
            return false;
        }
    }

    // The definitions, read back by the game's own readers before the build counts them as written.
    Definitions definitions = BuildDefinitions();
    if (!CreateDataFolder(out, "levels") ||
        !WriteBytes(out + "/levels/stages.cfg", ToBytes(definitions.mStages)) ||
        !WriteBytes(out + "/levels/trophy.cfg", ToBytes(definitions.mTrophies))) {
        error = "cannot write the definition files";
        return false;
    }
    // The levels beside their definitions, loose like them.
    for (auto& [path, bytes] : BuildLevelFiles())
        if (!CreateDataFolder(out, path.substr(0, path.rfind('/'))) ||
            !WriteBytes(out + "/" + path, bytes)) {
            error = "cannot write " + path;
            return false;
        }
    // The cast as loose files beside the other definitions, read back the same way.
    if (!CreateDataFolder(out, "characters")) {
        error = "cannot create the characters folder";
        return false;
    }
    for (auto& [path, bytes] : BuildCharacterFiles())
        if (!WriteBytes(out + "/" + path, bytes)) {
            error = "cannot write " + path;
            return false;
        }
    // The level editor's panels, in the folder where the editor also keeps its own files.
    if (!CreateDataFolder(out, "LevelEditor") ||
        !WriteBytes(out + "/" + EditorDefinitions::FILE_NAME, ToBytes(BuildEditorPanels()))) {
        error = "cannot write the editor's panels";
        return false;
    }
    // The checks read from disk, so they have to come after all the loose files above. The first
    // fault found is the one reported, and the later checks are then skipped.
    std::string fault = CheckDefinitions(out);
    if (fault.empty())
        fault = CheckCharacters(out);
    if (fault.empty())
        fault = CheckEditorPanels(out);
    if (!fault.empty()) {
        error = fault;
        return false;
    }

    if (!WriteBytes(out + "/NOTICE.txt", ToBytes(NoticeText()))) {
        error = "cannot write the notice file";
        return false;
    }
    // The path is used as given, not placed under the output folder, and its folder is not created
    // here.
    if (!options.mContactSheet.empty() && !WriteBytes(options.mContactSheet, BuildContactSheet(files))) {
        error = "cannot write the contact sheet " + options.mContactSheet;
        return false;
    }
    // The pak last: the build step treats it as the mark of a finished data set.
    if (!pak.WriteFile(out + "/main.pak")) {
        error = pak.GetLastError();
        return false;
    }
    waiting.clear();
    return true;
}

} // namespace Lumo::DataGen
