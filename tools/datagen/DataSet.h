#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/datagen/ResourceRows.h"

// The game's whole data set, written into one folder: main.pak (images, sounds, fonts and the manifest),
// the music folder (start-up tracks as WAV until the build's encoder step turns them into Ogg), and the
// notice file.
namespace Lumo::DataGen {

enum class Profile
{
    Full,
    Mini
};

struct BuildOptions
{
    std::string mOutFolder;
    Profile mProfile = Profile::Full;
    std::string mContactSheet;    // PNG path, empty for none
    bool mWithProperties = false; // also write an unsigned properties document
};

// The size an image row is drawn at in the profile (the mini profile shrinks pictures whose size nothing
// computes with).
void ImageSize(const Row& row, Profile profile, int& width, int& height);

// Path of a resource inside the data set, as the manifest names it ("images\\ball"); fonts name their
// description file.
std::string ResourcePath(const Row& row);
// Whether the image is shipped as an alpha file alone ("_name.png").
bool IsAlphaOnly(const Row& row);

std::string BuildManifest();

// Files of the pak, by stored name ("images\\ball.png"), in a fixed order; with groups, only the resources of
// those groups (and the whole manifest).
using FileMap = std::map<std::string, std::vector<uint8_t>>;
FileMap BuildPakFiles(Profile profile, std::vector<std::string>* contactNames = nullptr,
                      const std::vector<std::string>* groups = nullptr);

bool BuildDataSet(const BuildOptions& options, std::string& error, std::vector<std::string>& waiting);

// The notice file beside the data set (what made it, the fonts' licence) and the unsigned partner
// properties document of --with-properties.
std::string NoticeText();
std::string PartnerDocument();

// A PNG of every image of the pak files, in id order, each fitted into a labelled tile.
std::vector<uint8_t> BuildContactSheet(const FileMap& files);

} // namespace Lumo::DataGen
