/*
 * Lets the user choose an employer and, if wanted, one of its vessels. PickEmployerAndVessel
 * passes the request to an installed pick when there is one and otherwise runs the dialog, which
 * lists the employers and selects the first. A change of the current employer row refills the
 * vessel list, with the employer's code linking the two queries. The chosen names are read from
 * the lists after OK.
 */
#include "members/query/EmployerVesselPick.h"

#include "data/core/NoBDE.h"
#include "framework/core/GenutilNames.h"
#include "members/core/DispatchServices.h"
#include "platform/dataset/Field.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

const QString SEmployerVesselCaption = QStringLiteral("Select Employer and Vessel");
const QString SEmployerVesselEmployers =
    QStringLiteral("select EMPLOYER_CODE, EMPLOYER_NAME from EMPLOYER order by EMPLOYER_NAME");
const QString SEmployerVesselVessels =
    QStringLiteral("select VESSEL_DESCRIPTION from EMPLOYER_VESSEL "
                   "where EMPLOYER_CODE = :EMPLOYER_CODE order by VESSEL_DESCRIPTION");

QString employerVesselSelected(const QListWidget *list)
{
    // There may be no current item, above all in the vessel list, where loadVessels selects
    // nothing itself.
    const QListWidgetItem *item = list->currentItem();
    return item ? item->text() : QString();
}

} // namespace

TEmployerVesselPickDlg::TEmployerVesselPickDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("EmployerVesselPickDlg"));
    SetCaption(SEmployerVesselCaption);
    SetPosition(poMainFormCenter);
    resize(560, 380);
    EmployerQuery = new TQuery(this);
    EmployerQuery->SetDatabaseName(Genutil::MainDatabaseName);
    EmployerQuery->SQL().SetText(SEmployerVesselEmployers);
    VesselQuery = new TQuery(this);
    VesselQuery->SetDatabaseName(Genutil::MainDatabaseName);
    VesselQuery->SQL().SetText(SEmployerVesselVessels);

    EmployerList = new QListWidget(this);
    EmployerList->setObjectName(QStringLiteral("EmployerList"));
    VesselList = new QListWidget(this);
    VesselList->setObjectName(QStringLiteral("VesselList"));
    // This signal is the only route to loadVessels, so a selection made in code refreshes the
    // vessels just as a click does.
    connect(EmployerList, &QListWidget::currentRowChanged, this, [this] { loadVessels(); });
    OKButton = new TButton(this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->SetCaption(QStringLiteral("OK"));
    OKButton->SetModalResult(mrOk);
    OKButton->SetDefault(true);
    CancelButton = new TButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetCaption(QStringLiteral("Cancel"));
    CancelButton->SetModalResult(mrCancel);
    CancelButton->SetCancel(true);

    auto *lists = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Employer"), this));
    left->addWidget(EmployerList);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Vessel"), this));
    right->addWidget(VesselList);
    lists->addLayout(left);
    lists->addLayout(right);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(buttons);
}

void TEmployerVesselPickDlg::LoadEmployers()
{
    EmployerList->clear();
    EmployerQuery->Close();
    EmployerQuery->Open();
    for (EmployerQuery->First(); !EmployerQuery->Eof(); EmployerQuery->Next()) {
        // Passing the list as parent appends the item and gives the list ownership, so neither
        // addItem nor delete is needed.
        auto *item = new QListWidgetItem(
            EmployerQuery->FieldByName(QStringLiteral("EMPLOYER_NAME"))->AsString().trimmed(),
            EmployerList);
        // The code stays untrimmed because loadVessels compares it with EMPLOYER_CODE in SQL; the
        // name is only shown and returned, so it can be trimmed.
        item->setData(Qt::UserRole,
                      EmployerQuery->FieldByName(QStringLiteral("EMPLOYER_CODE"))->AsString());
    }
    EmployerQuery->Close();
    // Selecting the row triggers loadVessels. It waits until the loop is done because an item is
    // already in the list before its code is attached.
    if (EmployerList->count() > 0)
        EmployerList->setCurrentRow(0);
}

void TEmployerVesselPickDlg::loadVessels()
{
    VesselList->clear();
    const QListWidgetItem *employer = EmployerList->currentItem();
    // The vessel list is already empty here, so without an employer it stays empty instead of
    // showing the previous employer's vessels.
    if (!employer)
        return;
    // Normally closed already at the end of the last pass; this covers a pass that an exception
    // cut short.
    VesselQuery->Close();
    VesselQuery->ParamByName(QStringLiteral("EMPLOYER_CODE"))
        .SetAsString(employer->data(Qt::UserRole).toString());
    VesselQuery->Open();
    for (VesselQuery->First(); !VesselQuery->Eof(); VesselQuery->Next())
        VesselList->addItem(
            VesselQuery->FieldByName(QStringLiteral("VESSEL_DESCRIPTION"))->AsString().trimmed());
    VesselQuery->Close();
}

QString TEmployerVesselPickDlg::EmployerName() const
{
    return employerVesselSelected(EmployerList);
}

QString TEmployerVesselPickDlg::VesselDescription() const
{
    return employerVesselSelected(VesselList);
}

bool PickEmployerAndVessel(QObject *Owner, bool WithVessel, QString &Employer, QString &Vessel)
{
    // An installed pick takes over completely, and its result and the names it sets are passed on
    // as they are. Owner is used only here; the dialog below is created without a parent.
    if (const auto &pick = members::GetDispatchServices().PickEmployerAndVessel)
        return pick(Owner, WithVessel, Employer, Vessel);
    auto *dialog = TForm::Create<TEmployerVesselPickDlg>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->LoadEmployers();
    // OK without an employer, as with an empty EMPLOYER table, counts as no choice. On this return
    // both output strings keep the caller's values.
    if (dialog->ShowModal() != mrOk || dialog->EmployerName().isEmpty())
        return false;
    Employer = dialog->EmployerName();
    // OK does not demand a vessel, so Vessel may become empty here. Without WithVessel the dialog
    // still shows the vessels, but the caller's string is left alone.
    if (WithVessel)
        Vessel = dialog->VesselDescription();
    return true;
}
