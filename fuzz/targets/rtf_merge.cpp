// Letter templates (RTF) through the merge engine: tags, conditions, loops, calculations and
// variables merged over a small in-memory dataset A, one character per byte as the engine reads
// a template.

#include "fuzz/FuzzSupport.h"
#include "output/core/RTFReport2.h"
#include "platform/dataset/ClientDataSet.h"

#include <QDate>

namespace {

/// Two members: FIRST_NAME, LAST_NAME, AMOUNT, BIRTH_DATE, ACTIVE, NOTES (memo).
std::unique_ptr<TClientDataSet> letterMembers()
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add(QStringLiteral("FIRST_NAME"), ftString, 30);
    ds->FieldDefs().Add(QStringLiteral("LAST_NAME"), ftString, 30);
    ds->FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
    ds->FieldDefs().Add(QStringLiteral("BIRTH_DATE"), ftDate);
    ds->FieldDefs().Add(QStringLiteral("ACTIVE"), ftBoolean);
    ds->FieldDefs().Add(QStringLiteral("NOTES"), ftMemo);
    ds->CreateDataSet();
    for (int i = 0; i < 2; ++i) {
        ds->Append();
        ds->FieldByName(QStringLiteral("FIRST_NAME"))->SetAsString(i ? QStringLiteral("bob") : QStringLiteral("ann"));
        ds->FieldByName(QStringLiteral("LAST_NAME"))->SetAsString(QStringLiteral("o'brien"));
        ds->FieldByName(QStringLiteral("AMOUNT"))->SetAsFloat(50.0 + i);
        ds->FieldByName(QStringLiteral("BIRTH_DATE"))->SetValue(Variant(QDate(1980, 3, 7 + i)));
        ds->FieldByName(QStringLiteral("ACTIVE"))->SetAsBoolean(i == 0);
        ds->FieldByName(QStringLiteral("NOTES"))->SetAsString(QStringLiteral("{\\b note}"));
        ds->Post();
    }
    ds->First();
    return ds;
}

} // namespace

int fuzz::rtf_merge::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    const std::unique_ptr<TClientDataSet> members = letterMembers();
    TRTFReport2 engine;
    engine.DS[0] = members.get();
    engine.DS_eof[0] = false;
    engine.SetFieldNotFoundValue(QStringLiteral("?"));
    try {
        engine.Merge(Latin1(Data, Size));
    } catch (const Exception &) {
    }
    return 0;
}
