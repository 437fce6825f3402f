/*
 * Fills the inherited member list with whole groups and sends the listed members to report
 * templates. Single picks and the group query both end as rows of that list, and the report
 * buttons read it back through ListedKeys. Report, Cards and Labels share PrintCardReport and
 * differ only in the template they pass. The group path collects keys from the query, asks once,
 * then appends those not listed yet.
 */
#include "members/lists/IdentificationCards.h"

#include "data/core/NoBDE.h"
#include "framework/GetMeADate.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/core/PrinterRouting.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/lists/core/MemberListRules.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "framework/core/ReportServices.h"

#include <QDate>
#include <QStringList>

using namespace members::lists;
namespace tmsg = members::lists::membertools_messages;

namespace {

// At 78 wide and placed 80 apart, the buttons keep a gap of 2; the last, at 728, ends at 806 in
// its parent.
TButton *cardsButton(QWidget *parent, const char *name, const QString &caption, int left)
{
    auto *b = new TButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->SetCaption(caption);
    b->SetBounds(left, 40, 78, 25);
    return b;
}

} // namespace

// The base constructors run first and create the query, buttons and search dialog used here. They
// also set a look-up SQL and a form style, which the assignments below replace.
TIdentificationCardsDlg::TIdentificationCardsDlg(QWidget *AOwner) : TKrqMemberSelectionDlg(AOwner)
{
    setObjectName(QStringLiteral("IdentificationCardsDlg"));
    SetCaption(tmsg::SCardsCaption);
    SetFormStyle(fsMDIChild);
    MemberLookupQuery->SQL().SetText(memberlists_sql::SCardsLookup);
    MemberSearchLookup->AddExactSearch(QStringLiteral("FVOX_MEMBER_ID"));
    RecentlyEnrolledQuery = new TQuery(this);
    RecentlyEnrolledQuery->setObjectName(QStringLiteral("RecentlyEnrolledQuery"));
    RecentlyEnrolledQuery->SetDatabaseName(Genutil::MainDatabaseName);
    RecentlyEnrolledQuery->SQL().SetText(memberlists_sql::SRecentlyEnrolled);
    // Without the option the directory stays empty, and PrintCardReport then passes the bare
    // template name.
    if (OptionExists(QStringLiteral("StandardReportDirectory")))
        StandardReportDirectory =
            GlobalOptionByName(QStringLiteral("StandardReportDirectory"))->AsString();

    QWidget *buttons = AddButton->parentWidget();
    AddGroupButton = cardsButton(buttons, "AddGroupButton", QStringLiteral("Add Group"), 488);
    AddGroupButton->OnClick = [this](TObject *s) { AddGroupButtonClick(s); };
    ReportButton = cardsButton(buttons, "ReportButton", QStringLiteral("Report"), 568);
    ReportButton->OnClick = [this](TObject *) { PrintCardReport(tmsg::SCardListReport); };
    CardsButton = cardsButton(buttons, "CardsButton", QStringLiteral("Cards"), 648);
    CardsButton->OnClick = [this](TObject *) { PrintCardReport(tmsg::SCardReport); };
    ApplicationButton =
        cardsButton(buttons, "ApplicationButton", QStringLiteral("Application"), 728);
    ApplicationButton->SetVisible(false);
    // Takes the place of any earlier handler, so labels are printed through the same path as the
    // cards.
    LabelsButton->OnClick = [this](TObject *) { PrintCardReport(tmsg::SCardLabelReport); };
    SetClientWidth(820);
}

void TIdentificationCardsDlg::PrintCardReport(const QString &ReportFile)
{
    const QList<int> keys = ListedKeys();
    if (keys.isEmpty()) {
        ShowMessage(tmsg::SNoMembersSelected);
        return;
    }
    // The cards go to the printer routed for reports; no printer there, no cards.
    if (!SelectRoutedPrinter(zbv_printer_jobs::Reports, false))
        return;
    // The slash is added only when missing: "/rpt" and "/rpt/" both become "/rpt/". An empty
    // folder stays empty, as a lone slash would point at the root.
    QString folder = StandardReportDirectory;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Keys 12, 15 and 40 are passed as the single text "12,15,40", in list order.
    QStringList list;
    for (int key : keys)
        list << QString::number(key);
    auto report = ReportPackEngine().CreateReport();
    report->SetTemplateFileName(folder + ReportFile);
    report->LoadTemplate();
    report->SetStandardPreview();
    report->SetPrinterName(ReportPrinting().CurrentPrinterName());
    report->SetShowPrintDialog(true);
    report->SetDeviceType(QStringLiteral("Screen"));
    // The template's first automatic search field selects the members by key.
    report->SetParameter(QStringLiteral("MEMBER_TABLE_ID"), list.join(QLatin1Char(',')));
    report->Print();
}

void TIdentificationCardsDlg::AddGroupButtonClick(TObject *)
{
    // The prompt starts at the first day of the current month: on 17 May it offers 1 May.
    const QDate today = Date().toDate();
    TDateTime cutOff = TDateTime::fromDate(QDate(today.year(), today.month(), 1));
    if (!GetMeAFrigginDate(cutOff, tmsg::SCutoffPrompt, tmsg::SSelectDate, QString()))
        return;
    AddRecentlyEnrolled(cutOff);
}

void TIdentificationCardsDlg::AddRecentlyEnrolled(TDateTime CutOff)
{
    // Opening a dataset that is already open does not run it again, so it is closed before the new
    // cut-off is set.
    RecentlyEnrolledQuery->Close();
    RecentlyEnrolledQuery->ParamByName(QStringLiteral("ThisDate")).SetAsDateTime(CutOff);
    RecentlyEnrolledQuery->Open();
    // A member returned on several rows is kept once, at the place of the first row.
    QList<int> found;
    for (RecentlyEnrolledQuery->First(); !RecentlyEnrolledQuery->Eof();
         RecentlyEnrolledQuery->Next()) {
        const int key =
            RecentlyEnrolledQuery->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger();
        if (!found.contains(key))
            found << key;
    }
    // The keys are copied by now, so the query need not stay open behind the dialogs.
    RecentlyEnrolledQuery->Close();
    if (found.isEmpty()) {
        ShowMessage(tmsg::SNoMembersSelected);
        return;
    }
    // The count covers distinct members found, including those listed already: rows 7, 7 and 9
    // with 9 in the list ask about 2 members and add only 7.
    if (MessageDlg(tmsg::AddGroupQuestion(int(found.size()), DateToStr(CutOff)), mtConfirmation,
                   mbYesNo) != mrYes)
        return;
    for (int key : found)
        if (!MemberListed(key))
            MemberPicked(key);
}
