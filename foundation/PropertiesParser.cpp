/*
 * Walks a properties document as a stream of XML elements and stores each typed value in the sink
 * as soon as it is read. DoParse accepts the Properties sections, ParseProperty handles the
 * entries inside one, and ParseStringValue and ParseStringArray consume an entry up to and
 * including its end element. A false return stops every level above it. Values stored before an
 * error stay in the sink.
 */
#include "foundation/PropertiesParser.h"

#include "foundation/Buffer.h"
#include "foundation/NumberHelpers.h"
#include "foundation/PropertiesSink.h"
#include "foundation/StringHelpers.h"
#include "foundation/XMLParser.h"

namespace Lumo {

namespace {

// An element without an id yields an empty string, and its value is then stored under that empty
// id.
std::string IdOf(const XMLElement& element)
{
    auto it = element.mAttributes.find("id");
    return it == element.mAttributes.end() ? std::string() : it->second;
}

} // namespace

// The sink is borrowed: the parser never deletes it, and it must outlive the parse.
PropertiesParser::PropertiesParser(PropertiesSink* app) : mApp(app) {}

// Defined here because the header only forward-declares XMLParser, and unique_ptr needs the
// complete type to delete it.
PropertiesParser::~PropertiesParser() = default;

bool PropertiesParser::Fail(const std::string& text)
{
    if (mHasFailed)
        return false;
    mHasFailed = true;
    mError = text;
    if (mXMLParser) {
        const int line = mXMLParser->GetCurrentLineNum();
        if (line > 0)
            mError += " on Line " + std::to_string(line);
        const std::string file = mXMLParser->GetFileName();
        if (!file.empty())
            mError += " in File '" + file + "'";
    }
    return false;
}

bool PropertiesParser::ParsePropertiesBuffer(const Buffer& buffer)
{
    mXMLParser = std::make_unique<XMLParser>();
    mXMLParser->SetStringSource(buffer.DecodeUTF8());
    return DoParse();
}

// Accepts any number of Properties sections in a row; other start elements and loose text at this
// level are errors, and the remaining element kinds are skipped.
bool PropertiesParser::DoParse()
{
    if (!mXMLParser->HasFailed()) {
        XMLElement element;
        while (mXMLParser->NextElement(&element)) {
            if (element.mKind == XMLElement::KindStart) {
                if (element.mValue != "Properties") {
                    Fail("Invalid Section '" + element.mValue + "'");
                    break;
                }
                if (!ParseProperty())
                    break;
            } else if (element.mKind == XMLElement::KindText) {
                Fail("Element Not Expected '" + element.mValue + "'");
                break;
            }
        }
    }
    // NextElement also returns false on an XML error, so the loop's end alone does not mean
    // success. This has to run before the reset below, because Fail asks the parser for the line
    // and file.
    if (mXMLParser->HasFailed())
        Fail(mXMLParser->GetErrorText());
    mXMLParser.reset();
    return !mHasFailed;
}

// Expects the section's start element to be consumed already. The helpers swallow the end elements
// of the entries, so an end seen here closes the section itself.
bool PropertiesParser::ParseProperty()
{
    XMLElement element;
    for (;;) {
        if (!mXMLParser->NextElement(&element))
            return false;
        if (element.mKind == XMLElement::KindEnd)
            return true;
        if (element.mKind == XMLElement::KindText)
            return Fail("Element Not Expected '" + element.mValue + "'");
        if (element.mKind != XMLElement::KindStart)
            continue;

        const std::string& kind = element.mValue;
        const std::string id = IdOf(element);
        if (kind == "StringArray") {
            std::vector<std::string> list;
            if (!ParseStringArray(list))
                return false;
            // Reached only after the whole array was read, so a broken array stores nothing.
            mApp->InsertStringList(id, list);
            continue;
        }
        // Unknown kinds are refused before their content is read, which lets the final else below
        // stand for Double alone.
        if (kind != "String" && kind != "Boolean" && kind != "Integer" && kind != "Double")
            return Fail("Invalid Section '" + kind + "'");

        const std::string type = kind;
        std::string text;
        if (!ParseStringValue(text))
            return false;
        if (type == "String") {
            mApp->SetString(id, StringToWString(text));
        } else if (type == "Boolean") {
            // Upper-casing makes "yes" and "Yes" match alike; empty text matches neither list and
            // fails the parse.
            const std::string upper = ToUpperCopy(text);
            if (upper == "1" || upper == "YES" || upper == "ON" || upper == "TRUE")
                mApp->SetBoolean(id, true);
            else if (upper == "0" || upper == "NO" || upper == "OFF" || upper == "FALSE")
                mApp->SetBoolean(id, false);
            else
                return Fail("Invalid Boolean Value: '" + upper + "'");
        } else if (type == "Integer") {
            int value = 0;
            if (!StringToInt(text, value))
                return Fail("Invalid Integer Value: '" + text + "'");
            mApp->SetInteger(id, value);
        } else {
            double value = 0;
            if (!StringToDouble(text, value))
                return Fail("Invalid Double Value: '" + text + "'");
            mApp->SetDouble(id, value);
        }
    }
}

// Without a text element the result is empty; if several arrive, the last one wins. Nested
// elements are errors.
bool PropertiesParser::ParseStringValue(std::string& text)
{
    text.clear();
    XMLElement element;
    for (;;) {
        if (!mXMLParser->NextElement(&element))
            return false;
        if (element.mKind == XMLElement::KindText)
            text = element.mValue;
        else if (element.mKind == XMLElement::KindStart)
            return Fail("Unexpected Section: '" + element.mValue + "'");
        else if (element.mKind == XMLElement::KindEnd)
            return true;
    }
}

// Only String children are allowed. Their ids are not read, and their order in the document is the
// order in the list.
bool PropertiesParser::ParseStringArray(std::vector<std::string>& list)
{
    list.clear();
    XMLElement element;
    for (;;) {
        if (!mXMLParser->NextElement(&element))
            return false;
        if (element.mKind == XMLElement::KindStart) {
            if (element.mValue != "String")
                return Fail("Invalid Section '" + element.mValue + "'");
            std::string text;
            if (!ParseStringValue(text))
                return false;
            list.push_back(text);
        } else if (element.mKind == XMLElement::KindText) {
            return Fail("Element Not Expected '" + element.mValue + "'");
        } else if (element.mKind == XMLElement::KindEnd) {
            return true;
        }
    }
}

} // namespace Lumo
