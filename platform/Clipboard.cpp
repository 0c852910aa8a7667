/*
 * Moves Windows-1252 text to and from the SDL clipboard, which holds UTF-8. Each set or get asks
 * afresh whether SDL video is up: if so the text is converted on the way, if not the bytes go
 * unconverted into a string guarded by a mutex. The two places are never synchronised, so text
 * stored before video starts is not seen afterwards. Decoding looks code points up in a reverse
 * table built on first use.
 */
#include "platform/Clipboard.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/TextEncoding.h"

namespace Platform {

namespace {

std::mutex gStoreLock;
std::string gStore;

// Code point -> byte for the bytes 0x80..0xFF, built from the forward table so the two cannot drift.
const std::map<uint32_t, char>& HighCodePoints()
{
    static const std::map<uint32_t, char> table = [] {
        std::map<uint32_t, char> out;
        for (int b = 0x80; b <= 0xFF; ++b) {
            std::string utf8 = Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
            uint32_t cp = 0;
            auto lead = static_cast<unsigned char>(utf8[0]);
            if (utf8.size() == 2)
                cp = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[1]) & 0x3Fu);
            else
                cp = ((lead & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[1]) & 0x3Fu) << 6) |
                     (static_cast<unsigned char>(utf8[2]) & 0x3Fu);
            out.emplace(cp, static_cast<char>(b));
        }
        return out;
    }();
    return table;
}

bool HasVideo()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

} // namespace

std::string Utf8ToCp1252(const std::string& text)
{
    std::string out;
    // Each pass writes one byte and consumes at least one, so the result never outgrows the input.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // For E2 82 AC the lead gives extra = 2 and cp = 0x02; the continuation bytes make it
        // 0x82, then 0x20AC, the euro sign.
        int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        uint32_t cp = extra == 3 ? lead & 0x07u : extra == 2 ? lead & 0x0Fu : lead & 0x1Fu;
        bool ok = extra > 0 && i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto cont = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((cont & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cont & 0x3Fu);
        }
        if (!ok) {
            out += '?';
            // Only the lead is skipped, so decoding resumes at the very next byte: a text ending
            // in E2 82 gives two '?'.
            ++i;
            continue;
        }
        auto found = HighCodePoints().find(cp);
        out += found != HighCodePoints().end() ? found->second : '?';
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

bool SetClipboardText(const std::string& text)
{
    if (!HasVideo()) {
        std::lock_guard<std::mutex> lock(gStoreLock);
        gStore = text;
        return true;
    }
    return SDL_SetClipboardText(Cp1252ToUtf8(text).c_str()) == 0;
}

std::string GetClipboardText()
{
    if (!HasVideo()) {
        std::lock_guard<std::mutex> lock(gStoreLock);
        return gStore;
    }
    if (SDL_HasClipboardText() != SDL_TRUE)
        return {};
    char* utf8 = SDL_GetClipboardText();
    if (utf8 == nullptr)
        return {};
    std::string out = Utf8ToCp1252(utf8);
    // SDL allocated this buffer, so SDL_free must release it, after the conversion has read it.
    SDL_free(utf8);
    return out;
}

} // namespace Platform
