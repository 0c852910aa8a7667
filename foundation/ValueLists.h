#pragma once
#include <string>
#include <vector>

namespace Lumo {

class ConfigValueParser;

// Comma-separated list values of definition files.
bool ReadStringList(std::vector<std::string>& out, ConfigValueParser& parser);
// False as soon as an element is not an integer; the elements before it stay in the list.
bool ReadIntList(std::vector<int>& out, ConfigValueParser& parser);

} // namespace Lumo
