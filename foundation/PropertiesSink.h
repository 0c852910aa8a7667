#pragma once
#include <map>
#include <string>
#include <vector>

namespace Lumo {

// The application's five property tables as the properties reader fills them. Setting a text,
// boolean, integer or double replaces an earlier value; a string list already stored under an id
// is kept (the first list read wins). The application object derives from this.
class PropertiesSink
{
public:
    virtual ~PropertiesSink() = default;

    virtual void SetString(const std::string& id, const std::wstring& value)
    {
        mStringProperties[id] = value;
    }
    virtual void SetBoolean(const std::string& id, bool value) { mBoolProperties[id] = value; }
    virtual void SetInteger(const std::string& id, int value) { mIntProperties[id] = value; }
    virtual void SetDouble(const std::string& id, double value) { mDoubleProperties[id] = value; }
    virtual void InsertStringList(const std::string& id, const std::vector<std::string>& list)
    {
        mStringListProperties.emplace(id, list);
    }

    std::map<std::string, std::wstring> mStringProperties;
    std::map<std::string, bool> mBoolProperties;
    std::map<std::string, int> mIntProperties;
    std::map<std::string, double> mDoubleProperties;
    std::map<std::string, std::vector<std::string>> mStringListProperties;
};

} // namespace Lumo
