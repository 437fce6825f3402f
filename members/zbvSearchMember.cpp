/*
 * Builds the member search dialog on top of a generic one, adding division, FVOX ID, email and
 * active-only criteria, and registers the member search forms. The constructor sets up the query,
 * grid and controls; FormCreate opens the division list, FormShow restores saved settings once,
 * and hiding the form stores them. A search click turns the radio choice into the base class's
 * settings before the base runs the search. The grid's delegate calls back into the form for row
 * colours. AuthorizedDivisions is shared: the registered loader fills it, and the division combo's
 * filter reads it.
 */
#include "members/zbvSearchMember.h"

#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvQuery.h"
#include "framework/SearchFormReg.h"
#include "framework/core/GenutilSql.h"
#include "framework/csPropertySaver.h"
#include "members/core/DivisionAuth.h"
#include "members/zbvMemberCommitteeSearch.h"
#include "members/zbvZorvanMemberGenericSearch.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QStyledItemDelegate>

using namespace membersearch_messages;

namespace {

/// Paints the result rows in the colours the form gives them.
class MemberRowDelegate : public QStyledItemDelegate
{
public:
    // The form is also the delegate's QObject parent, so it deletes the delegate and m_form stays
    // valid while the delegate is in use.
    explicit MemberRowDelegate(TzbvMemberSearchForm *form) : QStyledItemDelegate(form), m_form(form)
    {
    }

protected:
    // Runs for each cell about to be painted, so RowColors is called once per cell rather than
    // once per row; keep that path cheap.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills the option from the model and would overwrite colours set earlier,
        // so it has to come first.
        QStyledItemDelegate::initStyleOption(option, index);
        const TSearchRowColors colors = m_form->RowColors(index.row());
        if (colors.Background != clNone) {
            option->backgroundBrush = QBrush(ColorToQColor(colors.Background));
            // Highlight gets the same colour so that a row which stays selected is filled with the
            // form's colour instead of the style's.
            option->palette.setColor(QPalette::Highlight, ColorToQColor(colors.Background));
        }
        // A row painted in its own background is not drawn selected.
        if (colors.Background != clNone && colors.Background != clHighlight)
            option->state &= ~QStyle::State_Selected;
        // Both text roles get the font colour, so the text looks the same whether or not the cell
        // keeps its selected state.
        option->palette.setColor(QPalette::Text, ColorToQColor(colors.Font));
        option->palette.setColor(QPalette::HighlightedText, ColorToQColor(colors.Font));
    }

private:
    TzbvMemberSearchForm *m_form;
};

} // namespace

// Also runs as the base part of the committee form, which afterwards replaces the caption, SQL and
// column list set here.
TzbvMemberSearchForm::TzbvMemberSearchForm(QWidget *AOwner) : TYvqKrqMemberSearchForm(AOwner)
{
    // The last PropertySaver item below starts with this same name; change both together.
    setObjectName(QStringLiteral("zbvMemberSearchForm"));
    SetCaption(SMemberSearchForm);
    LocalSearchQuery->SQL().SetText(QStringLiteral(
        "Select MEMBER_ID, LAST_NAME, FIRST_NAME, NICKNAME, MI, MEMBER_STATUS_CODE, "
        "MEMBER_TYPE_CODE, MEMBER_DIVISION_CODE, MEMBER_TABLE_ID, NAME_SUFFIX, CITY, "
        "INACTIVE_RECORD, HOME_PHONE, HOME_MOBILE_PHONE, LAST_NAME_MIXED, FIRST_NAME_MIXED, "
        "FVOX_MEMBER_ID, HOME_E_MAIL, CARD_NUMBER\nFROM MEMBER"));
    // Each entry holds field name, width and title separated by tabs: "CITY\t14\tCity" shows CITY
    // 14 wide under the title City.
    zbvdbGrid1->SetSelected(
        {QStringLiteral("MEMBER_TABLE_ID\t8\tMember No"), QStringLiteral("MEMBER_ID\t11\tSSN"),
         QStringLiteral("LAST_NAME\t15\tLast"), QStringLiteral("NAME_SUFFIX\t5\tSufx"),
         QStringLiteral("FIRST_NAME\t13\tFirst"), QStringLiteral("MI\t4\tINIT"),
         QStringLiteral("HOME_PHONE\t13\tHome Phone"),
         QStringLiteral("CITY\t14\tCity"), QStringLiteral("HOME_MOBILE_PHONE\t15\tCell Phone"),
         QStringLiteral("MEMBER_DIVISION_CODE\t8\tDivision"),
         QStringLiteral("MEMBER_TYPE_CODE\t8\tMbr Code"),
         QStringLiteral("MEMBER_STATUS_CODE\t6\tStatus"),
         QStringLiteral("FVOX_MEMBER_ID\t10\tFVOX ID"), QStringLiteral("HOME_E_MAIL\t15\tE-Mail")});
    zbvdbGrid1->setItemDelegate(new MemberRowDelegate(this));
    PhoneEdit->SetMaxLength(8);
    // Room for the seven rows of search fields above the quick search.
    SearchAndButtonPanel->SetHeight(300);

    DivisionLookupQuery = new TzbvQuery(this);
    DivisionLookupQuery->setObjectName(QStringLiteral("DivisionLookupQuery"));
    DivisionLookupQuery->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    DivisionLookupQuery->SQL().SetText(
        QStringLiteral("SELECT * FROM MEMBER_DIVISION_CODE\nORDER BY MEMBER_DIVISION_CODE"));
    // The filter is attached here, before FormCreate opens the query, so the combo's list is
    // limited from the start.
    DivisionLookupQuery->OnFilterRecord = [this](TDataSet *DataSet, bool &Accept) {
        MemberDivisionLookupFilterRecord(DataSet, Accept);
    };
    DivisionLookupQuery->SetFiltered(true);
    DivisionLookupSource = new TDataSource(this);
    DivisionLookupSource->setObjectName(QStringLiteral("DivisionLookupSource"));
    DivisionLookupSource->SetDataSet(DivisionLookupQuery);

    DivisionLabel = new TLabel(SearchGroupBox);
    DivisionLabel->setObjectName(QStringLiteral("DivisionLabel"));
    DivisionLabel->SetCaption(QStringLiteral("Division"));
    DivisionLabel->SetBounds(8, 135, 100, 16);
    MemberDivisionLookupCombo = new TDBLookupComboBox(SearchGroupBox);
    MemberDivisionLookupCombo->setObjectName(QStringLiteral("MemberDivisionLookupCombo"));
    // Two data sources meet in this combo: the list shows DIVISION_DESCRIPTION from the lookup
    // query, while the chosen row's MEMBER_DIVISION_CODE goes to the search record as the
    // criterion.
    MemberDivisionLookupCombo->SetDataSource(LocalSearchDataSource);
    MemberDivisionLookupCombo->SetDataField(QStringLiteral("MEMBER_DIVISION_CODE"));
    MemberDivisionLookupCombo->SetListSource(DivisionLookupSource);
    MemberDivisionLookupCombo->SetKeyField(QStringLiteral("MEMBER_DIVISION_CODE"));
    MemberDivisionLookupCombo->SetListField(QStringLiteral("DIVISION_DESCRIPTION"));
    MemberDivisionLookupCombo->setEditable(false);
    MemberDivisionLookupCombo->SetBounds(112, 132, 170, 23);

    FVOXEdit = addSearchEdit("FVOXLabel", "FVOX Member ID", "FVOXEdit", "FVOX_MEMBER_ID", 8, 160,
                             100, &FVOXLabel);
    EmailEdit =
        addSearchEdit("EmailLabel", "Email", "EmailEdit", "HOME_E_MAIL", 8, 188, 170, &EmailLabel);
    EmailEdit->SetMaxLength(64);

    rgSearchType = new TRadioGroup(SearchGroupBox);
    rgSearchType->setObjectName(QStringLiteral("rgSearchType"));
    rgSearchType->SetCaption(QStringLiteral("Include In Search"));
    rgSearchType->SetItems({QStringLiteral("All"), QStringLiteral("Active Only")});
    // Index 0 is All, and SearchBtnClick tests for that number, so the order of the items matters.
    rgSearchType->SetItemIndex(0);
    rgSearchType->SetBounds(300, 124, 150, 64);
    InvisibleStayOpenCBX = new TCheckBox(SearchGroupBox);
    InvisibleStayOpenCBX->setObjectName(QStringLiteral("InvisibleStayOpenCBX"));
    InvisibleStayOpenCBX->SetVisible(false);
    // The radio group decides whether inactive members are searched.
    SearchAllCBX->SetVisible(false);

    PropertySaver = new TNoSecurityPropertySaver(this);
    PropertySaver->setObjectName(QStringLiteral("PropertySaver"));
    PropertySaver->SetAppCompany(QStringLiteral("ZBV"));
    PropertySaver->SetAppFamily(QStringLiteral("Tallyhall"));
    PropertySaver->SetAppName(QStringLiteral("General"));
    // Automatic loading and storing are off because FormShow and storeSettings call Load and Store
    // at the moments they choose.
    PropertySaver->SetAutoLoad(TcsAutoLoad::alNone);
    PropertySaver->SetAutoStore(TcsAutoSave::asNone);
    PropertySaver->SetItems({QStringLiteral("InvisibleStayOpenCBX.Checked"),
                             QStringLiteral("rgSearchType.ItemIndex"),
                             QStringLiteral("zbvMemberSearchForm.ActiveControl")});
}

void TzbvMemberSearchForm::FormCreate()
{
    TYvqKrqMemberSearchForm::FormCreate();
    ActiveRecordFilter = QStringLiteral("MEMBER_STATUS_CODE=A");
    DivisionLookupQuery->Open();
    // Makes the next FormShow load the stored settings.
    PropSaverLoaded = false;
    if (LookupDlg())
        LookupDlg()->SetMatchType(QStringLiteral("HOME_E_MAIL"), fmtContaining);
}

void TzbvMemberSearchForm::SetMaskGumbo()
{
    TYvqKrqMemberSearchForm::SetMaskGumbo();
    const QString mask = membersearch_masks::SMemberIdMask;
    IDEdit->SetPictureMask(mask);
    AddQuickSearch(QStringLiteral("MEMBER_ID"), mask);
    AddQuickSearch(QStringLiteral("LAST_NAME"), QString());
}

// Loads the stored settings on the first show only; on later shows the controls keep what the user
// last set instead of being overwritten.
void TzbvMemberSearchForm::FormShow()
{
    TYvqKrqMemberSearchForm::FormShow();
    if (!PropSaverLoaded) {
        PropSaverLoaded = true;
        PropertySaver->Load();
    }
    IDEdit->SetCharCase(ecNormal);
}

// The base handler performs the search, so the flag, the no-match text and the match type must all
// be set before it is called. Index 0 gives searchAll true; index 1, or -1 for no selection, gives
// false.
void TzbvMemberSearchForm::SearchBtnClick(TObject *Sender)
{
    const bool searchAll = rgSearchType->ItemIndex() == 0;
    SearchAllCBX->SetChecked(searchAll);
    NoRecordFoundString = NoMatchText(searchAll);
    if (LookupDlg())
        LookupDlg()->SetMatchType(QStringLiteral("FVOX_MEMBER_ID"), fmtExact);
    TYvqKrqMemberSearchForm::SearchBtnClick(Sender);
}

// Copies the visible box into the hidden one, whose Checked property is what PropertySaver stores.
// The base handler goes first, so the copy takes the state it leaves behind.
void TzbvMemberSearchForm::StayOpencbxClick(TObject *Sender)
{
    TYvqKrqMemberSearchForm::StayOpencbxClick(Sender);
    InvisibleStayOpenCBX->SetChecked(StayOpencbx->Checked());
}

// Keeps a division in the combo's list only if its code is among the user's authorized divisions.
void TzbvMemberSearchForm::MemberDivisionLookupFilterRecord(TDataSet *DataSet, bool &Accept)
{
    Accept = AuthorizedDivisions.InDivision(
        DataSet->FieldByName(QStringLiteral("MEMBER_DIVISION_CODE"))->AsString());
}

// Works out the colours of one grid row in two steps: SearchRowColors applies the general current
// and inactive rules, then MemberRowColors adjusts that result for the member status. Row counts
// from 0.
TSearchRowColors TzbvMemberSearchForm::RowColors(int Row) const
{
    TDataSet *ds = LocalSearchQuery;
    bool inactive = false;
    bool statusNotActive = false;
    TField *inactiveField = ds->FindField(InactiveRecordField);
    TField *status = ds->FindField(QStringLiteral("MEMBER_STATUS_CODE"));
    // Records count from 1, so grid row 0 reads record 1. The field values are read inside the
    // callback because they depend on the record being visited. A field absent from the query
    // leaves its flag false, while a blank status counts as not active.
    ds->WithRecord(Row + 1, [&] {
        inactive = inactiveField && inactiveField->AsString() == u"T";
        statusNotActive = status && status->AsString() != u"A";
    });
    const DataSetTableModel *model = zbvdbGrid1->Model();
    // Without a model no row counts as current.
    const bool current = model && model->currentRow() == Row;
    const TSearchRowColors generic = SearchRowColors(current, inactive, DisableInactiveHighlight,
                                                     InactiveBackgroundColor, InactiveFontColor);
    return MemberRowColors(generic, current, statusNotActive, InactiveBackgroundColor,
                           InactiveFontColor);
}

// Settings are stored whenever the form is hidden, not just when it is destroyed, so a form that
// is kept and shown again still saves them.
void TzbvMemberSearchForm::hideEvent(QHideEvent *event)
{
    TYvqKrqMemberSearchForm::hideEvent(event);
    RunGuarded(this, [this] { storeSettings(); });
}

// ActiveControl is one of the stored items, so focus moves to the first search field before Store;
// otherwise the control last used, such as a button, would be recorded. A null, disabled or
// non-TEdit first control leaves the focus where it is.
void TzbvMemberSearchForm::storeSettings()
{
    if (qobject_cast<TEdit *>(FirstSearchControl.data()) && FirstSearchControl->isEnabled())
        SetActiveControl(FirstSearchControl);
    PropertySaver->Store();
}

// Call this before a form is requested by its class name or the main window uses the hooks
// installed here.
void RegisterMemberSearchForms()
{
    RegisterSearchFormClass<TzbvMemberSearchForm>(QStringLiteral("TzbvMemberSearchForm"));
    RegisterSearchFormClass<TzbvMemberCommitteeSearchForm>(
        QStringLiteral("TzbvMemberCommitteeSearchForm"));
    RegisterZorvanMemberSearchForm();
    // The main window's Insert hook reads the search form through this.
    SetMemberSearchEntriesReader(MemberSearchEntriesOf);
    // The main window loads the user's divisions after the login.
    SetAuthorizedDivisionsLoader([](const QString &userName) {
        // With no database found, or one not connected, the load is skipped and the division list
        // stays as it was.
        TDatabase *database = Session.FindDatabase(Genutil::MainDatabaseName);
        if (database && database->Connected())
            AuthorizedDivisions.LoadAuthorizedDivisions(*database, userName);
    });
    // Help > My Authorized Divisions lists the names of the loaded list.
    SetAuthorizedDivisionNamesReader([] {
        // Names follow the order of the code list, one for each code.
        QStringList names;
        for (const QString &code : AuthorizedDivisions.DivisionCodeList())
            names << AuthorizedDivisions.DivisionName(code);
        return names;
    });
}
