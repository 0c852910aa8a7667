#pragma once
#include <string>

namespace Lumo {

// Told the entered text of an edit field; may veto keys, characters and whole texts.
class EditListener
{
public:
    virtual void EditTextEntered(int, const std::string&) {}
    virtual bool AllowKey(int, int) { return true; }
    virtual bool AllowChar(int, char) { return true; }
    virtual bool AllowText(int, const std::string&) { return true; }

protected:
    ~EditListener() = default;
};

} // namespace Lumo
