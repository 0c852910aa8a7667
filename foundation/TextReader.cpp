/*
 * Loads a whole file into one buffer and walks it by index. Single steps go through GetChar and
 * UngetChar, which keep the line count in step with the position, so marks, skips and searches are
 * built on those two instead of assigning the position. Opening closes first, so a failed open
 * leaves an empty reader and not the previous text.
 */
#include "foundation/TextReader.h"

#include "foundation/PakFile.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace Lumo {

bool TextReader::OpenFile(const std::string& path)
{
    Close();
    PakHandle* file = PakOpen(path.c_str(), "r");
    if (file == nullptr)
        return false;
    PakSeek(file, 0, SEEK_END);
    long size = PakTell(file);
    PakSeek(file, 0, SEEK_SET);
    if (size < 0 || size > 0x7FFFFFFE) {
        PakClose(file);
        return false;
    }
    // The extra byte keeps a zero behind the text, even for an empty file.
    auto text = std::make_shared<std::vector<char>>(static_cast<size_t>(size) + 1, '\0');
    size_t got = PakRead(text->data(), 1, static_cast<size_t>(size), file);
    PakClose(file);
    (*text)[got] = 0;
    mText = std::move(text);
    mSize = static_cast<int>(got);
    return true;
}

void TextReader::Close()
{
    mText.reset();
    mSize = 0;
    mPos = 0;
    mMark = 0;
    mLine = 1;
}

char TextReader::GetChar()
{
    if (AtEnd())
        return 0;
    char c = (*mText)[mPos++];
    if (c == '\n')
        ++mLine;
    return c;
}

void TextReader::UngetChar()
{
    if (mPos == 0)
        return;
    --mPos;
    if ((*mText)[mPos] == '\n')
        --mLine;
}

void TextReader::Unget(int count)
{
    for (int i = 0; i < count; ++i)
        UngetChar();
}

void TextReader::ResetToMark()
{
    while (mPos > mMark)
        UngetChar();
    while (mPos < mMark && !AtEnd())
        GetChar();
}

void TextReader::SkipWhitespace()
{
    while (!AtEnd() && std::isspace(static_cast<unsigned char>((*mText)[mPos])))
        GetChar();
}

bool TextReader::SkipTo(char c, bool consume)
{
    while (!AtEnd()) {
        if (GetChar() == c) {
            if (!consume)
                UngetChar();
            return true;
        }
    }
    return false;
}

// On a match the position ends behind the text, or at its first character when consume is false;
// without one it ends at the end of the file.
bool TextReader::SkipPast(const char* text, bool consume)
{
    const int length = static_cast<int>(std::strlen(text));
    if (length == 0)
        return true;
    while (!AtEnd()) {
        const int start = mPos;
        int matched = 0;
        // The mismatching character is consumed too. Searching "ab" in "aab", the first attempt
        // stops at position 2, steps back one to position 1 and matches from there.
        while (matched < length && !AtEnd() && GetChar() == text[matched])
            ++matched;
        if (matched == length) {
            if (!consume)
                Unget(length);
            return true;
        }
        // Resume one character after where this attempt began.
        Unget(mPos - start - 1);
    }
    return false;
}

} // namespace Lumo
