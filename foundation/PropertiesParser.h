#pragma once
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class Buffer;
class PropertiesSink;
class XMLParser;

// Reads a properties document (named, typed values in XML) into the application's property tables.
class PropertiesParser
{
public:
    explicit PropertiesParser(PropertiesSink* app);
    virtual ~PropertiesParser();

    bool ParsePropertiesBuffer(const Buffer& buffer);
    std::string GetErrorText() const { return mError; }

protected:
    bool Fail(const std::string& text);
    bool DoParse();
    bool ParseProperty();
    bool ParseStringValue(std::string& text);
    bool ParseStringArray(std::vector<std::string>& list);

    PropertiesSink* mApp;
    std::unique_ptr<XMLParser> mXMLParser;
    std::string mError;
    bool mHasFailed = false;
};

} // namespace Lumo
