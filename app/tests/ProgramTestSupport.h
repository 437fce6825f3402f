#pragma once

// The program as the whole-program tests open it: its parts installed, an embedded office of 40
// demo members, the main connection open and a main window over it.

#include "app/ProgramInstall.h"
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
