#pragma once
#include <string>

namespace Lumo {

// Watches typed characters for one word; completing it has no effect of its own.
class TypedWord
{
public:
    void SetWord(const std::string& word)
    {
        mWord = word;
        mPosition = 0;
    }
    // True when this character completes the word.
    bool KeyChar(char c);

private:
    std::string mWord;
    size_t mPosition = 0;
};

} // namespace Lumo
