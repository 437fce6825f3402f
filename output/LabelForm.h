#pragma once

// The edition's mailing-label wizard: its own member and directory statements (balances of the
// dues and initiation charges, the member's own bad-address flag). This is the class the
// program creates.

#include "output/CustYvqLabelForm.h"

class TLabelWizardForm : public TCustYvqLabelWizardForm
{
    Q_OBJECT

public:
    explicit TLabelWizardForm(QWidget *AOwner = nullptr);

protected:
    labels::LabelQueryContext QueryContext() override;
};

namespace output {
/// Installs the engine that makes label wizards; merge forms stay with the engine in force.
void InstallLabelWizard();
} // namespace output
