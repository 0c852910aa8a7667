#pragma once
#include "foundation/FileDialog.h"

namespace Lumo {

// The application's file dialog: shown under the application's pop-up handling, and passed through the
// input recorder, so a recorded run replays the answer without showing anything.
class LumoFileDialog : public FileDialog
{
public:
    using FileDialog::FileDialog;
    bool DoDialog(void* owner = nullptr) override;
    void* GetOwnerWindow() override;

protected:
    // The dialog itself; tests answer it.
    virtual bool RunDialog(void* owner) { return FileDialog::DoDialog(owner); }
};

} // namespace Lumo
