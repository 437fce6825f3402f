#pragma once

// What the data module's database tests share: a module logged in through its own login dialog,
// and one-statement reads and writes on the owner's attachment.

#include "data/zbvDatabase.h"
#include "data/zbvPasswordDlg.h"
#include "dues/data/Data.h"
#include "platform/fb/Attachment.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

#include <QTimer>
#include <vector>

/// A new data module whose main connection is opened; its login dialog is answered with `user`
/// and a password, as a person would.
inline TDataForm *duesLoginAs(const QString &user)
{
    auto *module = TForm::Create<TDataForm>(nullptr);
    module->DatabaseYvq->OnNewLoginShow = [user](TzbvPasswordDlg *dialog) {
        QTimer::singleShot(0, dialog, [dialog, user] {
            dialog->UserEdit->SetText(user);
            dialog->PasswordEdit->SetText(QStringLiteral("pw"));
            dialog->BitBtn1->Click();
        });
    };
    module->DatabaseYvq->Open();
    return module;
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
