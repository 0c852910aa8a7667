#pragma once
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

// One definition file's text, read whole, with a position, a mark and a line count.
class TextReader
{
public:
    TextReader() = default;
    // Copies share the text.
    TextReader(const TextReader& other) = default;
    TextReader& operator=(const TextReader& other) = default;
    virtual ~TextReader() = default;

    bool OpenFile(const std::string& path);
    void Close();

    bool AtEnd() const { return mPos >= mSize; }
    char GetChar();
    char Peek() const { return AtEnd() ? 0 : (*mText)[mPos]; }
    void UngetChar();
    void Unget(int count);
    void Mark() { mMark = mPos; }
    void ResetToMark();
    void SkipWhitespace();
    bool SkipTo(char c, bool consume);
    bool SkipPast(const char* text, bool consume);

    int GetLine() const { return mLine; }
    int GetPos() const { return mPos; }

    std::string mFileName; // name part of the path, extension kept
    std::string mFolder;   // folder part with its trailing separator

private:
    // Shared so that copies stay valid whichever is destroyed first.
    std::shared_ptr<std::vector<char>> mText;
    int mSize = 0;
    int mPos = 0;
    int mMark = 0;
    int mLine = 1;
};

} // namespace Lumo
