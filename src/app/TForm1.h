#pragma once
// The main window: the frame, its menus and tool bar, the start-up, activation and closing steps,
// the working and archive modes, and the parts it hosts (stock list, filter strip, assembly list,
// sale box).
#include "app/SettingsFile.h"
#include "stock/MainControls.h"

#include <QMainWindow>
#include <QStringList>

class QAction;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTableView;
class QTableWidget;
class QTimer;
class QToolBar;
class QWidget;
class StockBrowser;
class AssemblyList;
class SaleBox;

class TForm1 : public QMainWindow, public SettingsWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The creation handler. Returns false when the command line ends the process (after "-c" or
    // any other arguments): the caller then ends it without showing the window.
    bool FormCreate(const QStringList& arguments);
    // FormCreate under the general error report: a failing step ends the creation there, shows
    // its message once, and the window opens all the same.
    bool runCreation(const QStringList& arguments);
    // The activation sequence; runs once, when the window first becomes active.
    void FormActivate();
    bool activated() const { return activated_; }

    // SettingsWindow
    void applyNormalGeometry(int clientHeight, int clientWidth, int height, int left, int top, int width) override;
    void setMaximizedState() override;
    void setMinimizedState() override;
    QString currentWindowState() const override;
    WindowGeometry currentGeometry() const override;
    int gridColumnCount() const override;
    int gridColumnWidth(int column) const override;
    void setGridColumnWidth(int column, int width) override;
    int lowerPanelHeight() const override;
    void setLowerPanelHeight(int height) override;
    int assemblyColumnCount() const override;
    int assemblyColumnWidth(int column) const override;
    void setAssemblyColumnWidth(int column, int width) override;
    void layoutFilterStrip() override;

    // Working or archive mode applied to the window (installed as the data module's hook).
    void applyMode(bool archive);
    bool archiveModeShown() const { return archiveShown_; }

    void setStatusText(int panel, const QString& text);
    QString statusText(int panel) const;

    // Opens the edit window on a page, as every command that opens it does.
    void openEditPage(int page);

    // Controls, by the names the rest of the system knows them.
    QWidget* Panel1 = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
    QRadioButton* RadioButtonZakup = nullptr;     // "Закупка"
    QRadioButton* RadioButtonProd = nullptr;      // "Продажа"
    QRadioButton* RadioButtonGarant = nullptr;    // "На гарантии"
    QRadioButton* RadioButtonRemont = nullptr;    // "Ремонт"
    QRadioButton* RadioButtonAll = nullptr;       // "Все"
    QLineEdit* MaskEdit3 = nullptr;               // repair-ticket number
    QPushButton* BitBtn2 = nullptr;               // "Сборка"
    QPushButton* BitBtn1 = nullptr;               // "Поставка"
    QWidget* MainPanel = nullptr;                 // filter strip, stock list and lower panel
    QWidget* FilterStrip = nullptr;
    QComboBox* ComboBox1 = nullptr;               // supplier filter
    QComboBox* ComboBox2 = nullptr;               // component filter
    QComboBox* ComboBox3 = nullptr;               // model filter
    QLineEdit* MaskEdit2 = nullptr;               // warranty number
    QLineEdit* MaskEdit1 = nullptr;               // serial number
    QProgressBar* ProgressBar1 = nullptr;
    QComboBox* ComboBox4 = nullptr;               // client filter
    QTableView* DBGrid1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* Panel4 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QGroupBox* GroupBox3 = nullptr;               // "Продажа Клиенту"
    QComboBox* ComboBox6 = nullptr;
    QRadioButton* RadioButton6 = nullptr;
    QRadioButton* RadioButton7 = nullptr;
    QRadioButton* RadioButton8 = nullptr;
    QRadioButton* RadioButton9 = nullptr;
    QList<QLabel*> StatusPanels;
    QTimer* Timer1 = nullptr;
    QTimer* SerialTimer2 = nullptr;
    QTimer* ProgressTimer = nullptr;
    QToolBar* ToolBar1 = nullptr;

    // Commands.
    QAction* ActionSell = nullptr;          // "Собрать"
    QAction* ActionExport = nullptr;        // "Экспорт" (menu)
    QAction* ActionImport = nullptr;        // "Импорт" (menu)
    QAction* ActionHistory = nullptr;       // "История обслуживания" (menu)
    QAction* Action32 = nullptr;            // "Принять на обслуживание" (menu)
    QAction* ActionSuppliers = nullptr;     // "Поставщик"
    QAction* ActionRefData = nullptr;       // "Наименование, Модель, Клиент"
    QAction* ActionEditStock = nullptr;     // "Закупка, Продажа"
    QList<QAction*> SortActions;            // menu "Сортировка", in menu order
    QAction* ActionArchive = nullptr;       // "Перенос базы в архив"
    QAction* ActionSettings = nullptr;      // "Настройка"
    QAction* ActionHelp = nullptr;          // "Помощь"
    QAction* ActionExit = nullptr;          // "Выход"
    QAction* ToolExport = nullptr;
    QAction* ToolImport = nullptr;
    QAction* ToolHistory = nullptr;
    QAction* Action17 = nullptr;            // tool bar "Принять на обслуживание"
    QAction* ToolSuppliers = nullptr;
    QAction* ToolRefData = nullptr;
    QAction* ToolSettings = nullptr;

    StockBrowser* stock() const { return stock_; }
    AssemblyList* assembly() const { return assembly_; }
    SaleBox* saleBox() const { return sale_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildLeftPanel(QWidget* parent);
    void buildMainPanel(QWidget* parent);
    void buildStatusBar();
    void writeAssemblyHeaders();
    bool currentStockItemValid() const;
    void FormClose();
    void wireParts();
    void shiftRange();
    MainControls controls_;

    StockBrowser* stock_ = nullptr;
    AssemblyList* assembly_ = nullptr;
    SaleBox* sale_ = nullptr;
    bool activated_ = false;
    bool archiveShown_ = false;
    bool closed_ = false;
};
