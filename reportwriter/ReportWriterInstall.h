#pragma once

/// Registers the report classes for reading report files, has report text measured with the
/// real fonts, shows the busy cursor while reports run and makes the report writer the
/// program's report pack.
void InstallReportWriter();
