#pragma once

// The desktop side of context help: pages open in the desktop's default viewer, and F1 asks
// the help viewer for the focused control's help context.

class QWidget;

/// Hands help pages to the desktop (QDesktopServices) and installs F1 on `mainWindow`
/// (application-wide). Call once at start-up, after RegisterHelpSystem or before it.
void InstallDesktopHelp(QWidget *mainWindow);
