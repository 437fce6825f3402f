#pragma once

/// Registers the report classes for reading report files and has report text measured with
/// the real fonts.
void InstallReportWriter();
