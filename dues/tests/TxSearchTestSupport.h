#pragma once

// What the adjustment, transaction search and history tests share: a data module logged in as
// BOB on a fresh embedded database (the program's central module), scripted prompts, one-line
// reads and writes on the owner's attachment, members, batches and payments made in SQL, and a
// way to act on a modal dialog once it shows.

#include "data/tests/FacadeTestSupport.h"
#include "data/tests/LoginTestSupport.h"

#include "data/core/zbvLoginSettings.h"
#include "dues/data/Data.h"
#include "dues/tests/DuesTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "shell/Startup.h"
#include "shell/core/MemberSearchHooks.h"

#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

namespace txtest {

/// Runs `body` once the next modal dialog's event loop runs.
inline void whenShown(const std::function<void()> &body)
{
    QTimer::singleShot(0, body);
}

/// Thrown by the failure hook in place of a statement.
struct InjectedFailure : Exception
{
    InjectedFailure() : Exception(QStringLiteral("injected failure")) {}
};

class Fixture
{
public:
    void setUp()
    {
        TRegistry::SetStorageDirectory(m_registry.path());
        SetPromptService(&prompts);
        m_db = std::make_unique<testsupport::TestDatabase>();
        admin = m_db->attach();
        m_folder = std::make_unique<facadetest::ProgramFolder>();
        duesPointLoginAtAsClerkBob(*m_db, *m_folder, m_settings);
        module = duesLoginAs(QStringLiteral("bob"));
        DataForm = module;
        setToday(QDate(2025, 6, 18));
    }

    void tearDown()
    {
        DataForm = nullptr;
        delete module;
        module = nullptr;
        SetAuthorizedDivisionsLoader({});
        admin.detach();
        SetLoginSettingsOverride(nullptr);
        SetPromptService(nullptr);
        TRegistry::SetStorageDirectory(QString());
    }

    void setToday(const QDate &day) { m_folder->environment.setNow(QDateTime(day, QTime(10, 0))); }

    QString value(const QString &sql, const std::vector<fb::Value> &params = {})
    {
        return duesValue(admin, sql, params);
    }
    void exec(const QString &sql, const std::vector<fb::Value> &params = {})
    {
        duesExec(admin, sql, params);
    }

    int addMember(const QString &last, const QString &first = QStringLiteral("ANN"),
                  const QString &division = QStringLiteral("1"))
    {
        const int id = ++m_nextMember;
        exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, "
                            "MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE) VALUES (?, ?, ?, ?, 'A')"),
             {id, last, first, division});
        return id;
    }

    /// An open batch of BOB's, listed as BOB's in USER_TRANSACTION_BATCH.
    int addBatch(const QString &code)
    {
        const int id = ++m_nextBatch;
        exec(
            QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, BATCH_CODE, "
                           "BATCH_TYPE_CODE, RECONCILED, BATCH_OWNER, BATCH_DATE, BATCH_PERIOD) "
                           "VALUES (?, ?, 'PAYMENTS', 'F', 'BOB', CURRENT_TIMESTAMP, "
                           "'2025-06-01')"),
            {id, code});
        exec(QStringLiteral("INSERT INTO USER_TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                            "RDB$USER) VALUES (?, 'BOB')"),
             {id});
        return id;
    }

    /// A payment transaction with its PAYMENT row (same key); returns the key.
    int addPayment(int member, int batch, const QString &number, int receipt,
                   const QString &division = QStringLiteral("1"), const QString &check = QString())
    {
        const int id = ++m_nextTransaction;
        exec(
            QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, MEMBER_TABLE_ID, "
                           "TRANSACTION_BATCH_TABLE_ID, TRANSACTION_NUMBER, TRANSACTION_DATE, "
                           "ADJUSTMENT_CODE, MEMBER_DIVISION_CODE, VOIDED) VALUES (?, ?, ?, ?, "
                           "?, 'P', ?, 'F')"),
            {id, member, batch, number, QDateTime(QDate(2025, 6, 1).addDays(id % 20), QTime(9, 0)),
             division});
        exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, "
                            "RECEIPT_NUMBER, PAYMENT_TYPE_CODE, CHECK_NUMBER, PAYMENT_AMOUNT, "
                            "CREDIT_AMOUNT, APPLIED, PAYMENT_DATE) VALUES (?, ?, ?, 'K', ?, 50, 0, "
                            "'T', '2025-06-01')"),
             {id, id, receipt, check.isEmpty() ? fb::Value() : fb::Value(check)});
        return id;
    }

    ScriptedPromptService prompts;
    TDataForm *module = nullptr;
    fb::Attachment admin;

private:
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<facadetest::ProgramFolder> m_folder;
    QTemporaryDir m_registry;
    TLoginSettings m_settings;
    int m_nextMember = 100;
    int m_nextBatch = 500;
    int m_nextTransaction = 9000;
};

} // namespace txtest
