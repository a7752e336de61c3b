#pragma once
// settings.ini beside the executable: Windows-1251 text with CR LF, case-insensitive sections and keys.
// The values live in shared().settings; the window layout is applied to and taken from the main window
// through SettingsWindow, so that the reading and writing rules are tested without a window.
#include <QString>
#include <stdexcept>

struct WindowGeometry {
    int clientHeight = 0;
    int clientWidth = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int width = 0;
};

// What the settings need of the main window. The main window implements it.
class SettingsWindow {
public:
    virtual ~SettingsWindow() = default;

    // Applies the six values in this order and puts the window into normal state.
    virtual void applyNormalGeometry(int clientHeight, int clientWidth, int height, int left, int top,
                                     int width) = 0;
    virtual void setMaximizedState() = 0;
    virtual void setMinimizedState() = 0;
    // "wsNormal", "wsMaximized" or "wsMinimized".
    virtual QString currentWindowState() const = 0;
    // The geometry of the window in normal state, written when it closes in normal state.
    virtual WindowGeometry currentGeometry() const = 0;

    // The stock list's columns in display order.
    virtual int gridColumnCount() const = 0;
    virtual int gridColumnWidth(int column) const = 0;
    virtual void setGridColumnWidth(int column, int width) = 0;

    // The lower panel with the assembly list and the sale box.
    virtual int lowerPanelHeight() const = 0;
    virtual void setLowerPanelHeight(int height) = 0;

    // The assembly list's columns.
    virtual int assemblyColumnCount() const = 0;
    virtual int assemblyColumnWidth(int column) const = 0;
    virtual void setAssemblyColumnWidth(int column, int width) = 0;

    virtual void layoutFilterStrip() = 0;
};

// Raised by WriteSettingsValue when settings.ini cannot be read or written.
class SettingsFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads settings.ini into shared().settings and applies the layout to the window. A value that does
// not convert stops the reading with "Error Read Settings from settings.ini" in the run log; what
// follows it keeps its value in memory. Without a window the window keys are still read into
// memory, only nothing is applied.
void LoadSettings(SettingsWindow* window = nullptr);

// Writes shared().settings and the window's layout to settings.ini; a failure is logged as
// "Error Write Settings to settings.ini". Without a window only the settings proper are written and
// the FORM, GRID, PanelSG and STRINGGRID keys in the file stay as they are.
void SaveSettings(SettingsWindow* window = nullptr);

// Writes one key at once, leaving every other line of the file as it is. Throws SettingsFileError.
void WriteSettingsValue(const QString& section, const QString& key, const QString& value);
