/*
 * Works on a document list through its data set: a date range, a filter on ticked rows, and two
 * walks over the rows that flip the ticks or collect the ticked files. The walks move the data
 * set's own cursor and see the rows it currently offers, and both do nothing on a null or inactive
 * list.
 */
#include "documents/core/DocumentManagerRules.h"

#include "documents/core/DocumentNaming.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

namespace documents {

namespace {
const QString STicked = QStringLiteral("SELECT = 'T'");
} // namespace

QPair<QDate, QDate> DefaultDocumentRange(const QDate &today)
{
    // addMonths() moves to the month's last day where needed: 31 March goes back to 28 or 29
    // February.
    return {today.addMonths(-1), today};
}

QString WithTickedFilter(const QString &filter)
{
    return filter.isEmpty() ? STicked : filter + QStringLiteral(" AND ") + STicked;
}

void FlipTicks(TDataSet *List)
{
    if (!List || !List->Active())
        return;
    // The field object is fetched once and gives the value of whichever row is current.
    TField *tick = List->FieldByName(QStringLiteral("SELECT"));
    for (List->First(); !List->Eof(); List->Next()) {
        List->Edit();
        tick->SetAsString(tick->AsString() == QLatin1String("T") ? QStringLiteral("F")
                                                                 : QStringLiteral("T"));
        List->Post();
    }
    List->First();
}

QStringList TickedFiles(TDataSet *List)
{
    QStringList files;
    if (!List || !List->Active())
        return files;
    // The walk below moves the cursor, so the current row is remembered first and restored after
    // it.
    const TBookmark at = List->GetBookmark();
    TField *tick = List->FieldByName(QStringLiteral("SELECT"));
    TField *path = List->FieldByName(QStringLiteral("DOCUMENT_PATH"));
    TField *name = List->FieldByName(QStringLiteral("FILE_NAME"));
    for (List->First(); !List->Eof(); List->Next())
        if (tick->AsString() == QLatin1String("T"))
            // A web document's address is its whole name.
            files << (IsWebPath(path->AsString()) ? path->AsString()
                                                  : path->AsString() + name->AsString());
    if (!at.isEmpty())
        List->GotoBookmark(at);
    return files;
}

} // namespace documents
