// What the script runner writes to run.log for a failing statement keeps its passwords out.
#include "db/Admin.h"

#include <gtest/gtest.h>

TEST(MaskPasswords, HidesEveryPasswordLiteralAndNothingElse)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Each literal after the keyword becomes '***' whatever its length, while the keyword's case
    // and the spacing before the literal stay. The doubled quote in 'it''s mine' is part of the
    // literal, so the mask must run on to the real closing quote. The last two inputs hold the
    // word with no literal after it and come back unchanged.
    const Case cases[] = {
        {"CREATE USER shop PASSWORD 'secret'", "CREATE USER shop PASSWORD '***'"},
        {"alter user shop password   'it''s mine' firstname 'Ann'", "alter user shop password   '***' firstname 'Ann'"},
        {"CREATE USER a PASSWORD 'x' GRANT ADMIN ROLE; CREATE USER b PASSWORD 'y'",
         "CREATE USER a PASSWORD '***' GRANT ADMIN ROLE; CREATE USER b PASSWORD '***'"},
        {"CREATE TABLE t (password varchar(10))", "CREATE TABLE t (password varchar(10))"},
        {"INSERT INTO t VALUES ('PASSWORD')", "INSERT INTO t VALUES ('PASSWORD')"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskPasswords(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}
