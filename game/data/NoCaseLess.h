#pragma once
#include <string>

namespace Lumo {

// Orders names as the player files expect: ASCII letters compared in lower case, then byte values.
struct NoCaseLess
{
    bool operator()(const std::string& a, const std::string& b) const
    {
        size_t n = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < n; i++) {
            unsigned char ca = Lower(static_cast<unsigned char>(a[i]));
            unsigned char cb = Lower(static_cast<unsigned char>(b[i]));
            if (ca != cb)
                return ca < cb;
        }
        return a.size() < b.size();
    }

private:
    static unsigned char Lower(unsigned char c)
    {
        return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
    }
};

} // namespace Lumo
