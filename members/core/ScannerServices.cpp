/*
 * Holds one process-wide set of scanner callbacks, built empty on first use and replaced whole by
 * the setter; a scan request runs through the installed callback and raises an exception while
 * that slot is empty.
 */
#include "members/core/ScannerServices.h"

#include "framework/core/MemberStyleServices.h"
#include "platform/core/Exception.h"

namespace members {

namespace {
ScannerServices &scannerServices()
{
    static ScannerServices current;
    return current;
}
} // namespace

void SetScannerServices(ScannerServices Services)
{
    scannerServices() = std::move(Services);
}

const ScannerServices &GetScannerServices()
{
    return scannerServices();
}

QString ScanDocument(const TScanRequest &Request)
{
    if (!scannerServices().Scan)
        throw Exception(framework::memberstyle_messages::SFeatureNotEnabled);
    return scannerServices().Scan(Request);
}

} // namespace members
