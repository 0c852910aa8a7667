/*
 * Reads comma-separated elements from the parser's current position into a list that is emptied
 * first; the list ends at the first element not followed by a comma, which is not an error.
 */
#include "foundation/ValueLists.h"

#include "foundation/ConfigValueParser.h"

namespace Lumo {

bool ReadStringList(std::vector<std::string>& out, ConfigValueParser& parser)
{
    out.clear();
    parser.SkipWhite();
    while (parser.InText()) {
        std::string element;
        parser.ReadString(element, true, true);
        out.push_back(element);
        if (!parser.TryChar(','))
            break;
    }
    return true;
}

bool ReadIntList(std::vector<int>& out, ConfigValueParser& parser)
{
    out.clear();
    parser.SkipWhite();
    while (parser.InText()) {
        int value = parser.GetInt();
        // Checked before storing, so the value of a failed read never enters the list.
        if (parser.HasError())
            return false;
        out.push_back(value);
        if (!parser.TryChar(','))
            break;
    }
    return true;
}

} // namespace Lumo
