#pragma once
#include <cstdint>
#include <string>

#include "game/physics/EditValObj.h"

namespace Lumo {

// The level editor's settings that its global properties edit in place.
struct GlobalEditSettings
{
    int32_t mGridX = 0;
    int32_t mGridY = 0;
    int32_t mGridWidth = 20;
    int32_t mGridHeight = 20;
    float mZoom = 1.0f;
    float mBrickRadius = 0.0f;
    float mBrickAngle = 0.0f;
    float mBrickLeftAngle = 0.0f;
    float mBrickRightAngle = 0.0f;
    float mBrickThickness = 0.0f;
    float mBrickRotation = 0.0f;
    int32_t mBrickSubdiv = 0;
    int32_t mBrickType = 0;
};

// What the global properties need of the level editor and its board; the editor implements it.
class GlobalEditHost
{
public:
    virtual ~GlobalEditHost() = default;
    virtual GlobalEditSettings& GetGlobalEditSettings() = 0;
    virtual int32_t GetDisplayFlags() const = 0;
    virtual void SetDisplayFlags(int32_t flags) = 0;
    virtual int32_t GetSelectFlags() const = 0;
    virtual void SetSelectFlags(int32_t flags) = 0;
    // Objects of the board whose edit flags contain the mask, leaving out those selected while placing.
    virtual int32_t CountObjectsWithEditFlags(int32_t mask) const = 0;
};

// The editor's global values by key ("grid_x", "brickdef_radius", "display_flags", "count_pegs" ...).
class GlobalEditVal : public EditValObj
{
public:
    explicit GlobalEditVal(GlobalEditHost* editor) : mEditor(editor) {}

    bool HandleEditVal(const std::string& key, bool set) override;

private:
    bool HandleGridSize(bool set);
    bool HandleCount(const std::string& key, bool set);

    GlobalEditHost* mEditor;
};

} // namespace Lumo
