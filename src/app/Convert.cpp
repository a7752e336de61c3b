#include "app/Convert.h"

#include <limits>
#include <type_traits>

namespace {

[[noreturn]] void fail(const QString& text)
{
    throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
}

// Blanks around the number are tolerated (the ini reader and line edits hand them over often enough);
// hexadecimal after "$" or "0x" may use the whole unsigned width, as the toolkit's own conversion does,
// so that colours such as $FFFFFFFF still read.
template <typename Int>
Int parseInteger(const QString& text)
{
    using Unsigned = std::make_unsigned_t<Int>;
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < t.size() && t[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i >= t.size())
        fail(text);

    const unsigned base = hex ? 16 : 10;
    // Decimal magnitudes may reach |min|; hexadecimal ones the full unsigned range.
    const Unsigned limit = hex ? std::numeric_limits<Unsigned>::max()
                               : Unsigned(std::numeric_limits<Int>::max()) + (negative ? 1u : 0u);
    Unsigned value = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        unsigned digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            fail(text);
        if (value > (limit - digit) / base)
            fail(text);
        value = value * base + digit;
    }
    if (negative)
        value = Unsigned(0) - value;
    return static_cast<Int>(value);
}

}  // namespace

int StrToInt(const QString& text)
{
    return parseInteger<std::int32_t>(text);
}

std::int64_t StrToInt64(const QString& text)
{
    return parseInteger<std::int64_t>(text);
}
