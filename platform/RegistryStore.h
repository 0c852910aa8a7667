#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Registry value types, with Windows' numbers (they reach recordings).
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;

// Results with the values of the Windows error codes they stand for.
enum class RegResult : uint32_t
{
    Ok = 0,
    NotFound = 2,      // no such key or value
    AccessDenied = 5,  // a write to a read-only root
    InvalidHandle = 6, // an unknown root
    WriteFailed = 29,  // the store could not be saved; nothing changed
    InvalidParameter = 87,
    MoreData = 234, // the caller's area is too small; the size says how much is needed
};

// The keys and values of one registry root in memory, and the file format they are saved in. Key paths are
// backslash-separated; key names and value names compare without regard to ASCII case and keep the case
// they were created with.
class RegistryStore
{
public:
    static constexpr size_t MAX_KEY_NAME = 255;       // bytes per path component
    static constexpr size_t MAX_VALUE_NAME = 16383;   // bytes
    static constexpr size_t MAX_VALUE_SIZE = 1 << 20; // bytes of data per value

    bool KeyExists(std::string_view keyPath) const;
    // Creates the key and every missing parent; an existing key is left as it is.
    RegResult CreateKey(std::string_view keyPath);

    // Reads a value as RegQueryValueEx does: *size holds the capacity on entry and the stored length on
    // return (also on MoreData); without data only the type and length are reported. type may be null.
    RegResult Read(std::string_view keyPath, std::string_view valueName, uint32_t* type, void* data,
                   uint32_t* size) const;
    // Stores a value, creating the key path. REG_DWORD takes exactly 4 bytes; types other than REG_SZ,
    // REG_BINARY and REG_DWORD are refused.
    RegResult Write(std::string_view keyPath, std::string_view valueName, uint32_t type, const void* data,
                    uint32_t size);
    // Whether the value is stored with exactly this type and data.
    bool Holds(std::string_view keyPath, std::string_view valueName, uint32_t type, const void* data,
               uint32_t size) const;
    // Deletes one value; the key stays.
    RegResult DeleteValue(std::string_view keyPath, std::string_view valueName);

    bool IsEmpty() const { return mKeys.empty(); }
    void Clear() { mKeys.clear(); }

    // The saved form: "LREG", version, body length and CRC-32, then the keys and their values, every number a
    // little-endian 32-bit field.
    std::string Serialize() const;
    // Replaces the content with a saved form; on any fault (with a reason in *error) the store is left empty.
    bool Parse(std::string_view bytes, std::string* error);

private:
    struct Value
    {
        std::string mName;
        uint32_t mType = 0;
        std::string mData;
    };
    struct Key
    {
        std::string mPath;                    // as first created, components joined by single backslashes
        std::map<std::string, Value> mValues; // by folded name
    };

    static bool SplitPath(std::string_view keyPath, std::vector<std::string_view>& parts);
    const Value* FindValue(std::string_view keyPath, std::string_view valueName) const;

    std::map<std::string, Key> mKeys; // by folded path; the root itself has no entry
};

} // namespace Platform
