#pragma once

/// Registers the employer record form by class name, so the main window's employer command
/// opens it.
void InstallEmployerForms();
