#pragma once

// The search forms of the framework, registered by class name for the look-up dialog.

/// Registers TzbvTransSearchForm, TzbvGrievSearchForm, TzbvDirectorySearchForm and
/// TzbvEmployerSearchForm; called at program start.
void RegisterFrameworkSearchForms();
