#pragma once

// What the "Document Manager" window decides: its default date range, its ticks (column SELECT,
// "T" or "F") and the filter that narrows the list to the ticked rows.

#include <QDate>
#include <QPair>
#include <QStringList>

class TDataSet;

namespace documents {

/// One calendar month back from today, to today.
QPair<QDate, QDate> DefaultDocumentRange(const QDate &today);

/// The filter with "SELECT = 'T'" added (joined with " AND " when there is one).
QString WithTickedFilter(const QString &filter);

/// Flips every row's SELECT: "T" becomes "F", anything else "T"; ends on the first row.
void FlipTicks(TDataSet *List);

/// DOCUMENT_PATH followed directly by FILE_NAME of every visible ticked row, in list order; the
/// position is kept.
QStringList TickedFiles(TDataSet *List);

} // namespace documents
