#pragma once

/// Registers the course requirements dialog and the course data import by class name, so that
/// the main window's commands open them.
void InstallCourseForms();
