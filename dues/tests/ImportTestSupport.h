#pragma once

// What the payment import's tests and benchmark share: government IDs "encrypted" reversibly,
// so that fixtures can write E_MEMBER_ID in plain SQL.

#include "framework/core/GenutilGovId.h"

namespace importtest {

class PlainGovIds : public IGovIdService
{
public:
    void CheckInitialized() const override {}
    QString Encrypt(const QString &Value) override { return QStringLiteral("E:") + Value; }
    QString Decrypt(const QString &Value) override { return Value.mid(2); }
    void MakeSSNTable() override {}
    void ClearSSNTable() override {}
};

} // namespace importtest
