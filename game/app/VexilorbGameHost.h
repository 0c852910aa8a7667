#pragma once
#include "game/physics/GameHost.h"

namespace Lumo {

class VexilorbApp;

// What the level objects ask of the application, above any Board: images by path, the 3D renderer, the
// colour-blind sheets, the fireball's crackle and the window's caption. The application installs it when it is made, so every
// Board's host finds it.
class VexilorbGameHost : public GameHost
{
public:
    explicit VexilorbGameHost(VexilorbApp& app) : mApp(app) {}

    SoundInstance* CreateFireballLoop() override;
    ImageMgr* GetImageMgr() override;
    bool Is3DAccelerated() const override;
    bool IsColorBlind() const override;
    void SetWindowCaption(const std::string& caption) override;

private:
    VexilorbApp& mApp;
};

} // namespace Lumo
