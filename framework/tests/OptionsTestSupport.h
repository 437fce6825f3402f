#pragma once

// What the option tests share: the administrator table as the options read it, and direct looks
// at a stored administrator row and a stored personal value.

#include "data/core/zbvSQLDataSet.h"
#include "platform/core/Registry.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QVariant>
#include <memory>

namespace optionstest {

/// The personal values' registry key of a program named "tallyhall".
inline const QString Key = QStringLiteral("Software\\ZBV\\Tallyhall\\tallyhall\\Options");

/// OPTION_VALUE as the options component reads and writes it, on the database "Tallyhall32Q".
inline std::unique_ptr<TzbvSQLDataSet> optionTable()
{
    auto table = std::make_unique<TzbvSQLDataSet>();
    table->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    table->SQL().SetText(QStringLiteral("Select * From Option_Value Order by Option_Code"));
    table->TableList().Add(QStringLiteral("OPTION_VALUE"));
    return table;
}

/// The administrator value of `code` as stored, read through an attachment of its own.
inline QString rowValue(const testsupport::TestDatabase &db, const QString &code,
                        bool *exists = nullptr)
{
    fb::Attachment a = db.attach();
    fb::Transaction t(a);
    fb::Statement s(a, t,
                    QStringLiteral("SELECT OPTION_VALUE FROM OPTION_VALUE WHERE OPTION_CODE = ?"));
    s.setValues({code});
    fb::ResultSet c = s.openCursor();
    const bool found = c.fetchNext();
    if (exists)
        *exists = found;
    return found ? c.asString(0) : QString();
}

/// The personal value stored under `group`, or an invalid QVariant when there is none.
inline QVariant personal(const QString &group, const QString &name)
{
    TRegistry r;
    if (!r.OpenKey(Key + u'\\' + group, false) || !r.ValueExists(name))
        return QVariant();
    return r.ReadString(name);
}

} // namespace optionstest
