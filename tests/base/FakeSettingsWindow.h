/*
 * Stands in for the window when settings are applied or saved, without creating any widget. Calls
 * that change the window are logged as text in the order they arrive, and column widths and panel
 * height are stored too, so a later read returns them. Geometry and window state come only from
 * what the test puts in the public fields.
 */
#pragma once
// A main window as far as the settings see it: keeps every call in order and reports a layout set by the test.
#include "app/SettingsFile.h"

#include <QList>
#include <QStringList>

class FakeSettingsWindow : public SettingsWindow {
public:
    // The counts fix the valid column indexes, and every width starts at 0. The round brackets
    // matter: braces would make a list of two numbers.
    FakeSettingsWindow(int gridColumns, int assemblyColumns)
        : gridWidths(gridColumns, 0), assemblyWidths(assemblyColumns, 0)
    {
    }

    // Only logs the call; currentGeometry() goes on returning the geometry field.
    void applyNormalGeometry(int clientHeight, int clientWidth, int height, int left, int top, int width) override
    {
        calls << QStringLiteral("applyNormalGeometry(%1,%2,%3,%4,%5,%6)")
                     .arg(clientHeight).arg(clientWidth).arg(height).arg(left).arg(top).arg(width);
    }
    void setMaximizedState() override { calls << QStringLiteral("setMaximizedState()"); }
    void setMinimizedState() override { calls << QStringLiteral("setMinimizedState()"); }
    QString currentWindowState() const override { return state; }
    WindowGeometry currentGeometry() const override { return geometry; }

    int gridColumnCount() const override { return int(gridWidths.size()); }
    int gridColumnWidth(int column) const override { return gridWidths.at(column); }
    void setGridColumnWidth(int column, int width) override
    {
        calls << QStringLiteral("setGridColumnWidth(%1,%2)").arg(column).arg(width);
        gridWidths[column] = width;
    }

    int lowerPanelHeight() const override { return panelHeight; }
    void setLowerPanelHeight(int height) override
    {
        calls << QStringLiteral("setLowerPanelHeight(%1)").arg(height);
        panelHeight = height;
    }

    int assemblyColumnCount() const override { return int(assemblyWidths.size()); }
    int assemblyColumnWidth(int column) const override { return assemblyWidths.at(column); }
    void setAssemblyColumnWidth(int column, int width) override
    {
        calls << QStringLiteral("setAssemblyColumnWidth(%1,%2)").arg(column).arg(width);
        assemblyWidths[column] = width;
    }

    void layoutFilterStrip() override { calls << QStringLiteral("layoutFilterStrip()"); }

    // Entries have the form setGridColumnWidth(2,137), without blanks, so a test can compare both
    // arguments and order.
    QStringList calls;
    // Not changed by setMaximizedState() or setMinimizedState(); a test sets it directly.
    QString state = QStringLiteral("wsNormal");
    WindowGeometry geometry;
    QList<int> gridWidths;
    QList<int> assemblyWidths;
    int panelHeight = 0;
};
