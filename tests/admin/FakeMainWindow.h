#pragma once
// A main window as the edit window and the administration see it: a real top-level widget to centre
// over, the layout the settings apply, the mode the data module applies and status panel 1.
#include "app/SettingsFile.h"
#include "db/TDM.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <array>

class FakeMainWindow : public QWidget, public SettingsWindow {
public:
    FakeMainWindow()
    {
        setWindowTitle(QStringLiteral("Tarvelo 1.5"));
        // Inside the offscreen screen (800 x 600), so that nothing is pushed back onto it.
        setGeometry(10, 20, 780, 560);
        grid.fill(100);
        assembly.fill(100);
    }

    // Installs the mode hook on the data module, as the real main window does.
    void attach(TDM& dm)
    {
        dm.applyMode = [this](bool archive) {
            modes << archive;
            panel4 = archive ? QStringLiteral("Архивная база") : QStringLiteral("Рабочая база");
        };
    }

    std::function<void(const QString&)> statusSetter()
    {
        return [this](const QString& text) { panel1History << text; };
    }

    void applyNormalGeometry(int, int, int, int, int, int) override { ++geometryApplied; }
    void setMaximizedState() override {}
    void setMinimizedState() override {}
    QString currentWindowState() const override { return QStringLiteral("wsNormal"); }
    WindowGeometry currentGeometry() const override
    {
        return {height(), width(), frameGeometry().height(), x(), y(), frameGeometry().width()};
    }
    int gridColumnCount() const override { return int(grid.size()); }
    int gridColumnWidth(int column) const override { return grid.at(size_t(column)); }
    void setGridColumnWidth(int column, int w) override { grid.at(size_t(column)) = w; }
    int lowerPanelHeight() const override { return lowerPanel; }
    void setLowerPanelHeight(int h) override { lowerPanel = h; }
    int assemblyColumnCount() const override { return int(assembly.size()); }
    int assemblyColumnWidth(int column) const override { return assembly.at(size_t(column)); }
    void setAssemblyColumnWidth(int column, int w) override { assembly.at(size_t(column)) = w; }
    void layoutFilterStrip() override {}

    QList<bool> modes;            // every mode applied, in order
    QString panel4;
    QStringList panel1History;    // every text put into status panel 1
    int geometryApplied = 0;
    std::array<int, 10> grid{};
    std::array<int, 5> assembly{};
    int lowerPanel = 115;
};
