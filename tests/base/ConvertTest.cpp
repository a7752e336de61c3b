/*
 * Checks the conversion of typed text to 32-bit and 64-bit integers, in decimal and in hexadecimal
 * with a $ or 0x prefix. A table drives the 32-bit cases, and an entry without a value expects a
 * ConversionError. The message matters as much as the throw, since it must quote the rejected text
 * unchanged, Cyrillic included.
 */
#include "app/Convert.h"

#include <gtest/gtest.h>
#include <optional>

TEST(Convert, StrToInt)
{
    struct Case {
        const char* text;
        std::optional<int> value;  // none: a conversion error
    };
    // Hexadecimal is taken as a bit pattern: $FFFFFFFF fills all 32 bits and gives -1, while
    // $100000000 needs a 33rd and fails. Decimal must fit the signed range, so 2147483648 is
    // already an error.
    const Case cases[] = {
        {"0", 0}, {"123", 123}, {"-45", -45}, {"+7", 7}, {"  42 ", 42}, {"007", 7},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"$FF", 255}, {"0x1a", 26}, {"0X1A", 26}, {"-$10", -16}, {"$7FFFFFFF", 2147483647}, {"$FFFFFFFF", -1},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"$100000000", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt}, {" ", std::nullopt}, {"12a", std::nullopt},
        {"1 2", std::nullopt}, {"1.5", std::nullopt}, {"-", std::nullopt}, {"$", std::nullopt},
        {"0x", std::nullopt}, {"$G", std::nullopt}, {"--1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.value) {
            EXPECT_EQ(StrToInt(c.text), *c.value);
        } else {
            // Caught by hand, because EXPECT_THROW alone would not compare the message.
            try {
                StrToInt(c.text);
                ADD_FAILURE() << "no conversion error";
            } catch (const ConversionError& e) {
                EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid integer value");
            }
        }
    }
}

TEST(Convert, StrToInt64)
{
    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(StrToInt64("4294967296"), 4294967296LL);
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_THROW(StrToInt64("9223372036854775808"), ConversionError);
    EXPECT_THROW(StrToInt64("1e3"), ConversionError);
}

TEST(Convert, ErrorTextShowsTheTextAsTyped)
{
    try {
        StrToInt(QString::fromUtf8("двадцать"));
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8("'двадцать' is not a valid integer value"));
    }
}
