/*
 * Builds the dialog for a yearly dues statement and runs the report behind it. GetTaxSummary
 * creates the dialog, SetTarget fills in the member or division, and StatementClick opens the
 * template, binds division, year and member, and either previews it or writes a PDF. Without a
 * member, MemberSelected can still narrow the target after a search. The target fields are the
 * shared state: StatementClick reads whatever was stored last. EmailTaxStatement carries the
 * outcome back once the modal loop has ended.
 */
#include "dues/yearend/TaxSummary.h"

#include "controls/core/zbvLibUtils.h"
#include "dues/yearend/YearEndReports.h"
#include "framework/core/CustomForm.h"
#include "framework/core/SearchTerms.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/core/MemberPaymentRules.h"
#include "platform/core/Exception.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Controls.h"
#include "framework/core/ReportServices.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace taxsummary_messages;

TKrqTaxSummaryDlg::TKrqTaxSummaryDlg(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("Tax Summary"));
    auto *outer = new QVBoxLayout(this);
    auto *yearRow = new QHBoxLayout;
    yearRow->addWidget(new QLabel(QStringLiteral("Summary for Tax Year:"), this));
    YearSpinEdit = new QSpinBox(this);
    YearSpinEdit->setObjectName(QStringLiteral("YearSpinEdit"));
    // The range has to come before the value: a QSpinBox starts with 0 to 99 and would clamp a
    // year such as 2024 to 99.
    YearSpinEdit->setRange(1990, 2200);
    // Statements are made for the year just ended, so a dialog opened in 2025 starts at 2024.
    YearSpinEdit->setValue(QDate::currentDate().year() - 1);
    yearRow->addWidget(YearSpinEdit);
    yearRow->addStretch();
    outer->addLayout(yearRow);
    NameLabel = new QLabel(this);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    NameLabel->setFrameShape(QFrame::Panel);
    outer->addWidget(NameLabel);
    IncludeGroup = new QGroupBox(QStringLiteral("Include:"), this);
    IncludeGroup->setObjectName(QStringLiteral("IncludeGroup"));
    auto *include = new QHBoxLayout(IncludeGroup);
    auto *single = new QRadioButton(QStringLiteral("Single Person"), IncludeGroup);
    single->setChecked(true);
    include->addWidget(single);
    include->addWidget(new QRadioButton(QStringLiteral("All"), IncludeGroup));
    include->addStretch();
    SelectMemberButton = new QPushButton(QStringLiteral("Select Member"), IncludeGroup);
    SelectMemberButton->setObjectName(QStringLiteral("SelectMemberButton"));
    include->addWidget(SelectMemberButton);
    outer->addWidget(IncludeGroup);
    MemberSearchDlg = new TzbvDBLookupDlg(this);
    MemberSearchDlg->setObjectName(QStringLiteral("MemberSearchDlg"));
    MemberSearchDlg->SetCaption(QStringLiteral("Select Member"));
    MemberSearchDlg->SetDataBaseName(framework::MainDatabaseName);
    MemberSearchDlg->SetDataField(QStringLiteral("MEMBER_TABLE_ID"));
    MemberSearchDlg->SetSearchFormClassName(QStringLiteral("TzbvMemberSearchForm"));
    MemberSearchDlg->SetDialogType(dtModal);
    MemberSearchDlg->SetDefaultMatchType(dmtBeginning);
    // The search dialog is a child of this form, so the captured pointer stays valid for as long
    // as the callback can run.
    MemberSearchDlg->OnAfterRecordSelection = [this](TzbvDBLookupDlg *, TDataSet *Result) {
        MemberSelected(Result);
    };
    connect(SelectMemberButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { MemberSearchDlg->Execute(); }); });
    EmailCheckBox = new QCheckBox(QStringLiteral("E-Mail Tax Statement to Member"), this);
    EmailCheckBox->setObjectName(QStringLiteral("EmailCheckBox"));
    outer->addWidget(EmailCheckBox);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    StatementButton = new QPushButton(QStringLiteral("Statement"), this);
    StatementButton->setObjectName(QStringLiteral("StatementButton"));
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    buttons->addWidget(StatementButton);
    buttons->addWidget(CloseButton);
    outer->addLayout(buttons);
    // StatementClick throws when the template file is missing, and Qt does not support exceptions
    // passing through a signal, hence the guarded call.
    connect(StatementButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { StatementClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { Close(); });
}

void TKrqTaxSummaryDlg::SetTarget(int MemberTableID, const QString &MemberDivisionCode,
                                  const QString &MemberName, const QString &EmailAddress)
{
    fMemberTableID = MemberTableID;
    fMemberDivisionCode = MemberDivisionCode;
    fName = MemberName;
    fEmail = EmailAddress;
    // -1 stands for no member: the group with the search button shows and the name is hidden. With
    // a member it is the other way round.
    IncludeGroup->setVisible(MemberTableID == -1);
    NameLabel->setVisible(MemberTableID != -1);
    NameLabel->setText(MemberName);
}

void TKrqTaxSummaryDlg::MemberSelected(TDataSet *Result)
{
    // Without a result, a key column or a key value the earlier target stays as it was.
    TField *member = Result ? Result->FindField(QStringLiteral("Member_Table_ID")) : nullptr;
    if (!member || member->IsNull())
        return;
    fMemberTableID = member->AsInteger();
    // If the result has no division column, the division given to SetTarget remains in force.
    if (TField *division = Result->FindField(QStringLiteral("Member_Division_Code")))
        fMemberDivisionCode = division->AsString().trimmed();
    // The chosen member's name shows where a member's would.
    QStringList name;
    for (const char *column : {"FIRST_NAME", "LAST_NAME"})
        if (TField *field = Result->FindField(QLatin1String(column)))
            name << field->AsString().trimmed();
    // The outer trim removes the joining space when one part is empty: an empty first name and
    // "Smith" give "Smith".
    fName = name.join(QLatin1Char(' ')).trimmed();
    NameLabel->setText(fName);
    NameLabel->setVisible(!fName.isEmpty());
}

void TKrqTaxSummaryDlg::StatementClick()
{
    // Cleared first, so a preview or a failed run after this point is not taken for a written PDF.
    EmailTaxStatement = false;
    TYearEndReportOutput output;
    output.Folder = ReportFolder;
    const std::shared_ptr<IReportPackReport> report = yearend::OpenYearEndReport(STemplate, output);
    report->SetParameter(QStringLiteral("MEMBER_DIVISION_CODE"), fMemberDivisionCode);
    // The year travels as its last day in ISO form: 2024 becomes "2024-12-31".
    report->SetParameter(QStringLiteral("TargetYear"),
                         QDate(YearSpinEdit->value(), 12, 31).toString(Qt::ISODate));
    // No member: the whole division, as the procedure reads a null member.
    report->SetParameter(QStringLiteral("MEMBER_TABLE_ID"),
                         fMemberTableID == -1 ? QString() : QString::number(fMemberTableID));
    // A preview leaves the dialog open, so another year or member can follow.
    if (!EmailCheckBox->isChecked()) {
        report->SetDeviceType(QStringLiteral("Screen"));
        report->Print();
        return;
    }
    const QString file = members::TaxStatementFile(GetWindowsTempPath(), fMemberTableID);
    report->SetDeviceType(QStringLiteral("PDF"));
    // Device and file name must both be set before Print, which uses them.
    report->SetTextFileName(file);
    report->Print();
    // Limits the file's permissions to reading and writing by its owner. It follows Print because
    // the file has to exist by then.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    // Reached when Print has returned without an exception. Close then ends ShowModal in
    // GetTaxSummary.
    EmailTaxStatement = true;
    Close();
}

bool GetTaxSummary(int MemberTableID, const QString &MemberDivisionCode, const QString &MemberName,
                   const QString &EmailAddress)
{
    auto *dialog = TForm::Create<TKrqTaxSummaryDlg>(nullptr);
    // The dialog has no owner, so it is deleted here, also when ShowModal throws. The return value
    // below is read before the guard runs.
    const auto free = qScopeGuard([dialog] { delete dialog; });
    dialog->SetTarget(MemberTableID, MemberDivisionCode, MemberName, EmailAddress);
    dialog->ShowModal();
    return dialog->EmailTaxStatement;
}
