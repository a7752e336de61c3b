#pragma once
#include "app/EditPage.h"

// Page 6 of the edit window: components, models and clients.
class EditPageReferences : public EditPage {
    Q_OBJECT
public:
    explicit EditPageReferences(TForm2* form);
    void openPage() override;
};
