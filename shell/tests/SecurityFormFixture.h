#pragma once

// The security settings form on a fresh embedded database with the main connection open and
// scripted prompts, as the form tests share it.

#include "shell/security/Security.h"

#include "framework/tests/EntryTestSupport.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/fb/Transaction.h"

#include <QTabWidget>
#include <QtTest>

namespace securitytest {

struct SecurityFormFixture
{
    std::unique_ptr<testsupport::TestDatabase> db;
    std::unique_ptr<facadetest::ProgramFolder> folder;
    TLoginSettings settings;
    std::unique_ptr<TzbvDatabase> connection;
    QObject owner;
    ScriptedPromptService prompts;
    TSecurityForm *form = nullptr;

    /// Makes the database, runs `seed`, opens the main connection and shows the form.
    void open(const QStringList &seed)
    {
        SetPromptService(&prompts);
        db = std::make_unique<testsupport::TestDatabase>();
        for (const QString &sql : seed)
            facadetest::run(*db, sql);
        folder = std::make_unique<facadetest::ProgramFolder>();
        connection = std::make_unique<TzbvDatabase>(&owner);
        entrytest::openMainConnection(*db, *folder, settings, *connection);
        AppDB = connection.get();
        form = TForm::Create<TSecurityForm>(nullptr);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }

    void close()
    {
        delete form;
        form = nullptr;
        AppDB = nullptr;
        connection->Close();
        connection.reset();
        SetLoginSettingsOverride(nullptr);
        SetPromptService(nullptr);
    }

    int scalar(const QString &sql)
    {
        fb::Attachment a = db->attach();
        fb::Transaction t(a);
        return a.queryValue(t, sql).toInt();
    }

    void showTab(const QString &caption)
    {
        form->csPageControl1->setCurrentIndex(form->TabCaptions().indexOf(caption));
    }
};

} // namespace securitytest
