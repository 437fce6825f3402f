#pragma once

// Start-up of the printing subsystem: the machine's printers with the program's own PDF printer,
// the main window's printer routing (`PrinterControl`) with its set-up dialog, and the services
// through which the main window and the report engines reach them.

namespace output {
class TzbvPrinter;
}

/// Messages of the program's PDF printer and of a machine without printers.
namespace output_messages {
inline constexpr const char *SSavePdfCaption = "Save PDF File As";
inline constexpr const char *SPdfFilter = "PDF files (*.pdf)";
inline constexpr const char *SNoPrinterForSetup =
    "No printer is installed on this computer. The program's PDF printer (%1) is offered in its "
    "place: what is printed is saved as a PDF file.";
inline constexpr const char *SNoPrinterPrintToPdf =
    "No printer is installed on this computer. Save the print as a PDF file instead?";
} // namespace output_messages

/// Installs the printing subsystem (once).
void InstallOutput();

/// The main window's printer routing (made by InstallOutput).
output::TzbvPrinter &PrinterControl();
