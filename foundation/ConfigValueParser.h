#pragma once
#include <string>

namespace Lumo {

// Removes blanks, tabs, carriage returns and line feeds from both ends (the set a ".cfg" value is trimmed
// of).
std::string TrimValueBlanks(const std::string& text);

// Reads the pieces of one ".cfg" value: integers, numbers, booleans, strings and running text.
class ConfigValueParser
{
public:
    ConfigValueParser() = default;
    explicit ConfigValueParser(const std::string& text) { SetText(text); }

    // Starts over on a copy of the text; the throw flag is kept.
    void SetText(const std::string& text);

    void SkipWhite();
    char PeekAt(int offset) const;
    bool TryChar(char c);
    bool ExpectChar(char c);
    bool SetError(const std::string& text, bool fatal);

    int ReadInt(bool report);
    int GetInt() { return ReadInt(true); }
    int GetIntOr(int defaultValue);

    bool ReadString(std::string& out, bool stopAtBlank, bool trim);
    std::string GetString(bool stopAtBlank, bool trim);
    bool GetText(std::string& out);

    bool ReadNumber(double& out, bool& isDecimal, bool report);
    float GetFloatOr(float defaultValue);
    bool GetBool();

    bool HasError() const { return !mError.empty(); }
    const std::string& GetError() const { return mError; }
    void ClearError() { mError.clear(); }
    void SetThrow(bool doThrow) { mThrow = doThrow; }
    bool GetThrow() const { return mThrow; }

    // True while unread characters remain.
    bool InText() const { return mPos < static_cast<int>(mText.size()); }
    int GetPos() const { return mPos; }
    const std::string& GetValueText() const { return mText; }

private:
    enum class QuoteEnd
    {
        Closed,
        TextEnded,
        Failed
    };
    bool ParseInt(int& out);
    QuoteEnd ReadQuoted(std::string& out);

    // A copy rather than the caller's pointer, so that a value parser handed out keeps working after
    // the reader moves on.
    std::string mText;
    int mPos = 0;
    std::string mError;
    bool mThrow = false;
};

} // namespace Lumo
