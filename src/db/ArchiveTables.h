#pragma once
#include <QString>
#include <QStringList>

// The two archive tables are external tables of the working database, kept by the server in files
// whose names come from the settings. A quote in a file name is doubled, never left to end the literal.
inline QString QuoteSqlLiteral(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

inline QString ArchiveZakupProdStatement(const QString& fileName)
{
    return QStringLiteral("CREATE TABLE ArchivZakupProd EXTERNAL ") + QuoteSqlLiteral(fileName) +
           QStringLiteral(" (nomer int, serial varchar(128), Ngarant int, DateZakup date, DateProd date, "
                          "NomModel int, NomKl int, SrokGarant int, DateOutPostav date, NomPostav int)");
}

inline QString ArchiveGarantStatement(const QString& fileName)
{
    return QStringLiteral("CREATE TABLE ArchivGarant EXTERNAL ") + QuoteSqlLiteral(fileName) +
           QStringLiteral(" (nomer int, DateIn date, DateWork date, DateOutKl date, NTalona int, "
                          "NomZakupProd int, DateOutFirma date, Fname char(128))");
}
