/*
 * Keeps one process-wide record of the selected cursor, its visibility and the system cursors made
 * so far, and passes changes to SDL while windowing is up. Without windowing the record still
 * changes, so callers read back what they set. The selection is a plain pointer that owns nothing,
 * so a cursor being destroyed first clears it if it is the selected one.
 */
#include "platform/Cursor.h"

#include <SDL.h>

#include <cstring>
#include <map>

#include "platform/Window.h"

namespace Platform {

namespace {

struct CursorState
{
    std::map<SystemCursor, std::unique_ptr<Cursor>> mSystem;
    const Cursor* mCurrent = nullptr;
    bool mShown = true;
};

CursorState& Cursors()
{
    static CursorState state;
    return state;
}

SDL_SystemCursor SdlKind(SystemCursor kind)
{
    switch (kind) {
    case SystemCursor::IBeam:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case SystemCursor::No:
        return SDL_SYSTEM_CURSOR_NO;
    case SystemCursor::SizeAll:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case SystemCursor::SizeNESW:
        return SDL_SYSTEM_CURSOR_SIZENESW;
    case SystemCursor::SizeNS:
        return SDL_SYSTEM_CURSOR_SIZENS;
    case SystemCursor::SizeNWSE:
        return SDL_SYSTEM_CURSOR_SIZENWSE;
    case SystemCursor::SizeWE:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case SystemCursor::Wait:
        return SDL_SYSTEM_CURSOR_WAIT;
    case SystemCursor::Hand:
        return SDL_SYSTEM_CURSOR_HAND;
    case SystemCursor::Arrow:
        break;
    }
    return SDL_SYSTEM_CURSOR_ARROW;
}

} // namespace

Cursor::~Cursor()
{
    if (Cursors().mCurrent == this)
        Cursors().mCurrent = nullptr;
    if (mSdl != nullptr)
        SDL_FreeCursor(static_cast<SDL_Cursor*>(mSdl));
}

std::unique_ptr<Cursor> Cursor::CreateMonochrome(const char* const rows[32], int hotX, int hotY)
{
    if (hotX < 0 || hotX >= 32 || hotY < 0 || hotY >= 32)
        return nullptr;
    std::unique_ptr<Cursor> cursor(new Cursor());
    Uint8 data[32 * 4] = {};
    Uint8 mask[32 * 4] = {};
    for (int y = 0; y < 32; ++y) {
        // Every row is measured before its cells are read, so a short row is never read past its
        // end. Returning here also frees the half-filled cursor.
        if (rows[y] == nullptr || std::strlen(rows[y]) != 32)
            return nullptr;
        for (int x = 0; x < 32; ++x) {
            const char c = rows[y][x];
            // The leftmost pixel is the highest bit of its byte: x = 10 gives 0x80 >> 2 = 0x20 in
            // the row's second byte. SDL shows data and mask both set as black, mask alone as
            // white and neither as transparent.
            const int bit = 0x80 >> (x & 7);
            if (c == 'X') {
                cursor->mCells[y][x] = 2;
                data[y * 4 + x / 8] |= bit;
                mask[y * 4 + x / 8] |= bit;
            } else if (c == '.') {
                cursor->mCells[y][x] = 1;
                mask[y * 4 + x / 8] |= bit;
            }
        }
    }
    cursor->mHotX = hotX;
    cursor->mHotY = hotY;
    if (IsWindowingUp())
        cursor->mSdl = SDL_CreateCursor(data, mask, 32, 32, hotX, hotY);
    return cursor;
}

int Cursor::GetCell(int x, int y) const
{
    return x >= 0 && x < 32 && y >= 0 && y < 32 ? mCells[y][x] : 0;
}

const Cursor* GetSystemCursor(SystemCursor kind)
{
    // Indexing adds an empty slot on the first request for a kind; later requests get the same
    // pointer until the map is cleared.
    auto& slot = Cursors().mSystem[kind];
    if (slot == nullptr) {
        slot.reset(new Cursor());
        slot->mIsSystem = true;
        slot->mSystemKind = kind;
        if (IsWindowingUp())
            slot->mSdl = SDL_CreateSystemCursor(SdlKind(kind));
    }
    return slot.get();
}

void SetCursor(const Cursor* cursor)
{
    // Recorded even when SDL has nothing to show. Null only clears the record and leaves SDL's own
    // cursor as it was.
    Cursors().mCurrent = cursor;
    if (cursor != nullptr && cursor->mSdl != nullptr && IsWindowingUp())
        SDL_SetCursor(static_cast<SDL_Cursor*>(cursor->mSdl));
}

const Cursor* GetCurrentCursor()
{
    return Cursors().mCurrent;
}

void ShowCursor(bool show)
{
    Cursors().mShown = show;
    if (IsWindowingUp())
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool IsCursorShown()
{
    return Cursors().mShown;
}

void ReleaseSystemCursors()
{
    CursorState& state = Cursors();
    // Only a system cursor is deselected, as a drawn one belongs to its creator and outlives the
    // clearing below.
    if (state.mCurrent != nullptr && state.mCurrent->IsSystem())
        state.mCurrent = nullptr;
    state.mSystem.clear();
}

} // namespace Platform
