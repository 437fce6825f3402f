/*
 * Builds the settings pages of the report window in code, fills their look-ups from the database
 * and turns what the user picked into the settings a report is named and prepared with. The
 * constructor creates the controls, FormCreate loads the lists and default periods, and FormShow
 * then applies saved values, dates and the user's division, so each stage relies on the one
 * before. When a report is set up, Settings takes one snapshot of the controls and hands it to the
 * naming and set-up functions. Choosing a report or a division only shows, hides or refills
 * controls. FormClose writes a few choices to the registry for the next opening.
 */
#include "output/ReportManager.h"

#include "controls/zbvDBPeriodSpin.h"
#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "framework/core/CustomForm.h"
#include "framework/core/OptionUtil.h"
#include "members/core/DivisionAuth.h"
#include "platform/core/Registry.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"
#include "shell/core/MainWindowRules.h"
#include "framework/core/ReportServices.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace output::edition;

namespace {
namespace edition_rm {

// Shared by loadSavedSettings and saveSettings. If the two used different keys, saved choices
// would never be found again.
const QString SSettingsKey = QStringLiteral("Software\\ZBV\\Tallyhall\\ReportManagerForm");
// These two are captions only. The code tells the choices apart by row number, so rewording them
// is harmless, but changing their order in a group is not.
const QString SAll = QStringLiteral("All");
const QString SOne = QStringLiteral("One");

QDate today()
{
    return QDate::currentDate();
}

// A blank picker gives a null QDate, so "no date entered" reaches the report settings as an
// invalid date and not as some default day.
QDate pickerDate(const TDateTimePicker *Picker)
{
    return Picker->IsBlank() ? QDate() : Picker->Date().toDate();
}

void setPicker(TDateTimePicker *Picker, const QDate &Date)
{
    Picker->SetDate(TDateTime::fromDate(Date));
}

// Fits the groups built with All in row 0 and One in row 1. The code is passed on even when All is
// ticked, so the receiver has to test the flag first. The shipping list group has One in row 0 and
// therefore cannot use this helper.
OneChoice choice(const TRadioGroup *Group, const TEditionLookup *Lookup)
{
    return {Group->ItemIndex() == 1, Lookup->Code()};
}

} // namespace edition_rm
} // namespace

using namespace edition_rm;

// ------------------------------------------------------------------------------ look-ups

TEditionLookup::TEditionLookup(QWidget *parent) : TComboBox(parent)
{
    setMinimumContentsLength(12);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The activated signal comes only from a choice made by the user, not from setCurrentIndex.
    // SetCode and Clear can therefore preset a look-up without running OnChoose and ticking One by
    // accident.
    connect(this, &QComboBox::activated, this, [this] {
        if (OnChoose)
            OnChoose();
    });
}

// Runs the statement once and keeps the rows in m_rows, so that later filtering needs no further
// query. Without a connection the old rows are still dropped and the list ends up empty. An empty
// DisplayColumn shows the code itself, and an empty KeyColumn leaves the rows without a key to
// filter by.
void TEditionLookup::Open(const QString &SQL, const QString &DisplayColumn,
                          const QString &KeyColumn, const QList<QVariant> &Params)
{
    m_rows.clear();
    if (AppDB && AppDB->Connected()) {
        TQuery query;
        query.SetDatabaseName(framework::MainDatabaseName);
        query.SQL().SetText(SQL);
        // Parameters are bound by position, so the order of Params must follow the order of the
        // placeholders in the statement.
        for (int i = 0; i < Params.size(); ++i)
            query.Params().Items(i).SetAsString(Params.at(i).toString());
        query.Open();
        for (; !query.Eof(); query.Next()) {
            Row row;
            // The code is whatever the statement selects first, so the column order of each SELECT
            // matters. Trimming removes the padding of fixed-width columns, which would otherwise
            // stop SetCode from finding a match.
            row.code = query.Fields().Fields(0)->AsString().trimmed();
            row.display = DisplayColumn.isEmpty()
                              ? row.code
                              : query.FieldByName(DisplayColumn)->AsString().trimmed();
            if (!KeyColumn.isEmpty())
                row.key = query.FieldByName(KeyColumn)->AsString().trimmed();
            m_rows << row;
        }
        query.Close();
    }
    fill(QString());
}

// Rebuilds the visible list from m_rows, for all rows when Key is empty or for the rows with that
// key. The selection survives if its code is still listed; if not, SetCode finds nothing and the
// look-up becomes blank.
void TEditionLookup::fill(const QString &Key)
{
    const QString kept = Code();
    // Clearing the box and adding the first item both move the current index. Blocking signals
    // keeps those passing states from listeners until the kept code is back in place.
    QSignalBlocker quiet(this);
    clear();
    for (const Row &row : std::as_const(m_rows))
        if (Key.isEmpty() || row.key == Key)
            addItem(row.display, row.code);
    SetCode(kept);
}

void TEditionLookup::Filter(const QString &Key)
{
    fill(Key);
}

// Returns an empty string when nothing is selected, which the rest of the form treats as "no
// choice".
QString TEditionLookup::Code() const
{
    return currentIndex() < 0 ? QString() : currentData().toString();
}

void TEditionLookup::SetCode(const QString &Code)
{
    // findData gives -1 for a code that is not in the list, so an unknown code blanks the look-up
    // and raises no error. The list must be filled before a code is set.
    setCurrentIndex(Code.isEmpty() ? -1 : findData(Code));
}

void TEditionLookup::Clear()
{
    // Drops the selection but keeps the items, unlike the inherited clear(), which empties the
    // list.
    setCurrentIndex(-1);
}

// ------------------------------------------------------------------------------ the form

TReportManagerForm::TReportManagerForm(QWidget *AOwner) : TCustomReportManagerForm(AOwner)
{
    setObjectName(QStringLiteral("ReportManagerForm"));
    // The edition's own differences from the generic window.
    ArchiveButton->SetVisible(false);
    TextFileButton->SetCaption(QStringLiteral("Export"));
    TextFileButton->setEnabled(true);
    BatchBox->SetVisible(false);
    // Has to run before the handler below is installed, because reportSelectionChanged touches the
    // controls created here.
    buildPages();
    // The handler already in place is copied and called first, so the generic window's own
    // reaction to a change of report is kept and the page controls are adjusted after it.
    const auto previous = zbvReportControl1->OnItemChange;
    zbvReportControl1->OnItemChange = [this, previous](TObject *Sender, TListItem *Item,
                                                       TzbvItemChange Change) {
        if (previous)
            previous(Sender, Item, Change);
        reportSelectionChanged();
    };
}

QStringList TReportManagerForm::EditionPageNames()
{
    // These are the object names buildPages gives its sheets, odd spellings included. A page added
    // or renamed there has to be changed here as well.
    return {QStringLiteral("FSDuesTab"),        QStringLiteral("PickAMonth"),
            QStringLiteral("PickAYear"),        QStringLiteral("MemberCountTab"),
            QStringLiteral("ShippingListTab"),  QStringLiteral("AssignmentListTab"),
            QStringLiteral("PaymentsTab"),      QStringLiteral("PortCodeTab"),
            QStringLiteral("PicakADate"),       QStringLiteral("PROShippingListTab"),
            QStringLiteral("PROAssignmentTab"), QStringLiteral("DivisionEmployerTab")};
}

// Creates the pages and their controls and wires their handlers. No data is read here: the
// look-ups stay empty until openLookups runs. Object names matter, since SetupReport finds a
// control by the name an exception carries, and several of them come from the setup_controls
// constants for that reason.
void TReportManagerForm::buildPages()
{
    const auto page = [this](const QString &Name, const QString &Caption) {
        auto *sheet = new TTabSheet(DialogPageControl);
        sheet->setObjectName(Name);
        sheet->SetCaption(Caption);
        auto *grid = new QGridLayout(sheet);
        grid->setContentsMargins(6, 4, 6, 4);
        return sheet;
    };
    // The cast is unchecked. It holds because page() gives its sheet a QGridLayout, and any other
    // parent passed to this helper must have been given one too.
    const auto grid = [](QWidget *Page) { return static_cast<QGridLayout *>(Page->layout()); };
    const auto radio = [](QWidget *Parent, const char *Name, const QString &Caption,
                          const QStringList &Items, int Index) {
        auto *group = new TRadioGroup(Parent);
        group->setObjectName(QLatin1String(Name));
        group->SetCaption(Caption);
        group->SetItems(Items);
        // Puts the choices side by side, one column for each caption. A group with long captions
        // can set its own column count afterwards.
        group->SetColumns(int(Items.size()));
        group->SetItemIndex(Index);
        return group;
    };
    const auto lookup = [](QWidget *Parent, const QString &Name) {
        auto *l = new TEditionLookup(Parent);
        l->setObjectName(Name);
        return l;
    };
    const auto check = [](QWidget *Parent, const char *Name, const QString &Caption) {
        auto *c = new TCheckBox(Parent);
        c->setObjectName(QLatin1String(Name));
        c->SetCaption(Caption);
        return c;
    };
    const auto label = [](QWidget *Parent, const QString &Caption) {
        auto *l = new TLabel(Parent);
        l->SetCaption(Caption);
        return l;
    };
    const auto period = [](QWidget *Parent, const char *Name, TzbvPeriodType Type) {
        auto *spin = new TzbvDBPeriodSpin(Parent);
        spin->setObjectName(QLatin1String(Name));
        spin->SetPeriodType(Type);
        return spin;
    };
    const auto date = [](QWidget *Parent, const QString &Name) {
        auto *d = new TDateTimePicker(Parent);
        d->setObjectName(Name);
        return d;
    };
    const auto radioButton = [](QWidget *Parent, const char *Name, const QString &Caption) {
        auto *r = new TRadioButton(Parent);
        r->setObjectName(QLatin1String(Name));
        r->SetCaption(Caption);
        return r;
    };
    /// An All-or-One group with its look-up: choosing a row ticks One.
    const auto oneOrAll = [&](QWidget *Parent, const char *Name, const QString &Caption,
                              TEditionLookup *Lookup, int Row, int Column) {
        // The order All, One is a contract: choice() and Settings read row 1 as One, and the group
        // starts at row 0, All.
        TRadioGroup *group = radio(Parent, Name, Caption, {SAll, SOne}, 0);
        grid(Parent)->addWidget(group, Row, Column);
        grid(Parent)->addWidget(Lookup, Row, Column + 1);
        // There is a single OnChoose per look-up, so assigning another one later replaces this
        // handler. The replacement must then tick the group itself.
        Lookup->OnChoose = [group] { group->SetItemIndex(1); };
        return group;
    };

    // FS Dues
    FSDuesTab = page(QStringLiteral("FSDuesTab"), QStringLiteral("FS Dues"));
    QuarterLabel = label(FSDuesTab, QStringLiteral("Quarter:"));
    QuarterSpin = period(FSDuesTab, "QuarterSpin", ptQuarterly);
    grid(FSDuesTab)->addWidget(QuarterLabel, 0, 0);
    grid(FSDuesTab)->addWidget(QuarterSpin, 0, 1);
    YearLabel = label(FSDuesTab, QStringLiteral("Year:"));
    FSYearSpin = period(FSDuesTab, "FSYearSpin", ptYearly);
    YearLabel->SetVisible(false);
    FSYearSpin->SetVisible(false);
    rgDivision =
        radio(FSDuesTab, "rgDivision", QStringLiteral("Division"), DivisionCaptions(false), 1);
    grid(FSDuesTab)->addWidget(rgDivision, 1, 0, 1, 4);
    MemberTypeLabel = label(FSDuesTab, QStringLiteral("Member Type:"));
    MemberTypeLookup = lookup(FSDuesTab, QStringLiteral("MemberTypeLookup"));
    cbAllMemberTypes = check(FSDuesTab, "cbAllMemberTypes", SAll);
    grid(FSDuesTab)->addWidget(MemberTypeLabel, 2, 0);
    grid(FSDuesTab)->addWidget(MemberTypeLookup, 2, 1);
    grid(FSDuesTab)->addWidget(cbAllMemberTypes, 2, 2);
    // Settings reads row 1 as Quarter here and as Employer Code in the next group, so the captions
    // must keep their order.
    rgStartOf = radio(FSDuesTab, "rgStartOf", QStringLiteral("Include All Payments From Start Of"),
                      {QStringLiteral("Year"), QStringLiteral("Quarter")}, 1);
    rgGroupBy = radio(FSDuesTab, "rgGroupBy", QStringLiteral("Group by"),
                      {QStringLiteral("Applicant Type"), QStringLiteral("Employer Code")}, 0);
    grid(FSDuesTab)->addWidget(rgStartOf, 3, 0, 1, 2);
    grid(FSDuesTab)->addWidget(rgGroupBy, 3, 2, 1, 2);
    cbLimitKrq = check(FSDuesTab, "cbLimitKrq", QStringLiteral("Limit to KRQ Employees"));
    cbWebActive = check(FSDuesTab, "cbWebActive", QStringLiteral("Include Web Active"));
    cbWebInactive = check(FSDuesTab, "cbWebInactive", QStringLiteral("Include Web Inactive"));
    cbWebActive->SetVisible(false);
    cbWebInactive->SetVisible(false);
    grid(FSDuesTab)->addWidget(cbLimitKrq, 4, 0, 1, 2);
    rgDivision->OnClick = [this](TObject *) { divisionChanged(); };
    // With All ticked, the look-up is blanked and disabled so that no single type seems to be in
    // force. Unticking it offers MEMBER again if nothing is selected; should the current division
    // not list that type, the look-up stays blank.
    cbAllMemberTypes->OnClick = [this](TObject *) {
        const bool all = cbAllMemberTypes->Checked();
        MemberTypeLookup->setEnabled(!all);
        if (all)
            MemberTypeLookup->Clear();
        else if (MemberTypeLookup->Code().isEmpty())
            MemberTypeLookup->SetCode(QStringLiteral("MEMBER"));
    };

    // PickAMonth, PickAYear
    PickAMonth = page(QStringLiteral("PickAMonth"), QStringLiteral("PickAMonth"));
    MonthSpin = period(PickAMonth, "MonthSpin", ptMonthly);
    cbOnlyKrq = check(PickAMonth, "cbOnlyKrq", QStringLiteral("Include only KRQ Employees"));
    grid(PickAMonth)->addWidget(label(PickAMonth, QStringLiteral("Month:")), 0, 0);
    grid(PickAMonth)->addWidget(MonthSpin, 0, 1);
    grid(PickAMonth)->addWidget(cbOnlyKrq, 1, 0, 1, 2);
    PickAYear = page(QStringLiteral("PickAYear"), QStringLiteral("PickAYear"));
    YearSpin = period(PickAYear, "YearSpin", ptYearly);
    grid(PickAYear)->addWidget(label(PickAYear, QStringLiteral("Year:")), 0, 0);
    grid(PickAYear)->addWidget(YearSpin, 0, 1);

    // Member Count
    MemberCountTab = page(QStringLiteral("MemberCountTab"), QStringLiteral("Member Count"));
    rgDivisionPlus = radio(MemberCountTab, "rgDivisionPlus", QStringLiteral("Division"),
                           DivisionCaptions(true), 1);
    CutOffDate = date(MemberCountTab, QStringLiteral("CutOffDate"));
    CutOffDate->SetVisible(false);
    rgReportOutput = radio(MemberCountTab, "rgReportOutput", QStringLiteral("Report Output"),
                           {QStringLiteral("Summary"), QStringLiteral("Detail")}, 0);
    grid(MemberCountTab)->addWidget(rgDivisionPlus, 0, 0);
    grid(MemberCountTab)->addWidget(rgReportOutput, 1, 0);
    rgDivisionPlus->OnClick = [this](TObject *) { divisionChanged(); };
    rgReportOutput->OnClick = [this](TObject *) { divisionChanged(); };

    // Shipping List
    ShippingListTab = page(QStringLiteral("ShippingListTab"), QStringLiteral("Shipping List"));
    ShippingPortLookup = lookup(ShippingListTab, setup_controls::ShippingPortLookup);
    rgShipPort =
        oneOrAll(ShippingListTab, "rgShipPort", QStringLiteral("Port"), ShippingPortLookup, 0, 0);
    BookLookup = lookup(ShippingListTab, setup_controls::BookLookup);
    // One comes first in this group, the reverse of the All-or-One groups. Settings maps row 0 to
    // one list, row 2 to the combined list and anything else to all lists, and the group starts at
    // row 1, All.
    rgShipList = radio(ShippingListTab, "rgShipList", QStringLiteral("List"),
                       {SOne, SAll, QStringLiteral("Combo (Regular Shipping List)")}, 1);
    // One under the other: the combined list's caption is long.
    rgShipList->SetColumns(1);
    grid(ShippingListTab)->addWidget(rgShipList, 1, 0);
    grid(ShippingListTab)->addWidget(BookLookup, 1, 1);
    // Row 0 is One here, so picking a book narrows the report to that book.
    BookLookup->OnChoose = [this] { rgShipList->SetItemIndex(0); };
    cbMembersOnly = check(ShippingListTab, "cbMembersOnly", QStringLiteral("Members Only"));
    rbSortRegDate =
        radioButton(ShippingListTab, "rbSortRegDate", QStringLiteral("Registration Date"));
    rbSortName = radioButton(ShippingListTab, "rbSortName", QStringLiteral("Name"));
    rbSortRegDate->SetChecked(true);
    auto *shipSort = new QHBoxLayout;
    shipSort->addWidget(label(ShippingListTab, QStringLiteral("Sort:")));
    shipSort->addWidget(rbSortRegDate);
    shipSort->addWidget(rbSortName);
    grid(ShippingListTab)->addWidget(cbMembersOnly, 2, 0);
    grid(ShippingListTab)->addLayout(shipSort, 2, 1);

    // Assignment List
    AssignmentListTab =
        page(QStringLiteral("AssignmentListTab"), QStringLiteral("Assignment List"));
    QWidget *a = AssignmentListTab;
    auto *sortBox = new QHBoxLayout;
    rbAssignDateSort = radioButton(a, "rbAssignDateSort", QStringLiteral("Assignment Date"));
    rbRegDateSort = radioButton(a, "rbRegDateSort", QStringLiteral("Registration Date"));
    rbRatingSort = radioButton(a, "rbRatingSort", QStringLiteral("Rating"));
    rbAssignDateSort->SetChecked(true);
    sortBox->addWidget(label(a, QStringLiteral("Sort:")));
    for (QWidget *w : {static_cast<QWidget *>(rbAssignDateSort),
                       static_cast<QWidget *>(rbRegDateSort), static_cast<QWidget *>(rbRatingSort)})
        sortBox->addWidget(w);
    grid(a)->addLayout(sortBox, 0, 0, 1, 4);
    AssignStartDate = date(a, setup_controls::AssignStartDate);
    AssignEndDate = date(a, QStringLiteral("AssignEndDate"));
    grid(a)->addWidget(label(a, QStringLiteral("From:")), 1, 0);
    grid(a)->addWidget(AssignStartDate, 1, 1);
    grid(a)->addWidget(label(a, QStringLiteral("To:")), 1, 2);
    grid(a)->addWidget(AssignEndDate, 1, 3);
    AssignPortLookup = lookup(a, setup_controls::AssignPortLookup);
    CompanyLookup = lookup(a, setup_controls::CompanyLookup);
    VesselLookup = lookup(a, setup_controls::VesselLookup);
    RatingLookup = lookup(a, setup_controls::RatingLookup);
    ListLookup = lookup(a, setup_controls::ListLookup);
    rgAssignPort = oneOrAll(a, "rgAssignPort", QStringLiteral("Port"), AssignPortLookup, 2, 0);
    rgCompany = oneOrAll(a, "rgCompany", QStringLiteral("Company"), CompanyLookup, 2, 2);
    rgVessel = oneOrAll(a, "rgVessel", QStringLiteral("Vessel"), VesselLookup, 3, 0);
    rgRating = oneOrAll(a, "rgRating", QStringLiteral("Rating"), RatingLookup, 3, 2);
    rgList = oneOrAll(a, "rgList", QStringLiteral("List"), ListLookup, 4, 0);
    rgStyle = radio(a, "rgStyle", QStringLiteral("Style"),
                    {QStringLiteral("Summary"), QStringLiteral("Detail")}, 0);
    grid(a)->addWidget(rgStyle, 4, 2, 1, 2);
    // The port look-up shows only while the port's One is ticked.
    const auto portShown = [this] { AssignPortLookup->SetVisible(rgAssignPort->ItemIndex() == 1); };
    for (TRadioGroup *group : {rgAssignPort, rgCompany, rgVessel, rgRating, rgList})
        group->OnClick = [portShown](TObject *) { portShown(); };
    // Applies the rule once at the start. The port group begins at All, so its look-up starts out
    // hidden.
    portShown();
    // The vessels offered are the chosen company's, refreshed whenever the vessel list opens.
    VesselLookup->OnEnter = [this](TObject *) { RefreshVesselLookup(); };

    // Payments
    PaymentsTab = page(QStringLiteral("PaymentsTab"), QStringLiteral("Payments"));
    PaymentStartDate = date(PaymentsTab, setup_controls::PaymentStartDate);
    PaymentEndDate = date(PaymentsTab, QStringLiteral("PaymentEndDate"));
    grid(PaymentsTab)->addWidget(label(PaymentsTab, QStringLiteral("From:")), 0, 0);
    grid(PaymentsTab)->addWidget(PaymentStartDate, 0, 1);
    grid(PaymentsTab)->addWidget(label(PaymentsTab, QStringLiteral("To:")), 0, 2);
    grid(PaymentsTab)->addWidget(PaymentEndDate, 0, 3);
    rbSortTransDate =
        radioButton(PaymentsTab, "rbSortTransDate", QStringLiteral("Transaction Date"));
    rbSortPayName = radioButton(PaymentsTab, "rbSortPayName", QStringLiteral("Name"));
    rbSortTransDate->SetChecked(true);
    auto *paySort = new QHBoxLayout;
    paySort->addWidget(label(PaymentsTab, QStringLiteral("Sort:")));
    paySort->addWidget(rbSortTransDate);
    paySort->addWidget(rbSortPayName);
    grid(PaymentsTab)->addLayout(paySort, 1, 0, 1, 4);
    PaymentPortPanel = new TPanel(PaymentsTab);
    PaymentPortPanel->setObjectName(QStringLiteral("PaymentPortPanel"));
    // The layout installs itself on the panel through its parent argument. It must exist before
    // oneOrAll places the group and look-up, because that helper casts the panel's layout to a
    // grid.
    new QGridLayout(PaymentPortPanel);
    PaymentPortPanel->layout()->setContentsMargins(0, 0, 0, 0);
    PaymentPortLookup = lookup(PaymentPortPanel, QStringLiteral("PaymentPortLookup"));
    rgPayPort =
        oneOrAll(PaymentPortPanel, "rgPayPort", QStringLiteral("Port"), PaymentPortLookup, 0, 0);
    grid(PaymentsTab)->addWidget(PaymentPortPanel, 2, 0, 1, 4);

    // PortCodeTab
    PortCodeTab = page(QStringLiteral("PortCodeTab"), QStringLiteral("PortCodeTab"));
    PilotPortLookup = lookup(PortCodeTab, QStringLiteral("PilotPortLookup"));
    grid(PortCodeTab)->addWidget(label(PortCodeTab, QStringLiteral("Port:")), 0, 0);
    grid(PortCodeTab)->addWidget(PilotPortLookup, 0, 1);

    // PicakADate
    PicakADate = page(QStringLiteral("PicakADate"), QStringLiteral("PicakADate"));
    RequestedSinceDate = date(PicakADate, QStringLiteral("RequestedSinceDate"));
    grid(PicakADate)->addWidget(label(PicakADate, QStringLiteral("Requested since: ")), 0, 0);
    grid(PicakADate)->addWidget(RequestedSinceDate, 0, 1);
    // Showing the page sets the date to today again, so a date picked earlier does not last once
    // the user leaves the page and returns.
    PicakADate->OnShow = [this](TObject *) { setPicker(RequestedSinceDate, today()); };

    // PRO Shipping List, PRO Assignment
    PROShippingListTab =
        page(QStringLiteral("PROShippingListTab"), QStringLiteral("PRO Shipping List"));
    ProShippingPortLookup = lookup(PROShippingListTab, setup_controls::ProShippingPortLookup);
    rgProShipPort = oneOrAll(PROShippingListTab, "rgProShipPort", QStringLiteral("Port"),
                             ProShippingPortLookup, 0, 0);
    PROAssignmentTab = page(QStringLiteral("PROAssignmentTab"), QStringLiteral("PRO Assignment"));
    ProAssignPortLookup = lookup(PROAssignmentTab, setup_controls::ProAssignPortLookup);
    DateFromEdit = date(PROAssignmentTab, setup_controls::DateFromEdit);
    grid(PROAssignmentTab)->addWidget(label(PROAssignmentTab, QStringLiteral("Port:")), 0, 0);
    grid(PROAssignmentTab)->addWidget(ProAssignPortLookup, 0, 1);
    grid(PROAssignmentTab)->addWidget(label(PROAssignmentTab, QStringLiteral("Date From")), 1, 0);
    grid(PROAssignmentTab)->addWidget(DateFromEdit, 1, 1);

    // Division Emiployer
    DivisionEmployerTab =
        page(QStringLiteral("DivisionEmployerTab"), QStringLiteral("Division Emiployer"));
    grid(DivisionEmployerTab)
        ->addWidget(
            label(DivisionEmployerTab, QStringLiteral("Select Division first, then employer")), 0,
            0, 1, 2);
    rgDivisionEmployer = radio(DivisionEmployerTab, "rgDivisionEmployer",
                               QStringLiteral("Division"), DivisionCaptions(true), 0);
    EmployerLookup = lookup(DivisionEmployerTab, setup_controls::EmployerLookup);
    grid(DivisionEmployerTab)->addWidget(rgDivisionEmployer, 1, 0, 1, 2);
    grid(DivisionEmployerTab)
        ->addWidget(label(DivisionEmployerTab, QStringLiteral("Employer:")), 2, 0);
    grid(DivisionEmployerTab)->addWidget(EmployerLookup, 2, 1);
    // Picking a division reloads the employers, which is why the page asks for the division first.
    rgDivisionEmployer->OnClick = [this](TObject *) { employerDivisionChanged(); };

    // Choosing in the payment or pilot port look-up ticks the assignment page's port One as
    // well (the payment port its own One too, or the chosen port would not count).
    PaymentPortLookup->OnChoose = [this] {
        rgPayPort->SetItemIndex(1);
        rgAssignPort->SetItemIndex(1);
    };
    PilotPortLookup->OnChoose = [this] { rgAssignPort->SetItemIndex(1); };
    int tallest = 0;
    for (TTabSheet *sheet : {FSDuesTab, PickAMonth, PickAYear, MemberCountTab, ShippingListTab,
                             AssignmentListTab, PaymentsTab, PortCodeTab, PicakADate,
                             PROShippingListTab, PROAssignmentTab, DivisionEmployerTab}) {
        // rowCount() is one past the last used row, so the stretch goes to an empty row that takes
        // up the spare height and keeps the controls at the top. On the FS Dues page, rows 0 to 4
        // are in use, the count is 5, and row 5 stretches. The next line does the same for
        // columns.
        grid(sheet)->setRowStretch(grid(sheet)->rowCount(), 1);
        grid(sheet)->setColumnStretch(grid(sheet)->columnCount(), 1);
        tallest = qMax(tallest, sheet->sizeHint().height());
    }
    // Every page shows whole under the report list.
    DialogPageControl->setMinimumHeight(tallest + 8);
}

// Fills the look-ups once the controls exist. A list opened without a display column shows bare
// codes. The employer and member type lists depend on the chosen division and are filled through
// the same methods that later answer a change of division.
void TReportManagerForm::openLookups()
{
    const QString ports =
        QStringLiteral("SELECT PORT_CODE, PORT_DESCRIPTION, PORT_CODE  as PORT_CODE_INT FROM "
                       "PORT_CODE\nWHERE MEMBER_DIVISION_CODE = '1'");
    for (TEditionLookup *lookup : {ShippingPortLookup, AssignPortLookup, PaymentPortLookup,
                                   ProShippingPortLookup, ProAssignPortLookup})
        lookup->Open(ports + QStringLiteral(" ORDER BY PORT_CODE"));
    // Sorts by the third column, the port code as a number, so that 2 comes before 10; as text, 10
    // would come first. The cast needs the port codes of this division to be numeric.
    PilotPortLookup->Open(QStringLiteral("SELECT PORT_CODE, PORT_DESCRIPTION, "
                                         "CAST(PORT_CODE as INTEGER) as PORT_CODE_INT FROM "
                                         "PORT_CODE\nWHERE MEMBER_DIVISION_CODE = '2' "
                                         "ORDER BY 3"));
    // A null inactive mark counts as 'F', so books that were never marked stay in the list.
    // Because of SELECT *, the code is the first column of BOOK_NAME, which is also the column
    // sorted by.
    const QString books = QStringLiteral("SELECT * FROM BOOK_NAME BN\nWHERE "
                                         "COALESCE(BN.INACTIVE_RECORD,'F') = 'F' ORDER BY 1");
    BookLookup->Open(books);
    ListLookup->Open(books);
    RatingLookup->Open(QStringLiteral("SELECT RATING_CODE, RATING_DESCRIPTION FROM "
                                      "OFFSHORE_RATINGS ORDER BY RATING_CODE"));
    // The name is wrapped in COALESCE because joining text with a null gives null, which would
    // lose the code from the display as well.
    CompanyLookup->Open(QStringLiteral("SELECT EMPLOYER_CODE, EMPLOYER_CODE || ' - ' || "
                                       "COALESCE(EMPLOYER_NAME, '') AS DISPLAY_NAME FROM "
                                       "EMPLOYER WHERE DIVISION_CODE = '1' AND "
                                       "COALESCE(INACTIVE_RECORD,'F') = 'F' ORDER BY 1"),
                        QStringLiteral("DISPLAY_NAME"));
    // EMPLOYER_CODE is loaded as the filter key, which lets RefreshVesselLookup narrow the list to
    // one company without another query.
    VesselLookup->Open(QStringLiteral("SELECT VESSEL_CODE, EMPLOYER_CODE, VESSEL_DESCRIPTION ,\n"
                                      "VESSEL_CODE || ' - ' || VESSEL_DESCRIPTION as "
                                      "DISPLAY_NAME\nFROM EMPLOYER_VESSEL\nWHERE "
                                      "COALESCE(INACTIVE_VESSEL,'F') = 'F'"),
                       QStringLiteral("DISPLAY_NAME"), QStringLiteral("EMPLOYER_CODE"));
    employerDivisionChanged();
    m_memberTypes.clear();
    if (AppDB && AppDB->Connected()) {
        TQuery query;
        query.SetDatabaseName(framework::MainDatabaseName);
        // DISTINCT applies to the pair of columns, so a type used by several divisions comes back
        // once for each. divisionChanged removes the repeats.
        query.SQL().SetText(QStringLiteral("select DISTINCT TYPE_CATEGORY, MEMBER_DIVISION_CODE "
                                           "\nfrom member_type_code\norder by TYPE_CATEGORY"));
        query.Open();
        for (; !query.Eof(); query.Next())
            m_memberTypes << MemberTypeRow{query.Fields().Fields(0)->AsString().trimmed(),
                                           query.Fields().Fields(1)->AsString().trimmed()};
        query.Close();
    }
    // Must follow the loading of m_memberTypes, since it builds the visible list from those rows.
    divisionChanged();
}

void TReportManagerForm::employerDivisionChanged()
{
    // The division's number is a parameter of the statement, so All asks for division 8.
    EmployerLookup->Open(
        QStringLiteral("SELECT EMPLOYER_CODE, EMPLOYER_CODE || ' - ' || COALESCE(EMPLOYER_NAME, "
                       "'') AS DISPLAY_NAME FROM EMPLOYER WHERE DIVISION_CODE = :DivisionCode AND "
                       "COALESCE(INACTIVE_RECORD,'F') = 'F' ORDER BY 1"),
        QStringLiteral("DISPLAY_NAME"), QString(),
        {QString::number(DivisionNumberOfRow(rgDivisionEmployer->ItemIndex()))});
    // Open keeps the earlier selection if its code is still listed. Clearing it makes the user
    // pick an employer again after each change of division.
    EmployerLookup->Clear();
}

// Rebuilds the member type list for the division in rgDivision, keeping the current type if it is
// still offered. The items are added directly and not through Open, so this look-up has no stored
// rows and calling Filter on it would leave it empty.
void TReportManagerForm::divisionChanged()
{
    // isVisibleTo asks whether the spin would show if its page did, so the answer is right even
    // while another page is in front. reportSelectionChanged applies the same rule and has to stay
    // in step with it.
    cbLimitKrq->SetVisible(QuarterSpin->isVisibleTo(FSDuesTab) && rgDivision->ItemIndex() == 0);
    const QString division = QString::number(ConvertrgDivisionIndexToDivisionNumber());
    const QString chosen = MemberTypeLookup->Code();
    QSignalBlocker quiet(MemberTypeLookup);
    MemberTypeLookup->clear();
    // A row with a blank division or ALL suits any division; others must match the number exactly
    // as text. For division 1, rows marked 1, ALL or blank are taken, and the findData test skips
    // a type that has already been added.
    for (const MemberTypeRow &row : std::as_const(m_memberTypes)) {
        if ((row.division.isEmpty() || row.division == QLatin1String("ALL") ||
             row.division == division) &&
            MemberTypeLookup->findData(row.type) < 0)
            MemberTypeLookup->addItem(row.type, row.type);
    }
    MemberTypeLookup->SetCode(chosen);
    // If the earlier type is gone, the first one is taken so that the report has a type to work
    // with. With All ticked, the look-up is meant to be blank and is left so.
    if (MemberTypeLookup->currentIndex() < 0 && !cbAllMemberTypes->Checked() &&
        MemberTypeLookup->count() > 0)
        MemberTypeLookup->setCurrentIndex(0);
}

void TReportManagerForm::RefreshVesselLookup()
{
    // The vessels are filtered in memory by the employer's code: nothing is pasted into SQL.
    VesselLookup->Filter(CompanyLookup->Code());
}

int TReportManagerForm::ConvertrgDivisionIndexToDivisionNumber() const
{
    return DivisionNumberOfRow(rgDivision->ItemIndex());
}

// Sets the periods to the last complete quarter, month and year, given by their final day, and the
// cut-off date to 1 January of this year.
void TReportManagerForm::setDefaultPeriods()
{
    const QDate now = today();
    // Integer division finds the first month of the current quarter: for August, (8 - 1) / 3 * 3 +
    // 1 = 7, so 1 July. One day less is 30 June, the end of the previous quarter. In January to
    // March it becomes 31 December of the year before.
    const QDate quarterStart(now.year(), (now.month() - 1) / 3 * 3 + 1, 1);
    QuarterSpin->SetDate(TDateTime::fromDate(quarterStart.addDays(-1)));
    // Stepping back from the first of the month gives the right last day for any month length,
    // leap years included.
    MonthSpin->SetDate(TDateTime::fromDate(QDate(now.year(), now.month(), 1).addDays(-1)));
    YearSpin->SetDate(TDateTime::fromDate(QDate(now.year() - 1, 12, 31)));
    FSYearSpin->SetDate(TDateTime::fromDate(QDate(now.year() - 1, 12, 31)));
    setPicker(CutOffDate, QDate(now.year(), 1, 1));
}

bool TReportManagerForm::SinglePortUser() const
{
    // True for an offshore user with at most one authorized division. FormCreate then hides the
    // payment port panel, and without a main form the answer is false.
    return MainForm && MainForm->OffshoreUser() && AuthorizedDivisions.Count() <= 1;
}

QString TReportManagerForm::UserPort() const
{
    return MainForm ? MainForm->UserPort : QString();
}

// The tests run in a fixed order and the first match wins, so a user who passes several counts as
// offshore. Without a main form there is no restriction by division.
TReportManagerForm::TDivisionUser TReportManagerForm::DivisionUser() const
{
    if (!MainForm)
        return duNone;
    if (MainForm->OffshoreUser())
        return duOffshore;
    if (MainForm->BrevalleUser())
        return duBrevalle;
    if (MainForm->FVOXUser())
        return duFvox;
    return duNone;
}

bool TReportManagerForm::EditAllowed() const
{
    if (!AppDB)
        return false;
    // Either the role or the user ID is enough, and both are compared without regard to case.
    // Without a database object, editing is refused.
    return AppDB->GetCurrentRole().trimmed().compare(QLatin1String("SUPER_ADMIN"),
                                                     Qt::CaseInsensitive) == 0 ||
           AppDB->GetCurrentUserID().compare(custmain::SysdbaUser, Qt::CaseInsensitive) == 0;
}

bool TReportManagerForm::ShowEditButton()
{
    return EditAllowed();
}

// The order matters: look-ups are opened before any code is set, because a code cannot be found in
// an empty list, and the visibility rules are applied last. The two labels must exist before
// FormShow, where loadSavedSettings writes into them.
void TReportManagerForm::FormCreate()
{
    TCustomReportManagerForm::FormCreate();
    // Saved settings of the Offshore reports, kept out of sight.
    InvisiblePortLabel = new TLabel(this);
    InvisiblePortLabel->setObjectName(QStringLiteral("InvisiblePortLabel"));
    InvisiblePortLabel->SetVisible(false);
    InvisibleBookLabel = new TLabel(this);
    InvisibleBookLabel->setObjectName(QStringLiteral("InvisibleBookLabel"));
    // The book used until a saved one replaces it.
    InvisibleBookLabel->SetCaption(QStringLiteral("OTB"));
    InvisibleBookLabel->SetVisible(false);
    openLookups();
    // openLookups has already selected the first type; this replaces it with MEMBER, or with
    // nothing if the starting division has no such type.
    MemberTypeLookup->SetCode(QStringLiteral("MEMBER"));
    setDefaultPeriods();
    PaymentPortPanel->SetVisible(!SinglePortUser());
    // isHidden reports only whether the panel itself was hidden. isVisible would be false here
    // even for a permitted panel, as long as its window or page is not on screen.
    if (!PaymentPortPanel->isHidden())
        PaymentPortLookup->SetCode(UserPort());
    reportSelectionChanged();
}

void TReportManagerForm::FormShow()
{
    TCustomReportManagerForm::FormShow();
    // Must come before the book is selected below, since it puts the saved book code into the
    // label that line reads.
    loadSavedSettings();
    // The settings pages' tabs stay hidden: the generic window hides the dialog control's tab
    // bar, and the report list shows the page bound to a report.
    BookLookup->SetCode(InvisibleBookLabel->Caption());
    ShippingPortLookup->SetCode(UserPort());
    const QDate now = today();
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, and the remainder turns Sunday into 0. A
    // Wednesday goes back 3 days and a Sunday stays put, so the payment range runs from Sunday to
    // Saturday of the current week.
    const QDate weekStart = now.addDays(-(now.dayOfWeek() % 7));
    setPicker(PaymentStartDate, weekStart);
    setPicker(PaymentEndDate, weekStart.addDays(6));
    setPicker(AssignStartDate, QDate(now.year(), now.month(), 1));
    setPicker(AssignEndDate, now);
    applyDivisionUser();
    const bool edit = EditAllowed();
    // Comes after applyDivisionUser, which hides this button for division users, so the editing
    // right has the last word on whether it shows.
    EditButton->SetVisible(edit);
    if (TMenuItem *item = ReportPopup->findChild<TMenuItem *>(QStringLiteral("EditReport1")))
        item->SetVisible(edit);
}

// Leaves a user with a division only that division's report group and hides the row of buttons.
// For duNone nothing changes. Groups without a tab sheet are passed over.
void TReportManagerForm::applyDivisionUser()
{
    const TDivisionUser user = DivisionUser();
    if (user == duNone)
        return;
    TTabSheet *own = nullptr;
    for (int i = 0; i < zbvReportControl1->GroupCount(); ++i) {
        TzbvReportGroupItem *group = zbvReportControl1->Groups(i);
        if (!group->TabSheet())
            continue;
        // The offshore group is recognized by its name but the other two by their captions, so
        // rewording either of those captions would hide the group from its own users.
        const bool mine = (user == duOffshore && group->Name() == QLatin1String("OffshoreGroup")) ||
                          (user == duBrevalle && group->Caption() == QLatin1String("Brevalle")) ||
                          (user == duFvox && group->Caption() == QLatin1String("Fvox"));
        group->TabSheet()->SetTabVisible(mine);
        if (mine)
            own = group->TabSheet();
    }
    // Stays null when no group matched; in that case the active page is left alone.
    if (own)
        zbvReportControl1->SetActivePage(own);
    for (TButton *b : {EmailButton, PDFButton, ListButton, SetupButton, EditButton, TextFileButton})
        b->SetVisible(false);
}

// Adjusts the controls to the selected report, which is recognized by its displayed name. With no
// report selected, the name is empty, no test matches and the special controls are hidden.
// Renaming a report in the list would break these matches.
void TReportManagerForm::reportSelectionChanged()
{
    TzbvReportListItem *item = GetCurrentReportItem();
    const QString caption = item ? item->Name() : QString();
    const bool fsDues = caption == QLatin1String("F/S Dues");
    for (QWidget *w :
         {static_cast<QWidget *>(MemberTypeLookup), static_cast<QWidget *>(MemberTypeLabel),
          static_cast<QWidget *>(cbAllMemberTypes), static_cast<QWidget *>(rgGroupBy)})
        w->setVisible(fsDues);
    cbOnlyKrq->SetVisible(caption.contains(QLatin1String("Monthly Finance")));
    // Both reports work on a quarter, but only F/S Dues offers the member type and grouping
    // handled above.
    const bool quarter = fsDues || caption == QLatin1String("F/S Init");
    QuarterSpin->setVisible(quarter);
    QuarterLabel->SetVisible(quarter);
    rgStartOf->SetVisible(quarter);
    YearLabel->SetVisible(false);
    FSYearSpin->setVisible(false);
    cbLimitKrq->SetVisible(quarter && rgDivision->ItemIndex() == 0);
}

// ------------------------------------------------------------------------------ set-up

EditionReportSettings TReportManagerForm::Settings() const
{
    EditionReportSettings s;
    s.DivisionRow = rgDivision->ItemIndex();
    s.QuarterDate = QuarterSpin->GetDate().toDate();
    s.StartOfQuarter = rgStartOf->ItemIndex() == 1;
    s.GroupByEmployer = rgGroupBy->ItemIndex() == 1;
    s.AllMemberTypes = cbAllMemberTypes->Checked();
    s.MemberType = MemberTypeLookup->Code();
    // Visibility travels separately from the tick, because a hidden box keeps its last state.
    // isHidden is used so that the value does not depend on which page is in front.
    s.LimitToKrqEmployeesVisible = !cbLimitKrq->isHidden();
    s.LimitToKrqEmployees = cbLimitKrq->Checked();
    s.MonthDate = MonthSpin->GetDate().toDate();
    s.OnlyKrqEmployees = cbOnlyKrq->Checked();
    s.YearDate = YearSpin->GetDate().toDate();
    s.DivisionPlusRow = rgDivisionPlus->ItemIndex();
    s.CountDetail = rgReportOutput->ItemIndex() == 1;
    s.ShippingPort = choice(rgShipPort, ShippingPortLookup);
    s.MembersOnly = cbMembersOnly->Checked();
    s.SortShippingByRegistrationDate = rbSortRegDate->Checked();
    s.ShippingList = rgShipList->ItemIndex() == 0   ? EditionReportSettings::ListOne
                     : rgShipList->ItemIndex() == 2 ? EditionReportSettings::ListCombo
                                                    : EditionReportSettings::ListAll;
    s.ShippingBook = BookLookup->Code();
    // Rating is tested first, then registration date; anything else means the assignment date,
    // which is also the starting choice.
    s.AssignmentSortBy = rbRatingSort->Checked()    ? EditionReportSettings::SortRating
                         : rbRegDateSort->Checked() ? EditionReportSettings::SortRegistrationDate
                                                    : EditionReportSettings::SortAssignmentDate;
    s.AssignmentStart = pickerDate(AssignStartDate);
    s.AssignmentEnd = pickerDate(AssignEndDate);
    s.AssignmentPort = choice(rgAssignPort, AssignPortLookup);
    s.AssignmentCompany = choice(rgCompany, CompanyLookup);
    s.AssignmentVessel = choice(rgVessel, VesselLookup);
    s.AssignmentRating = choice(rgRating, RatingLookup);
    s.AssignmentList = choice(rgList, ListLookup);
    s.AssignmentDetail = rgStyle->ItemIndex() == 1;
    s.PaymentStart = pickerDate(PaymentStartDate);
    s.PaymentEnd = pickerDate(PaymentEndDate);
    s.SortPaymentsByTransactionDate = rbSortTransDate->Checked();
    s.PaymentPortPanelShown = !PaymentPortPanel->isHidden();
    // Takes the displayed text, not the code. The two are equal because this look-up is opened
    // without a display column; giving it descriptions would change what the report receives.
    s.PaymentPort = {rgPayPort->ItemIndex() == 1, PaymentPortLookup->currentText()};
    s.UserPort = UserPort();
    s.PilotPort = PilotPortLookup->Code();
    s.RequestedSince = pickerDate(RequestedSinceDate);
    s.ProShippingPort = choice(rgProShipPort, ProShippingPortLookup);
    s.ProAssignmentPort = ProAssignPortLookup->Code();
    s.DateFrom = pickerDate(DateFromEdit);
    s.Employer = EmployerLookup->Code();
    return s;
}

// The settings can change which file stands for a report, so the name is translated first and the
// generic window then completes it. Settings are read afresh on each call.
QString TReportManagerForm::GetFullReportName(const QString &ReportFileName)
{
    return TCustomReportManagerForm::GetFullReportName(
        EditionReportName(ReportFileName, Settings()));
}

// Lets the generic window prepare the report, then applies this edition's settings according to
// the report type. If a required setting is absent, the user is taken to the control concerned and
// the exception carries on to the caller.
QString TReportManagerForm::SetupReport()
{
    const QString name = TCustomReportManagerForm::SetupReport();
    // Reduced to the bare file name in capitals, so the set-up functions can compare names without
    // regard to folder or case.
    const QString f = QFileInfo(name).fileName().toUpper();
    const EditionReportSettings settings = Settings();
    try {
        if (CurrentReportType == rtZorvan) {
            SetupZorvanReport(f, settings, *zorvViewer());
        } else if (CurrentReportType == rtReportBuilder && ppReport1) {
            const PackSetupResult result = SetupPackReport(f, settings, *ppReport1);
            // An empty text file name leaves the item's present one alone. The parameters, by
            // contrast, are replaced on each set-up.
            if (!result.TextFileName.isEmpty() && CurrentReportItem)
                CurrentReportItem->TextFileName = result.TextFileName;
            SuppliedParameters = result.Parameters;
        }
    } catch (const ERequiredSetting &e) {
        if (auto *control = findChild<QWidget *>(e.ControlName)) {
            // Climbs from the control to the sheet that holds it, since it may sit inside a panel,
            // as the payment port does. The page is brought forward before the focus is set, so
            // that the control is showing when it receives it.
            for (QWidget *w = control->parentWidget(); w; w = w->parentWidget())
                if (auto *sheet = qobject_cast<TTabSheet *>(w))
                    DialogPageControl->SetActivePage(sheet);
            control->setFocus();
        }
        // Rethrown so that the caller also learns the set-up failed; no report name is returned.
        throw;
    }
    return name;
}

// ------------------------------------------------------------------------------ saved settings

void TReportManagerForm::loadSavedSettings()
{
    TRegistry registry;
    // With no saved key, as on a first run, the values set when the form was built stay in force.
    if (!registry.OpenKeyReadOnly(SSettingsKey))
        return;
    // A value that is missing leaves its control as it was, so a newly added setting needs no
    // special handling for older saved data.
    const auto flag = [&registry](const char *Name, auto *Control) {
        if (registry.ValueExists(QLatin1String(Name)))
            Control->SetChecked(registry.ReadBool(QLatin1String(Name)));
    };
    // One handler covers the whole sequence. A value that fails to read ends the loading there:
    // those read before it stay applied, and those after it keep their defaults.
    try {
        flag("cbMembersOnly.Checked", cbMembersOnly);
        flag("rbAssignDateSort.Checked", rbAssignDateSort);
        flag("rbRatingSort.Checked", rbRatingSort);
        flag("rbRegDateSort.Checked", rbRegDateSort);
        flag("rbSortName.Checked", rbSortName);
        flag("rbSortRegDate.Checked", rbSortRegDate);
        if (registry.ValueExists(QStringLiteral("rgDivision.ItemIndex")))
            rgDivision->SetItemIndex(registry.ReadInteger(QStringLiteral("rgDivision.ItemIndex")));
        for (TLabel *label : {InvisibleBookLabel, InvisiblePortLabel}) {
            // Builds names such as InvisibleBookLabel.Caption from the object name. saveSettings
            // writes the same names as literals, so renaming a label would cut it off from its
            // saved value.
            const QString value = label->objectName() + QStringLiteral(".Caption");
            if (registry.ValueExists(value))
                label->SetCaption(registry.ReadString(value));
        }
    } catch (const Exception &) {
        // A damaged saved value leaves the defaults.
    }
}

void TReportManagerForm::saveSettings()
{
    TRegistry registry;
    // The second argument has the key created when it does not exist. If it cannot be opened, the
    // form closes without saving and without a message.
    if (!registry.OpenKey(SSettingsKey, true))
        return;
    registry.WriteBool(QStringLiteral("cbMembersOnly.Checked"), cbMembersOnly->Checked());
    registry.WriteBool(QStringLiteral("rbAssignDateSort.Checked"), rbAssignDateSort->Checked());
    registry.WriteBool(QStringLiteral("rbRatingSort.Checked"), rbRatingSort->Checked());
    registry.WriteBool(QStringLiteral("rbRegDateSort.Checked"), rbRegDateSort->Checked());
    registry.WriteBool(QStringLiteral("rbSortName.Checked"), rbSortName->Checked());
    registry.WriteBool(QStringLiteral("rbSortRegDate.Checked"), rbSortRegDate->Checked());
    registry.WriteInteger(QStringLiteral("rgDivision.ItemIndex"), rgDivision->ItemIndex());
    // With no book selected, the label keeps the code it was loaded with, so closing with a blank
    // look-up does not erase the remembered book.
    if (!BookLookup->Code().isEmpty())
        InvisibleBookLabel->SetCaption(BookLookup->Code());
    registry.WriteString(QStringLiteral("InvisibleBookLabel.Caption"),
                         InvisibleBookLabel->Caption());
    registry.WriteString(QStringLiteral("InvisiblePortLabel.Caption"),
                         InvisiblePortLabel->Caption());
}

void TReportManagerForm::FormClose(TCloseAction &Action)
{
    // Saved before the generic window handles the close, so the choices are stored whatever it
    // then decides about Action.
    saveSettings();
    TCustomReportManagerForm::FormClose(Action);
}
