/*
 * Defines the global resource handles that the resource table lists and fills them from a
 * ResourceManager, a group at a time or one image by id. The table is expanded twice here: first
 * into the variables, then into ID_TABLE, which keeps the name, group, kind and address of each
 * handle at the index of its id. The Extract functions share BindGroup, which writes through those
 * addresses, and GROUP_BINDINGS leads from a group's name to its function. The functions that take
 * an id use the same addresses, so a change made there shows in code that uses the global by name.
 */
#include "game/data/ResourceBindings.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/ResourceManager.h"
#include "graphics/Font.h"
#include "graphics/MemoryImage.h"
#include "widgets/Slider.h"

namespace Lumo {

// The slider thumb's handle belongs to the widgets, which define it; every other handle is defined here.
#define IMAGE_DLG_SLIDERORB gSliderOrbDefinedByTheWidgets
// The argument is macro-expanded before it lands here, so a row for IMAGE_DLG_SLIDERORB defines a
// spare variable under the replacement name instead of a second copy of the widgets' handle. The
// replacement must be undefined again before ID_TABLE is built, or &id would give the spare's
// address and binding would miss the real handle.
#define RES_IMAGE(id, ...) Image* id = nullptr;
#define RES_SOUND(id, ...) int id = -1;
#define RES_FONT(id, ...) Font* id = nullptr;
#include "game/data/ResourceTable.inc"
#undef RES_IMAGE
#undef RES_SOUND
#undef RES_FONT
#undef IMAGE_DLG_SLIDERORB

namespace {

enum class HandleKind
{
    Image,
    Sound,
    Font
};

// The handle's address is stored without its type, so mKind alone decides which pointer type it
// may be cast back to.
struct IdEntry
{
    const char* mName;
    const char* mGroup;
    HandleKind mKind;
    void* mHandle; // Image**, int* or Font**
};

const IdEntry ID_TABLE[] = {
#define RES_IMAGE(id, group, ...) {#id, group, HandleKind::Image, &id},
#define RES_SOUND(id, group, ...) {#id, group, HandleKind::Sound, &id},
#define RES_FONT(id, group, ...) {#id, group, HandleKind::Font, &id},
#include "game/data/ResourceTable.inc"
#undef RES_IMAGE
#undef RES_SOUND
#undef RES_FONT
};
// This compares only the counts. That ID_TABLE[id] is the row of that id comes from the enum and
// the array expanding the same table in the same order.
static_assert(sizeof(ID_TABLE) / sizeof(ID_TABLE[0]) == RESOURCE_ID_MAX);

bool ValidId(int id)
{
    return id >= 0 && id < RESOURCE_ID_MAX;
}

// The group's ids in ascending byte order of their names.
std::vector<int> GroupIdsByName(const char* group)
{
    std::vector<int> ids;
    // An unknown group matches no row and gives an empty list.
    for (int id = 0; id < RESOURCE_ID_MAX; ++id)
        if (std::strcmp(ID_TABLE[id].mGroup, group) == 0)
            ids.push_back(id);
    std::sort(ids.begin(), ids.end(),
              [](int a, int b) { return std::strcmp(ID_TABLE[a].mName, ID_TABLE[b].mName) < 0; });
    return ids;
}

// Success means that nothing was missing, so a group without rows also returns true. Handles bound
// before a failure keep their new values; nothing is rolled back.
bool BindGroup(ResourceManager* manager, const char* group)
{
    try {
        for (int id : GroupIdsByName(group)) {
            const IdEntry& entry = ID_TABLE[id];
            switch (entry.mKind) {
            // The getter throws before the assignment takes place, which is why the handle of a
            // missing resource keeps its old value.
            case HandleKind::Image:
                *static_cast<Image**>(entry.mHandle) = manager->GetImageThrow(entry.mName).GetImage();
                break;
            case HandleKind::Sound:
                *static_cast<int*>(entry.mHandle) = manager->GetSoundThrow(entry.mName);
                break;
            case HandleKind::Font:
                *static_cast<Font**>(entry.mHandle) = manager->GetFontThrow(entry.mName);
                break;
            }
        }
    } catch (const ResourceManagerException&) {
        return false;
    }
    return true;
}

struct GroupBinding
{
    const char* mName;
    bool (*mBind)(ResourceManager*);
};

// The functions are already declared in the header, so the table can point at them ahead of their
// definitions. A new group needs a row here as well as its function, or ExtractResourcesByName
// will not find it.
const GroupBinding GROUP_BINDINGS[] = {
    {"Init", ExtractInitResources},
    {"Load", ExtractLoadResources},
    {"LoadingThread", ExtractLoadingThreadResources},
    {"Interface", ExtractInterfaceResources},
    {"IP", ExtractIPResources},
    {"MainMenu", ExtractMainMenuResources},
    {"LevelSelect", ExtractLevelSelectResources},
    {"Help", ExtractHelpResources},
    {"Game", ExtractGameResources},
    {"Dialog", ExtractDialogResources},
    {"Trophy", ExtractTrophyResources},
    {"Character", ExtractCharacterResources},
    {"Story", ExtractStoryResources},
    {"Adventure", ExtractAdventureResources},
    {"Upsell", ExtractUpsellResources},
};

} // namespace

// This and the functions after it differ only in the group name they pass. It is compared with
// strcmp against the table's group text, so a misspelt name would bind nothing and still report
// success.
bool ExtractInitResources(ResourceManager* manager)
{
    return BindGroup(manager, "Init");
}
bool ExtractLoadResources(ResourceManager* manager)
{
    return BindGroup(manager, "Load");
}
bool ExtractLoadingThreadResources(ResourceManager* manager)
{
    return BindGroup(manager, "LoadingThread");
}
bool ExtractInterfaceResources(ResourceManager* manager)
{
    return BindGroup(manager, "Interface");
}
bool ExtractIPResources(ResourceManager* manager)
{
    return BindGroup(manager, "IP");
}
bool ExtractMainMenuResources(ResourceManager* manager)
{
    return BindGroup(manager, "MainMenu");
}
bool ExtractLevelSelectResources(ResourceManager* manager)
{
    return BindGroup(manager, "LevelSelect");
}
bool ExtractHelpResources(ResourceManager* manager)
{
    return BindGroup(manager, "Help");
}
bool ExtractGameResources(ResourceManager* manager)
{
    return BindGroup(manager, "Game");
}
bool ExtractDialogResources(ResourceManager* manager)
{
    return BindGroup(manager, "Dialog");
}
bool ExtractTrophyResources(ResourceManager* manager)
{
    return BindGroup(manager, "Trophy");
}
bool ExtractCharacterResources(ResourceManager* manager)
{
    return BindGroup(manager, "Character");
}
bool ExtractStoryResources(ResourceManager* manager)
{
    return BindGroup(manager, "Story");
}
bool ExtractAdventureResources(ResourceManager* manager)
{
    return BindGroup(manager, "Adventure");
}
bool ExtractUpsellResources(ResourceManager* manager)
{
    return BindGroup(manager, "Upsell");
}

bool ExtractResourcesByName(ResourceManager* manager, const std::string& group)
{
    for (const GroupBinding& binding : GROUP_BINDINGS)
        if (group == binding.mName)
            return binding.mBind(manager);
    return false;
}

// An id of another kind returns null and leaves its handle alone, while an absent image overwrites
// an earlier binding with null.
Image* LoadImageById(ResourceManager* manager, int id)
{
    if (!ValidId(id) || ID_TABLE[id].mKind != HandleKind::Image)
        return nullptr;
    Image* image = manager->GetImage(ID_TABLE[id].mName).GetImage();
    *static_cast<Image**>(ID_TABLE[id].mHandle) = image;
    return image;
}

bool ReplaceImageById(ResourceManager* manager, int id, MemoryImage* image)
{
    if (!ValidId(id) || ID_TABLE[id].mKind != HandleKind::Image)
        return false;
    // The handle is set whatever the manager answers. False therefore has two meanings: a bad id,
    // where nothing changed, or a name the manager refused, where the handle already holds the new
    // image.
    bool replaced = manager->ReplaceImage(ID_TABLE[id].mName, image);
    *static_cast<Image**>(ID_TABLE[id].mHandle) = image;
    return replaced;
}

// The result is the pointer held in the handle, not the handle's address, so it is also null while
// the resource is unbound. The caller must know whether the id is an image or a font before
// casting it back.
void* GetImageById(int id)
{
    if (!ValidId(id))
        return nullptr;
    switch (ID_TABLE[id].mKind) {
    case HandleKind::Image:
        return *static_cast<Image**>(ID_TABLE[id].mHandle);
    case HandleKind::Font:
        return *static_cast<Font**>(ID_TABLE[id].mHandle);
    // A sound handle is an int, so there is no pointer to return.
    default:
        return nullptr;
    }
}

const char* GetResourceIdName(int id)
{
    return ValidId(id) ? ID_TABLE[id].mName : "";
}

} // namespace Lumo
