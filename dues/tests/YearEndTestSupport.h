#pragma once

// What the year-end tests share: a government-ID service that encrypts by a visible prefix, as
// the member subsystem's service would by its key.

#include "framework/core/GenutilGovId.h"

namespace yearendtest {

class FakeGovIdService : public IGovIdService
{
public:
    void CheckInitialized() const override {}
    QString Encrypt(const QString &Value) override { return QStringLiteral("ENC:") + Value; }
    QString Decrypt(const QString &Value) override { return Value.mid(4); }
    void MakeSSNTable() override {}
    void ClearSSNTable() override {}
};

} // namespace yearendtest
