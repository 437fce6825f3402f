#pragma once

// Shared by the utility module's embedded and server tests: cut a connection off from the
// server side and let the utility module get it back.

#include "data/core/DBUtility.h"
#include "data/core/NoBDE.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"

namespace modulestest {

inline int attachmentId(const QString &databaseName)
{
    TLiteQuery q;
    q.SetDatabaseName(databaseName);
    q.SQL().SetText(QStringLiteral("select current_connection as ID from rdb$database"));
    q.Open();
    return q.FieldByName(QStringLiteral("ID"))->AsInteger();
}

/// Deletes the connection's attachment from another attachment, as an administrator stopping
/// the server would end it.
inline void killAttachment(const testsupport::TestDatabase &db, int id)
{
    fb::Attachment a = db.attach();
    fb::Transaction t(a);
    QCOMPARE(a.execute(t, QStringLiteral("delete from mon$attachments where mon$attachment_id = ?"),
                       {fb::Value(static_cast<long long>(id))}),
             1);
    t.commit();
}

/// Cuts the connection `c` off, checks that the next statement fails as a lost connection and
/// that the utility module reconnects it and reopens the open dataset it was given.
inline void checkReconnect(const testsupport::TestDatabase &db, facadetest::Connected &c)
{
    const QString name = c.database->DatabaseName();
    QObject form;
    auto *open = new TLiteQuery(&form);
    open->setObjectName(QStringLiteral("OpenQuery"));
    open->SetDatabaseName(name);
    open->SQL().SetText(QStringLiteral("select MEMBER_STATUS_CODE from MEMBER_STATUS_CODE"));
    open->Open();
    auto *closed = new TLiteQuery(&form);
    closed->SetDatabaseName(name);
    closed->SQL().SetText(QStringLiteral("select 1 from rdb$database"));

    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    TDBUtility utility;
    int pauses = 0;
    utility.Pause = [&](int) { ++pauses; };
    utility.ApplicationMessageName = [] { return QStringLiteral("TestApp"); };
    utility.AddDatasetRoot(&form);

    const int before = attachmentId(name);
    killAttachment(db, before);

    int result = -1;
    try {
        attachmentId(name);
        QFAIL("a statement on the deleted attachment did not fail");
    } catch (const std::exception &e) {
        QVERIFY2(TDBUtility::IsConnectionLostError(e), e.what());
        prompts.expectMessage(mrYes, QStringLiteral("Do you wish to try to reconnect?"));
        prompts.expectMessage(mrOk, dbutility_messages::SReconnected);
        result = utility.CheckAndReconnectDatabase(c.database.get(), e, true);
    }
    QCOMPARE(result, int(rcReconnected));
    QCOMPARE(prompts.unexpectedCount(), 0);
    QCOMPARE(prompts.pendingCount(), 0);
    QVERIFY(prompts.messageTexts().at(0).contains(QStringLiteral("close TestApp.")));
    QCOMPARE(pauses, 0);
    QCOMPARE(utility.NumberOfAttempts(), 1);
    QVERIFY(c.database->Connected());
    QVERIFY(open->Active());
    QVERIFY(!closed->Active());
    QVERIFY(attachmentId(name) != before);
}

} // namespace modulestest
