/*
 * Previews yearly tax statements from a report template, for a single member or for the whole
 * membership that qualifies. PreviewClick drives the run: it opens the report, has SetDateFilter
 * put the year's limits into it, gets a member key if one is wanted, and shows the result on
 * screen. The choices travel as report parameters, so the template has to know the names used
 * here. A failed date filter or a cancelled search ends the run before the report is shown.
 */
#include "dues/yearend/TaxForm.h"

#include "framework/core/CustomForm.h"
#include "framework/core/SearchTerms.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Controls.h"
#include "framework/core/ReportServices.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TCustTaxForm::TCustTaxForm(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("Tax Statements"));
    auto *outer = new QVBoxLayout(this);
    auto *yearRow = new QHBoxLayout;
    yearRow->addWidget(new QLabel(QStringLiteral("Year:"), this));
    YearEdit = new QSpinBox(this);
    YearEdit->setObjectName(QStringLiteral("YearEdit"));
    YearEdit->setRange(1900, 2200);
    yearRow->addWidget(YearEdit);
    yearRow->addStretch();
    outer->addLayout(yearRow);
    auto *target = new QGroupBox(QStringLiteral("Target:"), this);
    target->setObjectName(QStringLiteral("TargetGroup"));
    auto *targets = new QVBoxLayout(target);
    // Both radio buttons have the group box as parent, which makes them exclude each other;
    // PreviewClick therefore needs to test just this one.
    SingleMemberRadio = new QRadioButton(QStringLiteral("Single Member"), target);
    SingleMemberRadio->setObjectName(QStringLiteral("SingleMemberRadio"));
    SingleMemberRadio->setChecked(true);
    AllMembersRadio = new QRadioButton(QStringLiteral("All Members"), target);
    AllMembersRadio->setObjectName(QStringLiteral("AllMembersRadio"));
    targets->addWidget(SingleMemberRadio);
    targets->addWidget(AllMembersRadio);
    outer->addWidget(target);
    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    PreviewButton = button("PreviewButton", QStringLiteral("Preview"));
    PrintButton = button("PrintButton", QStringLiteral("Print"));
    buttons->addStretch();
    CloseButton = button("CloseButton", QStringLiteral("Close"));
    outer->addLayout(buttons);
    // Set up once and reused for later searches. The key field named here is also the one
    // lookupMember reads from the chosen record, so the two have to agree.
    MemberSearchDlg = new TzbvDBLookupDlg(this);
    MemberSearchDlg->setObjectName(QStringLiteral("MemberSearchDlg"));
    MemberSearchDlg->SetCaption(QStringLiteral("Member Search"));
    MemberSearchDlg->SetDataBaseName(framework::MainDatabaseName);
    MemberSearchDlg->SetDataField(QStringLiteral("MEMBER_TABLE_ID"));
    MemberSearchDlg->SetSearchFormClassName(QStringLiteral("TzbvMemberSearchForm"));
    MemberSearchDlg->SetDialogType(dtModal);
    MemberSearchDlg->SetDefaultMatchType(dmtBeginning);
    connect(PreviewButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { PreviewClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { Close(); });
    resize(320, 200);
}

void TCustTaxForm::FormCreate()
{
    // Proposes the year of the day 365 days back: 10 February 2025 leads to 11 February 2024 and
    // so to 2024.
    YearEdit->setValue(QDate::currentDate().addDays(-365).year());
}

bool TCustTaxForm::SetDateFilter(IReportPackReport &Report)
{
    const int year = YearEdit->value();
    try {
        // The end passed is 1 January of the following year: 2024 gives 2024-01-01 and 2025-01-01.
        // The template has to treat that end as exclusive for the range to be one calendar year.
        Report.SetParameter(QStringLiteral("TRANSACTION_DATE_FROM"),
                            QDate(year, 1, 1).toString(Qt::ISODate));
        Report.SetParameter(QStringLiteral("TRANSACTION_DATE_TO"),
                            QDate(year + 1, 1, 1).toString(Qt::ISODate));
    } catch (const Exception &) {
        // A report that refuses the parameters is taken to be outdated, and the message names the
        // folder in use: the one set in ReportOutput, or else the standard one.
        const QString folder =
            ReportOutput.Folder.isEmpty() ? yearend::StandardReportFolder() : ReportOutput.Folder;
        MessageDlg(taxform_messages::SUpdateReport + folder, mtWarning, mbOK);
        return false;
    }
    return true;
}

std::optional<int> TCustTaxForm::lookupMember()
{
    // A callback that has been set replaces the search dialog entirely.
    if (LookupMember)
        return LookupMember();
    std::optional<int> chosen;
    // A missing or null key leaves the choice empty instead of turning into member 0, and
    // PreviewClick then stops as it does after a cancel.
    MemberSearchDlg->OnAfterRecordSelection = [&chosen](TzbvDBLookupDlg *, TDataSet *Result) {
        TField *key = Result ? Result->FindField(QStringLiteral("MEMBER_TABLE_ID")) : nullptr;
        if (key && !key->IsNull())
            chosen = key->AsInteger();
    };
    const bool found = MemberSearchDlg->Execute();
    // The handler holds a reference to a local variable, so it must not outlive this call.
    MemberSearchDlg->OnAfterRecordSelection = nullptr;
    return found ? chosen : std::nullopt;
}

void TCustTaxForm::PreviewClick()
{
    const std::shared_ptr<IReportPackReport> report =
        yearend::OpenYearEndReport(taxform_messages::STaxStatementTemplate, ReportOutput);
    // Checked before the member search, so that the user is not asked to pick a member for a
    // report that cannot be limited to the year.
    if (!SetDateFilter(*report))
        return;
    QString member;
    if (SingleMemberRadio->isChecked()) {
        const std::optional<int> chosen = lookupMember();
        if (!chosen)
            return;
        TargetMemberTableID = *chosen;
        member = QString::number(TargetMemberTableID);
    }
    // No member: every member with an amount paid and an address.
    report->SetParameter(QStringLiteral("MEMBER_TABLE_ID"), member);
    report->SetParameter(QStringLiteral("YearLabel"), QString::number(YearEdit->value()));
    yearend::ShowYearEndReport(*report, ReportOutput, QStringLiteral("Screen"));
}
