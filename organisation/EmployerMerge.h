#pragma once

// Merging a duplicate employer into another: the confirmation dialog, the choice of the
// surviving employer (any employer but the one eliminated) and MERGE_EMPLOYER in one
// transaction.

#include "platform/ui/Forms.h"

#include <functional>

class TBitBtn;
class TDatabase;
class TLabel;
class TzbvDBLookupDlg;

namespace employermerge_messages {
inline const QString SCaption = QStringLiteral("Merge Employer");
inline const QString SWarning =
    QStringLiteral("Warning: This Employer Record will be eliminated. ");
inline const QString SExplanation = QStringLiteral(
    "All associated information with the above employer will be merged with another Employer "
    "record (to be selected after pressing \"OK\").  Information to be merged will include:");
inline const QString SSuccess = QStringLiteral(
    "Merge successful.  An alternative name was added to reflect the merged employer.  Please "
    "review Offices, and Alternative Names and remove any unwanted entries or duplicates.");
inline const QString SFailed = QStringLiteral("Merge Failed: ");
/// The question before the merge.
QString Confirmation(const QString &BadEmployer, const QString &GoodEmployer);
} // namespace employermerge_messages

class TEmployerMergeDlg : public TForm
{
    Q_OBJECT

public:
    explicit TEmployerMergeDlg(QWidget *AOwner = nullptr);
    ~TEmployerMergeDlg() override;

    /// OK: choose the survivor, confirm, merge; closes with OK only after a successful merge.
    void OKBtnClick();
    /// Sets the employer search up so that it never offers BadEmployer.
    void PrepareSurvivorSearch();

    QString BadEmployer;
    QString GoodEmployer;
    TDatabase *TargetDatabase = nullptr;

    /// Lets the user choose the survivor; false when nothing was chosen. By default the
    /// employer search, which never lists BadEmployer.
    std::function<bool(QString &Survivor)> ChooseSurvivor;

    TLabel *WarningLabel;
    TLabel *EmployerLabel;
    TLabel *ExplanationLabel;
    TLabel *ListLabel;
    TBitBtn *OKBtn;
    TBitBtn *CancelBtn;
    TzbvDBLookupDlg *EmployerSearchDlg;

private:
    bool searchSurvivor(QString &Survivor);
};

/// Shows the dialog for the employer and merges it into the chosen survivor through
/// `MyTargetDatabase`; answers the survivor's code, or empty when nothing was merged.
QString MergeEmployers(const QString &TargetEmployerCode, const QString &TargetEmployerName,
                       TDatabase *MyTargetDatabase);

/// How MergeEmployers shows its dialog (modally by default); tests answer it in place.
using TEmployerMergeShow = std::function<TModalResult(TEmployerMergeDlg &Dialog)>;
void SetEmployerMergeShow(TEmployerMergeShow Show);
