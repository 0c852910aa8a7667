/*
 * Defines the shared, default-constructed empty image that the header declares.
 */
#include "graphics/ImageConstants.h"

#include "graphics/Image.h"

namespace Lumo {

Image gEmptyImage;

} // namespace Lumo
