#include "output/CustReportManager.h"

#include "framework/GenutilPrinting.h"
#include "output/OutputInstall.h"
#include "output/core/zbvPrinter.h"
#include "shell/core/ReportServices.h"

void SetRBPrinterToCurrent(IReportPackReport *Report)
{
    if (!Report)
        return;
    TRBPrinterSetup setup;
    SetRBPrinterToCurrentPrinter(setup, &PrinterControl(), QString());
    Report->SetPrinterName(setup.PrinterName);
    Report->SetPrinterName(PrinterSystem().PrinterName());
}
