#pragma once
#include <string>

namespace Lumo {

class DataSync;

// One line of a high-score list.
struct HighScoreEntry
{
    void Sync(DataSync& sync);

    std::string mName;
    int mScore = 0;
    bool mNew = false; // the entry the latest successful submission added; never stored
};

} // namespace Lumo
