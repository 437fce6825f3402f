#pragma once

/// Registers the report classes for reading report files, has report text measured with the
/// real fonts and shows the busy cursor while reports run.
void InstallReportWriter();
