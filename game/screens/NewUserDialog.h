#pragma once
#include <memory>
#include <string>

#include "game/screens/VexilDialog.h"
#include "widgets/EditListener.h"

namespace Lumo {

class EditWidget;
class LumoAppBase;
class VexilButton;

// Asks for a new player's name (on a certificate that gets an "approved" stamp) or for a profile's new
// name.
class NewUserDialog : public VexilDialog, public EditListener
{
public:
    static constexpr int NEW_USER_ID = 10;
    static constexpr int RENAME_USER_ID = 20;

    NewUserDialog(bool rename, LumoAppBase* app, bool certificate, bool cancelAllowed);
    ~NewUserDialog() override;

    using VexilDialog::DrawOverlay;
    using VexilDialog::Resize;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Update() override;
    void Draw(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    void DrawOverlay(Graphics* g) override;
    int GetPreferredHeight(int width) override;
    bool IsCertificate() const override { return mCertificate; }

    void EditTextEntered(int id, const std::string& text) override;
    bool AllowKey(int, int) override { return true; }
    bool AllowChar(int id, char c) override;
    bool AllowText(int id, const std::string& text) override;

    void SetName(const std::string& name);
    std::string GetCleanName() const;
    // Stamps the certificate; it closes itself a little later.
    void Finish();
    // The stamp's scale at the present counter.
    float StampScale() const;

    LumoAppBase* mApp;
    std::unique_ptr<EditWidget> mEditWidget;
    std::unique_ptr<VexilButton> mCertificateOk;
    bool mCertificate;
    std::string mDateText;
    int mStampCounter = 0;
};

} // namespace Lumo
