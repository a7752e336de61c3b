#pragma once
#include "app/EditPage.h"

// Page 5 of the edit window: the service history of one stock item.
class EditPageServiceHistory : public EditPage {
    Q_OBJECT
public:
    explicit EditPageServiceHistory(TForm2* form);
    void openPage() override;
};
