#pragma once
// The main window's controls that the stock browser, the assembly list and the sale work on.
// The window fills this in once; the parts never reach into the window otherwise.
#include <QList>
#include <functional>

class QAction;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QMenu;
class QProgressBar;
class QRadioButton;
class QTableView;
class QTableWidget;
class QTimer;
class QWidget;
class StockGrid;

struct MainControls {
    QWidget* window = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;   // "С"
    QDateEdit* DateTimePicker2 = nullptr;   // "По"
    QRadioButton* RadioButtonZakup = nullptr;
    QRadioButton* RadioButtonProd = nullptr;
    QRadioButton* RadioButtonGarant = nullptr;
    QRadioButton* RadioButtonRemont = nullptr;
    QRadioButton* RadioButtonAll = nullptr;
    QLineEdit* MaskEdit3 = nullptr;          // repair-ticket number
    QComboBox* ComboBox1 = nullptr;          // supplier filter
    QComboBox* ComboBox2 = nullptr;          // component filter
    QComboBox* ComboBox3 = nullptr;          // model filter
    QLineEdit* MaskEdit2 = nullptr;          // warranty number
    QLineEdit* MaskEdit1 = nullptr;          // serial number
    QProgressBar* ProgressBar1 = nullptr;
    QComboBox* ComboBox4 = nullptr;          // client filter
    StockGrid* DBGrid1 = nullptr;
    QTableWidget* StringGrid1 = nullptr;     // assembly list
    QGroupBox* GroupBox3 = nullptr;          // "Продажа Клиенту"
    QComboBox* ComboBox6 = nullptr;          // client box of the sale
    QRadioButton* RadioButton6 = nullptr;    // "Частник"
    QRadioButton* RadioButton7 = nullptr;    // "Партнер"
    QRadioButton* RadioButton8 = nullptr;    // "V.I.P."
    QRadioButton* RadioButton9 = nullptr;    // "Основные средства"
    QTimer* Timer1 = nullptr;                // end of the attention flash
    QTimer* SerialTimer2 = nullptr;
    QTimer* ProgressTimer = nullptr;
    QList<QAction*> sortActions;             // menu "Сортировка", in menu order
    std::function<void(int panel, const QString& text)> setStatus;
    std::function<bool()> archiveMode;
};
