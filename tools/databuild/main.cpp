// databuild: writes the game's whole data set into a folder.
//
//   databuild OUT [--profile=full|mini] [--contact-sheet=FILE.png] [--fonts=DIR] [--with-properties]
#include <cstdio>
#include <string>

#include "tools/datagen/DataSet.h"
#include "tools/datagen/TextMask.h"

namespace {

// Returns the exit code for a bad command line, so main can return the call directly; a failed
// build exits with 1 instead.
int Usage()
{
    std::fprintf(stderr, "usage: databuild OUT [--profile=full|mini] [--contact-sheet=FILE.png] [--fonts=DIR]"
                         " [--with-properties]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Lumo::DataGen::BuildOptions options;
    for (int i = 1; i < argc; ++i) {
        // The rfind calls with position 0 match only at the start of the argument, and the substr
        // offsets 16 and 8 are the lengths of the two prefixes. An unknown option, an empty
        // argument or a second folder ends in the usage text.
        std::string arg = argv[i];
        if (arg == "--profile=full")
            options.mProfile = Lumo::DataGen::Profile::Full;
        else if (arg == "--profile=mini")
            options.mProfile = Lumo::DataGen::Profile::Mini;
        else if (arg.rfind("--contact-sheet=", 0) == 0)
            options.mContactSheet = arg.substr(16);
        else if (arg.rfind("--fonts=", 0) == 0)
            Lumo::DataGen::SetFontFolder(arg.substr(8));
        else if (arg == "--with-properties")
            options.mWithProperties = true;
        else if (!arg.empty() && arg[0] != '-' && options.mOutFolder.empty())
            options.mOutFolder = arg;
        else
            return Usage();
    }
    // Checked after the loop because the folder may stand before or after the options.
    if (options.mOutFolder.empty())
        return Usage();
    std::string error;
    std::vector<std::string> waiting;
    if (!Lumo::DataGen::BuildDataSet(options, error, waiting)) {
        std::fprintf(stderr, "databuild: %s\n", error.c_str());
        return 1;
    }
    std::printf("databuild: wrote the data set to %s\n", options.mOutFolder.c_str());
    // Files still waiting are only reported; the exit code stays 0.
    for (const std::string& file : waiting)
        std::printf("databuild: not yet written: %s\n", file.c_str());
    return 0;
}
