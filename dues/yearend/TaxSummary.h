#pragma once

// "Tax Summary": the yearly statement of dues paid by one member (or every member of a
// division), previewed or written as a PDF file for the member window to e-mail.

#include "platform/ui/Forms.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TDataSet;
class TzbvDBLookupDlg;

/// Messages, byte for byte.
namespace taxsummary_messages {
inline const QString STemplate = QStringLiteral("Tax Statement3.rtm");
inline const QString SCannotLocate = QStringLiteral("Cannot locate report file: ");
} // namespace taxsummary_messages

class TKrqTaxSummaryDlg : public TForm
{
    Q_OBJECT

public:
    explicit TKrqTaxSummaryDlg(QWidget *AOwner = nullptr);

    /// -1: no member (every member of the division).
    int fMemberTableID = -1;
    QString fMemberDivisionCode;
    QString fEmail;
    QString fName;
    /// The folder of "Tax Statement3.rtm" (the standard report folder when empty).
    QString ReportFolder;
    /// Set when the statement was written for e-mailing.
    bool EmailTaxStatement = false;

    /// Shows the name panel for a member, or the "Include:" group without one.
    void SetTarget(int MemberTableID, const QString &MemberDivisionCode, const QString &MemberName,
                   const QString &EmailAddress);
    void StatementClick();
    /// A member chosen in the member search: the statement is then that member's, of the
    /// member's division.
    void MemberSelected(TDataSet *Result);

    QSpinBox *YearSpinEdit = nullptr;
    QLabel *NameLabel = nullptr;
    QGroupBox *IncludeGroup = nullptr;
    QCheckBox *EmailCheckBox = nullptr;
    QPushButton *StatementButton = nullptr;
    QPushButton *CloseButton = nullptr;
    /// Opens the member search (shown with the "Include:" group, when no member was given).
    QPushButton *SelectMemberButton = nullptr;
    TzbvDBLookupDlg *MemberSearchDlg = nullptr;
};

/// The member window's tax summary: shows the dialog modally; answers whether it left
/// "Tax Statement_<member>.pdf" in the temporary folder for e-mailing.
bool GetTaxSummary(int MemberTableID, const QString &MemberDivisionCode, const QString &MemberName,
                   const QString &EmailAddress);
