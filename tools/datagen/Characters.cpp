/*
 * Paints a table of characters into stacked head-turn pictures and writes the definition text that
 * points at them. The table drives it all: its entries give the file stems, the texts and, by
 * position, the colour of each head. The builder returns everything in memory as bytes keyed by
 * relative path, and painter and definition text take the eye positions from one shared function,
 * so they agree. Once the caller has written those files to disk, the check at the end reads them
 * back and compares the number of characters with the table.
 */
#include "tools/datagen/Characters.h"

#include "game/board/CharacterMgr.h"
#include "tools/datagen/Painters.h"
#include "tools/datagen/PngBytes.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace Lumo::DataGen {

namespace {

// The description and tip are put between quotes without any escaping, so they have to stay free
// of double quotes.
struct CastMember
{
    // Also lower-cased into the file stem, so two names that differ only in case would overwrite
    // each other's pictures.
    const char* mName;
    // Written without quotes after Powerup, so it has to be spelled the way the definition reader
    // expects.
    const char* mPower;
    const char* mDesc;
    const char* mTip;
};

// Record order; the first has the guide, whose sound is also the first character's pick sound.
const CastMember CAST[] = {
    {"Tamble", "Guide", "A young wizard who sees where every ball will go.",
     "Follow the line: it shows the bounce."},
    {"Glimmix", "SpaceBlast", "A starry sprite whose green pegs burst like comets.",
     "Green pegs near orange ones are gold."},
    {"Kaldrin", "Multiball", "A knight who never rides alone: one ball becomes two.",
     "Two balls clear twice the pegs."},
    {"Noctra", "Pyramid", "An owl of the night who builds a wider bucket.",
     "A wide bucket forgives a wild shot."},
    {"Brindle", "SpookyBall", "A ghostly cat: a lost ball comes back from the top.",
     "Aim low: the ball returns once."},
    {"Oswick", "Flippers", "A tinkerer who bolts flippers onto the bottom of the board.",
     "Click to flip and save the ball."},
    {"Pellamy", "ZenBall", "A calm monk who finds the best shot for you.", "Let the ball find its own way."},
    {"Zorvath", "Fireball", "A dragon whose ball burns through everything.",
     "A fiery ball never bounces off."},
    {"Quibble", "ChainLightning", "A storm sprite whose ball jumps from peg to peg.",
     "The bolt follows the rod."},
    {"Marrow", "LuckySpin", "A gambler who spins for a prize.", "Luck comes to those who spin."},
    {"Vesper", "TimeBomb", "A sapper who sets off her ball with a click.", "Click to blow the ball up."},
};

constexpr int FRAME_W = 84;
constexpr int FRAME_H = 84;
// Frames lie one below the other, so a sheet is 84 wide and 252 high. The turn offsets treat frame
// 1 as the middle, so another count would no longer be symmetric.
constexpr int FRAMES = 3;
// The head covers x 8 to 76 and y 12 to 80, which keeps its soft edge inside the frame and out of
// its neighbours.
constexpr float HEAD_X = 42, HEAD_Y = 46, HEAD_R = 34;
constexpr float EYE_Y = 40, EYE_GAP = 12, EYE_R = 8;

std::string Stem(const char* name)
{
    std::string stem;
    // std::tolower is undefined for negative values, hence the cast to unsigned char first.
    for (const char* p = name; *p; ++p)
        stem += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return stem;
}

float Coverage(float distance)
{
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

// Alpha comes first and the colour stays straight, not multiplied by it. Values outside 0..1 are
// clamped before rounding, so 0.15 becomes 38 and 1.2 becomes 255.
uint32_t Pack(float a, float r, float g, float b)
{
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Gives x 25 and 49 in frame 0, 30 and 54 in frame 1, 35 and 59 in frame 2.
float EyeX(int frame, int eye)
{
    // The head turns: the middle frame looks ahead, the first to the left, the last to the right.
    return HEAD_X + (eye == 0 ? -EYE_GAP : EYE_GAP) + 5.0f * (frame - 1);
}

// The three sheets have the same size and layout, so one index addresses the same pixel in each.
struct Pictures
{
    std::vector<uint32_t> image, mask, mask2;
};

Pictures Paint(int n)
{
    Pictures p;
    const size_t count = size_t(FRAME_W) * FRAME_H * FRAMES;
    p.image.assign(count, 0);
    // Both masks start opaque white, and pixels outside the head are skipped below, so they keep
    // that value.
    p.mask.assign(count, 0xFFFFFFFF);
    p.mask2.assign(count, 0xFFFFFFFF);
    uint32_t hue = CharacterHue(n);
    float hr = ((hue >> 16) & 255) / 255.0f, hg = ((hue >> 8) & 255) / 255.0f, hb = (hue & 255) / 255.0f;
    for (int f = 0; f < FRAMES; ++f)
        for (int y = 0; y < FRAME_H; ++y)
            for (int x = 0; x < FRAME_W; ++x) {
                size_t at = size_t(f * FRAME_H + y) * FRAME_W + x;
                // Distances are measured from pixel centres, which keeps the shapes symmetric.
                float px = x + 0.5f, py = y + 0.5f;
                float head = std::hypot(px - HEAD_X, py - HEAD_Y) - HEAD_R;
                float cover = Coverage(head);
                if (cover <= 0)
                    continue;
                // Light from the top left, a lighter face and a smile that turns with the eyes.
                float light =
                    0.75f + 0.35f * std::clamp(((HEAD_X - px) + (HEAD_Y - py)) / (2 * HEAD_R), -1.0f, 1.0f);
                float r = hr * light, g = hg * light, b = hb * light;
                float faceX = HEAD_X + 5.0f * (f - 1);
                // An ellipse 25.3 wide and 22 high from its centre, six pixels below the head's;
                // it moves the colour up to 45% towards white.
                float face = std::hypot((px - faceX) / 1.15f, py - HEAD_Y - 6) - 22;
                float faceCover = Coverage(face) * 0.45f;
                r += (1 - r) * faceCover;
                g += (1 - g) * faceCover;
                b += (1 - b) * faceCover;
                // Distance from a circle of radius 14; the test on py keeps only its lower arc,
                // which makes the smile.
                float smile = std::fabs(std::hypot(px - faceX, py - (HEAD_Y + 2)) - 14);
                if (py > HEAD_Y + 8 && smile < 1.6f)
                    r = g = b = 0.15f;
                float eyeCover = 0, holeCover = 0;
                for (int e = 0; e < 2; ++e) {
                    float d = std::hypot(px - EyeX(f, e), py - EYE_Y);
                    eyeCover = std::max(eyeCover, Coverage(d - EYE_R));
                    // The hole is 1.5 pixels smaller than the eye, so the pupil shows only inside
                    // the dark rim.
                    holeCover = std::max(holeCover, Coverage(d - (EYE_R - 1.5f)));
                    if (std::fabs(d - EYE_R) < 1.0f)
                        r = g = b = 0.1f; // the eye's rim
                }
                if (eyeCover > 0 && holeCover >= 1) {
                    r = g = b = 1.0f;
                }
                // The head's soft edge goes into alpha alone; the colour is not darkened by it.
                p.image[at] = Pack(cover, r, g, b);
                // Inside the head the mask is translucent; the eye whites are holes the pupils show through.
                float maskAlpha = holeCover > 0 ? (1 - holeCover) * (254.0f / 255) : 254.0f / 255;
                // Gives 254 inside the head and falls to 0 in the middle of an eye, against 255
                // outside.
                p.mask[at] = Pack(maskAlpha, 1, 1, 1);
                if (holeCover > 0)
                    p.mask2[at] = Pack(0.15f, 1, 1, 1);
            }
    return p;
}

std::vector<uint8_t> Png(const std::vector<uint32_t>& pixels, int w, int h)
{
    return EncodePng(pixels, w, h);
}

std::string Definitions()
{
    std::string s = "// The cast: three head-turn frames each, pupils that follow the aim, one power each.\n";
    for (int n = 0; n < int(std::size(CAST)); ++n) {
        const CastMember& c = CAST[n];
        std::string stem = Stem(c.mName);
        s += "Character \"" + std::string(c.mName) + "\" {\n";
        s += "  image: " + stem + ", " + std::to_string(FRAMES) + ";\n";
        s += "  eyeimage: pupil;\n";
        // Eye lines give each frame's eyes in the coordinates of the whole picture.
        for (int f = 0; f < FRAMES; ++f)
            s += "  eyes: " + std::to_string(int(EyeX(f, 0))) + ", " +
                 std::to_string(int(EYE_Y) + f * FRAME_H) + ", " + std::to_string(int(EyeX(f, 1))) + ", " +
                 std::to_string(int(EYE_Y) + f * FRAME_H) + ";\n";
        s += "  Powerup: " + std::string(c.mPower) + ";\n";
        s += "  desc: \"" + std::string(c.mDesc) + "\";\n";
        s += "  tip: \"" + std::string(c.mTip) + "\";\n";
        s += "  TrophyWin: \"" + std::string(c.mName) + " won this one!\";\n";
        s += "  TrophyWinAdventure: \"" + std::string(c.mName) + " finished the adventure!\";\n";
        s += "  TrophyWinAce: \"" + std::string(c.mName) + " aced every level!\";\n";
        s += "  TrophyWinAllClear: \"" + std::string(c.mName) + " cleared every peg!\";\n";
        s += "  TrophyWinChallenge: \"" + std::string(c.mName) + " met the challenge!\";\n";
        s += "  TrophyIdle: \"Ready when you are.\";\n";
        s += "}\n";
    }
    return s;
}

} // namespace

std::map<std::string, std::vector<uint8_t>> BuildCharacterFiles()
{
    std::map<std::string, std::vector<uint8_t>> files;
    for (int n = 0; n < int(std::size(CAST)); ++n) {
        // The same Stem call names the image in the definition text, so both must change together.
        std::string stem = "characters/" + Stem(CAST[n].mName);
        Pictures p = Paint(n);
        files[stem + ".png"] = Png(p.image, FRAME_W, FRAME_H * FRAMES);
        files[stem + "mask.png"] = Png(p.mask, FRAME_W, FRAME_H * FRAMES);
        files[stem + "mask2.png"] = Png(p.mask2, FRAME_W, FRAME_H * FRAMES);
    }
    const int pupil = 6;
    std::vector<uint32_t> dot(pupil * pupil, 0);
    for (int y = 0; y < pupil; ++y)
        for (int x = 0; x < pupil; ++x) {
            // The dot has radius 3 around (3, 3): a corner pixel lies 3.54 away and stays
            // transparent, while the middle ones are solid.
            float cover =
                Coverage(std::hypot(x + 0.5f - pupil / 2.0f, y + 0.5f - pupil / 2.0f) - pupil / 2.0f);
            dot[y * pupil + x] = Pack(cover, 0.08f, 0.06f, 0.12f);
        }
    files["characters/pupil.png"] = Png(dot, pupil, pupil);
    std::string text = Definitions();
    files["characters/characters.cfg"] = std::vector<uint8_t>(text.begin(), text.end());
    return files;
}

// The definitions name pictures by relative path, so the data-set folder is put in front before
// the base class loads them.
MemoryImage* FolderPictures::LoadImage(const std::string& path)
{
    return CharacterImageHost::LoadImage(mFolder + "/" + path);
}

std::string CheckCharacters(const std::string& folder)
{
    // Declared before the manager that receives its address, so it is destroyed after it.
    FolderPictures pictures(folder);
    CharacterMgr cast(&pictures);
    if (!cast.ReadFile(folder + "/" + CharacterMgr::DEFINITION_FILE))
        return "characters/characters.cfg: " + cast.GetLastError();
    // A read can succeed and still yield fewer or more characters than were written; the count
    // catches that.
    if (cast.GetCount() != int(std::size(CAST)))
        return "characters/characters.cfg: " + std::to_string(cast.GetCount()) + " characters read";
    return "";
}

} // namespace Lumo::DataGen
