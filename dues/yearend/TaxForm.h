#pragma once

// "Tax Statements": previews the statements of dues paid in a calendar year, for one member
// chosen by the member search or for every member with an amount paid and an address, one page
// per member.

#include "dues/yearend/YearEndReports.h"
#include "platform/ui/Forms.h"

#include <functional>
#include <optional>

class IReportPackReport;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TzbvDBLookupDlg;

/// Messages and names, byte for byte.
namespace taxform_messages {
inline const QString STaxStatementTemplate = QStringLiteral("TaxStatement.rtm");
inline const QString SUpdateReport = QStringLiteral(
    "This tax statement report cannot select transactions by date. Please obtain an updated "
    "version of the tax summary report from your supplier and place it in the standard reports "
    "folder: ");
} // namespace taxform_messages

class TCustTaxForm : public TForm
{
    Q_OBJECT

public:
    explicit TCustTaxForm(QWidget *AOwner = nullptr);

    /// The member chosen for "Single Member" (0 before a choice).
    int TargetMemberTableID = 0;
    TYearEndReportOutput ReportOutput;
    /// The member search: the chosen member's key, or nothing when cancelled. The form's
    /// MemberSearchDlg when unset.
    std::function<std::optional<int>()> LookupMember;

    void PreviewClick();
    /// Limits the report to the transactions of the year in the edit; false (with the message
    /// asking for an updated report) when the report cannot be limited so.
    virtual bool SetDateFilter(IReportPackReport &Report);

    QSpinBox *YearEdit = nullptr;
    QRadioButton *SingleMemberRadio = nullptr;
    QRadioButton *AllMembersRadio = nullptr;
    QPushButton *PreviewButton = nullptr;
    QPushButton *PrintButton = nullptr;
    QPushButton *CloseButton = nullptr;
    TzbvDBLookupDlg *MemberSearchDlg = nullptr;

protected:
    void FormCreate() override;

private:
    std::optional<int> lookupMember();
};

class TTaxForm : public TCustTaxForm
{
    Q_OBJECT

public:
    using TCustTaxForm::TCustTaxForm;
};
