#pragma once
#include "app/EditPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// Page 4 of the edit window: the connection and archive settings, and the administration of the
// database (creation, the administrator's script, the last numbers).
class EditPageSettings : public EditPage {
    Q_OBJECT
public:
    explicit EditPageSettings(TForm2* form);
    void openPage() override;

    // "Сохранить": copies the page into memory, writes settings.ini, reads it back and, when
    // connected, opens the database again so that the mode applies at once.
    void save();
    void setLastNumbers();
    void loadScript();
    void runScript();

    QTabWidget* tabs = nullptr;
    // Tab "База"
    QLineEdit* MaskEdit3 = nullptr;   // BASE.FILE
    QLineEdit* MaskEdit4 = nullptr;   // last warranty number
    QLineEdit* MaskEdit5 = nullptr;   // last ticket number
    QLineEdit* MaskEdit7 = nullptr;   // ARCHIV.FILE (hidden)
    QCheckBox* CheckBox3 = nullptr;   // ARCHIV.Enable
    QLineEdit* MaskEdit17 = nullptr;  // ARCHIV.NameTableZP
    QLineEdit* MaskEdit19 = nullptr;  // ARCHIV.NameTableGarant
    // Tab "Сервер"
    QLineEdit* MaskEdit2 = nullptr;   // BASE.IP
    QLineEdit* MaskEdit8 = nullptr;   // BASE.User
    QLineEdit* MaskEdit9 = nullptr;   // BASE.Password
    QComboBox* ComboBox6 = nullptr;   // BASE.Protocol
    QLineEdit* MaskEdit6 = nullptr;   // ARCHIV.IP (group hidden)
    QLineEdit* MaskEdit10 = nullptr;  // ARCHIV.User
    QLineEdit* MaskEdit11 = nullptr;  // ARCHIV.Password
    QComboBox* ComboBox7 = nullptr;   // ARCHIV.Protocol
    QPlainTextEdit* scriptBox = nullptr;
    QPushButton* deleteDatabaseButton = nullptr;
};
