#pragma once

#include "querytool/core/kqbTypes.h"

#include <QString>

class TDataSet;

// Writing a query's result rows to a delimited text file.

/// Where a file name without a folder goes: the import/export folder of the program's options,
/// else the user's documents folder.
QString ExportFolder();
/// `fileName` with ExportFolder() in front when it names no folder.
QString ExportFilePath(const QString &fileName);

/// One field's text as an export line holds it (RFC 4180 quoting): numbers and Booleans bare;
/// memo text with line breaks (and, with a TAB separator, TABs) as two blanks, quoted; other
/// values as shown, quoted. Inner double quotes are doubled.
QString ExportFieldText(const class TField &field, QChar separator);

/// Writes the rows of `dataset` from its first to `fileName` (a bare name goes to the
/// import/export folder): comma-separated for kqbExportComma, TAB-separated for kqbExportTab,
/// lines ending CR LF, the display labels first when `fieldNames`. Rows are read one at a time
/// from the cursor and written as they come. With `showResult` the count is told in an
/// information box. Failures are shown; the result says whether the file was written.
/// `recordCount` receives the number of rows written.
bool ExportRecords(TDataSet *dataset, const QString &fileName, TkqbExportType fileType,
                   bool fieldNames, bool showResult, int *recordCount = nullptr);
