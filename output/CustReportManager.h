#pragma once

// The report manager's free routines that other windows use.

class IReportPackReport;

/// Points a report-pack report at the program's current printer, as the main window's printer
/// routing left it: the routing's printer and duplex mode first, then the name of the printer
/// that is current. The report prints with that printer's copies, paper source and duplex
/// (the report engine takes them from the program's printer). Nothing for no report.
void SetRBPrinterToCurrent(IReportPackReport *Report);
