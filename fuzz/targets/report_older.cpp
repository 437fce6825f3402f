// Report files of the older 2.x (sections of "key=value" lines) and 3.x ("BEGIN"/"END"
// blocks) formats, which the wizard converts as it opens them.

#include "fuzz/FuzzSupport.h"
#include "fuzz/targets/ReportModel.h"
#include "reportwriter/core/kzwOlderFiles.h"
#include "reportwriter/core/kzwReport.h"

int fuzz::report_older::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    TkzwReport report;
    report.SetDataModel(&ReportModel());
    const QString path = WriteInput(QStringLiteral("older.kzw"), Bytes(Data, Size));
    report.LoadFromFile(path);
    // The 2.x reader is also reached directly, whatever the first line says.
    TkzwReport direct;
    direct.SetDataModel(&ReportModel());
    OpenFile2x(direct, path);
    return 0;
}
