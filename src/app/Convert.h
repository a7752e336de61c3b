#pragma once
#include <QString>
#include <stdexcept>
#include <cstdint>

// The toolkit's conversion failure; its text is what the general error report shows.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decimal text with an optional sign ("'abc' is not a valid integer value" otherwise).
int StrToInt(const QString& text);
std::int64_t StrToInt64(const QString& text);
