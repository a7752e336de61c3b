#pragma once
#include "app/EditPage.h"

// Page 1 of the edit window: taking in an assembly file as a purchase.
class EditPageImport : public EditPage {
    Q_OBJECT
public:
    explicit EditPageImport(TForm2* form);
    void openPage() override;
};
