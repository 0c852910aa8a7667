#pragma once
#include "foundation/ConfigParser.h"
#include "foundation/ParserException.h"

#include <string>

namespace Lumo {

// The text of a definition error with its "(file:line)" trail. A value's own error (a bad integer, say)
// carries no trail yet; it gets the line of the key it belongs to.
inline std::string DefinitionErrorText(ConfigParser& parser, const ParserException& error)
{
    if (!parser.HasError())
        parser.Error(error.mText, true, false);
    return parser.GetErrorText();
}

} // namespace Lumo
