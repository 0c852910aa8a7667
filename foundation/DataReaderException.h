#pragma once
#include <exception>
#include <string>

namespace Lumo {

// Thrown on a short or bad read of a DataSync stream; loaders catch it and abandon the load.
class DataReaderException : public std::exception
{
public:
    DataReaderException() = default;
    explicit DataReaderException(std::string message) : mMessage(std::move(message)) {}
    const char* what() const noexcept override { return mMessage.c_str(); }
    const std::string& GetMessage() const { return mMessage; }

private:
    std::string mMessage;
};

} // namespace Lumo
