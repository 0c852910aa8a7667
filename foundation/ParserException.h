#pragma once
#include <exception>
#include <string>

namespace Lumo {

// Thrown by the configuration readers on a fatal error when their throw flag is set; handlers ask
// the reader for the full error text (with its file trail) rather than this message.
class ParserException : public std::exception
{
public:
    explicit ParserException(const std::string& text) : mText(text) {}
    ParserException(const ParserException& other) = default;
    ParserException& operator=(const ParserException& other) = default;

    std::string mText;
};

} // namespace Lumo
