#pragma once

// What the main window asks of the rest of the program, filled with the parts that exist: the
// options form loaded on the first show, the bar-code recogniser and the options' shutdown rule.
// Services of later subsystems keep the main window's do-nothing defaults.

#include "shell/CustMAIN.h"

class TProgramMainWindowServices : public TMainWindowServices
{
public:
    void LoadOptionsForm(TForm *OptionsForm) override;
    void CreateBarCodeForm() override;
    void ShutdownSetup() override;
};

/// Registers the forms the main window opens by class name and installs the services above.
void InstallProgramMainWindowServices();
