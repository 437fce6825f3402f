#pragma once

// What the main window asks of the rest of the program, filled with the parts that exist: the
// options form loaded on the first show, the government-ID service bound to the main connection,
// the bar-code recogniser and the options' shutdown rule.
// Services of later subsystems keep the main window's do-nothing defaults.

#include "shell/CustMAIN.h"

#include <functional>

class TSQLConnection;

/// Binds the government-ID helper to the main connection with the union's initials and local
/// number (its key comes from them). The member subsystem's helper is installed by the program
/// at start-up; none installed: nothing is initialised.
using TGovIdInitializer = std::function<void(const QString &UnionInits, const QString &LocalNumber,
                                             TSQLConnection *Connection)>;
void SetGovIdInitializer(TGovIdInitializer initializer);

class TProgramMainWindowServices : public TMainWindowServices
{
public:
    void LoadOptionsForm(TForm *OptionsForm) override;
    /// Runs the installed government-ID initialiser on the main connection.
    void InitializeSSNHelper(const QString &UnionInits, const QString &LocalNumber) override;
    void CreateBarCodeForm() override;
    void ShutdownSetup() override;
};

/// Registers the forms the main window opens by class name and installs the services above.
void InstallProgramMainWindowServices();
