#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct sockaddr_un;

// The pieces every local socket link of the platform layer shares: private addresses in the IPC folder,
// the same-user peer check and whole-buffer reads and writes with a deadline.
namespace Platform::SocketIo {

// The socket file for name in the IPC folder (created 0700 when asked); false when the folder is not ours
// or the path does not fit.
bool Address(std::string_view name, sockaddr_un& addr, std::string& path, bool create);
// A listening socket of mode 0600 bound at addr (a stale file there is replaced); -1 on failure.
int ListenAt(const sockaddr_un& addr, const std::string& path);
bool PeerIsUs(int fd);
bool WaitReadable(int fd, int timeoutMs);
bool ReadAll(int fd, void* buffer, size_t size, int timeoutMs);
bool WriteAll(int fd, const void* buffer, size_t size);
void PutLE32(uint8_t* p, uint32_t v);
uint32_t GetLE32(const uint8_t* p);

} // namespace Platform::SocketIo
