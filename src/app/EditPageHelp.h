#pragma once
#include "app/EditPage.h"

class QPlainTextEdit;

// Page 7 of the edit window: readme.txt from the executable's directory, read-only.
class EditPageHelp : public EditPage {
    Q_OBJECT
public:
    explicit EditPageHelp(TForm2* form);
    void openPage() override;
    QPlainTextEdit* textBox() const { return text_; }

private:
    QPlainTextEdit* text_;
};
