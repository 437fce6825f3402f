#pragma once

// The desktop side of context help: pages open in the desktop's default viewer, and F1 asks
// the help viewer for the focused control's help context.

#include <functional>

class QUrl;
class QWidget;

/// Hands `url` to the desktop's opener (xdg-open) without waiting for it. Answers false when no
/// opener could be started; `onFailure` runs later, from the event loop, when the opener ends
/// with an error (no browser or viewer for the address).
bool OpenWithDesktop(const QUrl &url, const std::function<void()> &onFailure);

/// Hands help pages to the desktop (OpenWithDesktop) and installs F1 on `mainWindow`
/// (application-wide). Call once at start-up, after RegisterHelpSystem or before it.
void InstallDesktopHelp(QWidget *mainWindow);
