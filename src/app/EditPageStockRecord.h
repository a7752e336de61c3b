#pragma once
#include "app/EditPage.h"

// Page 3 of the edit window: correction of one stock item.
class EditPageStockRecord : public EditPage {
    Q_OBJECT
public:
    explicit EditPageStockRecord(TForm2* form);
    void openPage() override;
};
