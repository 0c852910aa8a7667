#pragma once
#include <string>

// The game's named resource handles and their binding to the resource manager, generated from the same
// table (ResourceTable.inc) that the data-set builder writes the manifest from.
namespace Lumo {

class Font;
class Image;
class MemoryImage;
class ResourceManager;

// Resource ids, numbered in manifest order: IMAGE_BALL_ID is the id of the handle IMAGE_BALL.
enum ResourceId
{
#define RES_IMAGE(id, ...) id##_ID,
#define RES_SOUND(id, ...) id##_ID,
#define RES_FONT(id, ...) id##_ID,
#include "game/data/ResourceTable.inc"
#undef RES_IMAGE
#undef RES_SOUND
#undef RES_FONT
    RESOURCE_ID_MAX
};

// The handles: an image (null until bound), a font (null until bound), or a sound manager id (-1 until
// bound).
#define RES_IMAGE(id, ...) extern Image* id;
#define RES_SOUND(id, ...) extern int id;
#define RES_FONT(id, ...) extern Font* id;
#include "game/data/ResourceTable.inc"
#undef RES_IMAGE
#undef RES_SOUND
#undef RES_FONT

// Binds the group's handles in byte order of their names; false at the first missing resource, whose
// handle and the later ones keep their values.
bool ExtractInitResources(ResourceManager* manager);
bool ExtractLoadResources(ResourceManager* manager);
bool ExtractLoadingThreadResources(ResourceManager* manager);
bool ExtractInterfaceResources(ResourceManager* manager);
bool ExtractIPResources(ResourceManager* manager);
bool ExtractMainMenuResources(ResourceManager* manager);
bool ExtractLevelSelectResources(ResourceManager* manager);
bool ExtractHelpResources(ResourceManager* manager);
bool ExtractGameResources(ResourceManager* manager);
bool ExtractDialogResources(ResourceManager* manager);
bool ExtractTrophyResources(ResourceManager* manager);
bool ExtractCharacterResources(ResourceManager* manager);
bool ExtractStoryResources(ResourceManager* manager);
bool ExtractAdventureResources(ResourceManager* manager);
bool ExtractUpsellResources(ResourceManager* manager);
// The binding of the group named exactly so (letter case included); false for any other name.
bool ExtractResourcesByName(ResourceManager* manager, const std::string& group);

// Fetches the id's image without failing, stores it (null when absent) in the handle and returns it.
Image* LoadImageById(ResourceManager* manager, int id);
// The manager's resource of the id takes the image, and so does the handle; false when the manager does
// not declare the id (the handle is set all the same).
bool ReplaceImageById(ResourceManager* manager, int id, MemoryImage* image);
// The handle of an image or font id (an Image* or a Font*); null for sound ids and ids out of range.
void* GetImageById(int id);
// The id's name; "" outside 0..RESOURCE_ID_MAX - 1.
const char* GetResourceIdName(int id);

} // namespace Lumo
