#pragma once

// The quick address label: one address on an envelope or label, printed at the position the
// printer routing gives the job.

#include "platform/ui/Forms.h"

class TBitBtn;
class TMemo;
class TPanel;
class TPrinterSetupDialog;
class TReportPrinter;
class TzbvPrinter;

/// The address dialog: the address in a memo the user may edit, Print Setup, Print and Close.
class TAddressLabelForm : public TForm
{
    Q_OBJECT

public:
    explicit TAddressLabelForm(QWidget *AOwner = nullptr);

    TMemo *Memo1;
    TPanel *Panel1;
    TBitBtn *bbPrintSetup;
    TBitBtn *EnvelopeButton;
    TBitBtn *BitBtn1;
    TPrinterSetupDialog *PrinterSetupDialog1;
    TReportPrinter *ReportPrinter1;

    QString MyFontName;
    int MyFontSize = 12;
    bool MyFontBold = false;
    /// Offsets of the printed address from its standard place, in inches.
    double XOffset = 0;
    double YOffset = 0;

    /// Prints the memo's address (what the Print button does).
    void PrintAddress();
    /// The report printer's print event: every line of the memo, at least four, from
    /// (XOffset + 3.5, YOffset + 2.0) inches at 5 lines per inch.
    void ReportPrinter1Print(TReportPrinter *Sender);
    void bbPrintSetupClick(TObject *Sender);
    void EnvelopeButtonClick(TObject *Sender);
};

/// Prints one address on the printer routed for the job `EnvPrinterName`. An empty font name
/// becomes "Times" and a size below 6 becomes 12. The routing failing to set the job's printer
/// ends in the silent abort; without a routing the current printer is used. The non-blank lines
/// fill the memo (in capitals with DoUppercase); with SkipDialog they print at once, otherwise
/// the dialog lets the user edit and print them.
void CreateAddressLabel(TzbvPrinter *Printer, const QString &Line1, const QString &Line2,
                        const QString &Line3, const QString &Line4, bool DoUppercase,
                        const QString &Line5, const QString &Line6, const QString &EnvPrinterName,
                        bool SkipDialog, const QString &FontName, int FontSize, bool FontBold);
