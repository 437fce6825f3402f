#pragma once

/// Registers the year-end and quarterly dues windows for the main window's menu commands, and
/// the member window's tax summary.
void InstallYearEndForms();
