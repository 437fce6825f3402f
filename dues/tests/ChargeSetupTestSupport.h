#pragma once

// What the charge set-up tests share: statements on the test database, charges with their
// items, and the calc form most cases start from.

#include "data/tests/FacadeTestSupport.h"
#include "dues/setup/ChargeCalcCatalogue.h"

namespace chargesetuptest {

inline void exec(testsupport::TestDatabase &db, const QString &sql)
{
    fb::Attachment a = db.attach();
    fb::Transaction t(a);
    a.execute(t, sql);
    t.commit();
}

inline QString value(testsupport::TestDatabase &db, const QString &sql)
{
    fb::Attachment a = db.attach();
    fb::Transaction t(a);
    return a.queryValue(t, sql).toString();
}

/// A charge with `items` items, each naming `calcName` and carrying `ioCode`.
inline void addCharge(testsupport::TestDatabase &db, const QString &code, const QString &calcName,
                      const QString &ioCode, int items = 1)
{
    exec(db, QStringLiteral("insert into CHARGE_TYPE (CHARGE_CODE, DESCRIPTION) values ('%1', "
                            "'Charge %1')")
                 .arg(code));
    for (int i = 1; i <= items; ++i)
        exec(db, QStringLiteral("insert into CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, "
                                "DESCRIPTION, CALC_NAME, IO_CODE) values ('%1', %2, 'Item %2', "
                                "'%3', '%4')")
                     .arg(code, QString::number(i), calcName, ioCode));
}

/// No charge types, items or stored calc form.
inline void clearChargeSetup(testsupport::TestDatabase &db)
{
    exec(db, QStringLiteral("delete from CHARGE_TYPE_ITEM"));
    exec(db, QStringLiteral("delete from CHARGE_TYPE"));
    exec(db, QStringLiteral("delete from CUSTOM_FORM where FORM_CLASS_NAME = 'TChargeCalcForm'"));
}

/// C1 a constant of 12.50, R1 a range over integers with one item and no sub-calc, R2 a range
/// whose one item has C1, K1 a case calc without items.
inline TChargeCalcCatalogue *newCalcForm()
{
    auto *form = new TChargeCalcCatalogue;
    auto *c1 = new TzbvConstantCalc(form);
    c1->SetName(QStringLiteral("C1"));
    c1->ConstantValue = Decimal::fromString(QStringLiteral("12.5"));
    auto *r1 = new TzbvRangeCalc(form);
    r1->SetName(QStringLiteral("R1"));
    r1->LookupType = ftInteger;
    r1->List().Add();
    auto *r2 = new TzbvRangeCalc(form);
    r2->SetName(QStringLiteral("R2"));
    r2->List().Add()->SetCalc(c1);
    auto *k1 = new TzbvCaseCalc(form);
    k1->SetName(QStringLiteral("K1"));
    return form;
}

} // namespace chargesetuptest
