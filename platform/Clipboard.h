#pragma once
#include <string>

// The desktop's text clipboard for the system's 8-bit text (Windows-1252). Without SDL video (tests,
// headless runs) the text is kept in a store inside the process, so copy and paste still meet.
namespace Platform {

// Replaces the clipboard's text; false when the desktop refused it (the clipboard is then unchanged).
bool SetClipboardText(const std::string& text);

// The clipboard's text; empty when there is none. Characters outside Windows-1252 become '?'.
std::string GetClipboardText();

// UTF-8 to Windows-1252; a character the code page lacks, or a broken sequence, becomes '?'.
std::string Utf8ToCp1252(const std::string& text);

} // namespace Platform
