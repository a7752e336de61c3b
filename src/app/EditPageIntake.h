#pragma once
#include "app/EditPage.h"

// Page 0 of the edit window: purchase and repair intake: bought goods and units brought in for repair.
class EditPageIntake : public EditPage {
    Q_OBJECT
public:
    explicit EditPageIntake(TForm2* form);
    void openPage() override;
};
