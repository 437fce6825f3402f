#pragma once

// Reloading one office's rows of DISTRICT_LOOKUP from a district file (dBase table or
// comma-delimited text), in one transaction.

#include "platform/core/Exception.h"

#include <QString>
#include <functional>
#include <vector>

class TSQLConnection;

namespace districtreload_messages {
inline const QString SUnknownFileType = QStringLiteral("Unknown file type");
inline const QString SComplete = QStringLiteral("Update is complete");
/// "Selected file "<name>" does not exist."
QString FileMissing(const QString &fileName);
/// "Updating <counter> of <total> records." with the user's thousands separator.
QString Updating(int counter, int total);
/// "Not a dBase table: <name>", and when given ": " and what is wrong with it.
QString NotADbaseTable(const QString &fileName, const QString &reason = QString());
} // namespace districtreload_messages

namespace online {

enum TUpdateFileType { uftDbase, uftCSV };

/// One update type of the dialog: the office whose rows are cleared and the width of DIST.
struct TDistrictUpdateType
{
    QString Office;
    int Width = 0;
};
/// The types in the order of the dialog's items (Congressional, State House, State Senate,
/// Counties/FIPS).
const std::vector<TDistrictUpdateType> &DistrictUpdateTypes();

/// One record of a district file, each value cut to its column's width.
struct TDistrictRecord
{
    QString Zip, Low, High, Office, District;
};

/// By the extension, ignoring case: ".csv" or ".dbf"; anything else raises SUnknownFileType.
TUpdateFileType UpdateFileTypeOf(const QString &FileName);
/// Checks the file exists, then reads it by its type. Raises on a missing or unreadable file.
std::vector<TDistrictRecord> ReadDistrictFile(const QString &FileName, int DistrictWidth);
/// Comma-delimited text: the first line is a heading; values may be double-quoted.
std::vector<TDistrictRecord> ReadDistrictCsv(const QString &FileName, int DistrictWidth);
/// A dBase table with the columns ZIP, LOW, HIGH, OFFICE, DIST.
std::vector<TDistrictRecord> ReadDistrictDbf(const QString &FileName, int DistrictWidth);

/// Progress of a reload: the caption and the bar's position (0 to 100).
using TReloadProgress = std::function<void(const QString &Caption, int Position)>;

/// Writes the records in one transaction on `Database`: with `ClearOld` the rows of `Office` are
/// deleted first and each record inserted (updated when its range exists); otherwise each range
/// is updated, or inserted when it is new. A record the database refuses is skipped. A failure
/// of the delete or the commit rolls everything back and passes on. Returns the rows written.
int ReloadDistricts(TSQLConnection &Database, const std::vector<TDistrictRecord> &Records,
                    const QString &Office, bool ClearOld, const TReloadProgress &Progress = {});

} // namespace online
