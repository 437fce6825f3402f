#pragma once

// A printer routing for tests: routing records in a client dataset (values kept as text so a
// test can store one that is no number), and a record of the printers it was asked to set.

#include "framework/core/PrinterRouting.h"
#include "platform/dataset/ClientDataSet.h"

#include <QStringList>

class FakeRouting : public TzbvPrinter
{
public:
    FakeRouting()
    {
        records.FieldDefs().Add(QStringLiteral("JOB"), ftString, 40);
        records.FieldDefs().Add(QStringLiteral("Orientation"), ftString, 10);
        records.FieldDefs().Add(QStringLiteral("Left"), ftString, 10);
        records.FieldDefs().Add(QStringLiteral("Top"), ftString, 10);
        records.CreateDataSet();
    }

    /// A routing record; an empty text leaves the value null.
    void addJob(const QString &job, const QString &orientation, const QString &left,
                const QString &top)
    {
        records.Append();
        records.FieldByName(QStringLiteral("JOB"))->SetAsString(job);
        const QStringList names{QStringLiteral("Orientation"), QStringLiteral("Left"),
                                QStringLiteral("Top")};
        const QStringList values{orientation, left, top};
        for (int i = 0; i < names.size(); ++i)
            if (!values[i].isEmpty())
                records.FieldByName(names[i])->SetAsString(values[i]);
        records.Post();
    }

    bool SetCurrentPrinter(const QString &JobType, bool AbortOnNoPrinters) override
    {
        setCalls << JobType + (AbortOnNoPrinters ? QStringLiteral("/abort") : QString());
        return canSet;
    }

    TField *FieldByName(const QString &JobType, const QString &FieldName) override
    {
        for (records.First(); !records.Eof(); records.Next())
            if (records.FieldByName(QStringLiteral("JOB"))->AsString() == JobType)
                return records.FindField(FieldName);
        return nullptr;
    }

    int GetDuplexMode() override { return duplex; }

    TClientDataSet records;
    QStringList setCalls;
    bool canSet = true;
    int duplex = 1;
};
