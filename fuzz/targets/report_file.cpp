// Report files (".kzw") of the current format, as the report wizard opens them.

#include "fuzz/FuzzSupport.h"
#include "fuzz/targets/ReportModel.h"
#include "reportwriter/core/kzwReport.h"

int fuzz::report_file::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    TkzwReport report;
    report.SetDataModel(&ReportModel());
    report.LoadFromFile(WriteInput(QStringLiteral("report.kzw"), Bytes(Data, Size)));
    return 0;
}
