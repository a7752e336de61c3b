/*
 * Builds the main window and joins its parts: the stock list, the assembly list and the sale box
 * work on the widgets created here through one struct of pointers. The constructor creates menus,
 * panels and parts and sets the callbacks between them. After that runCreation reads the settings
 * and opens the database, and the first FormActivate loads the lists and refreshes the stock.
 * Closing saves the layout and then releases the connection. The window also implements
 * SettingsWindow, through which settings.ini is applied and collected, and it switches its
 * controls when the data module changes between working and archive mode.
 */
#include "app/TForm1.h"

#include "app/AppPaths.h"
#include "app/BusyCursor.h"
#include "app/Prompts.h"
#include "app/RunLog.h"
#include "app/Shared.h"
#include "app/TForm2.h"
#include "db/Admin.h"
#include "db/ChangeEvents.h"
#include "db/TDM.h"
#include "sales/AssemblyList.h"
#include "sales/SaleBox.h"
#include "stock/StockBrowser.h"
#include "stock/StockGrid.h"
#include "stock/ShiftRange.h"
#include "print/CallPrintModule.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The default SP_CustomBase stands for "no icon": it marks the start of the range for custom icons
// and is not a standard icon itself. The parent owns the action.
QAction* makeAction(QObject* parent, const char* name, const QString& text, QStyle::StandardPixmap icon = QStyle::SP_CustomBase)
{
    auto* a = new QAction(text, parent);
    a->setObjectName(QString::fromLatin1(name));
    if (icon != QStyle::SP_CustomBase)
        a->setIcon(QApplication::style()->standardIcon(icon));
    return a;
}

// Returns its argument, so that a widget can be created, named and assigned in one expression. The
// accessible name is set under if constexpr because the timers also pass through here, and QTimer
// has no setAccessibleName; a plain if would not compile for them.
template <typename W>
W* named(W* w, const char* name, const QString& accessible = QString())
{
    w->setObjectName(QString::fromLatin1(name));
    if constexpr (std::is_base_of_v<QWidget, W>) {
        if (!accessible.isEmpty())
            w->setAccessibleName(accessible);
    }
    return w;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tarvelo 1.5"));

    // The constructor sets intervals but starts none of the three timers. The 1000 ms of
    // SerialTimer2 are provisional: FormCreate and FormActivate replace them with
    // timeWaitScanSerialMake once the settings are read.
    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(1000);
    SerialTimer2 = named(new QTimer(this), "SerialTimer2");
    SerialTimer2->setInterval(1000);
    ProgressTimer = named(new QTimer(this), "ProgressTimer");
    ProgressTimer->setInterval(100);

    // The menus come first because buildToolBar connects its buttons to the menu actions, which
    // must already exist.
    buildMenus();
    buildToolBar();

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("CentralWidget"));
    auto* h = new QHBoxLayout(central);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    buildLeftPanel(central);
    buildMainPanel(central);
    h->addWidget(Panel1);
    h->addWidget(MainPanel, 1);
    setCentralWidget(central);
    buildStatusBar();

    // The parts receive this struct in their constructors, so it has to be complete, and each
    // widget in it created, before the first of them is built.
    controls_.window = this;
    controls_.DateTimePicker1 = DateTimePicker1;
    controls_.DateTimePicker2 = DateTimePicker2;
    controls_.RadioButtonZakup = RadioButtonZakup;
    controls_.RadioButtonProd = RadioButtonProd;
    controls_.RadioButtonGarant = RadioButtonGarant;
    controls_.RadioButtonRemont = RadioButtonRemont;
    controls_.RadioButtonAll = RadioButtonAll;
    controls_.MaskEdit3 = MaskEdit3;
    controls_.ComboBox1 = ComboBox1;
    controls_.ComboBox2 = ComboBox2;
    controls_.ComboBox3 = ComboBox3;
    controls_.MaskEdit2 = MaskEdit2;
    controls_.MaskEdit1 = MaskEdit1;
    controls_.ProgressBar1 = ProgressBar1;
    controls_.ComboBox4 = ComboBox4;
    // DBGrid1 is declared with a more general type; the cast holds because buildMainPanel creates
    // a StockGrid. Creating another class there would make this cast and the one in wireParts
    // invalid.
    controls_.DBGrid1 = static_cast<StockGrid*>(DBGrid1);
    controls_.StringGrid1 = StringGrid1;
    controls_.GroupBox3 = GroupBox3;
    controls_.ComboBox6 = ComboBox6;
    controls_.RadioButton6 = RadioButton6;
    controls_.RadioButton7 = RadioButton7;
    controls_.RadioButton8 = RadioButton8;
    controls_.RadioButton9 = RadioButton9;
    controls_.Timer1 = Timer1;
    controls_.SerialTimer2 = SerialTimer2;
    controls_.ProgressTimer = ProgressTimer;
    controls_.sortActions = SortActions;
    controls_.setStatus = [this](int panel, const QString& text) { setStatusText(panel, text); };
    // Reads the setting at each call, so a change of archivEnable is seen without handing out the
    // controls again.
    controls_.archiveMode = [] { return shared().settings.archivEnable; };

    // The order matters: SaleBox is given the assembly list, and wireParts uses all three parts.
    assembly_ = new AssemblyList(controls_, this);
    stock_ = new StockBrowser(controls_, this);
    sale_ = new SaleBox(controls_, assembly_, this);
    wireParts();

    // Each tick adds 100, which with the 100 ms interval makes the value count elapsed
    // milliseconds. QProgressBar ignores a value above its maximum, so late ticks leave the bar
    // where it is.
    connect(ProgressTimer, &QTimer::timeout, this, [this] { ProgressBar1->setValue(ProgressBar1->value() + 100); });

    // The data module calls back into this window through the hook, which captures this; the
    // destructor takes it away again.
    if (DM())
        DM()->applyMode = [this](bool archive) { applyMode(archive); };
}

// Without this the data module would keep a callback holding a pointer to a destroyed window. DM()
// is tested because the module may already be gone.
TForm1::~TForm1()
{
    if (DM())
        DM()->applyMode = nullptr;
}

// ------------------------------------------------------------------------------------------------
// Layout

void TForm1::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* mAssembly = bar->addMenu(QStringLiteral("Сборка"));
    mAssembly->setObjectName(QStringLiteral("MenuAssembly"));
    ActionSell = makeAction(this, "ActionSell", QStringLiteral("Собрать"));
    ActionExport = makeAction(this, "ActionExport", QStringLiteral("Экспорт"));
    ActionImport = makeAction(this, "ActionImport", QStringLiteral("Импорт"));
    ActionHistory = makeAction(this, "ActionHistory", QStringLiteral("История обслуживания"));
    Action32 = makeAction(this, "Action32", QStringLiteral("Принять на обслуживание"));
    mAssembly->addActions({ActionSell, ActionExport, ActionImport, ActionHistory, Action32});

    QMenu* mEdit = bar->addMenu(QStringLiteral("Редактирование"));
    mEdit->setObjectName(QStringLiteral("MenuEdit"));
    ActionSuppliers = makeAction(this, "ActionSuppliers", QStringLiteral("Поставщик"));
    ActionRefData = makeAction(this, "ActionRefData", QStringLiteral("Наименование, Модель, Клиент"));
    ActionEditStock = makeAction(this, "ActionEditStock", QStringLiteral("Закупка, Продажа"));
    mEdit->addActions({ActionSuppliers, ActionRefData, ActionEditStock});

    QMenu* mSort = bar->addMenu(QStringLiteral("Сортировка"));
    mSort->setObjectName(QStringLiteral("MenuSort"));
    const QStringList sortTitles = {QStringLiteral("Поставщик"),    QStringLiteral("Наименование"),
                                    QStringLiteral("Модели"),       QStringLiteral("Серийный №"),
                                    QStringLiteral("Дата закупки"), QStringLiteral("Клиент"),
                                    QStringLiteral("Дата продажи"), QStringLiteral("№ Гарантии")};
    // A title's position gives both the object name and the index in SortActions: "Модели" is
    // third, so it becomes ActionSort2 at index 2. Reordering the titles changes which index each
    // action has for the parts that get this list.
    for (int i = 0; i < sortTitles.size(); ++i) {
        auto* a = new QAction(sortTitles.at(i), this);
        a->setObjectName(QStringLiteral("ActionSort%1").arg(i));
        a->setCheckable(true);
        mSort->addAction(a);
        SortActions << a;
    }

    QMenu* mService = bar->addMenu(QStringLiteral("Сервис"));
    mService->setObjectName(QStringLiteral("MenuService"));
    ActionArchive = makeAction(this, "ActionArchive", QStringLiteral("Перенос базы в архив"));
    ActionSettings = makeAction(this, "ActionSettings", QStringLiteral("Настройка"));
    mService->addActions({ActionArchive, ActionSettings});

    QMenu* mAbout = bar->addMenu(QStringLiteral("О программе"));
    mAbout->setObjectName(QStringLiteral("MenuAbout"));
    ActionHelp = makeAction(this, "ActionHelp", QStringLiteral("Помощь"));
    mAbout->addAction(ActionHelp);

    ActionExit = makeAction(this, "ActionExit", QStringLiteral("Выход"));
    bar->addAction(ActionExit);

    // Goes through close() and so through closeEvent, which saves the settings; quitting the
    // application directly would have to do that itself.
    connect(ActionExit, &QAction::triggered, this, [this] { close(); });
    // The menu opens pages 1 to 7 of the edit window; page 0 belongs to BitBtn1 in the left panel.
    connect(ActionImport, &QAction::triggered, this, [this] { openEditPage(1); });
    connect(ActionSuppliers, &QAction::triggered, this, [this] { openEditPage(2); });
    // Pages 3 and 5 are opened only while the stock list has a valid current row; without one the
    // command does nothing. The other pages are not tied to a row.
    connect(ActionEditStock, &QAction::triggered, this, [this] {
        if (currentStockItemValid())
            openEditPage(3);
    });
    connect(ActionSettings, &QAction::triggered, this, [this] { openEditPage(4); });
    connect(ActionHistory, &QAction::triggered, this, [this] {
        if (currentStockItemValid())
            openEditPage(5);
    });
    connect(ActionRefData, &QAction::triggered, this, [this] { openEditPage(6); });
    connect(ActionHelp, &QAction::triggered, this, [this] { openEditPage(7); });
    // Messages from the archiving go to status panel 1, the same place ArchiveIfDue uses at
    // start-up.
    connect(ActionArchive, &QAction::triggered, this, [this] {
        RunGuarded([this] { ForceArchive([this](const QString& t) { setStatusText(1, t); }); });
    });
}

void TForm1::buildToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(20, 20));
    // The hint serves as the action's text, tooltip and status tip. The button itself has no
    // handler here, it gets one from the connections below.
    auto tool = [this](const char* name, const QString& hint, QStyle::StandardPixmap icon) {
        QAction* a = makeAction(this, name, hint, icon);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        ToolBar1->addAction(a);
        return a;
    };
    ToolExport = tool("ToolExport", QStringLiteral("Экспорт"), QStyle::SP_DialogSaveButton);
    ToolImport = tool("ToolImport", QStringLiteral("Импорт"), QStyle::SP_DialogOpenButton);
    ToolBar1->addSeparator();
    ToolHistory = tool("ToolHistory", QStringLiteral("История обслуживания"), QStyle::SP_FileDialogDetailedView);
    Action17 = tool("Action17", QStringLiteral("Принять на обслуживание"), QStyle::SP_ArrowDown);
    ToolBar1->addSeparator();
    ToolSuppliers = tool("ToolSuppliers", QStringLiteral("Поставщики"), QStyle::SP_DirHomeIcon);
    ToolRefData = tool("ToolRefData", QStringLiteral("Редактирование"), QStyle::SP_FileDialogContentsView);
    ToolBar1->addSeparator();
    ToolSettings = tool("ToolSettings", QStringLiteral("Настройки"), QStyle::SP_ComputerIcon);

    // The buttons trigger the menu actions instead of repeating their handlers, so a command's
    // checks, such as the one for a current row, stay in one place. Since buttons and menu entries
    // are separate actions, enabling or disabling one leaves the other unchanged; applyMode
    // therefore treats both.
    connect(ToolImport, &QAction::triggered, ActionImport, &QAction::trigger);
    connect(ToolHistory, &QAction::triggered, ActionHistory, &QAction::trigger);
    connect(ToolSuppliers, &QAction::triggered, ActionSuppliers, &QAction::trigger);
    connect(ToolRefData, &QAction::triggered, ActionRefData, &QAction::trigger);
    connect(ToolSettings, &QAction::triggered, ActionSettings, &QAction::trigger);
    connect(ToolExport, &QAction::triggered, ActionExport, &QAction::trigger);
    connect(Action17, &QAction::triggered, Action32, &QAction::trigger);
}

void TForm1::buildLeftPanel(QWidget* parent)
{
    Panel1 = named(new QWidget(parent), "Panel1");
    Panel1->setFixedWidth(150);
    auto* v = new QVBoxLayout(Panel1);
    v->setContentsMargins(4, 4, 4, 4);

    auto* period = named(new QGroupBox(QStringLiteral("Выбрать по - дате"), Panel1), "GroupBox1");
    auto* pv = new QVBoxLayout(period);
    // Both dates start at today. FormCreate later moves the first one back by the number of days
    // in the settings.
    auto picker = [period](const char* name, const QString& label) {
        auto* d = named(new QDateEdit(period), name, label);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
        d->setDate(QDate::currentDate());
        return d;
    };
    DateTimePicker1 = picker("DateTimePicker1", QStringLiteral("С"));
    DateTimePicker2 = picker("DateTimePicker2", QStringLiteral("По"));
    auto* fromRow = new QHBoxLayout;
    auto* fromLabel = new QLabel(QStringLiteral("С"), period);
    fromLabel->setBuddy(DateTimePicker1);
    fromRow->addWidget(fromLabel);
    fromRow->addWidget(DateTimePicker1, 1);
    auto* toRow = new QHBoxLayout;
    auto* toLabel = new QLabel(QStringLiteral("По"), period);
    toLabel->setBuddy(DateTimePicker2);
    toRow->addWidget(toLabel);
    toRow->addWidget(DateTimePicker2, 1);
    pv->addLayout(fromRow);
    pv->addLayout(toRow);

    // Qt makes radio buttons exclusive among those with the same parent. The five must therefore
    // stay children of this group box, apart from RadioButton6 to RadioButton9 in the sale box.
    auto radio = [period, pv](const char* name, const QString& text) {
        auto* r = named(new QRadioButton(text, period), name, text);
        r->setToolTip(QStringLiteral("Первых 200 записей"));
        pv->addWidget(r);
        return r;
    };
    // The object names are numbered and differ from the member names; a lookup by object name has
    // to use "RadioButton1", not "RadioButtonZakup".
    RadioButtonZakup = radio("RadioButton1", QStringLiteral("Закупка"));
    RadioButtonProd = radio("RadioButton2", QStringLiteral("Продажа"));
    RadioButtonGarant = radio("RadioButton3", QStringLiteral("На гарантии"));
    RadioButtonRemont = radio("RadioButton4", QStringLiteral("Ремонт"));
    RadioButtonAll = radio("RadioButton5", QStringLiteral("Все"));
    RadioButtonZakup->setChecked(true);
    v->addWidget(period);

    auto* ticket = named(new QGroupBox(QStringLiteral("№ талона на ремонте"), Panel1), "GroupBox2");
    auto* tv = new QVBoxLayout(ticket);
    MaskEdit3 = named(new QLineEdit(ticket), "MaskEdit3", QStringLiteral("№ талона на ремонте"));
    MaskEdit3->setMaxLength(10);
    tv->addWidget(MaskEdit3);
    v->addWidget(ticket);
    v->addStretch(1);

    BitBtn2 = named(new QPushButton(QStringLiteral("Сборка"), Panel1), "BitBtn2");
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    BitBtn1 = named(new QPushButton(QStringLiteral("Поставка"), Panel1), "BitBtn1");
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    v->addWidget(BitBtn2);
    v->addWidget(BitBtn1);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { openEditPage(0); });
}

void TForm1::buildMainPanel(QWidget* parent)
{
    // Here too the object name differs from the member: MainPanel is "Panel2" and FilterStrip
    // below is "Panel3".
    MainPanel = named(new QWidget(parent), "Panel2");
    auto* v = new QVBoxLayout(MainPanel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // The strip's controls are placed by hand over the stock list's columns.
    FilterStrip = named(new QWidget(MainPanel), "Panel3");
    FilterStrip->setFixedHeight(30);
    ComboBox1 = named(new QComboBox(FilterStrip), "ComboBox1", QStringLiteral("Поставщик"));
    ComboBox2 = named(new QComboBox(FilterStrip), "ComboBox2", QStringLiteral("Наименование"));
    ComboBox3 = named(new QComboBox(FilterStrip), "ComboBox3", QStringLiteral("Модель"));
    MaskEdit2 = named(new QLineEdit(FilterStrip), "MaskEdit2", QStringLiteral("Номер Гарантии"));
    MaskEdit2->setToolTip(QStringLiteral("Номер Гарантии"));
    MaskEdit2->setPlaceholderText(QStringLiteral("№ гарантии"));
    MaskEdit1 = named(new QLineEdit(FilterStrip), "MaskEdit1", QStringLiteral("Серийный номер"));
    MaskEdit1->setToolTip(QStringLiteral("Серийный номер"));
    MaskEdit1->setPlaceholderText(QStringLiteral("Серийный №"));
    ProgressBar1 = named(new QProgressBar(FilterStrip), "ProgressBar1");
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    ComboBox4 = named(new QComboBox(FilterStrip), "ComboBox4", QStringLiteral("Клиент"));
    // The tooltip repeats the accessible name given above, so this loop has to follow the creation
    // of the four boxes.
    for (QComboBox* c : {ComboBox1, ComboBox2, ComboBox3, ComboBox4}) {
        c->setMaxVisibleItems(30);
        c->setToolTip(c->accessibleName());
    }
    int y = 3;
    ComboBox1->setGeometry(22, y, 100, 22);
    // The strip has no layout object, so nothing places these controls by itself. All five start
    // at x 0 on top of each other, and layoutFilterStrip is called on every resize.
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBox2, ComboBox3, MaskEdit2, MaskEdit1, ComboBox4})
        w->setGeometry(0, y, 100, 22);
    // The bar fills the gap under the boxes: they cover y 3 to 25, the bar starts at 26 and with
    // height 4 ends at 30, the fixed height of the strip.
    ProgressBar1->setGeometry(0, y + 23, 100, 4);
    v->addWidget(FilterStrip);

    // Order counts in a splitter: the stock list is index 0 and the lower panel index 1, and both
    // the stretch factors and the sizes in setLowerPanelHeight rely on it.
    Splitter1 = named(new QSplitter(Qt::Vertical, MainPanel), "Splitter1");
    DBGrid1 = named(new StockGrid(Splitter1), "DBGrid1", QStringLiteral("Список товаров"));
    Splitter1->addWidget(DBGrid1);

    Panel4 = named(new QWidget(Splitter1), "Panel4");
    auto* lower = new QHBoxLayout(Panel4);
    lower->setContentsMargins(0, 2, 0, 0);
    // Two rows and five columns to begin with. Both built-in headers are hidden, and row 0 is left
    // out of the row numbers that writeAssemblyHeaders puts into column 0.
    StringGrid1 = named(new QTableWidget(2, 5, Panel4), "StringGrid1", QStringLiteral("Сборка"));
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The hidden vertical header still determines the row height, here 20 pixels.
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    lower->addWidget(StringGrid1, 1);

    GroupBox3 = named(new QGroupBox(QStringLiteral("Продажа Клиенту"), Panel4), "GroupBox3");
    GroupBox3->setAutoFillBackground(true);
    GroupBox3->setFixedWidth(230);
    auto* sv = new QVBoxLayout(GroupBox3);
    ComboBox6 = named(new QComboBox(GroupBox3), "ComboBox6", QStringLiteral("Клиент"));
    // A client's name can be typed as well as picked. NoInsert keeps typed text from being added
    // to the list on Enter, and index -1 means that no client is selected at first.
    ComboBox6->setEditable(true);
    ComboBox6->setMaxVisibleItems(15);
    ComboBox6->setInsertPolicy(QComboBox::NoInsert);
    ComboBox6->setCurrentIndex(-1);
    sv->setContentsMargins(6, 2, 6, 2);
    sv->setSpacing(2);
    sv->addWidget(ComboBox6);
    auto* statusGrid = new QGridLayout;
    RadioButton6 = named(new QRadioButton(QStringLiteral("Частник"), GroupBox3), "RadioButton6", QStringLiteral("Частник"));
    RadioButton7 = named(new QRadioButton(QStringLiteral("Партнер"), GroupBox3), "RadioButton7", QStringLiteral("Партнер"));
    RadioButton8 = named(new QRadioButton(QStringLiteral("V.I.P."), GroupBox3), "RadioButton8", QStringLiteral("V.I.P."));
    RadioButton9 = named(new QRadioButton(QStringLiteral("Основные средства"), GroupBox3), "RadioButton9",
                         QStringLiteral("Основные средства"));
    // This group always starts with a choice made, so one of the four statuses is checked from the
    // beginning.
    RadioButton6->setChecked(true);
    statusGrid->setVerticalSpacing(2);
    statusGrid->addWidget(RadioButton6, 0, 0);
    statusGrid->addWidget(RadioButton7, 0, 1);
    statusGrid->addWidget(RadioButton8, 1, 0);
    statusGrid->addWidget(RadioButton9, 2, 0, 1, 2);
    sv->addLayout(statusGrid);
    sv->addStretch(1);
    lower->addWidget(GroupBox3);
    Splitter1->addWidget(Panel4);
    // Extra height goes to the stock list alone, and the lower panel keeps its size when the
    // window grows. As neither part may collapse, dragging the handle cannot hide one completely.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setChildrenCollapsible(false);
    v->addWidget(Splitter1, 1);
    // Needs both widgets in the splitter already. It also stores 115 as the remembered height, so
    // lowerPanelHeight has an answer before any settings are read.
    setLowerPanelHeight(115);
}

void TForm1::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    // The two arrays run in parallel, and their index is the panel number that setStatusText
    // takes: 1 shows messages, 4 the name of the current database.
    const int widths[5] = {50, 250, 60, 50, 50};
    const QString texts[5] = {QStringLiteral("Статус"), QString(), QStringLiteral("Выбрано:"), QStringLiteral("0"),
                              QString()};
    for (int i = 0; i < 5; ++i) {
        auto* l = new QLabel(texts[i], bar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        // The last panel reads "Рабочая база"/"Архивная база": it may grow past its nominal width.
        // Nominal widths, widened where the text would be cut off in the system font.
        l->setMinimumWidth(std::max(widths[i], l->fontMetrics().horizontalAdvance(texts[i]) + 8));
        // Panels 0, 2 and 3 are held at the minimum just computed. Panel 1 is fixed at 250, so a
        // long message is cut instead of pushing its neighbours aside. Panel 4 gets no upper
        // limit.
        if (i == 0 || i == 2 || i == 3)
            l->setMaximumWidth(l->minimumWidth());
        else if (i == 1)
            l->setFixedWidth(widths[i]);
        bar->addWidget(l);
        StatusPanels << l;
    }
}

// An unknown panel number is ignored. This also makes a call harmless before buildStatusBar has
// run, when the list of panels is still empty.
void TForm1::setStatusText(int panel, const QString& text)
{
    if (panel >= 0 && panel < StatusPanels.size())
        StatusPanels.at(panel)->setText(text);
}

// Gives an empty string for an unknown panel, which the caller cannot tell from a panel without
// text.
QString TForm1::statusText(int panel) const
{
    return (panel >= 0 && panel < StatusPanels.size()) ? StatusPanels.at(panel)->text() : QString();
}

// Numbers the rows below row 0: with the initial two rows only row 1 gets a number, "1". A cell of
// a QTableWidget has no item until one is set, so a missing one is created before its text is
// written.
void TForm1::writeAssemblyHeaders()
{
    assembly_->writeHeaders();
    for (int r = 1; r < StringGrid1->rowCount(); ++r) {
        if (!StringGrid1->item(r, 0))
            StringGrid1->setItem(r, 0, new QTableWidgetItem);
        StringGrid1->item(r, 0)->setText(QString::number(r));
    }
}

// ------------------------------------------------------------------------------------------------
// Start-up, activation, closing

bool TForm1::FormCreate(const QStringList& arguments)
{
    // 1. The wheel translation is installed by the application before the window exists.
    // 2.
    LoadSettings(this);
    // 3. Any argument ends the process here; only "-c" alone creates the database first.
    if (arguments.size() > 1)
        return false;
    // An empty list is the normal start, so the caller must leave out the program name; otherwise
    // each start would end here.
    if (arguments.size() == 1) {
        if (arguments.first() == QLatin1String("-c")) {
            // The two results are judged differently: the database counts as created only from 1
            // upwards, while the archive tables fail only below 0, so 0 is accepted there. The
            // archive tables are attempted only after the database succeeded.
            if (CreateDatabaseFile(Server::Working) < 1)
                WriteRunLog(QStringLiteral("Error create Base"));
            else if (CreateArchiveTables() < 0)
                WriteRunLog(QStringLiteral("Error create Archiv"));
        }
        // Ends the start in the same way after success, failure or an unknown argument; only the
        // run log tells a failed creation apart.
        return false;
    }
    // Used without a null test, so the data module has to exist before runCreation is called. The
    // connection is configured from here before OpenDatabase uses it.
    TDM* dm = DM();
    // 4.–5.
    dm->ConfigureConnection();
    SerialTimer2->setInterval(shared().settings.timeWaitScanSerialMake);
    // 6.
    dm->OpenDatabase();
    // 7.
    ArchiveIfDue([this](const QString& t) { setStatusText(1, t); });
    // 8.
    DateTimePicker2->setDate(QDate::currentDate());
    // Relies on the settings read in step 2. With backDate 7 on 10 March the period runs from 3
    // March to 10 March.
    DateTimePicker1->setDate(QDate::currentDate().addDays(-shared().settings.backDate));
    // 9.
    writeAssemblyHeaders();
    // 10.
    RegisterChangeEvents(*dm);
    // True lets the program go on with the window; false, returned above for any argument, ends
    // it.
    return true;
}

// An exception is reported and the result is still true, so a failed start, for example with no
// server, leaves the window usable for changing settings. The steps of FormCreate after the
// failing one are skipped, among them the registration of the change events.
bool TForm1::runCreation(const QStringList& arguments)
{
    try {
        return FormCreate(arguments);
    } catch (const std::exception& e) {
        ReportException(e);
        return true;
    }
}

void TForm1::FormActivate()
{
    // Qt activates a window many times, but this work is done once. The flag is set before the
    // loading starts, so an activation that arrives during it, say after a message box closes,
    // does not begin a second run.
    if (activated_)
        return;
    activated_ = true;
    // Reads the file again, which replaces the values in memory and reapplies the layout. The
    // timer interval is therefore set again as well.
    LoadSettings(this);
    SerialTimer2->setInterval(shared().settings.timeWaitScanSerialMake);
    TDM* dm = DM();
    // Without a connection the lists stay unloaded, and later activations do not retry because the
    // flag is already set.
    if (!dm || !dm->connected())
        return;
    BusyCursor busy;
    // Each filter is filled after its list has been loaded, and the stock is refreshed last, when
    // filters and selected row are in place. Row 1 is the first numbered row of the assembly list.
    stock_->LoadClientList();
    stock_->LoadSupplierList();
    stock_->FillSupplierFilter();
    stock_->LoadComponentList();
    stock_->FillComponentFilter();
    assembly_->setSelectedRow(1);
    stock_->refreshAsActivation();
}

void TForm1::closeEvent(QCloseEvent* e)
{
    // A window can receive more than one close event. Setting the flag before the call makes
    // FormClose run once at most, even if it fails partway.
    if (!closed_) {
        closed_ = true;
        RunGuarded([this] { FormClose(); });
    }
    // Accepted in every case: no error while saving or disconnecting keeps the window open.
    e->accept();
}

void TForm1::FormClose()
{
    Panel1->hide();
    MainPanel->hide();
    // Saved before the database is touched, so trouble with the connection cannot cost the user
    // the settings.
    SaveSettings(this);
    TDM* dm = DM();
    if (!dm)
        return;
    // The events are unregistered while the connection still exists, and also when it was never
    // opened.
    UnregisterChangeEvents(*dm);
    if (dm->connected()) {
        try {
            dm->closeConnection();
        } catch (const std::exception&) {
            // The server is gone; every handle is released all the same.
        }
    }
}

// The filter controls have no layout object and must be placed again after each change of size.
void TForm1::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    layoutFilterStrip();
}

// Connects the parts, which reach each other only through the hooks and signals set here. It needs
// the grid and all three parts to exist. Commands that do the work themselves run inside
// RunGuarded; those forwarded to ActionEditStock or ActionHistory end in openEditPage, which
// applies it.
void TForm1::wireParts()
{
    auto* grid = static_cast<StockGrid*>(DBGrid1);
    stock_->toggleAssembly = [this] { assembly_->toggle(); };
    // update() only schedules a repaint, so several toggles in a row, as in shiftRange, are merged
    // into one.
    assembly_->repaintStock = [grid] { grid->viewport()->update(); };
    connect(grid, &StockGrid::rowDoubleClicked, this, [this] { RunGuarded([this] { assembly_->toggle(); }); });
    connect(grid->ActionToggle, &QAction::triggered, this, [this] { RunGuarded([this] { assembly_->toggle(); }); });
    connect(grid->ActionEdit, &QAction::triggered, ActionEditStock, &QAction::trigger);
    connect(grid->ActionHistory, &QAction::triggered, ActionHistory, &QAction::trigger);
    // The print commands get the clearing of the assembly list as a callback and decide themselves
    // whether and when to call it.
    connect(grid->ActionPrintGarant, &QAction::triggered, this,
            [this] { RunGuarded([this] { PrintWarrantyCommand([this] { assembly_->clear(); }); }); });
    connect(grid->ActionPrintTalon, &QAction::triggered, this,
            [this] { RunGuarded([this] { PrintTicketCommand([this] { assembly_->clear(); }); }); });
    connect(grid, &StockGrid::shiftReleased, this, [this] { RunGuarded([this] { shiftRange(); }); });
    connect(stock_, &StockBrowser::currentRowStatus, sale_, &SaleBox::followRowStatus);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { RunGuarded([this] { sale_->sell(); }); });
    connect(ActionSell, &QAction::triggered, this, [this] { RunGuarded([this] { sale_->sell(); }); });

    // Sets what a database change notification does in this window. This happens in the
    // constructor, ahead of RegisterChangeEvents in FormCreate, so the actions are ready when the
    // first event comes.
    if (TDM* dm = DM()) {
        ChangeEventActions& a = ChangeEvents::of(*dm).actions;
        a.standardRefresh = [this] { stock_->standardRefresh(); };
        a.loadSupplierList = [this] { stock_->LoadSupplierList(); };
        a.fillSupplierFilter = [this] { stock_->FillSupplierFilter(); };
        a.loadComponentList = [this] { stock_->LoadComponentList(); };
        a.fillComponentFilter = [this] { stock_->FillComponentFilter(); };
        a.loadClientList = [this] { stock_->LoadClientList(); };
        a.loadModelList = [this](std::int64_t component) { stock_->LoadModelList(component); };
        // These two read the row when they are called, not when they are set, so they return the
        // number of whichever row is current at that moment.
        a.componentsGridCurrentNomer = [dm] { return dm->KomplektIBQuery->int64(QStringLiteral("nomer")); };
        a.stockCurrentZpnomer = [dm] { return dm->ZakupProdIBQuery->int64(QStringLiteral("zpnomer")); };
        a.openWarrantyCases = [dm](const QString& select) { dm->OpenWarrantyCases(select); };
    }
}

// Shift-click: every row from the clicked one towards the row last added is toggled, and the
// row last added ends current.
void TForm1::shiftRange()
{
    TDM* dm = DM();
    // With an empty assembly list there is no last added row to measure the range from.
    if (!dm || assembly_->count() == 0)
        return;
    DataSet* q = dm->ZakupProdIBQuery;
    const ShiftRange range = ComputeShiftRange(assembly_->lastRowNumber(), static_cast<std::uint16_t>(q->recNo()),
                                               q->rowCount());
    // toggle() acts on the current record, so each row is made current first. Range rows count
    // from 1 like recNo(), moveTo() from 0: row 5 is reached with moveTo(4).
    for (std::uint16_t row : range.toggled) {
        q->moveTo(row - 1);
        assembly_->toggle();
    }
    // A finalRow of 0 means there is no row to return to, and the cursor stays where the last step
    // left it.
    if (range.finalRow >= 1)
        q->moveTo(range.finalRow - 1);
}

// The tests run in this order because a field may be read only from an open data set that has a
// row. A number below 1 does not count as a stock item.
bool TForm1::currentStockItemValid() const
{
    TDM* dm = DM();
    if (!dm || !dm->ZakupProdIBQuery->isOpen() || dm->ZakupProdIBQuery->isEmpty())
        return false;
    return dm->ZakupProdIBQuery->int64(QStringLiteral("zpnomer")) >= 1;
}

// The one way into the edit window from the menus and buttons here; it adds the guard and sends
// the page's messages to status panel 1.
void TForm1::openEditPage(int page)
{
    RunGuarded([this, page] {
        TForm2::OpenEditWindow(page, this, this, [this](const QString& t) { setStatusText(1, t); });
    });
}

// ------------------------------------------------------------------------------------------------
// Modes

void TForm1::applyMode(bool archive)
{
    // Only records what is shown. The parts ask archivEnable in the settings through
    // controls_.archiveMode, and this method does not write it.
    archiveShown_ = archive;
    // Applies on entering the archive only; on return to the working database "Все" stays checked.
    if (archive)
        RadioButtonAll->setChecked(true);
    // The history and settings buttons are left out of the list and stay usable in the archive.
    // The menus need no such list, since the whole menu bar is disabled below.
    for (QAction* a : {ToolSuppliers, ToolRefData, ToolExport, ToolImport, Action17})
        a->setEnabled(!archive);
    MaskEdit2->setEnabled(!archive);
    MaskEdit1->setEnabled(!archive);
    Panel1->setVisible(!archive);
    Panel4->setVisible(!archive);
    menuBar()->setEnabled(!archive);
    setStatusText(4, archive ? QStringLiteral("Архивная база") : QStringLiteral("Рабочая база"));
}

// ------------------------------------------------------------------------------------------------
// SettingsWindow

void TForm1::applyNormalGeometry(int clientHeight, int clientWidth, int height, int left, int top, int width)
{
    Q_UNUSED(clientHeight);
    Q_UNUSED(clientWidth);
    // The outer size wins over the client size, as the last one applied does.
    setWindowState(Qt::WindowNoState);
    // Done after the return to normal state, so that position and size apply to the normal window
    // and not to a maximized one. move() counts the window frame and resize() does not, which
    // matches x(), y(), width() and height() in currentGeometry, so saved values can be applied
    // unchanged.
    move(left, top);
    resize(width, height);
}

// setWindowState replaces all state flags, so an earlier minimized state is dropped here.
void TForm1::setMaximizedState() { setWindowState(Qt::WindowMaximized); }

void TForm1::setMinimizedState() { setWindowState(Qt::WindowMinimized); }

QString TForm1::currentWindowState() const
{
    const Qt::WindowStates s = windowState();
    // A window minimized while maximized carries both flags; testing this one first reports it as
    // "wsMinimized". Any other state, full screen included, counts as normal.
    if (s & Qt::WindowMinimized)
        return QStringLiteral("wsMinimized");
    if (s & Qt::WindowMaximized)
        return QStringLiteral("wsMaximized");
    return QStringLiteral("wsNormal");
}

// The client size is that of the central widget, without menu, tool bar and status bar. If there
// is no central widget, the window's own size stands in.
WindowGeometry TForm1::currentGeometry() const
{
    WindowGeometry g;
    const QWidget* c = centralWidget();
    g.clientHeight = c ? c->height() : height();
    g.clientWidth = c ? c->width() : width();
    g.height = height();
    g.width = width();
    g.left = x();
    g.top = y();
    return g;
}

// Answers 10 while the grid has no model yet, so the count is never taken from a null pointer.
int TForm1::gridColumnCount() const { return DBGrid1->model() ? DBGrid1->model()->columnCount() : 10; }

int TForm1::gridColumnWidth(int column) const { return DBGrid1->columnWidth(column); }

void TForm1::setGridColumnWidth(int column, int width) { DBGrid1->setColumnWidth(column, width); }

int TForm1::lowerPanelHeight() const
{
    // Hidden in archive mode: the height last set stays the one to keep.
    if (Panel4->isVisible() && Panel4->height() > 0)
        return Panel4->height();
    // Holds the last height passed to setLowerPanelHeight, at first the 115 from buildMainPanel.
    // isVisible() is also false when a parent is hidden or the window has not been shown, so this
    // value answers then too.
    return Panel4->property("panelHeight").toInt();
}

void TForm1::setLowerPanelHeight(int height)
{
    // Stored first, so the value is kept even while the panel is hidden.
    Panel4->setProperty("panelHeight", height);
    // The total is at least 100 more than the panel, so the stock list is never assigned less than
    // 100 or a negative size. For a splitter 30 high and height 115 the total is 215, split into
    // 100 and 115.
    const int total = std::max(Splitter1->height(), height + 100);
    Splitter1->setSizes({total - height, height});
}

int TForm1::assemblyColumnCount() const { return StringGrid1->columnCount(); }

int TForm1::assemblyColumnWidth(int column) const { return StringGrid1->columnWidth(column); }

void TForm1::setAssemblyColumnWidth(int column, int width) { StringGrid1->setColumnWidth(column, width); }

void TForm1::layoutFilterStrip()
{
    // A resize or a settings call can come before the constructor has created the stock browser;
    // there is nothing to place then.
    if (stock_)
        stock_->LayoutFilterStrip();
}
