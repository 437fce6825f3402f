#pragma once

// What the letter engine needs of the desktop and the printer: opening a file with its program,
// printing a merged letter in process, and picture fields saved next to the letter.

#include <QString>

/// Opens the file with the desktop's program for it; shows "Cannot open file "%s"." and answers
/// false when no opener could be started, and tells the user when the opener then finds no
/// program for the file.
bool RunFile(const QString &FileName);
/// Shows a merged RTF letter: in the desktop's program for it, or, when the desktop has none,
/// in the program's own print preview.
void ShowLetter(const QString &FileName);
/// Prints a merged RTF letter in process on the routed "Form Letters" printer; when that fails,
/// offers to open the file instead. Answers whether it printed.
bool PrintFile(const QString &FileName);

namespace output {
/// Installs the engine's services (show, print, picture fields); called by InstallOutput.
void InstallLetterServices();
} // namespace output
