/*
 * Builds the settings page and moves values between its fields and the shared state. openPage
 * fills the fields from memory, and save copies them back, writes the settings file, reads it
 * again and reopens a connected database. The other buttons set the last numbers, create the
 * database and archive, or load and run an SQL script. The constructor must run first, since it
 * creates the widgets the other methods use. Edits stay in the fields until save or one of the
 * other commands picks them up.
 */
#include "app/EditPageSettings.h"

#include "app/Convert.h"
#include "app/Prompts.h"
#include "app/SettingsFile.h"
#include "app/Shared.h"
#include "app/TForm2.h"
#include "db/Admin.h"
#include "db/TDM.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

const QStringList kProtocols = {QStringLiteral("Local"), QStringLiteral("NamedPipe"), QStringLiteral("SPX"),
                                QStringLiteral("TCP")};

QLineEdit* lineEdit(QWidget* parent, const char* name, const QString& accessibleName)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(accessibleName);
    return edit;
}

// Passwords show as "*" whatever the style's own mask character is; the mode also keeps them
// from being copied out of the field.
QLineEdit* passwordEdit(QWidget* parent, const char* name, const QString& accessibleName)
{
    QLineEdit* edit = lineEdit(parent, name, accessibleName);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    return edit;
}

QComboBox* protocolBox(QWidget* parent, const char* name, const QString& accessibleName)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    // Being editable lets the box show and save a protocol that is not in the list; in a fixed
    // list, setCurrentText would leave the selection alone when nothing matches.
    box->setEditable(true);
    box->addItems(kProtocols);
    box->setAccessibleName(accessibleName);
    return box;
}

QGroupBox* group(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    return box;
}

// Sets both text roles because a check box usually draws its label with WindowText and a push
// button with ButtonText. The disabled colour is set separately, or a disabled widget would not
// look any different from an active one.
void paintText(QWidget* w, const QColor& normal, const QColor& disabled)
{
    QPalette pal = w->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText}) {
        pal.setColor(QPalette::Active, role, normal);
        pal.setColor(QPalette::Inactive, role, normal);
        pal.setColor(QPalette::Disabled, role, disabled);
    }
    w->setPalette(pal);
}

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

}  // namespace

// Creates both tabs and connects the buttons but reads no settings; the fields stay empty until
// openPage fills them.
EditPageSettings::EditPageSettings(TForm2* form) : EditPage(form, QStringLiteral("EditPageSettings"))
{
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("PageControl2"));

    // ---- Tab "База" --------------------------------------------------------------------------
    auto* baseTab = new QWidget;
    baseTab->setObjectName(QStringLiteral("TabSheetBase"));
    auto* baseLayout = new QVBoxLayout(baseTab);

    QGroupBox* pathGroup = group(QStringLiteral("Путь к базе"), baseTab);
    auto* pathLayout = new QVBoxLayout(pathGroup);
    auto* fileForm = new QFormLayout;
    MaskEdit3 = lineEdit(pathGroup, "MaskEdit3", QStringLiteral("Файл базы"));
    MaskEdit3->setToolTip(QStringLiteral("Полный путь к базе"));
    fileForm->addRow(QStringLiteral("Файл базы"), MaskEdit3);
    fileForm->labelForField(MaskEdit3)->setToolTip(QStringLiteral("Полный путь к базе"));
    pathLayout->addLayout(fileForm);

    QGroupBox* numbersGroup = group(QStringLiteral("Последние номера в базе"), pathGroup);
    auto* numbersLayout = new QHBoxLayout(numbersGroup);
    auto* numbersForm = new QFormLayout;
    MaskEdit4 = lineEdit(numbersGroup, "MaskEdit4", QStringLiteral("Номер гарантии"));
    MaskEdit5 = lineEdit(numbersGroup, "MaskEdit5", QStringLiteral("Номер талона"));
    // Numbers are short; wide fields would look like room for a path.
    MaskEdit4->setMaximumWidth(200);
    MaskEdit5->setMaximumWidth(200);
    numbersForm->addRow(QStringLiteral("Номер гарантии"), MaskEdit4);
    numbersForm->addRow(QStringLiteral("Номер талона"), MaskEdit5);
    numbersLayout->addLayout(numbersForm);
    QPushButton* setNumbers = button(QStringLiteral("Установить Номера"), "SetNumbersButton", numbersGroup);
    numbersLayout->addWidget(setNumbers, 0, Qt::AlignBottom);
    numbersLayout->addStretch(1);
    pathLayout->addWidget(numbersGroup);
    baseLayout->addWidget(pathGroup);

    QGroupBox* archiveGroup = group(QStringLiteral("Архив базы"), baseTab);
    auto* archiveLayout = new QVBoxLayout(archiveGroup);
    auto* archiveFileRow = new QHBoxLayout;
    auto* archiveFileLabel = new QLabel(QStringLiteral("Файл базы"), archiveGroup);
    MaskEdit7 = lineEdit(archiveGroup, "MaskEdit7", QStringLiteral("Архив базы: Файл базы"));
    archiveFileLabel->setBuddy(MaskEdit7);
    archiveFileRow->addWidget(archiveFileLabel);
    archiveFileRow->addWidget(MaskEdit7, 1);
    // The label and field are hidden, yet openPage still fills the field and save still copies it
    // back. Without the field in that round trip, saving would need another way to keep the
    // archive path.
    archiveFileLabel->hide();
    MaskEdit7->hide();
    archiveLayout->addLayout(archiveFileRow);
    CheckBox3 = new QCheckBox(QStringLiteral("Переключить программу на работу с архивом"), archiveGroup);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    paintText(CheckBox3, Qt::red, QColor(220, 130, 130));
    archiveLayout->addWidget(CheckBox3);
    QPushButton* create = button(QStringLiteral("Создать Базу и  Архив"), "CreateDatabaseButton", archiveGroup);
    archiveLayout->addLayout(buttonRow({create}));
    baseLayout->addWidget(archiveGroup);

    QGroupBox* filesGroup = group(QStringLiteral("Пути к архивным файлам"), baseTab);
    auto* filesForm = new QFormLayout(filesGroup);
    MaskEdit17 = lineEdit(filesGroup, "MaskEdit17", QStringLiteral("Закупка, продажа"));
    MaskEdit19 = lineEdit(filesGroup, "MaskEdit19", QStringLiteral("Гарантия"));
    filesForm->addRow(QStringLiteral("Закупка, продажа"), MaskEdit17);
    filesForm->addRow(QStringLiteral("Гарантия"), MaskEdit19);
    baseLayout->addWidget(filesGroup);
    baseLayout->addStretch(1);
    tabs->addTab(baseTab, QStringLiteral("База"));

    // ---- Tab "Сервер" ------------------------------------------------------------------------
    auto* serverTab = new QWidget;
    serverTab->setObjectName(QStringLiteral("TabSheetServer"));
    auto* serverLayout = new QVBoxLayout(serverTab);
    auto* serversRow = new QHBoxLayout;

    QGroupBox* workGroup = group(QStringLiteral("Рабочий сервер"), serverTab);
    auto* workForm = new QFormLayout(workGroup);
    MaskEdit2 = lineEdit(workGroup, "MaskEdit2", QStringLiteral("Рабочий сервер: IP"));
    MaskEdit8 = lineEdit(workGroup, "MaskEdit8", QStringLiteral("Рабочий сервер: User"));
    MaskEdit9 = passwordEdit(workGroup, "MaskEdit9", QStringLiteral("Рабочий сервер: Password"));
    ComboBox6 = protocolBox(workGroup, "ComboBox6", QStringLiteral("Рабочий сервер: Protocol"));
    workForm->addRow(QStringLiteral("IP"), MaskEdit2);
    workForm->addRow(QStringLiteral("User"), MaskEdit8);
    workForm->addRow(QStringLiteral("Password"), MaskEdit9);
    workForm->addRow(QStringLiteral("Protocol"), ComboBox6);
    serversRow->addWidget(workGroup, 1);

    QGroupBox* archiveServerGroup = group(QStringLiteral("Архивный сервер"), serverTab);
    archiveServerGroup->setObjectName(QStringLiteral("ArchiveServerGroup"));
    auto* archiveForm = new QFormLayout(archiveServerGroup);
    MaskEdit6 = lineEdit(archiveServerGroup, "MaskEdit6", QStringLiteral("Архивный сервер: IP"));
    MaskEdit10 = lineEdit(archiveServerGroup, "MaskEdit10", QStringLiteral("Архивный сервер: User"));
    MaskEdit11 = passwordEdit(archiveServerGroup, "MaskEdit11", QStringLiteral("Архивный сервер: Password"));
    ComboBox7 = protocolBox(archiveServerGroup, "ComboBox7", QStringLiteral("Архивный сервер: Protocol"));
    archiveForm->addRow(QStringLiteral("IP"), MaskEdit6);
    archiveForm->addRow(QStringLiteral("User"), MaskEdit10);
    archiveForm->addRow(QStringLiteral("Password"), MaskEdit11);
    archiveForm->addRow(QStringLiteral("Protocol"), ComboBox7);
    // Hidden as a whole, with its fields still taking part in openPage and save, so the archive
    // server's values pass through a save unchanged.
    archiveServerGroup->hide();
    serversRow->addWidget(archiveServerGroup, 1);
    serverLayout->addLayout(serversRow);

    QGroupBox* scriptGroup = group(QStringLiteral("Текс запроса к серверу"), serverTab);
    auto* scriptLayout = new QVBoxLayout(scriptGroup);
    auto* loadScriptAction = new QAction(style()->standardIcon(QStyle::SP_DialogOpenButton),
                                         QStringLiteral("Загрузить скрипт"), this);
    loadScriptAction->setObjectName(QStringLiteral("LoadScriptAction"));
    loadScriptAction->setToolTip(QStringLiteral("Загрузить скрипт"));
    auto* toolBar = new QToolBar(scriptGroup);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    // The caption beside the icon says what the lone button does without waiting for its hint.
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->addAction(loadScriptAction);
    // The tool bar creates the button when the action is added, so the lookup must follow
    // addAction; before that it returns null.
    toolBar->widgetForAction(loadScriptAction)->setObjectName(QStringLiteral("LoadScriptButton"));
    scriptLayout->addWidget(toolBar);
    scriptBox = new QPlainTextEdit(scriptGroup);
    scriptBox->setObjectName(QStringLiteral("ScriptMemo"));
    scriptBox->setAccessibleName(QStringLiteral("Текс запроса к серверу"));
    scriptBox->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    scriptBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Its pop-up menu holds the one command, as the tool bar does.
    scriptBox->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The same action serves the tool bar and the menu, so one connection below covers both.
    scriptBox->addAction(loadScriptAction);
    scriptLayout->addWidget(scriptBox, 1);
    QPushButton* run = button(QStringLiteral("Выполнить "), "RunScriptButton", scriptGroup);
    deleteDatabaseButton = button(QStringLiteral("Удалить базу данных"), "DeleteDatabaseButton", scriptGroup);
    paintText(deleteDatabaseButton, Qt::red, QColor(220, 130, 130));
    // Nothing in the system ever enables it.
    deleteDatabaseButton->setEnabled(false);
    auto* scriptButtons = new QHBoxLayout;
    scriptButtons->addWidget(run);
    scriptButtons->addStretch(1);
    scriptButtons->addWidget(deleteDatabaseButton);
    scriptLayout->addLayout(scriptButtons);
    serverLayout->addWidget(scriptGroup, 1);
    tabs->addTab(serverTab, QStringLiteral("Сервер"));
    tabs->setCurrentIndex(0);

    QPushButton* saveButton = button(QStringLiteral("Сохранить"), "SaveButton", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttonRow({saveButton, makeCloseButton()}));

    // An exception must not escape from a slot into Qt's event loop. save throws on a bad number
    // and loadScript on a file that cannot be opened, so the handlers run their work through
    // RunGuarded.
    connect(saveButton, &QPushButton::clicked, this, [this] { RunGuarded([this] { save(); }); });
    connect(setNumbers, &QPushButton::clicked, this, [this] { RunGuarded([this] { setLastNumbers(); }); });
    // Nothing on the page is passed along, so edits that have not been saved do not reach this
    // command by way of the call.
    connect(create, &QPushButton::clicked, this, [] { RunGuarded([] { CreateDatabaseAndArchive(); }); });
    connect(loadScriptAction, &QAction::triggered, this, [this] { RunGuarded([this] { loadScript(); }); });
    connect(run, &QPushButton::clicked, this, [this] { RunGuarded([this] { runScript(); }); });
}

// Fills the fields from memory before asking for the last numbers, so the page is already complete
// if that call fails. Opening the page again discards edits that were not saved, because the
// fields are overwritten.
void EditPageSettings::openPage()
{
    setCaption(QStringLiteral("Настойки"));
    const SharedState& st = shared();
    const Settings& s = st.settings;
    MaskEdit3->setText(s.baseFile);
    MaskEdit4->setText(QString::number(st.lastWarrantyNumber));
    MaskEdit5->setText(QString::number(st.lastTicketNumber));
    MaskEdit7->setText(s.archivFile);
    CheckBox3->setChecked(s.archivEnable);
    MaskEdit17->setText(s.nameTableZP);
    MaskEdit19->setText(s.nameTableGarant);
    MaskEdit2->setText(s.baseIP);
    MaskEdit8->setText(s.baseUser);
    MaskEdit9->setText(s.basePassword);
    ComboBox6->setCurrentText(s.baseProtocol);
    MaskEdit6->setText(s.archivIP);
    MaskEdit10->setText(s.archivUser);
    MaskEdit11->setText(s.archivPassword);
    ComboBox7->setCurrentText(s.archivProtocol);
    tabs->setCurrentIndex(0);
    // A result of 0 means the numbers are shown again. st refers to the live shared state and is
    // no copy, so this second pass picks up values stored there since the first; on another result
    // the fields keep the numbers from memory.
    if (ReadLastNumbers() == 0) {
        MaskEdit4->setText(QString::number(st.lastWarrantyNumber));
        MaskEdit5->setText(QString::number(st.lastTicketNumber));
    }
}

// Copies the page into the shared state, then to the file, then applies it to the database
// connection. The order matters, as the later steps work from what the earlier ones stored.
void EditPageSettings::save()
{
    // The two numbers are converted before anything is copied: a save stopped by a bad number
    // must not leave half of the page in memory, where closing the main window would write it.
    const std::int64_t warranty = StrToInt64(MaskEdit4->text());
    // Both results are still locals here, so "12a" in this field throws with the shared state
    // untouched, and so does an empty field. Blanks around the digits are accepted, and "$1F" is
    // read as hexadecimal: 1, then 1 * 16 + 15 = 31.
    const std::int64_t ticket = StrToInt64(MaskEdit5->text());

    SharedState& st = shared();
    Settings& s = st.settings;
    s.baseIP = MaskEdit2->text();
    s.archivIP = MaskEdit6->text();
    s.baseFile = MaskEdit3->text();
    s.archivFile = MaskEdit7->text();
    s.archivEnable = CheckBox3->isChecked();
    st.lastWarrantyNumber = warranty;
    st.lastTicketNumber = ticket;
    s.baseUser = MaskEdit8->text();
    s.basePassword = MaskEdit9->text();
    s.baseProtocol = ComboBox6->currentText();
    s.archivUser = MaskEdit10->text();
    s.archivPassword = MaskEdit11->text();
    s.archivProtocol = ComboBox7->currentText();
    s.nameTableZP = MaskEdit17->text();
    s.nameTableGarant = MaskEdit19->text();

    // Saving comes before loading, since the other way round the old file would replace the values
    // just copied. Reading back leaves memory holding what the file yields, as after a fresh
    // start, and both calls take the main window's layout along.
    SaveSettings(context().mainLayout);
    LoadSettings(context().mainLayout);
    // Reopening follows the reload so that it can use the new settings. When there was no
    // connection, saving does not try to make one.
    if (DM()->connected())
        DM()->OpenDatabase();
}

// Hands over the texts as typed, without the conversion that save does, and leaves the rest of the
// page alone.
void EditPageSettings::setLastNumbers() { SetLastNumbers(MaskEdit4->text(), MaskEdit5->text()); }

// Replaces the text of the script box with a chosen file; nothing is run until runScript. The box
// is emptied before the dialog appears, so cancelling leaves it empty.
void EditPageSettings::loadScript()
{
    scriptBox->clear();
    const QString path =
        prompts().openFile(QStringLiteral("Загрузить скрипт"), QStringLiteral("Скрипты SQL (*.sql);;Все файлы (*)"));
    // An empty path means the dialog was cancelled, which is no error and ends the command
    // quietly.
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()).toStdString());
    // The decoder accepts UTF-8 and Windows-1251, so Cyrillic text in an older script stays
    // readable.
    scriptBox->setPlainText(DecodeTextFile(file.readAll()));
}

// Clears the box when RunScript returns true; otherwise the text stays, to be corrected and run
// again. The second argument is the archive box as ticked now, even if that choice has not been
// saved.
void EditPageSettings::runScript()
{
    if (RunScript(scriptBox->toPlainText(), CheckBox3->isChecked()))
        scriptBox->clear();
}
