#pragma once
#include <memory>
#include <string>

#include "game/screens/VexilDialog.h"
#include "widgets/EditListener.h"

namespace Lumo {

class EditWidget;

// Runs of blanks become one, leading blanks go, then one trailing blank is removed.
std::string CleanEnteredText(const std::string& text);

// The one-line text entry of the game: names (letters, digits, blanks) or file names.
class EditDialog : public VexilDialog, public EditListener
{
public:
    EditDialog(int id, const std::string& header, bool nameMode);
    ~EditDialog() override;

    using VexilDialog::Resize;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    int GetPreferredHeight(int width) override;

    void EditTextEntered(int id, const std::string& text) override;
    bool AllowKey(int, int) override { return true; }
    bool AllowChar(int id, char c) override;
    bool AllowText(int id, const std::string& text) override;

    void SetText(const std::string& text);
    std::string GetText() const;
    std::string GetCleanText() const { return CleanEnteredText(GetText()); }

    std::unique_ptr<EditWidget> mEditWidget;
    bool mNameMode;
};

} // namespace Lumo
