#pragma once

#include <QString>

/// The program's single-instance guard. main() calls MultipleInstancesStartup first, right after
/// making the QApplication and before anything else of start-up; when it returns false another
/// copy runs and has been told to come to the front, and main returns 0 at once without showing
/// anything. The guard then lives until the application object goes away.
///
/// `programFileName` names the setting "AllowMultipleApps" (see AllowMultipleApps); empty means
/// the running program's file.
bool MultipleInstancesStartup(const QString &programFileName = QString());

/// Brings the application's main form to the front, restoring it when minimized: what the first
/// copy does when a later start hands over.
void ActivateMainForm();
