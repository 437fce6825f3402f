#pragma once

// What the data module's database tests share: a module logged in through its own login dialog,
// one-statement reads and writes on the owner's attachment, and the program's rights granted to a
// technical account.

#include "data/tests/FacadeTestSupport.h"
#include "data/tests/LoginTestSupport.h"

#include "controls/zbvPasswordDlg.h"
#include "data/core/zbvLoginSettings.h"
#include "data/zbvDatabase.h"
#include "dues/data/Data.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "shell/core/MemberSearchHooks.h"

#include <QTimer>
#include <vector>

/// A new data module whose main connection is opened; its login dialog is answered with `user`
/// and a password, as a person would.
inline TDataForm *duesLoginAs(const QString &user)
{
    auto *module = TForm::Create<TDataForm>(nullptr);
    InstallLoginForm();
    module->DatabaseYvq->OnNewLoginShow = OnLoginDialog([user](TzbvPasswordDlg *dialog) {
        QTimer::singleShot(0, dialog, [dialog, user] {
            dialog->UserEdit->SetText(user);
            dialog->PasswordEdit->SetText(QStringLiteral("pw"));
            dialog->BitBtn1->Click();
        });
    });
    module->DatabaseYvq->Open();
    return module;
}

/// Points the program's login at `db` through the alias file of `folder`, with `technicalUser`
/// (the database's owner when empty) as the technical account.
inline void duesPointLoginAt(const testsupport::TestDatabase &db, facadetest::ProgramFolder &folder,
                             TLoginSettings &settings, const QString &technicalUser = QString())
{
    facadetest::ProgramFolder::write(
        folder.runTimeFile(),
        QStringLiteral("[Aliases]\nYvqKrq=%1\n[Dialect]\nYvqKrq=3\n").arg(db.params().database));
    settings = logintest::testSettings();
    // The database's owner reaches every object the services and their triggers use.
    settings.TechnicalUser = technicalUser.isEmpty() ? db.params().user : technicalUser;
    SetLoginSettingsOverride(&settings);
}

/// The same with the owner as the technical account and BOB a clerk of every division.
inline void duesPointLoginAtAsClerkBob(const testsupport::TestDatabase &db,
                                       facadetest::ProgramFolder &folder, TLoginSettings &settings)
{
    duesPointLoginAt(db, folder, settings);
    facadetest::run(db, QStringLiteral("GRANT CLERK TO BOB"));
    SetAuthorizedDivisionsLoader([](const QString &) {});
}

inline QString duesValue(fb::Attachment &db, const QString &sql,
                         const std::vector<fb::Value> &params = {})
{
    fb::Transaction t(db);
    return db.queryValue(t, sql, params).toString();
}

inline void duesExec(fb::Attachment &db, const QString &sql,
                     const std::vector<fb::Value> &params = {})
{
    fb::Transaction t(db);
    db.execute(t, sql, params);
    t.commit();
}

/// Grants `user` the program's rights object by object, as a site grants them: every table,
/// procedure, function, sequence and exception that is not the engine's own.
inline void duesGrantProgramRights(fb::Attachment &db, fb::Transaction &t, const QString &user)
{
    const auto grant = [&](const QString &sql, const QString &what) {
        for (const fb::Value &v : db.queryColumn(t, sql))
            db.executeImmediate(t, what.arg(v.toString().trimmed(), user));
    };
    grant(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE "
                         "COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
          QStringLiteral("GRANT ALL ON %1 TO %2"));
    grant(QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE "
                         "COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
          QStringLiteral("GRANT EXECUTE ON PROCEDURE %1 TO %2"));
    grant(QStringLiteral("SELECT RDB$FUNCTION_NAME FROM RDB$FUNCTIONS WHERE "
                         "COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
          QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2"));
    grant(QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE "
                         "COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
          QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO %2"));
    grant(QStringLiteral("SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS WHERE "
                         "COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
          QStringLiteral("GRANT USAGE ON EXCEPTION %1 TO %2"));
}
