/*
 * Finds files whose names carry a number between a fixed prefix and suffix, and can remove the
 * lowest-numbered one. A wildcard search proposes names, NumberOf checks each one strictly, and an
 * ordered set collects the numbers, so duplicates merge and the lowest and highest stand at its
 * ends.
 */
#include "foundation/NumberedFiles.h"

#include "foundation/PathHelpers.h"
#include "platform/FileSystem.h"

#include <cctype>
#include <climits>

namespace Lumo {

namespace {

// The number in name = filePart + number + suffix, read as "%d" would (blanks, a sign, digits); unlike a
// scan, the suffix must follow exactly and the number must fit an int.
bool NumberOf(const std::string& name, const std::string& filePart, const std::string& suffix, int& number)
{
    // The length test keeps prefix and suffix from overlapping: "abc" does not match "ab" plus
    // "bc".
    if (name.size() < filePart.size() + suffix.size() || name.compare(0, filePart.size(), filePart) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string middle = name.substr(filePart.size(), name.size() - filePart.size() - suffix.size());
    size_t i = 0;
    while (i < middle.size() && std::isspace(static_cast<unsigned char>(middle[i])))
        ++i;
    bool negative = false;
    if (i < middle.size() && (middle[i] == '-' || middle[i] == '+'))
        negative = middle[i++] == '-';
    // Nothing, blanks alone or a bare sign is not a number.
    if (i == middle.size())
        return false;
    long long value = 0;
    for (; i < middle.size(); ++i) {
        if (middle[i] < '0' || middle[i] > '9')
            return false;
        value = value * 10 + (middle[i] - '0');
        // Checked after each digit, so long inputs cannot overflow the long long. One past INT_MAX
        // is let through here because -2147483648 is valid; the range test below rejects it when
        // positive.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return false;
    number = static_cast<int>(value);
    return true;
}

} // namespace

bool ListNumberedFiles(const std::string& prefix, const std::string& suffix, std::set<int>* numbers)
{
    std::set<int> found;
    const std::string filePart = GetFileName(prefix, false);
    // A prefix that ends in a separator names a folder: every file there can carry a number.
    const bool folderOnly = !prefix.empty() && (prefix.back() == '/' || prefix.back() == '\\');
    const std::string namePart = folderOnly ? std::string() : filePart;
    Platform::FileFind find;
    Platform::FindData data;
    for (bool more = find.First(prefix + "*" + suffix, data); more; more = find.Next(data)) {
        if ((data.mAttributes & Platform::FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        int number = 0;
        // The wildcard also finds names with other text in the middle, which are dropped here.
        if (NumberOf(data.mName, namePart, suffix, number))
            found.insert(number);
    }
    find.Close();
    // Taken before the set is moved out.
    const bool any = !found.empty();
    if (numbers != nullptr)
        *numbers = std::move(found);
    return any;
}

int DeleteNumberedFiles(const std::string& prefix, const std::string& suffix, int keep, bool deleteOldest)
{
    std::set<int> numbers;
    if (!ListNumberedFiles(prefix, suffix, &numbers))
        return 0;
    // Order is numeric, so 9 goes before 10. With files 4, 5 and 6 and keep 3, file 4 is deleted
    // and 6 returned.
    if (deleteOldest && static_cast<long long>(numbers.size()) >= keep)
        Platform::DeleteFile(prefix + std::to_string(*numbers.begin()) + suffix);
    return *numbers.rbegin();
}

} // namespace Lumo
