#pragma once

namespace Lumo {

// What a dialog's modal wait needs of the application: one step of the main loop (false once the
// loop should stop) and closing a dialog by id (removed and queued for deletion, never deleted
// at once). The application object implements it; without it a wait ends at once.
class DialogHost
{
public:
    virtual bool UpdateAppStep(bool* updated) = 0;
    virtual bool KillDialog(int id) = 0;

protected:
    ~DialogHost() = default;
};

} // namespace Lumo
