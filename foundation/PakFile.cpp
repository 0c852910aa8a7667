/*
 * Routes each pak file operation to the published interface if there is one, and otherwise to a
 * PakHandle over a real file. The slot is read anew on each call, so publishing or clearing an
 * interface takes effect from the next operation.
 */
#include "foundation/PakFile.h"

#include "foundation/PakHandle.h"
#include "foundation/PakInterfaceBase.h"

#include <cstdio>

// Zero-initialised before any constructor runs, so a lookup during static initialisation sees "none".
static PakInterfaceBase* sPakInterfaceSlot = nullptr;

// Returns the slot's address rather than its content, so a caller can publish an interface by
// storing through it.
extern "C" PakInterfaceBase** LumoPakInterfaceSlot()
{
    return &sPakInterfaceSlot;
}

namespace Lumo {

PakInterfaceBase* FindPakInterface()
{
    return *LumoPakInterfaceSlot();
}

PakHandle* PakOpen(std::string_view name, const char* mode)
{
    if (PakInterfaceBase* pak = FindPakInterface())
        return pak->OpenFile(name, mode);
    return PakHandle::OpenRealFile(name, mode);
}

// Handles made with or without an interface are the same record, so either path closes either kind.
int PakClose(PakHandle* handle)
{
    if (PakInterfaceBase* pak = FindPakInterface())
        return pak->CloseFile(handle);
    if (!handle)
        return EOF;
    // Closed explicitly to obtain fclose's result; the destructor closes again, but by then finds
    // no file and does nothing.
    int result = handle->Close();
    delete handle;
    return result;
}

int PakSeek(PakHandle* handle, int64_t offset, int origin)
{
    if (PakInterfaceBase* pak = FindPakInterface())
        return pak->Seek(handle, offset, origin);
    // The null check covers the fallback alone; an interface receives the handle unchecked.
    return handle ? handle->Seek(offset, origin) : -1;
}

int64_t PakTell(PakHandle* handle)
{
    if (PakInterfaceBase* pak = FindPakInterface())
        return pak->Tell(handle);
    return handle ? handle->Tell() : -1;
}

size_t PakRead(void* buffer, size_t elementSize, size_t count, PakHandle* handle)
{
    if (PakInterfaceBase* pak = FindPakInterface())
        return pak->Read(buffer, elementSize, count, handle);
    return handle && buffer ? handle->Read(buffer, elementSize, count) : 0;
}

int PakGetChar(PakHandle* handle)
{
    if (PakInterfaceBase* pak = FindPakInterface())
        return pak->GetChar(handle);
    return handle ? handle->GetChar() : -1;
}

int PakUngetChar(int character, PakHandle* handle)
{
    if (PakInterfaceBase* pak = FindPakInterface())
        return pak->UngetChar(character, handle);
    return handle ? handle->UngetChar(character) : -1;
}

int PakAtEnd(PakHandle* handle)
{
    if (PakInterfaceBase* pak = FindPakInterface())
        return pak->AtEnd(handle);
    // A null handle counts as at its end, so a loop reading until the end stops at once.
    return handle ? handle->AtEnd() : 1;
}

} // namespace Lumo
