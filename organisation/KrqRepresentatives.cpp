/*
 * Runs a dialog that, for one chosen division, lists its representatives above its jurisdictions
 * and assigns the current representative to the current jurisdiction. FormShow fills the division
 * list and picks the first entry; SelectDivision then sets the combo index and reloads both lists,
 * which read the division back from the combo. Adding a representative, changing one's member and
 * assigning go through RepresentativeStore, after which the list concerned is read again. Other
 * edits go through the representatives data set, while the jurisdictions sit in an in-memory set
 * that is only displayed. The m_loading flag keeps the combo's handlers quiet while code changes
 * the combo.
 */
#include "organisation/KrqRepresentatives.h"

#include "controls/zbvDBGrid.h"
#include "controls/zbvDBNav.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvClientDataSet.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/core/CustomForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "organisation/StewardConnection.h"
#include "organisation/core/KrqRepresentativeRules.h"
#include "platform/core/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QHeaderView>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTimer>

namespace rmsg = organisation::representative_messages;
using organisation::RepresentativeStore;

namespace {

// The outer join keeps a representative whose MEMBER row is missing; the name columns are then
// null. LoadRepresentatives binds ThisDivisionCode before each opening.
const QString representativeSQL = QStringLiteral(
    "SELECT R.MEMBER_TABLE_ID, R.DIVISION_CODE, R.TITLE, R.PHONE, R.EMAIL, R.POSITION_CODE, "
    "M.LAST_NAME_MIXED, M.FIRST_NAME_MIXED, M.MI, M.NICKNAME\n"
    "FROM VEKRQ_REPRESENTATIVE R\n"
    "LEFT OUTER JOIN MEMBER M ON M.MEMBER_TABLE_ID = R.MEMBER_TABLE_ID\n"
    "WHERE R.DIVISION_CODE = :ThisDivisionCode\n"
    "ORDER BY M.LAST_NAME_MIXED, M.FIRST_NAME_MIXED");
// Used as the column title and also as the text by which RepresentativeColours finds that column,
// so both uses have to stay the same string.
const QString assignedTitle = QStringLiteral("Assigned Krq Representative");

// Two columns of a read-only list: "display<TAB>code" items for a combo box.
QStringList representativeItems(const QString &sql, bool codeOnly)
{
    // The rows are only read, so the transaction is opened read-only; it lives as long as this
    // call, and the items are copies that outlast it.
    fb::Attachment &db = organisation::StewardUpdateAttachment();
    fb::TransactionOptions options;
    options.readOnly = true;
    fb::Transaction t(db, options);
    fb::Statement q(db, t, sql);
    fb::ResultSet r = q.openCursor();
    QStringList items;
    while (r.fetchNext()) {
        const QString code = r.asString(0).trimmed();
        const QString description = r.asString(1).trimmed();
        // Code "N" with description "North" gives "North   (N)", a tab and "N"; with codeOnly it
        // gives "N", a tab and "N". The part after the last tab is the code in both cases.
        items << (codeOnly ? code : description + QStringLiteral("   (") + code + u')') +
                     QLatin1Char('\t') + code;
    }
    return items;
}

// Collects the name parts of the data set's current row. A field the set lacks gives an empty
// text, and a missing or null MEMBER_TABLE_ID gives 0, so the caller needs no checks of its own.
organisation::RepresentativeName representativeName(TDataSet *DataSet)
{
    auto text = [DataSet](const char *name) {
        TField *field = DataSet->FindField(QLatin1String(name));
        return field ? field->AsString() : QString();
    };
    TField *key = DataSet->FindField(QStringLiteral("MEMBER_TABLE_ID"));
    return {key && !key->IsNull() ? key->AsInteger() : 0, text("LAST_NAME_MIXED"),
            text("FIRST_NAME_MIXED"), text("MI"), text("NICKNAME")};
}

TzbvDBNavigator *representativeNavigator(QWidget *parent, const char *name, TDataSource *source,
                                         TzbvButtonSet buttons)
{
    auto *navigator = new TzbvDBNavigator(parent);
    navigator->setObjectName(QLatin1String(name));
    navigator->SetDataSource(source);
    navigator->SetVisible(buttons);
    return navigator;
}

/// Cell colours with black text: the jurisdictions' unassigned rows yellow, the current row aqua;
/// in the representatives grid only the Name column, aqua on the current row, button face on the
/// others.
class RepresentativeColours : public QStyledItemDelegate
{
public:
    // The title must equal the header text of the column to watch, since the column is looked up
    // by it. The view becomes the delegate's parent and so deletes it.
    RepresentativeColours(QTableView *view, const QString &title, bool jurisdictions)
        : QStyledItemDelegate(view), m_view(view), m_title(title), m_jurisdictions(jurisdictions)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int column = titleColumn(index.model());
        // The current row comes from the view's current index, not from the selection. With no
        // current index its row is -1, which matches no cell.
        const bool current = index.row() == m_view->currentIndex().row();
        QColor colour;
        if (m_jurisdictions) {
            // The current row is tested first, so an unassigned jurisdiction turns from yellow to
            // aqua while the cursor is on it. The test for unassigned compares the displayed text
            // with the message, so the two must match exactly.
            if (current)
                colour = Qt::cyan;
            else if (column >= 0 &&
                     index.sibling(index.row(), column).data().toString() == rmsg::SNotAssigned)
                colour = Qt::yellow;
        } else if (index.column() == column) {
            colour = current ? QColor(Qt::cyan) : m_view->palette().color(QPalette::Button);
        }
        // No colour was chosen: the cell keeps its ordinary look, including the normal selection
        // highlight.
        if (!colour.isValid())
            return;
        // A selected cell would be painted with the style's highlight over the background brush,
        // so the flag is dropped before the colour is set.
        option->state &= ~QStyle::State_Selected;
        option->backgroundBrush = colour;
        option->palette.setColor(QPalette::Text, Qt::black);
    }

private:
    // Looks the column up by its header text on every call, so the order of the grid's columns
    // does not matter. The result is -1 when no header matches, and then neither the yellow nor
    // the Name colouring applies.
    int titleColumn(const QAbstractItemModel *model) const
    {
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == m_title)
                return c;
        return -1;
    }
    QTableView *m_view;
    QString m_title;
    bool m_jurisdictions;
};

} // namespace

// Builds the data sets, controls and handlers but reads nothing from the database; the lists are
// filled in FormShow.
TKrqRepresentativesDlg::TKrqRepresentativesDlg(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("KrqRepresentativesDlg"));
    SetCaption(QStringLiteral("Krq Representatives and Jurisdictions"));
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(900);
    SetClientHeight(560);

    KrqRepresentativeSDS = new TzbvSQLDataSet(this);
    KrqRepresentativeSDS->setObjectName(QStringLiteral("KrqRepresentativeSDS"));
    KrqRepresentativeSDS->SetDatabaseName(framework::MainDatabaseName);
    KrqRepresentativeSDS->SQL().SetText(representativeSQL);
    KrqRepresentativeSDS->TableList().Add(QStringLiteral("VEKRQ_REPRESENTATIVE"));
    // MEMBER is joined just to supply the names and is marked as ignored, unlike
    // VEKRQ_REPRESENTATIVE, which holds the rows edited here.
    KrqRepresentativeSDS->TableList().Add(QStringLiteral("MEMBER"))->SetIgnoreTable(true);
    auto *calcName = new TStringField(KrqRepresentativeSDS);
    calcName->setObjectName(QStringLiteral("KrqRepresentativeSDSCALC_NAME"));
    calcName->SetFieldName(QStringLiteral("CALC_NAME"));
    calcName->SetSize(82);
    calcName->SetFieldKind(fkCalculated);
    calcName->SetDataSet(KrqRepresentativeSDS);
    // The name is composed from the row's own name columns whenever the data set recalculates, so
    // it is not part of the statement. Its size of 82 equals that of CALC_ASSIGNED in the
    // jurisdiction list.
    KrqRepresentativeSDS->OnCalcFields = [](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("CALC_NAME"))
            ->SetAsString(organisation::RepresentativeCalcName(representativeName(DataSet)));
    };
    // A new representative comes from the member search, written at once; the search runs once
    // the grid's insert is over, since nothing may be raised through the navigator.
    KrqRepresentativeSDS->AfterInsert = [this](TDataSet *) {
        // The dialog is the timer's context object, so a call still pending when the dialog is
        // destroyed is dropped instead of running on a dead object.
        QTimer::singleShot(0, this,
                           [this] { RunGuarded(this, [this] { InsertRepresentative(); }); });
    };
    KrqRepresentativeDS = new TDataSource(this);
    KrqRepresentativeDS->setObjectName(QStringLiteral("KrqRepresentativeDS"));
    KrqRepresentativeDS->SetDataSet(KrqRepresentativeSDS);

    JurisdictionCDS = new TzbvClientDataSet(this);
    JurisdictionCDS->setObjectName(QStringLiteral("JurisdictionCDS"));
    JurisdictionCDS->FieldDefs().Add(QStringLiteral("JURISDICTION"), ftString, 50);
    JurisdictionCDS->FieldDefs().Add(QStringLiteral("CALC_ASSIGNED"), ftString, 82);
    JurisdictionCDS->FieldDefs().Add(QStringLiteral("JURISDICTION_CODE"), ftString, 35);
    JurisdictionCDS->FieldDefs().Add(QStringLiteral("MEMBER_TABLE_ID"), ftInteger, 0);
    // The fields come into being here from the definitions above, so the labels and visibility can
    // only be set afterwards.
    JurisdictionCDS->CreateDataSet();
    JurisdictionCDS->FieldByName(QStringLiteral("JURISDICTION"))
        ->SetDisplayLabel(QStringLiteral("Jurisdiction"));
    JurisdictionCDS->FieldByName(QStringLiteral("CALC_ASSIGNED"))->SetDisplayLabel(assignedTitle);
    // Hidden from the user but needed: AssignBtnClick reads the code of the current row to know
    // which jurisdiction to write.
    JurisdictionCDS->FieldByName(QStringLiteral("JURISDICTION_CODE"))->SetVisible(false);
    JurisdictionCDS->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetVisible(false);
    JurisdictionDS = new TDataSource(this);
    JurisdictionDS->setObjectName(QStringLiteral("JurisdictionDS"));
    JurisdictionDS->SetDataSet(JurisdictionCDS);

    auto *top = new TPanel(this);
    top->setObjectName(QStringLiteral("DivisionPanel"));
    top->SetAlign(alTop);
    top->SetHeight(40);
    top->SetBevelOuter(bvNone);
    auto *divisionLabel = new TLabel(top);
    divisionLabel->setObjectName(QStringLiteral("DivisionLabel"));
    divisionLabel->SetCaption(QStringLiteral("Division"));
    divisionLabel->SetBounds(8, 12, 60, 18);
    DivisionCombo = new TComboBox(top);
    DivisionCombo->setObjectName(QStringLiteral("DivisionCombo"));
    DivisionCombo->SetBounds(70, 8, 300, 23);

    auto *representatives = new TPanel(this);
    representatives->setObjectName(QStringLiteral("RepresentativePanel"));
    representatives->SetAlign(alTop);
    representatives->SetHeight(230);
    representatives->SetBevelOuter(bvNone);
    RepresentativeNavigator = representativeNavigator(
        representatives, "RepresentativeNavigator", KrqRepresentativeDS,
        {nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbPost, nbCancel});
    RepresentativeNavigator->SetBounds(8, 4, 240, 26);
    auto *positionLabel = new TLabel(representatives);
    positionLabel->setObjectName(QStringLiteral("PositionLabel"));
    positionLabel->SetCaption(QStringLiteral("Position"));
    positionLabel->SetBounds(270, 8, 60, 18);
    PositionCombo = new TDBComboBox(representatives);
    PositionCombo->setObjectName(QStringLiteral("PositionCombo"));
    PositionCombo->SetDataSource(KrqRepresentativeDS);
    PositionCombo->SetDataField(QStringLiteral("POSITION_CODE"));
    PositionCombo->SetBounds(330, 4, 260, 23);
    RepresentativeGrid = new TzbvDBGrid(representatives);
    RepresentativeGrid->setObjectName(QStringLiteral("RepresentativeGrid"));
    RepresentativeGrid->SetBounds(8, 34, 884, 190);
    RepresentativeGrid->SetDataSource(KrqRepresentativeDS);
    // Each entry is field name, width and title, separated by tabs. The title "Name" is also what
    // the delegate set below searches for.
    RepresentativeGrid->SetSelected(
        {QStringLiteral("CALC_NAME\t30\tName"), QStringLiteral("TITLE\t24\tTitle"),
         QStringLiteral("POSITION_CODE\t14\tPosition"), QStringLiteral("PHONE\t16\tOffice Phone"),
         QStringLiteral("EMAIL\t28\tE-Mail")});
    RepresentativeGrid->setItemDelegate(
        new RepresentativeColours(RepresentativeGrid, QStringLiteral("Name"), false));

    auto *buttons = new TPanel(this);
    buttons->setObjectName(QStringLiteral("ButtonPanel"));
    buttons->SetAlign(alBottom);
    buttons->SetHeight(44);
    buttons->SetBevelOuter(bvNone);
    AssignBtn = new TButton(buttons);
    AssignBtn->setObjectName(QStringLiteral("AssignBtn"));
    AssignBtn->SetCaption(QStringLiteral("Assign"));
    AssignBtn->SetHint(
        QStringLiteral("Assign currently highlited Representative to this Jurisdiction"));
    // As the default button, Assign also answers the Enter key.
    AssignBtn->setDefault(true);
    AssignBtn->SetBounds(8, 8, 90, 27);
    CloseBtn = new TButton(buttons);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->SetCaption(QStringLiteral("Close"));
    CloseBtn->SetBounds(802, 8, 90, 27);

    auto *jurisdictionBar = new TPanel(this);
    jurisdictionBar->setObjectName(QStringLiteral("JurisdictionPanel"));
    jurisdictionBar->SetAlign(alTop);
    jurisdictionBar->SetHeight(32);
    jurisdictionBar->SetBevelOuter(bvNone);
    // Only movement buttons are offered, as this list is a display copy and changes are made
    // through Assign.
    JurisdictionNavigator =
        representativeNavigator(jurisdictionBar, "JurisdictionNavigator", JurisdictionDS,
                                {nbFirst, nbPrior, nbNext, nbLast});
    JurisdictionNavigator->SetBounds(8, 2, 120, 26);
    JurisdictionGrid = new TzbvDBGrid(this);
    JurisdictionGrid->setObjectName(QStringLiteral("JurisdictionGrid"));
    JurisdictionGrid->SetAlign(alClient);
    JurisdictionGrid->SetReadOnly(true);
    JurisdictionGrid->SetDataSource(JurisdictionDS);
    JurisdictionGrid->SetHint(QStringLiteral(
        "Press \"Assign\" to assign currently highlited Representative to this Jurisdiction"));
    JurisdictionGrid->SetSelected({QStringLiteral("JURISDICTION\t40\tJurisdiction"),
                                   QStringLiteral("CALC_ASSIGNED\t40\t") + assignedTitle});
    JurisdictionGrid->setItemDelegate(
        new RepresentativeColours(JurisdictionGrid, assignedTitle, true));

    JurisdictionPopupMenu = new TPopupMenu(this);
    JurisdictionPopupMenu->setObjectName(QStringLiteral("JurisdictionPopupMenu"));
    AssignHighlitedRepresentative1 =
        NewItem(this, QStringLiteral("Assign Highlited Representative"),
                QStringLiteral("AssignHighlitedRepresentative1"),
                [this](TObject *Sender) { AssignBtnClick(Sender); });
    JurisdictionPopupMenu->Items()->Add(AssignHighlitedRepresentative1);
    JurisdictionGrid->SetPopupMenu(JurisdictionPopupMenu);

    AssignBtn->OnClick = [this](TObject *Sender) { AssignBtnClick(Sender); };
    // The cancel result undoes nothing: each assignment was already handed to the store when
    // Assign was pressed.
    CloseBtn->OnClick = [this](TObject *) { SetModalResult(mrCancel); };
    // Closing the list and selecting an item share one handler, so a choice made without dropping
    // the list down reloads too. The flag stops index changes made by SelectDivision or FormShow
    // from starting another reload.
    DivisionCombo->OnCloseUp = [this](TObject *) {
        if (!m_loading)
            SelectDivision(DivisionCode());
    };
    DivisionCombo->OnSelect = DivisionCombo->OnCloseUp;
    // Only a double click in the Name column opens the member search; the other columns are left
    // to the grid's own editing.
    RepresentativeGrid->OnDblClick = [this](TObject *) {
        TField *field = RepresentativeGrid->SelectedField();
        if (field && field->FieldName() == QLatin1String("CALC_NAME"))
            NameButtonClick();
    };
    // Runs at each reopening, since LoadRepresentatives closes and opens the set: the calculated
    // name is locked again and the Assign controls follow the new row count.
    KrqRepresentativeSDS->AfterOpen = [this](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("CALC_NAME"))->SetReadOnly(true);
        updateAssign();
    };
    KrqRepresentativeSDS->AfterDelete = [this](TDataSet *) { updateAssign(); };
    // The delegate colours by current row, so when that row changes both the old and the new row
    // need painting; the whole viewport is updated. A view given another model gets a new
    // selection model, so these connections belong after the grids have their data sources.
    connect(JurisdictionGrid->selectionModel(), &QItemSelectionModel::currentRowChanged,
            JurisdictionGrid->viewport(), qOverload<>(&QWidget::update));
    connect(RepresentativeGrid->selectionModel(), &QItemSelectionModel::currentRowChanged,
            RepresentativeGrid->viewport(), qOverload<>(&QWidget::update));
}

// The handlers capture this dialog and reach its buttons, so they are removed before closing the
// data sets and before the base class destroys the child objects.
TKrqRepresentativesDlg::~TKrqRepresentativesDlg()
{
    KrqRepresentativeSDS->AfterInsert = {};
    KrqRepresentativeSDS->AfterOpen = {};
    KrqRepresentativeSDS->AfterDelete = {};
    KrqRepresentativeSDS->Close();
    JurisdictionCDS->Close();
}

void TKrqRepresentativesDlg::FormShow()
{
    TForm::FormShow();
    {
        // Covers filling both combo boxes, and is restored even if a query throws.
        QScopedValueRollback<bool> loading(m_loading, true);
        const QStringList divisions = representativeItems(
            QStringLiteral("select MEMBER_DIVISION_CODE, DIVISION_DESCRIPTION from "
                           "MEMBER_DIVISION_CODE order by MEMBER_DIVISION_CODE"),
            false);
        // Kept parallel to the combo's items: position n in one is position n in the other.
        // DivisionCode relies on this.
        m_divisionCodes.clear();
        QStringList shown;
        for (const QString &item : divisions) {
            // Splits the item at the tab: "North   (N)" is shown and "N" goes into the code list.
            shown << item.section(QLatin1Char('\t'), 0, 0);
            m_divisionCodes << item.section(QLatin1Char('\t'), 1);
        }
        DivisionCombo->SetItems(shown);
        PositionCombo->SetItems(representativeItems(
            QStringLiteral("select TITLE_POSITION_CODE, DESCRIPTION from OFFICE_TITLE order by "
                           "TITLE_POSITION_CODE"),
            true));
        // The items hold a shown text and a stored value; with codeOnly set both halves are the
        // code, so the user sees just what POSITION_CODE holds.
        PositionCombo->SetMapList(true);
    }
    // With no divisions this passes an empty code, which selects nothing and loads both lists for
    // an empty division.
    SelectDivision(m_divisionCodes.value(0));
}

QString TKrqRepresentativesDlg::DivisionCode() const
{
    // With no item chosen the index is -1, and value() then returns an empty string instead of
    // failing.
    return m_divisionCodes.value(DivisionCombo->ItemIndex());
}

// The combo index is set before the two loads because both take the division from DivisionCode. A
// code not in the list gives index -1, hence an empty division.
void TKrqRepresentativesDlg::SelectDivision(const QString &Code)
{
    {
        QScopedValueRollback<bool> loading(m_loading, true);
        DivisionCombo->SetItemIndex(int(m_divisionCodes.indexOf(Code)));
    }
    LoadRepresentatives();
    LoadJurisdictions();
}

void TKrqRepresentativesDlg::LoadRepresentatives()
{
    // The parameter takes effect at the next opening, so the set is closed first. Reopening also
    // loses the position, which is why callers that added or changed a row locate it afterwards.
    KrqRepresentativeSDS->Close();
    KrqRepresentativeSDS->QueryParams()
        .ParamByName(QStringLiteral("ThisDivisionCode"))
        .SetAsString(DivisionCode());
    KrqRepresentativeSDS->Open();
}

void TKrqRepresentativesDlg::LoadJurisdictions()
{
    // Remembers the position by row number, so that the list stays where it was after an
    // assignment in the same division.
    const int row = JurisdictionCDS->Active() ? JurisdictionCDS->RecNo() : 0;
    JurisdictionCDS->DisableControls();
    JurisdictionCDS->EmptyDataSet();
    for (const organisation::JurisdictionRow &jurisdiction :
         RepresentativeStore(organisation::StewardUpdateAttachment())
             .Jurisdictions(DivisionCode())) {
        JurisdictionCDS->Append();
        JurisdictionCDS->FieldByName(QStringLiteral("JURISDICTION"))
            ->SetAsString(jurisdiction.Description);
        JurisdictionCDS->FieldByName(QStringLiteral("CALC_ASSIGNED"))
            ->SetAsString(organisation::JurisdictionCalcAssigned(jurisdiction.Representative));
        JurisdictionCDS->FieldByName(QStringLiteral("JURISDICTION_CODE"))
            ->SetAsString(jurisdiction.Code);
        JurisdictionCDS->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))
            ->SetAsInteger(jurisdiction.Representative.MemberTableId);
        JurisdictionCDS->Post();
    }
    // The list is only shown: nothing of it waits to be saved.
    JurisdictionCDS->MergeChangeLog();
    JurisdictionCDS->First();
    // Row 1 is already current after First. If row 5 was current and the new list has 3 rows, the
    // cursor stays on row 1; with 8 rows it returns to row 5, even for another division.
    if (row > 1 && row <= JurisdictionCDS->RecordCount())
        JurisdictionCDS->SetRecNo(row);
    JurisdictionCDS->EnableControls();
}

bool TKrqRepresentativesDlg::HasRepresentatives() const
{
    // A closed set counts as having no representatives, and is not asked whether it is empty.
    return KrqRepresentativeSDS->Active() && !KrqRepresentativeSDS->IsEmpty();
}

// Hides the button and the menu item together when there is nobody to assign; called after each
// opening and each deletion.
void TKrqRepresentativesDlg::updateAssign()
{
    const bool any = HasRepresentatives();
    AssignBtn->setVisible(any);
    AssignHighlitedRepresentative1->SetVisible(any);
}

void TKrqRepresentativesDlg::AssignBtnClick(TObject *)
{
    // Repeats the test behind the controls' visibility, so that a call arriving with an empty list
    // ends in a message before any field is read.
    if (!HasRepresentatives())
        throw Exception(rmsg::SNoRepresentatives);
    const organisation::JurisdictionList list = organisation::JurisdictionListFor(DivisionCode());
    if (list.Kind == organisation::JurisdictionKind::None)
        return;
    // An empty jurisdiction list is accepted only for the division-wide kind, which is then
    // assigned with an empty code. For other kinds there is no row to assign to, and the click
    // does nothing.
    QString code;
    if (!JurisdictionCDS->IsEmpty())
        code = JurisdictionCDS->FieldByName(QStringLiteral("JURISDICTION_CODE"))->AsString();
    else if (list.Kind != organisation::JurisdictionKind::DivisionWide)
        return;
    // A pending edit or insert is posted before the member id is read, so the id comes from a
    // stored row.
    if (KrqRepresentativeSDS->IsEditing())
        KrqRepresentativeSDS->Post();
    const int member =
        KrqRepresentativeSDS->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger();
    RepresentativeStore(organisation::StewardUpdateAttachment())
        .Assign(DivisionCode(), list.Kind, code, member);
    LoadJurisdictions();
}

// Returns the chosen member's id, or 0 when the search ends without a selection. If the
// ChooseMember callback is set, it answers instead and no dialog is shown.
int TKrqRepresentativesDlg::chooseMember()
{
    if (ChooseMember)
        return ChooseMember();
    int member = 0;
    TzbvDBLookupDlg search(this);
    search.SetSearchFormType(sfMember);
    search.SetDialogType(dtModal);
    search.SetSearchAction(saDoNothing);
    search.SetDefaultMatchType(dmtBeginning);
    // The handler writes to a local by reference; this holds because member is declared before the
    // dialog and so outlives it.
    search.OnAfterRecordSelection = [&member](TzbvDBLookupDlg *, TDataSet *result) {
        if (TField *f = result->FindField(QStringLiteral("MEMBER_TABLE_ID")))
            member = f->AsInteger();
    };
    search.Execute();
    return member;
}

void TKrqRepresentativesDlg::InsertRepresentative()
{
    // The blank row the grid inserted is dropped before the search: the store writes the real row,
    // and a search given up leaves nothing half entered.
    if (KrqRepresentativeSDS->State() == dsInsert)
        KrqRepresentativeSDS->Cancel();
    const int member = chooseMember();
    if (member <= 0)
        return;
    RepresentativeStore(organisation::StewardUpdateAttachment())
        .AddRepresentative(member, DivisionCode());
    // The store wrote the row behind the data set's back, so the list has to be read again before
    // the new member can be located.
    LoadRepresentatives();
    KrqRepresentativeSDS->Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(member));
}

void TKrqRepresentativesDlg::NameButtonClick()
{
    // With an empty list there is no row whose member could be changed, so the double click adds a
    // representative instead.
    if (!HasRepresentatives()) {
        InsertRepresentative();
        return;
    }
    const int member = chooseMember();
    if (member <= 0)
        return;
    // Changes typed in the row are posted first, because the reload below closes the data set.
    // This comes after the search, so giving up the search leaves the edit open.
    if (KrqRepresentativeSDS->State() == dsEdit)
        KrqRepresentativeSDS->Post();
    // The present id tells the store which representative to change, so it must be read before the
    // list is reloaded.
    const int current =
        KrqRepresentativeSDS->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger();
    RepresentativeStore(organisation::StewardUpdateAttachment())
        .ChangeRepresentativeMember(current, member);
    LoadRepresentatives();
    KrqRepresentativeSDS->Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(member));
}
