/*
 * Checks how settings.ini becomes the shared settings and the window layout, and how both are
 * written back. The reading tests feed file texts to LoadSettings and compare each entry of
 * fields() with defaults() plus the differences a case lists. The writing tests compare file
 * contents byte for byte, and also permissions. FakeSettingsWindow records the layout calls and
 * supplies the layout to save; a null window limits the work to memory and file. LoadSettings and
 * SaveSettings report failures in run.log, whereas WriteSettingsValue throws.
 */
#include "FakeSettingsWindow.h"
#include "ScratchAppDir.h"

#include "app/SettingsFile.h"
#include "app/Shared.h"

#include <QDir>
#include <QMap>
#include <QStringList>
#include <functional>
#include <sys/stat.h>

namespace {

const QByteArray kReadError = "Error Read Settings from settings.ini";
const QByteArray kWriteError = "Error Write Settings to settings.ini";

// Lines of a settings file with CR LF line ends.
QByteArray ini(std::initializer_list<const char*> lines)
{
    // An empty string in the list becomes a blank line, which is how the tests separate sections:
    // {"[GRID]", "Col0=44", ""} gives "[GRID]\r\nCol0=44\r\n\r\n".
    QByteArray out;
    for (const char* line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

// One setting as the tests see it: its name, its value in memory as text, and a way to give it a
// value that no file and no default produces, so that "kept what it had" can be told apart.
struct Field {
    // Written as section.key and used as the lookup key into defaults() and the case tables, so
    // the spelling must agree in all of them.
    QString name;
    std::function<QString(const Settings&)> get;
    std::function<void(Settings&)> prime;
};

Field text(const char* name, QString Settings::*m)
{
    // The lambdas capture only the member pointer, so one Field works on the shared settings as
    // well as on a local Settings object.
    return {name, [m](const Settings& s) { return s.*m; }, [m](Settings& s) { s.*m = QStringLiteral("old"); }};
}

Field integer(const char* name, int Settings::*m)
{
    return {name, [m](const Settings& s) { return QString::number(s.*m); }, [m](Settings& s) { s.*m = 4321; }};
}

Field flag(const char* name, bool Settings::*m)
{
    // A bool has no spare value, so priming uses true, the opposite of the default false of both
    // flags.
    return {name, [m](const Settings& s) { return QString::fromLatin1(s.*m ? "true" : "false"); },
            [m](Settings& s) { s.*m = true; }};
}

Field colour(const char* name, std::uint32_t Settings::*m)
{
    // Padded to eight lower-case hex digits, the form the tables expect: the primed 0xABCDEF reads
    // as 0x00abcdef.
    return {name, [m](const Settings& s) { return QStringLiteral("0x%1").arg(s.*m, 8, 16, QLatin1Char('0')); },
            [m](Settings& s) { s.*m = 0xABCDEF; }};
}

template <size_t N>
Field column(const char* section, std::array<int, N> Settings::*m, size_t i)
{
    // N is deduced from the array member, 10 for GRID and 5 for STRINGGRID. The index i must stay
    // below it, because operator[] does not check. Section GRID with i = 3 is named GRID.Col3.
    return {QStringLiteral("%1.Col%2").arg(QLatin1String(section)).arg(i),
            [m, i](const Settings& s) { return QString::number((s.*m)[i]); },
            [m, i](Settings& s) { (s.*m)[i] = 4321; }};
}

// Every setting, in the order LoadSettings reads them.
const QList<Field>& fields()
{
    // Built once, on the first call. The order carries meaning: after a failed conversion the read
    // test expects this setting and those listed after it to be kept, so a change of order in
    // LoadSettings has to be repeated here.
    static const QList<Field> all = [] {
        QList<Field> f{
            text("FORM.WindowState", &Settings::windowState),
            integer("FORM.ClientHeight", &Settings::clientHeight),
            integer("FORM.ClientWidth", &Settings::clientWidth),
            integer("FORM.Height", &Settings::height),
            integer("FORM.Left", &Settings::left),
            integer("FORM.Top", &Settings::top),
            integer("FORM.Width", &Settings::width),
        };
        for (size_t i = 0; i < 10; ++i)
            f << column("GRID", &Settings::gridCol, i);
        f << integer("PanelSG.Height", &Settings::panelSGHeight);
        for (size_t i = 0; i < 5; ++i)
            f << column("STRINGGRID", &Settings::stringGridCol, i);
        // The reading order does not follow the sections. A failure at ARCHIV.Enable therefore
        // keeps the old BASE.User, although BASE.IP and BASE.FILE have been replaced already.
        f << text("BASE.IP", &Settings::baseIP) << text("ARCHIV.IP", &Settings::archivIP)
          << text("BASE.FILE", &Settings::baseFile) << text("ARCHIV.FILE", &Settings::archivFile)
          << flag("ARCHIV.Enable", &Settings::archivEnable)
          << flag("TABLE.RefreshAutoTable", &Settings::refreshAutoTable)
          << text("BASE.User", &Settings::baseUser) << text("BASE.Password", &Settings::basePassword)
          << text("BASE.Protocol", &Settings::baseProtocol) << text("ARCHIV.User", &Settings::archivUser)
          << text("ARCHIV.Password", &Settings::archivPassword)
          << text("ARCHIV.Protocol", &Settings::archivProtocol)
          << text("ARCHIV.DateLastScan", &Settings::archivDateLastScan)
          << integer("ARCHIV.DateInterval", &Settings::archivDateInterval)
          << text("TABLE.OldSerial", &Settings::oldSerial)
          << integer("PROJECT.TimeWaitScanSerialMake", &Settings::timeWaitScanSerialMake)
          << integer("PROJECT.TimeWaitScanSerialPurchase", &Settings::timeWaitScanSerialPurchase)
          << text("PROJECT.PictureGarant", &Settings::pictureGarant)
          << text("ARCHIV.NameTableZP", &Settings::nameTableZP)
          << text("ARCHIV.NameTableGarant", &Settings::nameTableGarant)
          << colour("TABLE.ProdColor", &Settings::prodColor) << colour("TABLE.ZakupColor", &Settings::zakupColor)
          << colour("TABLE.OutPostavColor", &Settings::outPostavColor)
          << colour("TABLE.OutGarantColor", &Settings::outGarantColor)
          << integer("PROJECT.BackDate", &Settings::backDate) << colour("TABLE.Repair", &Settings::repairColor)
          << colour("TABLE.OutFirmaColor", &Settings::outFirmaColor)
          << integer("PROJECT.CountRecord", &Settings::countRecord);
        return f;
    }();
    return all;
}

QMap<QString, QString> defaults()
{
    // Values are in the text form that Field::get returns, not as a file would spell them: flags
    // as words, colours as eight hex digits. A setting added to fields() needs an entry here as
    // well.
    QMap<QString, QString> d{
        {"FORM.WindowState", "wsNormal"}, {"FORM.ClientHeight", "415"}, {"FORM.ClientWidth", "625"},
        {"FORM.Height", "450"}, {"FORM.Left", "205"}, {"FORM.Top", "160"}, {"FORM.Width", "635"},
        {"PanelSG.Height", "115"}, {"BASE.IP", "127.0.0.1"}, {"ARCHIV.IP", "127.0.0.1"}, {"BASE.FILE", ""},
        {"ARCHIV.FILE", ""}, {"ARCHIV.Enable", "false"}, {"TABLE.RefreshAutoTable", "false"},
        {"BASE.User", "SYSDBA"}, {"BASE.Password", "plovdirun"}, {"BASE.Protocol", "Local"},
        {"ARCHIV.User", "SYSDBA"}, {"ARCHIV.Password", "plovdirun"}, {"ARCHIV.Protocol", "Local"},
        {"ARCHIV.DateLastScan", ""}, {"ARCHIV.DateInterval", "99999"}, {"TABLE.OldSerial", "0"},
        {"PROJECT.TimeWaitScanSerialMake", "1000"}, {"PROJECT.TimeWaitScanSerialPurchase", "1000"},
        {"PROJECT.PictureGarant", "morvin.bmp"}, {"ARCHIV.NameTableZP", "ArchivZakupProd.dat"},
        {"ARCHIV.NameTableGarant", "ArchivGarant.dat"}, {"TABLE.ProdColor", "0x00000000"},
        {"TABLE.ZakupColor", "0x00000000"}, {"TABLE.OutPostavColor", "0x00000000"},
        {"TABLE.OutGarantColor", "0x00000000"}, {"PROJECT.BackDate", "7"}, {"TABLE.Repair", "0x00000000"},
        {"TABLE.OutFirmaColor", "0x00000000"}, {"PROJECT.CountRecord", "200"},
    };
    for (int i = 0; i < 10; ++i)
        d[QStringLiteral("GRID.Col%1").arg(i)] = "100";
    for (int i = 0; i < 5; ++i)
        d[QStringLiteral("STRINGGRID.Col%1").arg(i)] = "100";
    return d;
}

// A marker for the expectation lists; the read test replaces it with primedValue() before
// comparing.
const char* const kOld = "<old>";  // the field keeps what it held before the read

// One file text with the memory contents it must lead to. A list entry overrides the default of
// that setting, and stopsAt in turn overrides both for the settings from there on.
struct ReadCase {
    const char* name;
    QByteArray file;  // null: no settings.ini at all
    QList<QPair<QString, QString>> expect;  // the rest: defaults
    QString stopsAt;  // the setting whose conversion fails; it and all after it keep their values
};

// Two kinds of integer are covered. Most fall back to the default on bad text: CountRecord=abc
// gives 200, and DateInterval=99999999999 is too large for an int and gives 99999. The two
// TimeWaitScanSerial settings and the two flags instead stop the whole reading. Colours accept the
// same notations: 16711680 equals 0x00ff0000. WindowState is compared with exact letter case,
// unlike section and key names, and any state but wsNormal leaves the geometry as it was.
const ReadCase kReadCases[] = {
    {"no file: every default", QByteArray(), {}, {}},
    {"section and key names in any letter case",
     ini({"[form]", "LEFT=12", "[Base]", "ip=10.0.0.5", "[table]", "OLDSERIAL=AB12", "[panelsg]", "height=77",
          "[grid]", "COL3=55", "[project]", "countrecord=50"}),
     {{"FORM.Left", "12"}, {"BASE.IP", "10.0.0.5"}, {"TABLE.OldSerial", "AB12"}, {"PanelSG.Height", "77"},
      {"GRID.Col3", "55"}, {"PROJECT.CountRecord", "50"}},
     {}},
    {"text is taken unchanged, an empty value is not an absent one",
     ini({"[BASE]", "FILE=/srv/\xF1\xEA\xEB\xE0\xE4.fdb", "User=", "Password=p@ss=word;x", "[ARCHIV]",
          "DateLastScan=01.02.2024", "[PROJECT]", "PictureGarant=\xDD\xEC\xE1\xEB\xE5\xEC\xE0.bmp"}),
     {{"BASE.FILE", QString::fromUtf8("/srv/склад.fdb")}, {"BASE.User", ""}, {"BASE.Password", "p@ss=word;x"},
      {"ARCHIV.DateLastScan", "01.02.2024"}, {"PROJECT.PictureGarant", QString::fromUtf8("Эмблема.bmp")}},
     {}},
    {"integer: decimal, 0x and $ hexadecimal; anything else reads as the default",
     ini({"[FORM]", "ClientHeight=-12", "ClientWidth=0x1F", "Height=$FF", "Left=abc", "Top=", "Width=12.5",
          "[ARCHIV]", "DateInterval=99999999999", "[PROJECT]", "BackDate=0X0A", "CountRecord=abc"}),
     {{"FORM.ClientHeight", "-12"}, {"FORM.ClientWidth", "31"}, {"FORM.Height", "255"}, {"PROJECT.BackDate", "10"}},
     {}},
    {"colour numbers 0x00BBGGRR",
     ini({"[TABLE]", "ProdColor=0xFF", "ZakupColor=$0000FF00", "OutPostavColor=16711680", "OutGarantColor=red",
          "Repair=$FFFFFFFF", "OutFirmaColor=0"}),
     {{"TABLE.ProdColor", "0x000000ff"}, {"TABLE.ZakupColor", "0x0000ff00"}, {"TABLE.OutPostavColor", "0x00ff0000"},
      {"TABLE.Repair", "0xffffffff"}},
     {}},
    {"integer text converts when it is a number",
     ini({"[PROJECT]", "TimeWaitScanSerialMake=250", "TimeWaitScanSerialPurchase=0x10"}),
     {{"PROJECT.TimeWaitScanSerialMake", "250"}, {"PROJECT.TimeWaitScanSerialPurchase", "16"}},
     {}},
    {"ARCHIV.Enable=yes stops the reading there",
     ini({"[BASE]", "IP=10.1.1.1", "FILE=/db.fdb", "[ARCHIV]", "Enable=yes", "[PROJECT]", "CountRecord=50"}),
     {{"BASE.IP", "10.1.1.1"}, {"BASE.FILE", "/db.fdb"}},
     "ARCHIV.Enable"},
    {"an empty ARCHIV.Enable stops the reading there",
     ini({"[ARCHIV]", "Enable=", "User=arch"}), {}, "ARCHIV.Enable"},
    {"TABLE.RefreshAutoTable=maybe stops after ARCHIV.Enable was taken",
     ini({"[ARCHIV]", "Enable=TRUE", "[TABLE]", "RefreshAutoTable=maybe"}), {{"ARCHIV.Enable", "true"}},
     "TABLE.RefreshAutoTable"},
    {"PROJECT.TimeWaitScanSerialMake=abc stops the reading there",
     ini({"[TABLE]", "OldSerial=SN-1", "[PROJECT]", "TimeWaitScanSerialMake=abc", "CountRecord=50"}),
     {{"TABLE.OldSerial", "SN-1"}},
     "PROJECT.TimeWaitScanSerialMake"},
    {"PROJECT.TimeWaitScanSerialPurchase=12x stops the reading there",
     ini({"[PROJECT]", "TimeWaitScanSerialMake=300", "TimeWaitScanSerialPurchase=12x"}),
     {{"PROJECT.TimeWaitScanSerialMake", "300"}},
     "PROJECT.TimeWaitScanSerialPurchase"},
    {"wsNormal reads the stored geometry",
     ini({"[FORM]", "WindowState=wsNormal", "ClientHeight=1", "ClientWidth=2", "Height=3", "Left=4", "Top=5",
          "Width=6"}),
     {{"FORM.ClientHeight", "1"}, {"FORM.ClientWidth", "2"}, {"FORM.Height", "3"}, {"FORM.Left", "4"},
      {"FORM.Top", "5"}, {"FORM.Width", "6"}},
     {}},
    {"wsMaximized leaves the geometry unread",
     ini({"[FORM]", "WindowState=wsMaximized", "ClientHeight=1", "Width=6"}),
     {{"FORM.WindowState", "wsMaximized"}, {"FORM.ClientHeight", kOld}, {"FORM.ClientWidth", kOld},
      {"FORM.Height", kOld}, {"FORM.Left", kOld}, {"FORM.Top", kOld}, {"FORM.Width", kOld}},
     {}},
    {"wsmaximized in lower case is no known state",
     ini({"[FORM]", "WindowState=wsmaximized", "ClientHeight=1"}),
     {{"FORM.WindowState", "wsmaximized"}, {"FORM.ClientHeight", kOld}, {"FORM.ClientWidth", kOld},
      {"FORM.Height", kOld}, {"FORM.Left", kOld}, {"FORM.Top", kOld}, {"FORM.Width", kOld}},
     {}},
};

void prime(Settings& s)
{
    for (const Field& f : fields())
        f.prime(s);
}

// Primes a fresh Settings and reads it back through get, so the result has the same text form as
// the value under test, for example "4321" for an integer.
QString primedValue(const Field& f)
{
    Settings s;
    f.prime(s);
    return f.get(s);
}

// Lines of one section of a file, from its header to the line before the next blank line.
QByteArray section(const QByteArray& file, const QByteArray& name)
{
    // The header is matched with exact letter case, so the name must be spelled as in the file.
    const qsizetype start = file.indexOf("[" + name + "]\r\n");
    if (start < 0)
        return QByteArray();
    const qsizetype end = file.indexOf("\r\n\r\n", start);
    // The first CR LF of the pair ends the section's last line and is kept by the + 2. For
    // "[GRID]\r\nCol0=44\r\n\r\n" end is 15 and 17 bytes are returned. The last section of a file
    // has no blank line after it and runs to the end.
    return end < 0 ? file.mid(start) : file.mid(start, end - start + 2);
}

mode_t fileMode(const QString& path)
{
    struct stat st {};
    // On failure the result is a value that no permission check here expects, so the comparison
    // fails.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
    return st.st_mode & 07777;
}

}  // namespace

// Both fixtures add nothing to ScratchAppDir; two names make gtest list reading and writing as
// separate suites.
class SettingsRead : public ScratchAppDir {};
class SettingsWrite : public ScratchAppDir {};

TEST_F(SettingsRead, FileTextsGiveValuesInMemory)
{
    const QMap<QString, QString> defaultValues = defaults();
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory. A settings file left from the previous case would defeat
        // "no file", and run.log is appended to, so an old error line would be counted again.
        QFile::remove(path("settings.ini"));
        QFile::remove(path("run.log"));
        if (!c.file.isNull())
            writeFile("settings.ini", c.file);
        // Priming comes before the load, so that a setting the load skips shows its old value
        // instead of its default.
        prime(shared().settings);

        LoadSettings(nullptr);

        QMap<QString, QString> expected = defaultValues;
        for (const auto& [name, value] : c.expect) {
            // Without this check a misspelt name would add a new map entry that no field ever
            // looks up.
            ASSERT_TRUE(expected.contains(name)) << name.toStdString();
            expected[name] = value;
        }
        bool stopped = false;
        for (const Field& f : fields()) {
            // Once set, this stays set for the rest of the list. With stopsAt at
            // PROJECT.TimeWaitScanSerialMake, TABLE.OldSerial just before it is still expected as
            // "SN-1", while PROJECT.PictureGarant after it must still be "old".
            stopped = stopped || f.name == c.stopsAt;
            const QString want = stopped || expected.value(f.name) == QLatin1String(kOld)
                ? primedValue(f) : expected.value(f.name);
            EXPECT_EQ(f.get(shared().settings), want) << f.name.toStdString();
        }
        // A stopsAt name that matches no field would leave stopped false and is reported here.
        ASSERT_TRUE(c.stopsAt.isEmpty() || stopped) << "unknown setting " << c.stopsAt.toStdString();
        EXPECT_EQ(runLogMessages(), c.stopsAt.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{kReadError});
    }
}

TEST_F(SettingsRead, BooleanSpellings)
{
    struct Case {
        const char* text;
        bool valid;
        bool value;
    };
    // Numbers count as true unless zero, and the words true and false are taken in any letter
    // case. Other text, the empty value included, is a failed conversion.
    const Case cases[] = {
        {"1", true, true}, {"-1", true, true}, {"2", true, true}, {"0", true, false}, {"TRUE", true, true},
        {"tRuE", true, true}, {"False", true, false}, {"FALSE", true, false},
        {"yes", false, false}, {"", false, false}, {"on", false, false}, {"T", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QFile::remove(path("run.log"));
        writeFile("settings.ini", ini({"[TABLE]", (QByteArray("RefreshAutoTable=") + c.text).constData()}));
        // Starts from the opposite of the table value, so a valid spelling has to change the flag.
        // Invalid ones are listed with value false, so the flag starts as true and must stay so.
        shared().settings.refreshAutoTable = !c.value;
        // The last setting to be read serves as a probe. The file does not contain it, so 200
        // shows that reading ran to the end and -5 that it stopped earlier.
        shared().settings.countRecord = -5;

        LoadSettings(nullptr);

        if (c.valid) {
            EXPECT_EQ(shared().settings.refreshAutoTable, c.value);
            EXPECT_EQ(shared().settings.countRecord, 200);
            EXPECT_TRUE(runLogMessages().isEmpty());
        } else {
            EXPECT_EQ(shared().settings.refreshAutoTable, !c.value) << "kept";
            EXPECT_EQ(shared().settings.countRecord, -5) << "reading stopped";
            EXPECT_EQ(runLogMessages(), QList<QByteArray>{kReadError});
        }
    }
}

TEST_F(SettingsRead, AppliesTheLayoutToTheWindowInOrder)
{
    struct Case {
        const char* name;
        QByteArray file;
        int gridColumns;
        int assemblyColumns;
        QStringList calls;
    };
    // The window's column counts decide how many width calls are made; an assembly count of 0
    // gives none. Memory holds ten GRID widths, yet a window with twelve columns also gets the
    // last two: Col10 is absent from the file and gives 100, Col11 gives 77. Geometry or state
    // comes first, and the filter strip is laid out last, after all sizes are set.
    const Case cases[] = {
        {"no file", QByteArray(), 3, 2,
         {"applyNormalGeometry(415,625,450,205,160,635)", "setGridColumnWidth(0,100)", "setGridColumnWidth(1,100)",
          "setGridColumnWidth(2,100)", "setLowerPanelHeight(115)", "setAssemblyColumnWidth(0,100)",
          "setAssemblyColumnWidth(1,100)", "layoutFilterStrip()"}},
        {"stored layout, more stock list columns than memory holds",
         ini({"[FORM]", "WindowState=wsNormal", "ClientHeight=1", "ClientWidth=2", "Height=3", "Left=4", "Top=5",
              "Width=6", "[GRID]", "Col1=55", "Col11=77", "[PanelSG]", "Height=90", "[STRINGGRID]", "Col0=30"}),
         12, 1,
         {"applyNormalGeometry(1,2,3,4,5,6)", "setGridColumnWidth(0,100)", "setGridColumnWidth(1,55)",
          "setGridColumnWidth(2,100)", "setGridColumnWidth(3,100)", "setGridColumnWidth(4,100)",
          "setGridColumnWidth(5,100)", "setGridColumnWidth(6,100)", "setGridColumnWidth(7,100)",
          "setGridColumnWidth(8,100)", "setGridColumnWidth(9,100)", "setGridColumnWidth(10,100)",
          "setGridColumnWidth(11,77)", "setLowerPanelHeight(90)", "setAssemblyColumnWidth(0,30)",
          "layoutFilterStrip()"}},
        {"wsMaximized", ini({"[FORM]", "WindowState=wsMaximized"}), 1, 1,
         {"setMaximizedState()", "setGridColumnWidth(0,100)", "setLowerPanelHeight(115)",
          "setAssemblyColumnWidth(0,100)", "layoutFilterStrip()"}},
        {"wsMinimized", ini({"[FORM]", "WindowState=wsMinimized"}), 1, 1,
         {"setMinimizedState()", "setGridColumnWidth(0,100)", "setLowerPanelHeight(115)",
          "setAssemblyColumnWidth(0,100)", "layoutFilterStrip()"}},
        {"wsmaximized leaves the state alone", ini({"[FORM]", "WindowState=wsmaximized"}), 1, 1,
         {"setGridColumnWidth(0,100)", "setLowerPanelHeight(115)", "setAssemblyColumnWidth(0,100)",
          "layoutFilterStrip()"}},
        {"WSNORMAL leaves the state alone", ini({"[FORM]", "WindowState=WSNORMAL"}), 1, 0,
         {"setGridColumnWidth(0,100)", "setLowerPanelHeight(115)", "layoutFilterStrip()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("settings.ini"));
        if (!c.file.isNull())
            writeFile("settings.ini", c.file);
        FakeSettingsWindow window(c.gridColumns, c.assemblyColumns);

        LoadSettings(&window);

        EXPECT_EQ(window.calls, c.calls);
    }
    // The value comes from the second case. The later windows have a single column, and loading
    // for them leaves index 1 alone instead of resetting it to 100.
    EXPECT_EQ(shared().settings.gridCol[1], 55) << "widths are kept in memory too";
}

TEST_F(SettingsRead, UnreadableFileIsAFailureThatKeepsMemory)
{
    // A directory in place of the file exists but cannot be read, which is a failure. A missing
    // file, by contrast, is normal and gives the defaults.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("settings.ini"));
    prime(shared().settings);

    LoadSettings(nullptr);

    EXPECT_EQ(shared().settings.baseIP, "old");
    // WindowState is the first setting read, so its old value shows that nothing was taken.
    EXPECT_EQ(shared().settings.windowState, "old");
    EXPECT_EQ(runLogMessages(), QList<QByteArray>{kReadError});
}

TEST_F(SettingsWrite, ExistingFileKeepsItsOrderAndChangesValuesInPlace)
{
    writeFile("settings.ini",
              ini({"[FORM]", "WindowState=wsMaximized", "ClientHeight=300", "ClientWidth=400", "Height=330",
                   "Left=10", "Top=20", "Width=410", "", "; connection of this workstation", "[base]",
                   "ip=192.168.0.10", "FILE=/old.fdb", "Password=secret", "user=SYSDBA", "Protocol=TCP", "",
                   "[PROJECT]", "CountRecord=500", "TimeWaitScanSerialMake=800", "", "[ARCHIV]", "Enable=0",
                   "DateLastScan=01.02.2024", "NameTableZP=\xC0\xF0\xF5\xE8\xE2.dat"}));
    FakeSettingsWindow window(2, 1);
    // Fills memory from the file first; otherwise saving would replace values such as the stored
    // BASE.IP with defaults.
    LoadSettings(&window);
    Settings& s = shared().settings;
    s.baseFile = QString::fromUtf8("/srv/склад.fdb");
    s.archivEnable = true;
    s.oldSerial = "SN-9";
    // The order is ClientHeight, ClientWidth, Height, Left, Top, Width, the same as in
    // applyNormalGeometry.
    window.geometry = {401, 601, 440, 15, 25, 611};
    window.gridWidths = {70, 80};
    window.panelHeight = 120;
    window.assemblyWidths = {33};

    SaveSettings(&window);

    // Keys already present keep their place and spelling, as "user" in [base] does, and the
    // comment line survives. Missing keys go to the end of their section and missing sections to
    // the end of the file. WindowState comes from the window, not from the wsMaximized loaded into
    // memory. True is written as -1 and false as 0. [PROJECT] is not part of a save and stays as
    // it was.
    EXPECT_EQ(readFile("settings.ini"),
              ini({"[FORM]", "WindowState=wsNormal", "ClientHeight=401", "ClientWidth=601", "Height=440",
                   "Left=15", "Top=25", "Width=611", "", "; connection of this workstation", "[base]",
                   "ip=192.168.0.10", "FILE=/srv/\xF1\xEA\xEB\xE0\xE4.fdb", "Password=secret", "user=SYSDBA",
                   "Protocol=TCP", "", "[PROJECT]", "CountRecord=500", "TimeWaitScanSerialMake=800", "",
                   "[ARCHIV]", "Enable=-1", "DateLastScan=01.02.2024", "NameTableZP=\xC0\xF0\xF5\xE8\xE2.dat",
                   "IP=127.0.0.1", "FILE=", "DateInterval=99999", "User=SYSDBA", "Password=plovdirun",
                   "Protocol=Local", "NameTableGarant=ArchivGarant.dat", "", "[TABLE]", "RefreshAutoTable=0",
                   "OldSerial=SN-9", "", "[GRID]", "Col0=70", "Col1=80", "", "[PanelSG]", "Height=120", "",
                   "[STRINGGRID]", "Col0=33"}));
    EXPECT_TRUE(runLogMessages().isEmpty());
}

TEST_F(SettingsWrite, NewFileGetsItsSectionsInWriteOrder)
{
    FakeSettingsWindow window(2, 2);
    LoadSettings(&window);
    // A save takes the geometry from the window rather than from memory, so the fake is given the
    // default numbers by hand.
    window.geometry = {415, 625, 450, 205, 160, 635};

    SaveSettings(&window);

    EXPECT_EQ(readFile("settings.ini"),
              ini({"[BASE]", "IP=127.0.0.1", "FILE=", "User=SYSDBA", "Password=plovdirun", "Protocol=Local", "",
                   "[ARCHIV]", "IP=127.0.0.1", "FILE=", "Enable=0", "DateLastScan=", "DateInterval=99999",
                   "User=SYSDBA", "Password=plovdirun", "Protocol=Local", "NameTableZP=ArchivZakupProd.dat",
                   "NameTableGarant=ArchivGarant.dat", "", "[TABLE]", "RefreshAutoTable=0", "OldSerial=0", "",
                   "[FORM]", "ClientHeight=415", "ClientWidth=625", "Height=450", "Left=205", "Top=160",
                   "Width=635", "WindowState=wsNormal", "", "[GRID]", "Col0=100", "Col1=100", "", "[PanelSG]",
                   "Height=115", "", "[STRINGGRID]", "Col0=100", "Col1=100"}));
}

TEST_F(SettingsWrite, OnlyANormalWindowWritesItsGeometry)
{
    const QByteArray form = ini({"[FORM]", "ClientHeight=1", "ClientWidth=2", "Height=3", "Left=4", "Top=5",
                                 "Width=6", "WindowState=wsNormal"});
    struct Case {
        const char* state;  // nullptr: saved without a window
        QByteArray form;
    };
    const Case cases[] = {
        {"wsMinimized", ini({"[FORM]", "ClientHeight=1", "ClientWidth=2", "Height=3", "Left=4", "Top=5", "Width=6",
                             "WindowState=wsMinimized"})},
        {"wsMaximized", ini({"[FORM]", "ClientHeight=1", "ClientWidth=2", "Height=3", "Left=4", "Top=5", "Width=6",
                             "WindowState=wsMaximized"})},
        {"wsNormal", ini({"[FORM]", "ClientHeight=91", "ClientWidth=92", "Height=93", "Left=94", "Top=95",
                          "Width=96", "WindowState=wsNormal"})},
        {nullptr, form},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state ? c.state : "no window");
        // The extra CR LF makes the blank line at which section() stops.
        writeFile("settings.ini", form + "\r\n" + ini({"[GRID]", "Col0=44"}));
        FakeSettingsWindow window(1, 1);
        window.state = QString::fromLatin1(c.state);
        window.geometry = {91, 92, 93, 94, 95, 96};
        window.gridWidths = {55};

        // Nothing was loaded, so memory holds default geometry and the window holds 91 to 96.
        // Finding 1 to 6 in the file afterwards proves that neither was written. Without a window
        // the column widths stay untouched as well.
        SaveSettings(c.state ? &window : nullptr);

        const QByteArray file = readFile("settings.ini");
        EXPECT_EQ(section(file, "FORM"), c.form);
        EXPECT_EQ(section(file, "GRID"), ini({"[GRID]", c.state ? "Col0=55" : "Col0=44"}));
        EXPECT_EQ(file.contains("[PanelSG]"), c.state != nullptr);
    }
}

TEST_F(SettingsWrite, FileIsForItsOwnerOnly)
{
    const int none = -1;
    for (const int before : {none, 0644, 0666, 0600, 0640}) {
        SCOPED_TRACE(before);
        QFile::remove(path("settings.ini"));
        if (before != none) {
            writeFile("settings.ini", ini({"[BASE]", "IP=10.0.0.1"}));
            // Set explicitly because the mode of a newly created file depends on the umask, which
            // chmod ignores.
            ASSERT_EQ(::chmod(QFile::encodeName(path("settings.ini")).constData(), mode_t(before)), 0);
        }

        SaveSettings(nullptr);
        EXPECT_EQ(fileMode(path("settings.ini")), mode_t(0600));

        if (before != none) {
            // SaveSettings has just left the file at 0600, so the starting mode is restored to
            // test the single-value write on its own.
            ASSERT_EQ(::chmod(QFile::encodeName(path("settings.ini")).constData(), mode_t(before)), 0);
        }
        WriteSettingsValue("TABLE", "OldSerial", "X1");
        EXPECT_EQ(fileMode(path("settings.ini")), mode_t(0600));

        // The file is replaced through a temporary one beside it; none may be left over.
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.ini"});
    }
}

TEST_F(SettingsWrite, SingleValueIsWrittenInPlace)
{
    writeFile("settings.ini", ini({"[TABLE]", "OldSerial=1", "ProdColor=255", "", "[ARCHIV]", "DateLastScan=",
                                   "DateInterval=30"}));

    WriteSettingsValue("ARCHIV", "DateLastScan", "05.03.2024");
    // The lookup ignores letter case, and the file keeps its own spelling of section and key: the
    // line stays "OldSerial=" under [TABLE].
    WriteSettingsValue("Table", "oldserial", QString::fromUtf8("АБ-7"));
    // Neither section nor key exists yet, so both are appended after a blank line.
    WriteSettingsValue("PROJECT", "CountRecord", "10");

    EXPECT_EQ(readFile("settings.ini"),
              ini({"[TABLE]", "OldSerial=\xC0\xC1-7", "ProdColor=255", "", "[ARCHIV]", "DateLastScan=05.03.2024",
                   "DateInterval=30", "", "[PROJECT]", "CountRecord=10"}));
}

TEST_F(SettingsWrite, LineBreakInAValueCannotAddKeys)
{
    // Written as it stands, this value would end the FILE line and continue as a second [BASE]
    // section with a Password key of its own.
    shared().settings.baseFile = "/db.fdb\r\n[BASE]\r\nPassword=planted";
    shared().settings.basePassword = "kept";

    SaveSettings(nullptr);
    // Clearing memory ensures that the values checked below were read from the file.
    shared().settings = Settings{};
    LoadSettings(nullptr);

    EXPECT_EQ(shared().settings.basePassword, "kept");
    EXPECT_TRUE(shared().settings.baseFile.startsWith("/db.fdb"));
    // Only a line that begins with the key is excluded; the same characters may remain inside the
    // FILE value.
    EXPECT_FALSE(readFile("settings.ini").contains("\r\nPassword=planted"));
}

TEST_F(SettingsWrite, UnwritableFileIsLoggedAndReported)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir("settings.ini"));

    // SaveSettings returns normally after logging the failure, while WriteSettingsValue passes it
    // on to its caller as an exception.
    SaveSettings(nullptr);
    EXPECT_EQ(runLogMessages(), QList<QByteArray>{kWriteError});

    EXPECT_THROW(WriteSettingsValue("TABLE", "OldSerial", "1"), SettingsFileError);
}
