/*
 * Keeps one registry root as a map from lower-cased key path to key, each key holding a map from
 * lower-cased value name to value, and turns the whole into bytes and back. Paths go through
 * SplitPath and Join before a lookup, so differently written separators reach one entry, while the
 * stored path and name keep their spelling. CreateKey adds a key with its parents, and both Write
 * and Parse rely on it. Values of the root sit under the empty path. Parse checks the header,
 * length and checksum before it reads any record.
 */
#include "platform/RegistryStore.h"

#include "platform/TextEncoding.h"

#include <cstring>
#include <set>
#include <zlib.h>

namespace Platform {

namespace {

constexpr char MAGIC[4] = {'L', 'R', 'E', 'G'};
constexpr uint32_t FORMAT_VERSION = 1;
// Magic, version, body length and CRC, four bytes each.
constexpr size_t HEADER_SIZE = 16;

uint32_t Crc32(std::string_view bytes)
{
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

void PutU32(std::string& out, uint32_t v)
{
    // Shifting fixes the byte order on any machine: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutText(std::string& out, std::string_view text)
{
    PutU32(out, static_cast<uint32_t>(text.size()));
    out.append(text);
}

// Reads the saved form; every length is checked against what is left before it is used.
class Reader
{
public:
    explicit Reader(std::string_view bytes) : mBytes(bytes) {}

    bool U32(uint32_t& v)
    {
        // mPos never passes the end, so this subtraction cannot wrap.
        if (mBytes.size() - mPos < 4)
            return false;
        v = 0;
        // Without the step through unsigned char, a byte of 0x80 or more would be sign-extended
        // where char is signed and would set the higher bits too.
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<unsigned char>(mBytes[mPos + i])) << (8 * i);
        mPos += 4;
        return true;
    }
    bool Text(std::string& text, size_t limit)
    {
        uint32_t length;
        // A failure may leave mPos behind the length field, so callers must stop at the first
        // false, as Parse does. With 10 bytes left, a length of 7 fails, since only 6 remain after
        // the field.
        if (!U32(length) || length > limit || length > mBytes.size() - mPos)
            return false;
        text.assign(mBytes.substr(mPos, length));
        mPos += length;
        return true;
    }
    bool AtEnd() const { return mPos == mBytes.size(); }

private:
    std::string_view mBytes;
    size_t mPos = 0;
};

constexpr size_t MAX_PATH_TEXT = 32767; // bytes of a whole key path, components and separators

// Write and Parse both ask this, so a type that can be stored can also be loaded again.
bool IsKnownType(uint32_t type)
{
    return type == REG_SZ || type == REG_BINARY || type == REG_DWORD;
}

} // namespace

// Cuts the path at backslashes into views of keyPath, whose text must outlive them. An empty path,
// or one of separators alone, gives no parts, which the callers take as the root. False means that
// the text or one component is too long, and parts may then be partly filled.
bool RegistryStore::SplitPath(std::string_view keyPath, std::vector<std::string_view>& parts)
{
    parts.clear();
    if (keyPath.size() > MAX_PATH_TEXT)
        return false;
    // Doubled, leading and trailing separators name no key of their own.
    size_t start = 0;
    // An empty last piece has start equal to the size; end + 1 then lies one past it and ends the
    // loop.
    while (start <= keyPath.size()) {
        size_t end = keyPath.find('\\', start);
        if (end == std::string_view::npos)
            end = keyPath.size();
        if (end > start) {
            if (end - start > MAX_KEY_NAME)
                return false;
            parts.push_back(keyPath.substr(start, end - start));
        }
        start = end + 1;
    }
    return true;
}

namespace {

std::string Join(const std::vector<std::string_view>& parts, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            out += '\\';
        out.append(parts[i]);
    }
    return out;
}

} // namespace

bool RegistryStore::KeyExists(std::string_view keyPath) const
{
    std::vector<std::string_view> parts;
    if (!SplitPath(keyPath, parts))
        return false;
    // The root exists even when mKeys has no entry for it.
    return parts.empty() || mKeys.count(AsciiLower(Join(parts, parts.size()))) != 0;
}

RegResult RegistryStore::CreateKey(std::string_view keyPath)
{
    std::vector<std::string_view> parts;
    if (!SplitPath(keyPath, parts))
        return RegResult::InvalidParameter;
    // Works from the top down: "A\B\C" adds "A", "A\B" and "A\B\C". The root has no parts, so
    // nothing is added for it.
    for (size_t count = 1; count <= parts.size(); ++count) {
        std::string path = Join(parts, count);
        std::string folded = AsciiLower(path);
        if (mKeys.count(folded) == 0)
            mKeys[folded].mPath = std::move(path);
    }
    return RegResult::Ok;
}

// The pointer leads into mKeys and holds until that value or its key is erased or the store is
// cleared; inserting other entries does not move map nodes.
const RegistryStore::Value* RegistryStore::FindValue(std::string_view keyPath,
                                                     std::string_view valueName) const
{
    std::vector<std::string_view> parts;
    if (!SplitPath(keyPath, parts))
        return nullptr;
    auto key = mKeys.find(AsciiLower(Join(parts, parts.size())));
    if (key == mKeys.end())
        return nullptr;
    auto value = key->second.mValues.find(AsciiLower(valueName));
    return value == key->second.mValues.end() ? nullptr : &value->second;
}

RegResult RegistryStore::Read(std::string_view keyPath, std::string_view valueName, uint32_t* type,
                              void* data, uint32_t* size) const
{
    if (data != nullptr && size == nullptr)
        return RegResult::InvalidParameter;
    const Value* value = FindValue(keyPath, valueName);
    if (value == nullptr)
        return RegResult::NotFound;
    if (type != nullptr)
        *type = value->mType;
    if (size == nullptr)
        return RegResult::Ok;
    auto length = static_cast<uint32_t>(value->mData.size());
    // The capacity has to be saved before the stored length replaces it. Reading a 10-byte value
    // with capacity 4 sets *size to 10 and returns MoreData without copying.
    uint32_t capacity = *size;
    *size = length;
    if (data == nullptr)
        return RegResult::Ok;
    if (capacity < length)
        return RegResult::MoreData;
    std::memcpy(data, value->mData.data(), length);
    return RegResult::Ok;
}

RegResult RegistryStore::Write(std::string_view keyPath, std::string_view valueName, uint32_t type,
                               const void* data, uint32_t size)
{
    // These checks and the path check come before the first change, so a refused write adds no
    // key.
    if (!IsKnownType(type) || (type == REG_DWORD && size != 4) || (data == nullptr && size != 0) ||
        size > MAX_VALUE_SIZE || valueName.size() > MAX_VALUE_NAME)
        return RegResult::InvalidParameter;
    std::vector<std::string_view> parts;
    if (!SplitPath(keyPath, parts))
        return RegResult::InvalidParameter;
    CreateKey(keyPath);
    std::string path = Join(parts, parts.size());
    // For the root, CreateKey added nothing, and this index makes the entry with the empty path.
    // Any other key is already there with its spelling set.
    Key& key = mKeys[AsciiLower(path)];
    Value& value = key.mValues[AsciiLower(valueName)];
    // A rewrite keeps the name's first spelling, as Windows does.
    if (value.mName.empty())
        value.mName = valueName;
    value.mType = type;
    value.mData.assign(static_cast<const char*>(data), size);
    return RegResult::Ok;
}

bool RegistryStore::Holds(std::string_view keyPath, std::string_view valueName, uint32_t type, const void* data,
                          uint32_t size) const
{
    const Value* value = FindValue(keyPath, valueName);
    // The comparison is skipped at size 0, where data may be null.
    return value != nullptr && value->mType == type && value->mData.size() == size &&
           (size == 0 || std::memcmp(value->mData.data(), data, size) == 0);
}

RegResult RegistryStore::DeleteValue(std::string_view keyPath, std::string_view valueName)
{
    std::vector<std::string_view> parts;
    // A path that cannot be split names no key, so the answer is NotFound here, not
    // InvalidParameter as in Write.
    if (!SplitPath(keyPath, parts))
        return RegResult::NotFound;
    auto key = mKeys.find(AsciiLower(Join(parts, parts.size())));
    if (key == mKeys.end() || key->second.mValues.erase(AsciiLower(valueName)) == 0)
        return RegResult::NotFound;
    // The root has no key of its own to keep.
    if (parts.empty() && key->second.mValues.empty())
        mKeys.erase(key);
    return RegResult::Ok;
}

std::string RegistryStore::Serialize() const
{
    // The body is built first because the header carries its length and CRC. The maps iterate by
    // folded name, so the order in which keys and values were added does not affect the bytes.
    std::string body;
    PutU32(body, static_cast<uint32_t>(mKeys.size()));
    for (const auto& [folded, key] : mKeys) {
        PutText(body, key.mPath);
        PutU32(body, static_cast<uint32_t>(key.mValues.size()));
        for (const auto& [foldedName, value] : key.mValues) {
            PutText(body, value.mName);
            PutU32(body, value.mType);
            PutText(body, value.mData);
        }
    }
    std::string out(MAGIC, sizeof MAGIC);
    PutU32(out, FORMAT_VERSION);
    PutU32(out, static_cast<uint32_t>(body.size()));
    PutU32(out, Crc32(body));
    return out + body;
}

bool RegistryStore::Parse(std::string_view bytes, std::string* error)
{
    mKeys.clear();
    auto fail = [&](const char* reason) {
        mKeys.clear();
        if (error != nullptr)
            *error = reason;
        return false;
    };
    if (bytes.size() < HEADER_SIZE)
        return fail("shorter than its header");
    if (std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0)
        return fail("not a registry store (bad magic)");
    Reader header(bytes.substr(sizeof MAGIC, HEADER_SIZE - sizeof MAGIC));
    uint32_t version = 0, bodySize = 0, crc = 0;
    // The size check above guarantees the 12 bytes these three reads take, so their results need
    // no test.
    header.U32(version);
    header.U32(bodySize);
    header.U32(crc);
    if (version != FORMAT_VERSION)
        return fail("unknown format version");
    std::string_view body = bytes.substr(HEADER_SIZE);
    if (bodySize != body.size())
        return fail("length does not match the file (truncated or extended)");
    if (crc != Crc32(body))
        return fail("checksum mismatch");

    Reader in(body);
    uint32_t keyCount = 0;
    if (!in.U32(keyCount))
        return fail("key count missing");
    std::vector<std::string_view> parts;
    // mKeys cannot tell a repeated record from a parent that CreateKey added for an earlier child,
    // so the paths read are tracked apart.
    std::set<std::string> seen;
    for (uint32_t k = 0; k < keyCount; ++k) {
        std::string path;
        uint32_t valueCount = 0;
        if (!in.Text(path, MAX_PATH_TEXT) || !in.U32(valueCount))
            return fail("key record runs past the end");
        // Only the joined form is accepted: a path with a doubled separator joins to a shorter
        // text and fails.
        if (!SplitPath(path, parts) || Join(parts, parts.size()) != path)
            return fail("malformed key path");
        std::string folded = AsciiLower(path);
        if (!seen.insert(folded).second)
            return fail("key stored twice");
        CreateKey(path);
        Key& key = mKeys[folded];
        // A child's record may have come first and created this key in the child's spelling; the
        // key's own record decides.
        key.mPath = path;
        // Nothing is reserved from the count, so one that is too large just ends at the first read
        // that finds no bytes.
        for (uint32_t v = 0; v < valueCount; ++v) {
            Value value;
            if (!in.Text(value.mName, MAX_VALUE_NAME) || !in.U32(value.mType) ||
                !in.Text(value.mData, MAX_VALUE_SIZE))
                return fail("value record runs past the end");
            if (!IsKnownType(value.mType) || (value.mType == REG_DWORD && value.mData.size() != 4))
                return fail("value of an unknown type or size");
            // std::move is only a cast here; the value is moved inside emplace, after AsciiLower
            // has read the name.
            if (!key.mValues.emplace(AsciiLower(value.mName), std::move(value)).second)
                return fail("value stored twice");
        }
    }
    if (!in.AtEnd())
        return fail("bytes after the last key");
    return true;
}

} // namespace Platform
