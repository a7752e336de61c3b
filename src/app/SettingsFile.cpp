/*
 * Keeps the shared settings in memory and settings.ini in step, and restores or records the layout
 * of an optional window on the way. Loading parses the file into an IniFile, takes typed values
 * through Reader and stores them one by one in shared().settings. Saving parses the file afresh,
 * changes just the keys it handles and swaps the result in whole, so other entries survive.
 * Loading and saving turn a std::exception into a run log line, whereas writing a single value
 * lets it reach the caller. Text is Unicode in memory and Windows-1251 in the file, converted
 * inside IniFile.
 */
#include "app/SettingsFile.h"

#include "app/AppPaths.h"
#include "app/Convert.h"
#include "app/RunLog.h"
#include "app/Shared.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

// Only the 8-bit reader is needed; the bytes are Windows-1251 and converted here.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kReadError = "Error Read Settings from settings.ini";
const char* const kWriteError = "Error Write Settings to settings.ini";

QString settingsPath()
{
    return AppFile(QStringLiteral("settings.ini"));
}

// Marked noreturn so that callers can use it as the last step of a branch without returning a
// value.
[[noreturn]] void fail(const QString& what)
{
    throw SettingsFileError(what.toStdString());
}

// The codec is looked up by name and may be absent from a Qt build, so it is checked before use; a
// missing one stops the operation instead of producing wrong bytes.
QByteArray toFile(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    if (!encoder.isValid())
        fail(QStringLiteral("The Windows-1251 encoding is not available"));
    return encoder.encode(text);
}

QString fromFile(const char* bytes)
{
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid())
        fail(QStringLiteral("The Windows-1251 encoding is not available"));
    return decoder.decode(QByteArrayView(bytes));
}

// SimpleIni ends every line with "\n" and puts two blank lines between sections; the file has CR LF
// line ends and one blank line between sections.
class CrLfWriter : public CSimpleIniA::OutputWriter {
public:
    // Relies on line ends arriving as separate "\n" calls. After a key line, three such calls give
    // CR LF for the line itself, CR LF for one blank line, and nothing for the third.
    void Write(const char* text) override
    {
        if (std::strcmp(text, "\n") == 0) {
            if (++newlines_ <= 2)
                bytes_ += "\r\n";
            return;
        }
        // An empty string puts nothing on the line, so it must not restart the count of line ends.
        if (*text)
            newlines_ = 0;
        bytes_ += text;
    }
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
    int newlines_ = 0;
};

// The file as it stands, edited in memory and written back whole: SimpleIni keeps the order of
// sections and keys, their spelling and the comments, and changes values where they are. Blanks
// around "=" and runs of blank lines come out in the one form the system writes.
class IniFile {
public:
    // A missing file is no error: the object stays empty, reads fall back to their defaults, and
    // save() creates the file. A file that exists but cannot be opened, read or parsed throws, so
    // it is never mistaken for an empty one and overwritten.
    explicit IniFile(const QString& path)
        : path_(path), ini_(false, false, false)
    {
        ini_.SetSpaces(false);
        QFile file(path);
        if (!file.exists())
            return;
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString()));
        const QByteArray data = file.readAll();
        if (file.error() != QFile::NoError)
            fail(QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
        if (ini_.LoadData(data.constData(), size_t(data.size())) < 0)
            fail(QStringLiteral("Cannot parse \"%1\"").arg(path));
    }

    // Empty optional means the key is absent. A key present with nothing after "=" gives an empty
    // string instead, so the fallback in Reader::text does not apply to it.
    std::optional<QString> value(const char* section, const char* key) const
    {
        const char* v = ini_.GetValue(section, key, nullptr);
        if (!v)
            return std::nullopt;
        return fromFile(v);
    }

    void set(const QString& section, const QString& key, QString value)
    {
        // A line break inside a value would start new lines of the file and so could plant keys
        // of its own; no setting holds one.
        value.replace(u'\r', u' ').replace(u'\n', u' ');
        // SimpleIni copies the strings it is given, so these buffers need to live only until
        // SetValue returns.
        const QByteArray s = toFile(section), k = toFile(key), v = toFile(value);
        if (ini_.SetValue(s.constData(), k.constData(), v.constData()) < 0)
            fail(QStringLiteral("Cannot set %1.%2").arg(section, key));
    }

    // Replaces the file in one step: a temporary file beside it, created for the owner only, is
    // renamed over it, so a crash never leaves half a file behind, and the passwords inside are
    // never readable by others, whatever mode the old file had.
    void save() const
    {
        // The whole text is formatted in memory first, so a formatting error leaves the disk
        // untouched. The false argument leaves out the UTF-8 signature, which has no place in a
        // Windows-1251 file.
        CrLfWriter writer;
        if (ini_.Save(writer, false) < 0)
            fail(QStringLiteral("Cannot format \"%1\"").arg(path_));
        const QByteArray& bytes = writer.bytes();

        const QByteArray target = QFile::encodeName(path_);
        struct stat st {};
        // rename() needs write permission on the directory, not on the file it replaces, so a
        // read-only settings.ini would be replaced without complaint if access() were not asked
        // first. When stat fails, as for a missing file, the checks are skipped.
        if (::stat(target.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                fail(QStringLiteral("\"%1\" is a directory").arg(path_));
            if (::access(target.constData(), W_OK) != 0)
                fail(QStringLiteral("\"%1\" is not writable: %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
        }

        // mkstemp needs the six X at the end and overwrites them in place, so temp holds the real
        // name afterwards. Keeping the file in the target's directory keeps both on one file
        // system, which rename() requires.
        QByteArray temp = target + ".XXXXXX";
        const int fd = ::mkstemp(temp.data());
        if (fd < 0)
            fail(QStringLiteral("Cannot create a file beside \"%1\": %2")
                     .arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
        // Ends a failed step by removing the temporary file and throwing, so code after a call to
        // it does not run. errno is saved first because close and unlink may change it before the
        // message is built.
        const auto abandon = [&](const char* step) {
            const int err = errno;
            ::close(fd);
            ::unlink(temp.constData());
            fail(QStringLiteral("Cannot %1 \"%2\": %3")
                     .arg(QLatin1String(step), path_, QString::fromLocal8Bit(std::strerror(err))));
        };
        // Done before the first byte is written, so the contents never sit in the file under a
        // wider mode.
        if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
            abandon("protect");
        const char* p = bytes.constData();
        qsizetype left = bytes.size();
        // write() may accept only part of the data: with 1000 bytes left and 600 taken, p moves on
        // by 600 and the loop runs again for 400. A call interrupted by a signal before writing
        // anything is simply repeated.
        while (left > 0) {
            const ssize_t n = ::write(fd, p, size_t(left));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                abandon("write");
            }
            p += n;
            left -= n;
        }
        // Forces the data to disk before the rename; otherwise a power loss could leave the new
        // name pointing at contents that were never stored.
        if (::fsync(fd) != 0)
            abandon("flush");
        // Does not go through abandon, which would close the descriptor a second time.
        if (::close(fd) != 0) {
            const int err = errno;
            ::unlink(temp.constData());
            fail(QStringLiteral("Cannot write \"%1\": %2").arg(path_, QString::fromLocal8Bit(std::strerror(err))));
        }
        // The old file stays complete under its name until this call succeeds; on failure only the
        // temporary file is removed.
        if (::rename(temp.constData(), target.constData()) != 0) {
            const int err = errno;
            ::unlink(temp.constData());
            fail(QStringLiteral("Cannot replace \"%1\": %2").arg(path_, QString::fromLocal8Bit(std::strerror(err))));
        }
    }

private:
    QString path_;
    CSimpleIniA ini_;  // SimpleIni's case-insensitive flavour, despite the name
};

// The kinds of value the file holds.
class Reader {
public:
    // Keeps a reference, so the IniFile must outlive the Reader.
    explicit Reader(const IniFile& ini) : ini_(ini) {}

    QString text(const char* section, const char* key, const QString& fallback) const
    {
        return ini_.value(section, key).value_or(fallback);
    }

    // Anything that is not a number reads as the default, silently.
    int integer(const char* section, const char* key, int fallback) const
    {
        const std::optional<QString> v = ini_.value(section, key);
        if (!v)
            return fallback;
        try {
            return StrToInt(*v);
        } catch (const ConversionError&) {
            return fallback;
        }
    }

    // Read as text, then converted: here a bad number is an error.
    int integerText(const char* section, const char* key, const QString& fallback) const
    {
        return StrToInt(text(section, key, fallback));
    }

    // Takes true and false in any case, or a number where anything but zero is true: "-1" is true,
    // "0" is false, "yes" throws. A key with an empty value throws too, since the fallback stands
    // in only for a missing key.
    bool boolean(const char* section, const char* key, const QString& fallback) const
    {
        const QString v = text(section, key, fallback).trimmed();
        if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        const double number = v.toDouble(&ok);
        if (!ok || !qIsFinite(number))
            throw ConversionError(QStringLiteral("'%1' is not a valid boolean value").arg(v).toStdString());
        return number != 0.0;
    }

    // A missing or non-numeric colour becomes 0. The cast wraps negative numbers, so -1 turns into
    // 0xFFFFFFFF.
    std::uint32_t colour(const char* section, const char* key) const
    {
        return std::uint32_t(integer(section, key, 0));
    }

private:
    const IniFile& ini_;
};

QString columnKey(int i)
{
    return QStringLiteral("Col%1").arg(i);
}

// Both forms are numbers that Reader::boolean reads back to the same value.
QString boolText(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

// Window may be null; the values are then only stored. Settings and window calls made before an
// exception stay in effect, as nothing is rolled back.
void readSettings(SettingsWindow* window)
{
    Settings& s = shared().settings;
    const IniFile ini(settingsPath());
    const Reader r(ini);

    // Geometry is read only for wsNormal, so in the other states the geometry fields keep their
    // previous values. A state text that matches none of the three is stored but changes nothing
    // in the window.
    s.windowState = r.text("FORM", "WindowState", QStringLiteral("wsNormal"));
    if (s.windowState == QLatin1String("wsNormal")) {
        s.clientHeight = r.integer("FORM", "ClientHeight", 415);
        s.clientWidth = r.integer("FORM", "ClientWidth", 625);
        s.height = r.integer("FORM", "Height", 450);
        s.left = r.integer("FORM", "Left", 205);
        s.top = r.integer("FORM", "Top", 160);
        s.width = r.integer("FORM", "Width", 635);
        if (window)
            window->applyNormalGeometry(s.clientHeight, s.clientWidth, s.height, s.left, s.top, s.width);
    } else if (s.windowState == QLatin1String("wsMaximized")) {
        if (window)
            window->setMaximizedState();
    } else if (s.windowState == QLatin1String("wsMinimized")) {
        if (window)
            window->setMinimizedState();
    }

    // The window decides how many columns are read; without one, the array size does. With 12 grid
    // columns, Col10 and Col11 are applied to the window but not stored, because gridCol holds
    // ten.
    const int gridColumns = window ? window->gridColumnCount() : int(s.gridCol.size());
    for (int i = 0; i < gridColumns; ++i) {
        const int width = r.integer("GRID", columnKey(i).toLatin1().constData(), 100);
        if (i < int(s.gridCol.size()))
            s.gridCol[size_t(i)] = width;
        if (window)
            window->setGridColumnWidth(i, width);
    }
    s.panelSGHeight = r.integer("PanelSG", "Height", 115);
    if (window)
        window->setLowerPanelHeight(s.panelSGHeight);
    const int assemblyColumns = window ? window->assemblyColumnCount() : int(s.stringGridCol.size());
    for (int i = 0; i < assemblyColumns; ++i) {
        const int width = r.integer("STRINGGRID", columnKey(i).toLatin1().constData(), 100);
        if (i < int(s.stringGridCol.size()))
            s.stringGridCol[size_t(i)] = width;
        if (window)
            window->setAssemblyColumnWidth(i, width);
    }
    if (window)
        window->layoutFilterStrip();

    // Each value is stored as soon as it is read: when one fails, those after it keep what they had.
    s.baseIP = r.text("BASE", "IP", QStringLiteral("127.0.0.1"));
    s.archivIP = r.text("ARCHIV", "IP", QStringLiteral("127.0.0.1"));
    s.baseFile = r.text("BASE", "FILE", QString());
    s.archivFile = r.text("ARCHIV", "FILE", QString());
    // The first value whose text can stop the read: with Enable=maybe, archivEnable and the
    // settings assigned after it stay as they were, while the window layout and the addresses
    // above are already updated.
    s.archivEnable = r.boolean("ARCHIV", "Enable", QStringLiteral("0"));
    s.refreshAutoTable = r.boolean("TABLE", "RefreshAutoTable", QStringLiteral("0"));
    s.baseUser = r.text("BASE", "User", QStringLiteral("SYSDBA"));
    s.basePassword = r.text("BASE", "Password", QStringLiteral("plovdirun"));
    s.baseProtocol = r.text("BASE", "Protocol", QStringLiteral("Local"));
    s.archivUser = r.text("ARCHIV", "User", QStringLiteral("SYSDBA"));
    s.archivPassword = r.text("ARCHIV", "Password", QStringLiteral("plovdirun"));
    s.archivProtocol = r.text("ARCHIV", "Protocol", QStringLiteral("Local"));
    s.archivDateLastScan = r.text("ARCHIV", "DateLastScan", QString());
    s.archivDateInterval = r.integer("ARCHIV", "DateInterval", 99999);
    s.oldSerial = r.text("TABLE", "OldSerial", QStringLiteral("0"));
    // Unlike the other numbers, these two waiting times throw on bad text instead of taking the
    // default.
    s.timeWaitScanSerialMake = r.integerText("PROJECT", "TimeWaitScanSerialMake", QStringLiteral("1000"));
    s.timeWaitScanSerialPurchase = r.integerText("PROJECT", "TimeWaitScanSerialPurchase", QStringLiteral("1000"));
    s.pictureGarant = r.text("PROJECT", "PictureGarant", QStringLiteral("morvin.bmp"));
    s.nameTableZP = r.text("ARCHIV", "NameTableZP", QStringLiteral("ArchivZakupProd.dat"));
    s.nameTableGarant = r.text("ARCHIV", "NameTableGarant", QStringLiteral("ArchivGarant.dat"));
    s.prodColor = r.colour("TABLE", "ProdColor");
    s.zakupColor = r.colour("TABLE", "ZakupColor");
    s.outPostavColor = r.colour("TABLE", "OutPostavColor");
    s.outGarantColor = r.colour("TABLE", "OutGarantColor");
    s.backDate = r.integer("PROJECT", "BackDate", 7);
    s.repairColor = r.colour("TABLE", "Repair");
    s.outFirmaColor = r.colour("TABLE", "OutFirmaColor");
    s.countRecord = r.integer("PROJECT", "CountRecord", 200);
}

// Settings without a put here, such as the colours, BackDate, CountRecord and the waiting times,
// are not written from memory; their lines pass through as the file has them. Without a window the
// layout keys are left alone as well.
void writeSettings(SettingsWindow* window)
{
    Settings& s = shared().settings;
    IniFile ini(settingsPath());
    const auto put = [&ini](const char* section, const char* key, const QString& value) {
        ini.set(QLatin1String(section), QLatin1String(key), value);
    };
    const auto number = [](int value) { return QString::number(value); };

    put("BASE", "IP", s.baseIP);
    put("ARCHIV", "IP", s.archivIP);
    put("BASE", "FILE", s.baseFile);
    put("ARCHIV", "FILE", s.archivFile);
    put("ARCHIV", "Enable", boolText(s.archivEnable));
    put("ARCHIV", "DateLastScan", s.archivDateLastScan);
    put("ARCHIV", "DateInterval", number(s.archivDateInterval));
    put("TABLE", "RefreshAutoTable", boolText(s.refreshAutoTable));
    put("BASE", "User", s.baseUser);
    put("BASE", "Password", s.basePassword);
    put("BASE", "Protocol", s.baseProtocol);
    put("ARCHIV", "User", s.archivUser);
    put("ARCHIV", "Password", s.archivPassword);
    put("ARCHIV", "Protocol", s.archivProtocol);
    put("ARCHIV", "NameTableZP", s.nameTableZP);
    put("ARCHIV", "NameTableGarant", s.nameTableGarant);
    put("TABLE", "OldSerial", s.oldSerial);

    if (window) {
        const QString state = window->currentWindowState();
        if (state == QLatin1String("wsMinimized") || state == QLatin1String("wsMaximized")) {
            // The stored normal geometry is kept for the next start in normal state.
            s.windowState = state;
            put("FORM", "WindowState", state);
        } else {
            // Any state other than minimized or maximized is recorded as wsNormal, along with the
            // current geometry.
            const WindowGeometry g = window->currentGeometry();
            s.windowState = QStringLiteral("wsNormal");
            s.clientHeight = g.clientHeight;
            s.clientWidth = g.clientWidth;
            s.height = g.height;
            s.left = g.left;
            s.top = g.top;
            s.width = g.width;
            put("FORM", "ClientHeight", number(g.clientHeight));
            put("FORM", "ClientWidth", number(g.clientWidth));
            put("FORM", "Height", number(g.height));
            put("FORM", "Left", number(g.left));
            put("FORM", "Top", number(g.top));
            put("FORM", "Width", number(g.width));
            put("FORM", "WindowState", s.windowState);
        }

        // Mirrors the reading loop: each column width reaches the file, but only those that fit
        // the array reach memory.
        for (int i = 0, n = window->gridColumnCount(); i < n; ++i) {
            const int width = window->gridColumnWidth(i);
            if (i < int(s.gridCol.size()))
                s.gridCol[size_t(i)] = width;
            ini.set(QStringLiteral("GRID"), columnKey(i), number(width));
        }
        s.panelSGHeight = window->lowerPanelHeight();
        put("PanelSG", "Height", number(s.panelSGHeight));
        for (int i = 0, n = window->assemblyColumnCount(); i < n; ++i) {
            const int width = window->assemblyColumnWidth(i);
            if (i < int(s.stringGridCol.size()))
                s.stringGridCol[size_t(i)] = width;
            ini.set(QStringLiteral("STRINGGRID"), columnKey(i), number(width));
        }
    }

    // Up to here only memory has changed, so an earlier exception leaves the file as it was,
    // though the window values already copied into the settings remain.
    ini.save();
}

}  // namespace

// Returns normally even when the read fails, so the caller learns of it only from the run log.
// RunLogError is the exception that can still come out after a failed read.
void LoadSettings(SettingsWindow* window)
{
    bool failed = false;
    try {
        readSettings(window);
    } catch (const std::exception&) {
        failed = true;
    }
    // Outside the try: a run log that cannot be written is the caller's failure, not a settings one.
    if (failed)
        WriteRunLog(QLatin1String(kReadError));
}

// Handles failure like LoadSettings: one line in the run log and a normal return, with the new
// values still in memory but not in the file.
void SaveSettings(SettingsWindow* window)
{
    bool failed = false;
    try {
        writeSettings(window);
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed)
        WriteRunLog(QLatin1String(kWriteError));
}

// Changes one key and leaves shared().settings alone. If the key is one that writeSettings
// handles, say ARCHIV.DateLastScan, the caller must update the field in memory too, or the next
// SaveSettings puts the old value back. Errors are thrown to the caller, not logged.
void WriteSettingsValue(const QString& section, const QString& key, const QString& value)
{
    IniFile ini(settingsPath());
    ini.set(section, key, value);
    ini.save();
}
