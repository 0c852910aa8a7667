/*
 * Expands the resource list into one table of image, sound and font rows, and derives group names
 * and file stems from it. The list is included once, with three macros that each turn an entry
 * into a filled row. The table and the group list are each built on first use and then shared by
 * reference, the groups being read from the finished table.
 */
#include "tools/datagen/ResourceRows.h"

#include <cstring>

namespace Lumo::DataGen {

namespace {

std::vector<Row> MakeRows()
{
    std::vector<Row> rows;
    // The id is the row's position, taken before the push: the first row gets 0 and the third gets
    // 2. Reordering the list therefore renumbers the rows.
    auto add = [&rows](Row row) {
        row.mId = static_cast<int>(rows.size());
        rows.push_back(row);
    };
// The id token becomes the name string, so it is spelled just as in the list. The braces give each
// entry a fresh Row, and fields not set here keep whatever Row starts with. A painter missing from
// the enum stops the build.
#define RES_IMAGE(id, group, w, h, r, c, painter, colour, text)                                              \
    {                                                                                                        \
        Row row;                                                                                             \
        row.mName = #id;                                                                                     \
        row.mGroup = group;                                                                                  \
        row.mKind = Kind::Image;                                                                             \
        row.mWidth = w;                                                                                      \
        row.mHeight = h;                                                                                     \
        row.mRows = r;                                                                                       \
        row.mCols = c;                                                                                       \
        row.mPainter = Painter::painter;                                                                     \
        row.mColour = colour;                                                                                \
        row.mText = text;                                                                                    \
        add(row);                                                                                            \
    }
// Sound entries fill the recipe, pitch and length, and share the numbering with images and fonts
// because they go through the same add.
#define RES_SOUND(id, group, recipe, hz, ms)                                                                 \
    {                                                                                                        \
        Row row;                                                                                             \
        row.mName = #id;                                                                                     \
        row.mGroup = group;                                                                                  \
        row.mKind = Kind::Sound;                                                                             \
        row.mRecipe = Recipe::recipe;                                                                        \
        row.mHertz = hz;                                                                                     \
        row.mMillis = ms;                                                                                    \
        add(row);                                                                                            \
    }
// The face and style are pasted after their enum names, so the list gives them unqualified.
#define RES_FONT(id, group, face, px, style)                                                                 \
    {                                                                                                        \
        Row row;                                                                                             \
        row.mName = #id;                                                                                     \
        row.mGroup = group;                                                                                  \
        row.mKind = Kind::Font;                                                                              \
        row.mFace = Face::face;                                                                              \
        row.mPixels = px;                                                                                    \
        row.mStyle = FontStyle::style;                                                                       \
        add(row);                                                                                            \
    }
#include "game/data/ResourceTable.inc"
#undef RES_IMAGE
#undef RES_SOUND
#undef RES_FONT
    return rows;
}

} // namespace

// The static is filled on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<Row>& GetRows()
{
    static const std::vector<Row> rows = MakeRows();
    return rows;
}

// Lists group names in table order. Each row is compared only with the last name added, so rows of
// groups A, A, B give A, B, but A, B, A gives A twice. A group's rows must stay together for its
// name to appear once.
const std::vector<std::string>& GetGroups()
{
    static const std::vector<std::string> groups = [] {
        std::vector<std::string> out;
        for (const Row& row : GetRows())
            if (out.empty() || out.back() != row.mGroup)
                out.push_back(row.mGroup);
        return out;
    }();
    return groups;
}

// RES_PAINTERS applies X to each painter, producing one case that returns the enumerator's own
// spelling. A painter added to that list gets its name here without further edits.
const char* PainterName(Painter painter)
{
    switch (painter) {
#define X(name)                                                                                              \
    case Painter::name:                                                                                      \
        return #name;
        RES_PAINTERS
#undef X
    }
    // Reached only for a value that has no case above.
    return "";
}

// Drops the kind prefix and lowercases the rest: IMAGE_MENU_BACK gives menu_back. Since the kind
// is lost, IMAGE_MENU and SOUND_MENU share the stem menu, and callers need something else to tell
// them apart.
std::string FileStem(const Row& row)
{
    const char* name = row.mName;
    // Stops at the first match, so at most one prefix goes; a name with none of them is kept
    // whole.
    for (const char* prefix : {"IMAGE_", "SOUND_", "FONT_"})
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) {
            name += std::strlen(prefix);
            break;
        }
    std::string stem;
    // Only A to Z change, whatever the locale; digits and underscores pass through.
    for (const char* p = name; *p; ++p)
        stem += (*p >= 'A' && *p <= 'Z') ? char(*p - 'A' + 'a') : *p;
    return stem;
}

} // namespace Lumo::DataGen
