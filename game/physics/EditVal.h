#pragma once
#include <string>

namespace Lumo {

// A property value that is both a text and a number; the other form is made on demand and kept.
class EditVal
{
public:
    EditVal() = default;
    explicit EditVal(double number) { SetNumber(number); }
    explicit EditVal(const std::string& text) { SetString(text); }

    void SetNumber(double number);
    void SetString(const std::string& text);

    // Text that does not start with a number reads as 0.
    double GetNumber() const;
    // A number reads in the "%g" form.
    const std::string& GetString() const;

private:
    mutable bool mTextCurrent = false;
    mutable bool mNumberCurrent = true;
    mutable std::string mText;
    mutable double mNumber = 0.0;
};

} // namespace Lumo
