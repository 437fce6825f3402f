/*
 * Holds one process-wide set of report callbacks, handed out as a copy and replaced as a whole.
 */
#include "dues/batches/BatchReports.h"

namespace dues {

namespace {
BatchReportServices &batchReportSlots()
{
    static BatchReportServices services;
    return services;
}
} // namespace

BatchReportServices GetBatchReportServices()
{
    return batchReportSlots();
}

void SetBatchReportServices(const BatchReportServices &Services)
{
    batchReportSlots() = Services;
}

} // namespace dues
