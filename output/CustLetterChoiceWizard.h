#pragma once

// The communications wizard as the program opens it: on the main window's query-tool data model
// and the program's database alias.

#include "output/CustzbvLetterChoiceWizard.h"

class TCustomAutoLetterChoiceWizardForm : public TCustomzbvAutoLetterChoiceWizardForm
{
    Q_OBJECT

public:
    explicit TCustomAutoLetterChoiceWizardForm(QWidget *AOwner = nullptr);

protected:
    void FormCreate(TObject *Sender) override;
};

/// The wizard the main window's "Bulk Email", "Bulk Text" and "Bulk Push Notifications" open.
class TAutoLetterChoiceWizardForm : public TCustomAutoLetterChoiceWizardForm
{
    Q_OBJECT

public:
    explicit TAutoLetterChoiceWizardForm(QWidget *AOwner = nullptr);
};

namespace output {
/// Registers "TAutoLetterChoiceWizardForm"; called by InstallOutput.
void InstallLetterChoiceWizard();
} // namespace output
