// The script itself: the form the settings page and isql-fb read, and the objects it leaves in
// the database that the rest of the system calls by name.
#include "SchemaSuite.h"

#include "db/ScriptSplit.h"

#include <QFile>
#include <QRegularExpression>

using namespace schema_test;

namespace {

// The source directory is a macro joined to the path at compile time, so the test reads the script
// in the source tree whatever the working directory. A file that cannot be opened gives an empty
// text, which the caller has to check.
QString ScriptText()
{
    QFile f(QStringLiteral(TARVELO_SOURCE_DIR "/sql/tarvelo.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

}  // namespace

TEST(SchemaScript, EveryStatementEndsWithTheTerminatorAndNothingIsLeftOver)
{
    const QString text = ScriptText();
    ASSERT_FALSE(text.isEmpty());
    // Trimming allows for a line break at the end of the file. Any other text after the last #
    // would be a statement without its terminator.
    EXPECT_TRUE(text.trimmed().endsWith(QLatin1Char('#')));
    const QStringList statements = SplitScript(text);
    // Guards the loop below: a script that was not split would arrive as one long statement and
    // pass nearly every check in it.
    EXPECT_GT(statements.size(), 50);
    const QRegularExpression leadingComments(QStringLiteral("^(\\s*(/\\*.*?\\*/|--[^\\n]*\\n))*\\s*"),
                                             QRegularExpression::DotMatchesEverythingOption);
    for (const QString& s : statements) {
        EXPECT_FALSE(s.isEmpty()) << "two terminators in a row";
        // The settings page sends each statement as it is: a terminator change would be sent too.
        const QString code = QString(s).remove(leadingComments);
        EXPECT_FALSE(code.startsWith(QLatin1String("SET TERM"), Qt::CaseInsensitive)) << s.left(80).toStdString();
        EXPECT_FALSE(code.isEmpty()) << "a statement of comments only: " << s.left(80).toStdString();
    }
    // UTF-8 read back as UTF-8 keeps the Russian texts (a Windows-1251 file would not decode).
    EXPECT_TRUE(text.contains(QStringLiteral("Товар уже продан")));
    // QString::fromUtf8 does not fail on invalid bytes but puts this character in their place, so
    // its absence shows that the whole file decoded.
    EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
}

class SchemaCatalogue : public SchemaSuite<SchemaCatalogue> {
public:
    static constexpr const char* kTag = "schema-catalogue";
};

TEST_F(SchemaCatalogue, EveryObjectTheSystemCallsExists)
{
    struct Kind {
        const char* query;
        QStringList names;
    };
    // Firebird stores unquoted names in upper case and pads them with blanks, hence the capitals
    // here and the TRIM in the queries. Views and tables share rdb$relations, and only views have
    // a view_blr. System objects appear in the results as well, so the test asks only whether the
    // names are present.
    const Kind kinds[] = {
        {"SELECT TRIM(rdb$procedure_name) FROM rdb$procedures",
         {"ADDZAKUP", "ADDREMONT", "UPDATEZAKUP", "UPDATEREMONT", "UPDATEPROD", "PROD", "DELETEZAKUP",
          "RETURNPOSTAV", "DELETEPROD", "GENNGARANT", "GENNTALONA", "GETNGARANT", "GETNTALONA", "ADDGARANTIN",
          "GARANTOUTFIRMA", "GARANTWORK", "GARANTOUT", "DELETEGARANTIN", "ADDPOSTAV", "UPDATEPOSTAV", "ADDKOMPLEKT",
          "ADDMODEL", "ADDKL", "UPDATEKOMPLEKT", "UPDATEMODEL", "UPDATEKL", "DELETEPOSTAV", "DELETEKOMPLEKT",
          "DELETEMODEL", "DELETEKL", "ARCHIVBASE", "SELECTZAKUPPERIOD", "SELECTPRODPERIOD", "SELECTZPREMONT",
          "SELECTALLSERIAL", "SELECTPPERIODGARANT", "SELECTZPGTALON", "SELECTMODEL", "SELECTMODELDIC"}},
        {"SELECT TRIM(rdb$relation_name) FROM rdb$relations WHERE rdb$view_blr IS NOT NULL",
         {"SELECTZPCOUNT", "SELECTZAKUPPRODA", "SELECTZPONGARANT", "SELECTGARANT"}},
        {"SELECT TRIM(rdb$relation_name) FROM rdb$relations WHERE rdb$view_blr IS NULL",
         {"ZAKUPPROD", "POSTAV", "KOMPLEKT", "MODEL", "KL", "GARANT", "ARCHIVZAKUPPROD", "ARCHIVGARANT"}},
        {"SELECT TRIM(rdb$generator_name) FROM rdb$generators", {"GNGARANT", "GNTALONA"}},
    };
    for (const Kind& kind : kinds) {
        QStringList present;
        // The single column is an expression and not a plain field, so its name is taken from the
        // row itself instead of being written out here.
        for (const fb::Row& row : db().query(QString::fromLatin1(kind.query)))
            present << row.text(row.name(0));
        for (const QString& name : kind.names)
            EXPECT_TRUE(present.contains(name)) << name.toStdString() << " is missing";
    }
}
