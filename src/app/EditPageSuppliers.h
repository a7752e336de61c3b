#pragma once
#include "app/EditPage.h"

// Page 2 of the edit window: the suppliers.
class EditPageSuppliers : public EditPage {
    Q_OBJECT
public:
    explicit EditPageSuppliers(TForm2* form);
    void openPage() override;
};
