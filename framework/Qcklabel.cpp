/*
 * Puts one address in an editable memo and prints the memo's lines at a position given in inches.
 * CreateAddressLabel chooses the printer, fills the form with font, offsets and text, then prints
 * at once or shows the dialog. Both ways lead through PrintAddress to the report printer, which
 * calls back ReportPrinter1Print during the job. The memo is read at that moment, so the user's
 * edits are what prints.
 */
#include "framework/Qcklabel.h"

#include "framework/GenutilPrinting.h"
#include "framework/ReportPrinter.h"
#include "framework/core/PrintingRules.h"
#include "framework/core/PrinterRouting.h"
#include "platform/core/Exception.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

TAddressLabelForm::TAddressLabelForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("AddressLabelForm"));
    SetCaption(QStringLiteral("Address"));
    SetPosition(poMainFormCenter);
    // Takes the icons off the title bar; BitBtn1 closes the dialog without printing.
    SetBorderIcons({});
    SetClientWidth(392);
    SetClientHeight(214);

    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->SetHeight(41);
    // The panel takes 41 of the 214 client pixels and leaves 173 to the memo.
    Panel1->SetAlign(alBottom);

    Memo1 = new TMemo(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->SetAlign(alClient);
    // Printing goes line by line, so a long address line must stay one line.
    Memo1->SetWordWrap(false);

    bbPrintSetup = new TBitBtn(Panel1);
    bbPrintSetup->setObjectName(QStringLiteral("bbPrintSetup"));
    bbPrintSetup->SetCaption(QStringLiteral("Print Setup"));
    bbPrintSetup->SetBounds(8, 8, 100, 27);
    bbPrintSetup->OnClick = [this](TObject *Sender) { bbPrintSetupClick(Sender); };

    EnvelopeButton = new TBitBtn(Panel1);
    EnvelopeButton->setObjectName(QStringLiteral("EnvelopeButton"));
    EnvelopeButton->SetCaption(QStringLiteral("&Print"));
    // The button prints through OnClick and also closes the dialog. The Close button gives the
    // same result, which is harmless because CreateAddressLabel ignores it.
    EnvelopeButton->SetModalResult(mrOk);
    EnvelopeButton->SetBounds(196, 8, 90, 27);
    EnvelopeButton->OnClick = [this](TObject *Sender) { EnvelopeButtonClick(Sender); };

    BitBtn1 = new TBitBtn(Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->SetCaption(QStringLiteral("&Close"));
    BitBtn1->SetModalResult(mrOk);
    BitBtn1->SetBounds(294, 8, 90, 27);

    PrinterSetupDialog1 = new TPrinterSetupDialog(this);
    PrinterSetupDialog1->setObjectName(QStringLiteral("PrinterSetupDialog1"));

    ReportPrinter1 = new TReportPrinter(this);
    ReportPrinter1->setObjectName(QStringLiteral("ReportPrinter1"));
    ReportPrinter1->SetTitle(QStringLiteral("ReportPrinter Report"));
    ReportPrinter1->SetOrientation(poPortrait);
    ReportPrinter1->SetStatusFormat(QStringLiteral("Printing page %p"));
    ReportPrinter1->OnPrint = [this](TReportPrinter *Sender) { ReportPrinter1Print(Sender); };
}

void TAddressLabelForm::bbPrintSetupClick(TObject *)
{
    PrinterSetupDialog1->Execute();
}

void TAddressLabelForm::EnvelopeButtonClick(TObject *)
{
    PrintAddress();
}

void TAddressLabelForm::PrintAddress()
{
    ReportPrinter1->Execute();
}

void TAddressLabelForm::ReportPrinter1Print(TReportPrinter *Sender)
{
    // The fallback serves a form used on its own; CreateAddressLabel passes a font that is already
    // normalised.
    const TLabelFont font = MyFontName.isEmpty() ? TLabelFont{QStringLiteral("Times"), 12, false}
                                                 : TLabelFont{MyFontName, MyFontSize, MyFontBold};
    Sender->SetLinesPerInch(AddressLabelLinesPerInch);
    // Only the first line's place is computed here; NewLine gives the rest. With zero offsets line
    // one is at 2.0 inches down, line two at 2.2 and line six at 3.0.
    const TInchPoint start = AddressLabelLinePosition(XOffset, YOffset, 0);
    Sender->GotoXY(start.X, start.Y);
    Sender->SetFont(font.Name, font.Size, font.Bold);
    // Every line of the address prints: a six-line address must not lose its last lines.
    const QStringList lines = AddressLabelPrintLines(Memo1->Lines());
    for (const QString &line : lines) {
        // Print leaves the position at the end of the text and NewLine moves only down, so each
        // line has to return to the left edge.
        Sender->PrintLeft(line, start.X);
        Sender->NewLine();
    }
}

void CreateAddressLabel(TzbvPrinter *Printer, const QString &Line1, const QString &Line2,
                        const QString &Line3, const QString &Line4, bool DoUppercase,
                        const QString &Line5, const QString &Line6, const QString &EnvPrinterName,
                        bool SkipDialog, const QString &FontName, int FontSize, bool FontBold)
{
    const TLabelFont font = NormalizeLabelFont(FontName, FontSize, FontBold);
    // Checked before the form is made, so an abort has nothing to clean up.
    if (Printer && !Printer->SetCurrentPrinter(EnvPrinterName, true))
        throw EAbort();

    auto *form = TForm::Create<TAddressLabelForm>(nullptr);
    // The form has no owner; the guard disposes of it on every way out.
    const th::FormGuard guard(form);
    form->MyFontName = font.Name;
    form->MyFontSize = font.Size;
    form->MyFontBold = font.Bold;
    SetRPProPrinterToCurrent(form->ReportPrinter1, Printer, EnvPrinterName);
    ReadJobOffsets(Printer, EnvPrinterName, form->XOffset, form->YOffset);
    form->Memo1->SetLines(
        AddressLabelMemoLines({Line1, Line2, Line3, Line4, Line5, Line6}, DoUppercase));
    // With the address selected, typing replaces it.
    form->Memo1->SelectAll();
    // Both calls return only when the work is done, so the form outlives its print job.
    if (SkipDialog)
        form->PrintAddress();
    else
        form->ShowModal();
}
