/*
 * Runs the numgen routines on the program's current connection and carries batches of numbers
 * between string lists and the first field of a dataset's rows.
 */
#include "framework/NumGen.h"

#include "data/zbvDatabase.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

#include <QWidget>

namespace {

// Looked up afresh for each call, so a newly assigned AppDB or update connection counts from the
// next call on.
TSQLConnection &appConnection()
{
    if (!AppDB)
        throw Exception(numgen_messages::SMustAssignAppDB);
    if (TDatabase *update = AppDB->GetUpdateDataBase())
        return *update;
    return *AppDB;
}

} // namespace

QString NumGen_GetNext(const QString &GeneratorCode, bool UseDateTime)
{
    return numgen::GetNext(appConnection(), GeneratorCode, UseDateTime);
}

void NumGen_GetNextBatch(const QString &GeneratorCode, TDataSet &Dataset, int BatchCount)
{
    // The whole batch is drawn before the first row is inserted.
    for (const QString &number : numgen::GetNextBatch(appConnection(), GeneratorCode, BatchCount)) {
        Dataset.Insert();
        Dataset.Fields()[0]->SetAsString(number);
        Dataset.Post();
    }
}

QString NumGen_GetLast(const QString &GeneratorCode)
{
    return numgen::GetLast(appConnection(), GeneratorCode);
}

void NumGen_Discard(const QString &GeneratorCode, const QString &Value)
{
    numgen::Discard(appConnection(), GeneratorCode, {Value});
}

void NumGen_DiscardBatch(const QString &GeneratorCode, TDataSet &Dataset)
{
    // Collected first so that the batch goes to Discard in one call; the walk leaves the dataset
    // at its end.
    QStringList values;
    for (Dataset.First(); !Dataset.Eof(); Dataset.Next())
        values << Dataset.Fields()[0]->AsString();
    numgen::Discard(appConnection(), GeneratorCode, values);
}
