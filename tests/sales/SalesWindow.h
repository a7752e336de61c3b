/*
 * Builds a window with the controls that the assembly list and the sale work on and hands them
 * over through a MainControls structure. Status texts and the archive flag are kept in plain
 * members, so a test can read what was shown or switch the mode. The callbacks capture this, so
 * the object has to stay at the address where it was constructed.
 */
#pragma once
// A small window with the real controls the assembly list and the sale work on, wired into
// MainControls as the main window wires its own.
#include "stock/MainControls.h"
#include "stock/StockGrid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <array>
#include <memory>

struct SalesWindow {
    SalesWindow()
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        c.window = window.get();
        c.DBGrid1 = new StockGrid(window.get());
        c.MaskEdit1 = new QLineEdit(window.get());
        // One heading row and one blank row, the same size the grid returns to after the list is
        // emptied.
        c.StringGrid1 = new QTableWidget(2, 5, window.get());
        c.StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
        c.StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
        c.GroupBox3 = new QGroupBox(QStringLiteral("Продажа Клиенту"), window.get());
        auto* box = new QVBoxLayout(c.GroupBox3);
        c.ComboBox6 = new QComboBox(c.GroupBox3);
        c.ComboBox6->setEditable(true);
        c.RadioButton6 = new QRadioButton(QStringLiteral("Частник"), c.GroupBox3);
        c.RadioButton7 = new QRadioButton(QStringLiteral("Партнер"), c.GroupBox3);
        c.RadioButton8 = new QRadioButton(QStringLiteral("V.I.P."), c.GroupBox3);
        c.RadioButton9 = new QRadioButton(QStringLiteral("Основные средства"), c.GroupBox3);
        c.RadioButton6->setChecked(true);
        box->addWidget(c.ComboBox6);
        for (QRadioButton* b : statusButtons())
            box->addWidget(b);
        for (QWidget* w : {static_cast<QWidget*>(c.DBGrid1), static_cast<QWidget*>(c.MaskEdit1),
                           static_cast<QWidget*>(c.StringGrid1), static_cast<QWidget*>(c.GroupBox3)})
            layout->addWidget(w);
        c.Timer1 = new QTimer(window.get());
        // The timer is given its interval but not started here.
        c.Timer1->setInterval(1000);
        c.setStatus = [this](int panel, const QString& text) { status[panel] = text; };
        c.archiveMode = [this] { return archive; };
        window->resize(800, 600);
    }

    // The order carries meaning for tests: index 1, the partner button, is stored as client status
    // 2.
    std::array<QRadioButton*, 4> statusButtons() const
    {
        return {c.RadioButton6, c.RadioButton7, c.RadioButton8, c.RadioButton9};
    }

    MainControls c;
    // Declared after c and so destroyed before it; the pointers in c do not own their controls,
    // which go with this window.
    std::unique_ptr<QWidget> window;
    std::array<QString, 5> status;
    bool archive = false;
};
