#pragma once

// Converting the stored government IDs to the encrypted form from the user interface: the
// conversion with the shared progress dialog, which can cancel it (nothing is then converted).

#include "framework/core/GenutilGovId.h"

class TSQLConnection;

/// Runs Genutil::ConvertMemberIDsToEncrypted with SSNHelper and a progress dialog that offers
/// Cancel (unless popups are skipped, when no dialog shows). A cancel raises EAbort.
Genutil::TConversionCounts
ConvertMemberIDsWithProgress(TSQLConnection &Connection,
                             const Genutil::TConvertMemberIDsOptions &Options);
