#pragma once

/// Registers the mailing export and report batch windows by class name.
void InstallMailingAndReportBatchForms();
