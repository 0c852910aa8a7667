#pragma once
// Mouse cursors of the window layer: the system's own shapes and monochrome cursors drawn by the program.
#include <memory>
#include <string_view>

namespace Platform {

enum class SystemCursor
{
    Arrow,
    IBeam,
    No,
    SizeAll,
    SizeNESW,
    SizeNS,
    SizeNWSE,
    SizeWE,
    Wait,
    Hand,
};

class Cursor
{
public:
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // A 32 x 32 two-colour cursor from 32 rows of 32 characters: 'X' black, '.' white, anything else
    // transparent. Null when the pattern is not 32 x 32 or the hot spot lies outside it. Headless drivers
    // cannot show it, but the cursor still exists and can be selected.
    static std::unique_ptr<Cursor> CreateMonochrome(const char* const rows[32], int hotX, int hotY);

    bool IsSystem() const { return mIsSystem; }
    SystemCursor GetSystemKind() const { return mSystemKind; }
    int GetHotX() const { return mHotX; }
    int GetHotY() const { return mHotY; }
    // The pattern's cell: 0 transparent, 1 white, 2 black.
    int GetCell(int x, int y) const;

private:
    friend const Cursor* GetSystemCursor(SystemCursor kind);
    friend void SetCursor(const Cursor* cursor);
    Cursor() = default;

    void* mSdl = nullptr;
    bool mIsSystem = false;
    SystemCursor mSystemKind = SystemCursor::Arrow;
    int mHotX = 0;
    int mHotY = 0;
    unsigned char mCells[32][32] = {};
};

// The system's cursor of a kind; lives until the window layer shuts down.
const Cursor* GetSystemCursor(SystemCursor kind);
// Selects the cursor shown over the program's windows (null keeps none selected).
void SetCursor(const Cursor* cursor);
const Cursor* GetCurrentCursor();
void ShowCursor(bool show);
bool IsCursorShown();
// Frees the system cursors; called by the window layer when it shuts down.
void ReleaseSystemCursors();

} // namespace Platform
