/*
 * Lets the user find a vessel, and through it the employer, by search text and company. Load reads
 * vessels and companies once; after that, filtering works on these lists in memory. Each change to
 * m_filter ends in showVessels, which rebuilds the grid together with m_shown, the list that
 * CurrentVessel uses to turn a grid row into a vessel. Load must therefore run before the dialog
 * is shown. The two free functions at the end run the dialog and turn the chosen row into codes or
 * into names.
 */
#include "dispatch/EmployerVesselLookup.h"

#include "dispatch/DispatchDialogSupport.h"
#include "framework/core/GenutilSql.h"
#include "members/core/MemberDispatchRules.h"
#include "platform/core/Colors.h"
#include "platform/core/Exception.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace dispatch;
namespace vmsg = dispatch::vessel_messages;

namespace {

// "order by 3" sorts by the upper-case code, so the case of a stored code does not affect its
// place. A null INACTIVE_RECORD is read as 'F', which makes the company an active one.
const QString SCompanies =
    QStringLiteral("select EMPLOYER_CODE, EMPLOYER_NAME, UPPER(EMPLOYER_CODE) as UPPER_EMPLOYER, "
                   "COALESCE(INACTIVE_RECORD,'F') as INACTIVE_RECORD from EMPLOYER order by 3");

/// Enter in the search edit filters at once and goes no further.
class SearchEnterFilter : public QObject
{
public:
    SearchEnterFilter(QObject *parent, std::function<void()> onEnter)
        : QObject(parent), m_onEnter(std::move(onEnter))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Qt reports the main Enter key as Key_Return and the one on the number pad as
            // Key_Enter, so both are tested.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_onEnter();
                // Returning true ends the handling of the key: neither the edit nor a parent
                // window sees it, so Enter cannot also press a dialog button.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onEnter;
};

} // namespace

TEmployerVesselLookupDlg::TEmployerVesselLookupDlg(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("EmployerVesselLookupDlg"));
    SetCaption(vmsg::SLookupCaption);
    SetPosition(poScreenCenter);
    resize(640, 460);
    SearchEdit = new TEdit(this);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->SetCharCase(ecUpperCase);
    ClearSearchBtn = new TButton(this);
    ClearSearchBtn->setObjectName(QStringLiteral("ClearSearchBtn"));
    ClearSearchBtn->SetCaption(QStringLiteral("X"));
    CompanyCombo = new TComboBox(this);
    CompanyCombo->setObjectName(QStringLiteral("CompanyCombo"));
    CompanyCombo->setEditable(true);
    VesselGrid = new QTableWidget(this);
    VesselGrid->setObjectName(QStringLiteral("VesselGrid"));
    VesselGrid->setColumnCount(4);
    VesselGrid->setHorizontalHeaderLabels({QStringLiteral("Vessel"), QStringLiteral("Company"),
                                           QStringLiteral("PROP."), QStringLiteral("KRQ-PT")});
    VesselGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VesselGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    VesselGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    VesselGrid->verticalHeader()->setVisible(false);
    VesselGrid->horizontalHeader()->setStretchLastSection(true);
    // The boxes start hidden, and Load shows them only when the caller allows sea-time entries.
    auto check = [this](const char *name, const QString &caption) {
        auto *box = new TCheckBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->SetCaption(caption);
        box->setVisible(false);
        return box;
    };
    VariousCB = check("VariousCB", vmsg::SSeatimeVarious);
    NoneListedCB = check("NoneListedCB", vmsg::SNoSpecificVessel);
    InactiveCB = check("InactiveCB", vmsg::SDisplayInactive);
    OKBtn = new TButton(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->SetCaption(QStringLiteral("OK"));
    OKBtn->SetModalResult(mrOk);
    CancelBtn = new TButton(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetCaption(QStringLiteral("Cancel"));
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);
    SearchTimer = new QTimer(this);
    SearchTimer->setSingleShot(true);
    SearchTimer->setInterval(650);

    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(vmsg::SSearchForVessel, this));
    search->addWidget(SearchEdit, 1);
    search->addWidget(ClearSearchBtn);
    auto *company = new QHBoxLayout;
    company->addWidget(new QLabel(vmsg::SShowOnlyCompany, this));
    company->addWidget(CompanyCombo, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addLayout(company);
    layout->addWidget(VesselGrid, 1);
    layout->addWidget(VariousCB);
    layout->addWidget(NoneListedCB);
    layout->addWidget(InactiveCB);
    layout->addLayout(buttons);

    connect(SearchTimer, &QTimer::timeout, this,
            [this] { RunGuarded(this, [this] { FilterVessels(); }); });
    SearchEdit->installEventFilter(new SearchEnterFilter(this, [this] { FilterVessels(); }));
    // Starting a running timer restarts it, so the filter runs 650 ms after the last keystroke:
    // keys at 0, 300 and 600 ms lead to one run at 1250 ms. The textEdited signal comes only from
    // the user's editing, not from clear(), which is why the X button calls FilterVessels itself.
    connect(SearchEdit, &QLineEdit::textEdited, this, [this] { SearchTimer->start(); });
    ClearSearchBtn->OnClick = [this](TObject *) {
        SearchEdit->clear();
        FilterVessels();
    };
    // One pick from the list can raise both events. The second call finds company and search
    // unchanged and returns at once.
    CompanyCombo->OnCloseUp = [this](TObject *) { FilterVessels(); };
    CompanyCombo->OnSelect = [this](TObject *) { FilterVessels(); };
    // Typing a company does not filter letter by letter; only emptying the box takes effect
    // immediately. A partly typed company is still used if another control starts the filter.
    connect(CompanyCombo, &QComboBox::editTextChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            FilterVessels();
    });
    // The two boxes exclude each other, but both may be off. Ticking one clears the other, and
    // unticking leaves the other as it is.
    VariousCB->OnClick = [this](TObject *) {
        if (VariousCB->Checked())
            NoneListedCB->SetChecked(false);
    };
    NoneListedCB->OnClick = [this](TObject *) {
        if (NoneListedCB->Checked())
            VariousCB->SetChecked(false);
    };
    InactiveCB->OnClick = [this](TObject *) { SetDisplayInactive(InactiveCB->Checked()); };
    // A double click goes through the OK button, so it passes the same check for a selected
    // vessel.
    connect(VesselGrid, &QTableWidget::cellDoubleClicked, this, [this] { OKBtn->Click(); });
    OKBtn->OnClick = [this](TObject *) {
        if (!CurrentVessel()) {
            // The button carries mrOk, so the result has to be reset before the throw; otherwise
            // the dialog would close although no vessel is selected.
            SetModalResult(mrNone);
            throw Exception(vmsg::SNoVesselSelected);
        }
    };
}

void TEmployerVesselLookupDlg::Load(const QString &VesselCode, bool AllowSeaTimeVarious)
{
    for (TCheckBox *box : {VariousCB, NoneListedCB, InactiveCB})
        box->setVisible(AllowSeaTimeVarious);
    m_vessels = ReadVessels(Genutil::MainDatabaseName);
    m_companies.clear();
    for (const members::TDispatchRow &row :
         members::DispatchQuery(SCompanies, {}, Genutil::MainDatabaseName)) {
        TVesselRow company;
        company.EmployerCode = RowText(row, QStringLiteral("EMPLOYER_CODE"));
        company.Description = RowText(row, QStringLiteral("EMPLOYER_NAME"));
        // Any value other than "F" makes the company inactive, so an unexpected or empty value
        // hides it from the normal list.
        company.Inactive = RowText(row, QStringLiteral("INACTIVE_RECORD")) != QLatin1String("F");
        m_companies << company;
    }
    m_filter = TVesselFilter{true, false, QString(), QString()};
    fillCompanies();
    showVessels(VesselCode);
    // showVessels moves to the nearest vessel, which need not be the one asked for. If "ALPHA" is
    // not shown and the cursor lands on "ALPINE", the selection is removed so that OK cannot take
    // the wrong vessel. The comparison ignores case, and with no code given the selection is left
    // alone.
    if (!VesselCode.isEmpty() &&
        (!CurrentVessel() || CurrentVessel()->upperVessel() != VesselCode.toUpper()))
        VesselGrid->setCurrentCell(-1, -1);
}

// Refills the company list but keeps the text in the box, even if that company is no longer
// listed. Signals are blocked because clear() empties the edit text, which would start a filter
// run halfway through. The blank first entry stands for no company.
void TEmployerVesselLookupDlg::fillCompanies()
{
    const QString current = CompanyCombo->currentText();
    CompanyCombo->blockSignals(true);
    CompanyCombo->clear();
    CompanyCombo->addItem(QString());
    for (const TVesselRow &company : m_companies)
        if (!m_companyFilterOn || !company.Inactive)
            CompanyCombo->addItem(company.upperEmployer());
    CompanyCombo->setCurrentText(current);
    CompanyCombo->blockSignals(false);
}

// Company and search are trimmed and put in upper case before they are compared, so " abc " and
// "ABC" count as the same filter. An unchanged pair returns early, except on the first run, which
// goes through even when both are empty. Stopping the timer drops a run still waiting from typing.
void TEmployerVesselLookupDlg::FilterVessels()
{
    SearchTimer->stop();
    const QString company = CompanyCombo->currentText().trimmed().toUpper();
    const QString search = SearchEdit->text().trimmed().toUpper();
    if (m_filter.FirstFilteringDone && company == LastFilteredEmployer &&
        search == LastFilteredVessel)
        return;
    // The vessel's code is noted before the redraw, since afterwards the current row refers to the
    // new list.
    const TVesselRow *current = CurrentVessel();
    const QString remembered = current ? current->VesselCode : QString();
    LastFilteredEmployer = company;
    LastFilteredVessel = search;
    m_filter.FirstFilteringDone = true;
    m_filter.Company = company;
    m_filter.Search = search;
    m_filter.Filtered = !company.isEmpty() || !search.isEmpty();
    showVessels(remembered);
}

void TEmployerVesselLookupDlg::SetDisplayInactive(bool ShowInactive)
{
    const TVesselRow *current = CurrentVessel();
    const QString remembered = current ? current->VesselCode : QString();
    m_companyFilterOn = !ShowInactive;
    // Showing inactive records turns Filtered off, even with a company or search text present.
    // Otherwise it is on until the first filter run, and after that only if there is a company or
    // a search text, which is the rule FilterVessels applies.
    m_filter.Filtered =
        !ShowInactive &&
        (!m_filter.FirstFilteringDone || !m_filter.Company.isEmpty() || !m_filter.Search.isEmpty());
    fillCompanies();
    showVessels(remembered);
}

void TEmployerVesselLookupDlg::showVessels(const QString &PositionOn)
{
    VesselGrid->setUpdatesEnabled(false);
    // m_shown holds pointers into m_vessels, and grid row i is m_shown[i]. m_vessels must
    // therefore not change without a rebuild here; Load replaces it and then calls this method.
    m_shown.clear();
    for (const TVesselRow &vessel : m_vessels)
        if (m_filter.Accepts(vessel))
            m_shown << &vessel;
    VesselGrid->clearContents();
    VesselGrid->setRowCount(int(m_shown.size()));
    for (int row = 0; row < m_shown.size(); ++row) {
        const TVesselRow *vessel = m_shown[row];
        // The order of the cells must match the header labels set in the constructor.
        const QStringList cells{vessel->VesselCode, vessel->EmployerCode, vessel->PropulsionType,
                                vessel->PassThru};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            if (vessel->Inactive) {
                item->setBackground(ColorToQColor(clBtnFace));
                item->setForeground(Qt::black);
            }
            VesselGrid->setItem(row, column, item);
        }
    }
    // A negative position means there is no row to go to, and the current cell is then not set.
    const int position = NearestVessel(m_shown, PositionOn);
    if (position >= 0)
        VesselGrid->setCurrentCell(position, 0);
    VesselGrid->setUpdatesEnabled(true);
}

// Gives null when no row is current, which the grid reports as -1. The pointer refers to an entry
// of m_vessels, so it must not be kept beyond the next Load.
const TVesselRow *TEmployerVesselLookupDlg::CurrentVessel() const
{
    const int row = VesselGrid->currentRow();
    return row >= 0 && row < m_shown.size() ? m_shown[row] : nullptr;
}

// On entry VesselCode is the vessel to start from. Both codes are written only when the answer is
// true, so after a cancel the caller's values are unchanged.
bool dispatch::GetEmployerVessel(QString &EmployerCode, QString &VesselCode,
                                 bool AllowSeaTimeVarious)
{
    auto *dialog = TForm::Create<TEmployerVesselLookupDlg>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->Load(VesselCode, AllowSeaTimeVarious);
    dialog->SearchEdit->setFocus();
    if (dialog->ShowModal() != mrOk || !dialog->CurrentVessel())
        return false;
    const TVesselRow *chosen = dialog->CurrentVessel();
    // By now the dialog has closed and isVisible() would be false for its controls; isVisibleTo
    // asks whether the box would show if the dialog did. A ticked box replaces only the vessel
    // code, while the employer still comes from the selected row, so a vessel has to be selected
    // in that case too.
    if (dialog->VariousCB->isVisibleTo(dialog) && dialog->VariousCB->Checked())
        VesselCode = vmsg::SVarious;
    else if (dialog->NoneListedCB->isVisibleTo(dialog) && dialog->NoneListedCB->Checked())
        VesselCode = vmsg::SNoneListed;
    else
        VesselCode = chosen->VesselCode;
    EmployerCode = chosen->EmployerCode;
    return true;
}

bool dispatch::PickEmployerAndVessel(QObject *, bool WithVessel, QString &Employer, QString &Vessel)
{
    QString employerCode;
    QString vesselCode;
    // With false the sea-time boxes stay hidden, so the code returned is that of a listed vessel,
    // as the query below needs.
    if (!GetEmployerVessel(employerCode, vesselCode, false))
        return false;
    // The vessel code is tested in the join condition, not in the where clause, so an employer
    // without that vessel still gives a row. The employer's name is then filled and the vessel
    // description is null.
    const QList<members::TDispatchRow> rows = members::DispatchQuery(
        QStringLiteral("select E.EMPLOYER_NAME, V.VESSEL_DESCRIPTION from EMPLOYER E "
                       "left join EMPLOYER_VESSEL V on V.EMPLOYER_CODE = E.EMPLOYER_CODE and "
                       "V.VESSEL_CODE = :VESSEL_CODE where E.EMPLOYER_CODE = :EMPLOYER_CODE"),
        {{QStringLiteral("VESSEL_CODE"), Variant(vesselCode)},
         {QStringLiteral("EMPLOYER_CODE"), Variant(employerCode)}},
        Genutil::MainDatabaseName);
    if (rows.isEmpty())
        return false;
    Employer = RowText(rows.first(), QStringLiteral("EMPLOYER_NAME")).trimmed();
    // Without WithVessel the caller's Vessel keeps its old text.
    if (WithVessel)
        Vessel = RowText(rows.first(), QStringLiteral("VESSEL_DESCRIPTION")).trimmed();
    return true;
}
