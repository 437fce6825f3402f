#pragma once

// The program the report manager's windows open in, for their tests: the report folders, the
// MDI main frame, and the clean-up of what a test case installed for them.

#include "data/core/zbvLoginSettings.h"
#include "data/zbvDatabase.h"
#include "output/core/ReportCatalogue.h"
#include "output/tests/FakePrinterSystem.h"
#include "platform/core/PromptService.h"
#include "platform/core/Registry.h"
#include "platform/ui/Forms.h"
#include "processes/core/ReportBatch.h"
#include "framework/core/ReportServices.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace outputtest {

/// The custom, standard and added report folders under `root`, made.
inline output::ReportFolders makeReportFolders(const QTemporaryDir &root)
{
    output::ReportFolders folders;
    folders.Custom = root.filePath(QStringLiteral("custom"));
    folders.Standard = root.filePath(QStringLiteral("standard"));
    folders.Added = root.filePath(QStringLiteral("added"));
    for (const QString &folder : {folders.Custom, folders.Standard, folders.Added})
        QDir().mkpath(folder);
    return folders;
}

/// The program's MDI main frame, made the main form and shown.
inline TForm *showMainFrame()
{
    auto *main = new TForm();
    main->setObjectName(QStringLiteral("MainFrame"));
    main->SetFormStyle(fsMDIForm);
    main->resize(1280, 800);
    main->DoCreate();
    Application->SetMainForm(main);
    main->Show();
    return main;
}

/// Takes back what a test case installed: the services and engines, the main frame, the
/// printers, the main connection, the prompts and the registry folder.
inline void closeReportManagerProgram(TForm *&main, std::unique_ptr<FakePrinterSystem> &printers,
                                      std::unique_ptr<TzbvDatabase> &connection)
{
    processes::SetReportManagerService(nullptr);
    SetReportPackEngine(nullptr);
    SetZorvViewerEngine(nullptr);
    Application->SetMainForm(nullptr);
    delete main;
    main = nullptr;
    printers.reset();
    AppDB = nullptr;
    connection->Close();
    connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

} // namespace outputtest
