/*
 * Merges one employer into another through a dialog that explains the effect, lets the user pick
 * the employer to keep, asks for confirmation and then runs the merge. MergeEmployers fills in the
 * employer to delete and the database before the dialog is shown, since the OK handler needs both.
 * That handler's modal result decides whether the caller gets the surviving code or an empty
 * string. A replaceable show function can stand in for the modal display.
 */
#include "organisation/EmployerMerge.h"

#include "data/core/NoBDE.h"
#include "framework/zbvDBLookupDlg.h"
#include "organisation/core/EmployerRecords.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

namespace mergemsg = employermerge_messages;

QString employermerge_messages::Confirmation(const QString &BadEmployer,
                                             const QString &GoodEmployer)
{
    return QStringLiteral("You are going to merge Employer: ") + BadEmployer +
           QStringLiteral(" with ") + GoodEmployer + QStringLiteral(".") + QLatin1Char('\r') +
           QStringLiteral("Employer: ") + BadEmployer +
           QStringLiteral(" will be deleted, and all detail information ") +
           QStringLiteral("will be merged with Employer: ") + GoodEmployer + QLatin1Char('\r') +
           QStringLiteral("Do you want to continue?");
}

namespace employermerge {

// The function-local static is built on first use, so the setter works however early it is called.
// Returning a reference lets SetEmployerMergeShow assign to the same object MergeEmployers reads.
TEmployerMergeShow &mergeShow()
{
    static TEmployerMergeShow show;
    return show;
}

TLabel *mergeLabel(QWidget *parent, const char *name, const QString &text, int top, int height)
{
    auto *label = new TLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->SetCaption(text);
    label->SetWordWrap(true);
    label->SetBounds(16, top, 400, height);
    return label;
}

} // namespace employermerge

using namespace employermerge;

void SetEmployerMergeShow(TEmployerMergeShow Show)
{
    mergeShow() = std::move(Show);
}

TEmployerMergeDlg::TEmployerMergeDlg(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("EmployerMergeDlg"));
    SetCaption(mergemsg::SCaption);
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(432);
    SetClientHeight(300);
    WarningLabel = mergeLabel(this, "WarningLabel", mergemsg::SWarning, 12, 20);
    EmployerLabel = mergeLabel(this, "EmployerLabel", QStringLiteral("Employer: "), 36, 20);
    ExplanationLabel = mergeLabel(this, "ExplanationLabel", mergemsg::SExplanation, 64, 52);
    // Ends at 120 + 130 = 250, 12 above the buttons at 262, so a longer list means moving them
    // too.
    ListLabel =
        mergeLabel(this, "ListLabel",
                   QStringList{QStringLiteral("Office Address Information"),
                               QStringLiteral("Employees / Employment History"),
                               QStringLiteral("Contract Information"), QStringLiteral("Notes"),
                               QStringLiteral("Aliases"), QStringLiteral("Contacts/Personnel"),
                               QStringLiteral("Job Requests")}
                       .join(QLatin1Char('\n')),
                   120, 130);
    OKBtn = new TBitBtn(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->SetCaption(QStringLiteral("OK"));
    OKBtn->SetDefault(true);
    OKBtn->SetBounds(236, 262, 88, 27);
    OKBtn->OnClick = [this](TObject *) { RunGuarded(this, [this] { OKBtnClick(); }); };
    CancelBtn = new TBitBtn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetKind(bkCancel);
    CancelBtn->SetBounds(332, 262, 88, 27);
    EmployerSearchDlg = new TzbvDBLookupDlg(this);
    EmployerSearchDlg->setObjectName(QStringLiteral("EmployerSearchDlg"));
    EmployerSearchDlg->SetCaption(QStringLiteral("Employer Search"));
    EmployerSearchDlg->SetSearchFormClassName(QStringLiteral("TzbvEmployerSearchForm"));
    EmployerSearchDlg->SetSearchAction(saDoNothing);
    ChooseSurvivor = [this](QString &Survivor) { return searchSurvivor(Survivor); };
}

TEmployerMergeDlg::~TEmployerMergeDlg() = default;

void TEmployerMergeDlg::PrepareSurvivorSearch()
{
    if (TargetDatabase)
        EmployerSearchDlg->SetDataBaseName(TargetDatabase->DatabaseName());
    // Cleared first, because the search dialog is reused and a second search would otherwise carry
    // the condition twice.
    EmployerSearchDlg->ExtraFieldValues().Clear();
    EmployerSearchDlg->ExtraFieldValues().Add(QStringLiteral("EMPLOYER_CODE ! ") + BadEmployer);
}

// Returns true only when the search was accepted and gave a non-blank code; otherwise Survivor is
// left untouched. A result without an EMPLOYER_CODE field leaves the choice empty and counts as
// none.
bool TEmployerMergeDlg::searchSurvivor(QString &Survivor)
{
    PrepareSurvivorSearch();
    QString chosen;
    EmployerSearchDlg->OnAfterRecordSelection = [&chosen](TzbvDBLookupDlg *, TDataSet *Result) {
        if (TField *code = Result->FindField(QStringLiteral("EMPLOYER_CODE")))
            chosen = code->AsString().trimmed();
    };
    if (!EmployerSearchDlg->Execute() || chosen.isEmpty())
        return false;
    Survivor = chosen;
    return true;
}

void TEmployerMergeDlg::OKBtnClick()
{
    SetModalResult(mrNone);
    TModalResult result = mrCancel;
    // Sets the modal result on each way out, early returns included. It holds result by reference,
    // so the value at exit counts: mrCancel unless the merge succeeded.
    const auto close = qScopeGuard([this, &result] { SetModalResult(result); });
    QString survivor;
    // Choosing the employer that is to be deleted as its own survivor ends as a cancel, before
    // anything is asked or written.
    if (!ChooseSurvivor(survivor) || survivor == BadEmployer)
        return;
    GoodEmployer = survivor;
    if (MessageDlg(mergemsg::Confirmation(BadEmployer, GoodEmployer), mtConfirmation, mbYesNo) !=
        mrYes)
        return;
    try {
        // The survivor comes first here, the reverse of the order Confirmation takes. Both are
        // strings, so swapped arguments would compile and delete the wrong employer.
        organisation::MergeEmployer(TargetDatabase->Attachment(), GoodEmployer, BadEmployer);
    } catch (const Exception &e) {
        ShowMessage(mergemsg::SFailed + e.Message());
        GoodEmployer.clear();
        return;
    }
    ShowMessage(mergemsg::SSuccess);
    result = mrOk;
}

QString MergeEmployers(const QString &TargetEmployerCode, const QString &TargetEmployerName,
                       TDatabase *MyTargetDatabase)
{
    TEmployerMergeDlg dialog(Application->MainForm());
    dialog.BadEmployer = TargetEmployerCode;
    dialog.TargetDatabase = MyTargetDatabase;
    dialog.EmployerLabel->SetCaption(QStringLiteral("Employer: ") + TargetEmployerName);
    const TModalResult result = mergeShow() ? mergeShow()(dialog) : dialog.ShowModal();
    // GoodEmployer is already set when the user answers No, so the modal result must be checked
    // before the code is handed out.
    return result == mrOk ? dialog.GoodEmployer : QString();
}
