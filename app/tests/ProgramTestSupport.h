#pragma once

// The program as the whole-program tests open it: its parts installed, an embedded office of 40
// demo members, the main connection open and a main window over it.

#include "app/ProgramInstall.h"
#include "data/core/NoBDE.h"
#include "querytool/QueryToolInstall.h"
#include "querytool/core/kqbQorlDataModel.h"
#include "data/zbvDatabase.h"
#include "framework/tests/EntryTestSupport.h"
#include "platform/core/ScriptedPromptService.h"
#include "shell/MAIN.h"
#include "shell/tests/MainWindowTestSupport.h"
#include "testsupport/TestDatabase.h"

#include <QPointer>
#include <QTemporaryDir>
#include <memory>

namespace programtest {

struct OpenProgram
{
    QTemporaryDir settings;
    ScriptedPromptService prompts;
    std::unique_ptr<TzbvOptions> options;
    std::unique_ptr<testsupport::TestDatabase> db;
    std::unique_ptr<facadetest::ProgramFolder> folder;
    TLoginSettings loginSettings;
    QObject owner;
    std::unique_ptr<TzbvDatabase> connection;
    QPointer<TMainForm> form;

    void open()
    {
        SetPromptService(&prompts);
        InstallProgramParts();
        mainwindowtest::setUp(settings.path(), options);
        db = std::make_unique<testsupport::TestDatabase>(testsupport::TestDatabase::Where::Embedded,
                                                         true, 40);
        folder = std::make_unique<facadetest::ProgramFolder>();
        connection = std::make_unique<TzbvDatabase>(&owner);
        entrytest::openMainConnection(*db, *folder, loginSettings, *connection);
        form = new TMainForm();
    }

    /// Made and shown as the program makes its main window: the creation step wires the menu
    /// commands, the first show reads the office's options.
    void showMainWindow()
    {
        form->DoCreate();
        Application->SetMainForm(form);
        AppDB = connection.get();
        MainForm = form;
        form->Show();
    }

    /// The office's data model offering its members, saved where the main window hands it to the
    /// report wizard. Empty, or why it could not be.
    QString saveMemberDataModel()
    {
        TkqbDataModel &model = InstalledQorlDataModel()->Model();
        model.ShowError = false;
        const bool added =
            model.AddTable(MainConnectionDatabaseName, QStringLiteral("MEMBER"), false) >= 0;
        model.ShowError = true;
        if (!added)
            return model.ErrorMessage;
        if (!model.SaveToFile(form->ReportTemplatePath + QStringLiteral("DataModel.txt")))
            return QStringLiteral("the data model was not saved");
        return QString();
    }

    void close()
    {
        delete form.data();
        mainwindowtest::closeOpenForms();
        connection->Close();
        connection.reset();
        SetLoginSettingsOverride(nullptr);
        mainwindowtest::tearDown(options);
        SetPromptService(nullptr);
    }
};

} // namespace programtest
