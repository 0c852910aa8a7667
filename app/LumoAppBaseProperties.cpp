/*
 * Loads the application's properties from a file and looks up texts and switches by id.
 * LoadProperties reads the file, checks its signature if asked and lets PropertiesParser process
 * it, while the getters fall back to the caller's default for an id that is not there.
 */
#include "app/LumoAppBase.h"

#include "foundation/PropertiesParser.h"
#include "foundation/StringHelpers.h"

namespace Lumo {

void LumoAppBase::SetDefaultTexts()
{
    static const char* const TEXTS[][2] = {
        {"UPDATE_CHECK_TITLE", "Update Check"},
        {"UPDATE_CHECK_BODY", "Checking if there are any updates available for this product ..."},
        {"UP_TO_DATE_TITLE", "Up to Date"},
        {"UP_TO_DATE_BODY", "There are no updates available for this product at this time."},
        {"NEW_VERSION_TITLE", "New Version"},
        {"NEW_VERSION_BODY",
         "There is an update available for this product.  Would you like to visit the web site to download it?"},
    };
    for (const auto& text : TEXTS)
        SetString(text[0], StringToWString(text[1]));
}

bool LumoAppBase::LoadProperties(const std::string& path, bool checkSignature)
{
    Buffer buffer;
    // A file that cannot be read counts as success, which makes the properties file optional; only
    // a failed signature check or parse returns false, after a popup.
    if (!ReadBufferFromFile(path, &buffer))
        return true;
    if (checkSignature && !CheckDataSignature(buffer, path)) {
        Popup(GetString("PROPERTIES_SIG_FAILED", "Signature check failed on ") + path + "'");
        return false;
    }
    PropertiesParser parser(this);
    if (!parser.ParsePropertiesBuffer(buffer)) {
        Popup(parser.GetErrorText());
        return false;
    }
    return true;
}

std::string LumoAppBase::GetString(const std::string& id, const std::string& defaultText) const
{
    auto it = mStringProperties.find(id);
    return it == mStringProperties.end() ? defaultText : WStringToString(it->second);
}

std::string LumoAppBase::GetStringOrEmpty(const std::string& id) const
{
    return GetString(id, std::string());
}

bool LumoAppBase::GetBoolean(const std::string& id, bool defaultValue) const
{
    auto it = mBoolProperties.find(id);
    return it == mBoolProperties.end() ? defaultValue : it->second;
}

// This implementation accepts no data, so a load that asks for the check is rejected as soon as
// its file has been read.
bool LumoAppBase::CheckDataSignature(const Buffer&, const std::string&)
{
    return false;
}

} // namespace Lumo
