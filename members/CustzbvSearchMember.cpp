/*
 * Builds the member search form in code and turns its check boxes into changes to the search that
 * the base form runs. The constructor creates the controls and hides those that depend on a
 * setting; each show then applies the options for sound-alike search, ID masks and quick searches.
 * Pressing Search settles the restrictions, fills a work table of decrypted IDs when a partial ID
 * needs it, and hooks the dialog's OnBeforeSearch so that the SQL can be rewritten just before it
 * runs. Scope guards undo the hook and the table when the search ends, even by an exception.
 */
#include "members/CustzbvSearchMember.h"

#include "controls/zbvDBGrid.h"
#include "data/core/zbvQuery.h"
#include "framework/core/SearchTerms.h"
#include "members/core/SSNUtils.h"
#include "platform/core/Exception.h"
#include "platform/core/ScopeGuards.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QScopeGuard>

using namespace membersearch_messages;

namespace {

const QString memberIdField = QStringLiteral("MEMBER_ID");
const QString lastNameField = QStringLiteral("LAST_NAME");
/// Where the check boxes and buttons beside the search edits start.
constexpr int rightColumn = 300;

} // namespace

// The base constructor must already have made the query, grid, group boxes and Cancel button,
// since this body uses them at once.
TCustomzbvMemberSearchForm::TCustomzbvMemberSearchForm(QWidget *AOwner)
    : TTCustomzbvMemberGenericSearchForm(AOwner)
{
    setObjectName(QStringLiteral("CustomzbvMemberSearchForm"));
    LocalSearchQuery->SQL().SetText(QStringLiteral(
        "Select MEMBER.MEMBER_ID, MEMBER.LAST_NAME, MEMBER.FIRST_NAME, MEMBER.MI, "
        "MEMBER.CARD_NUMBER, MEMBER.MEMBER_TYPE_CODE, MEMBER.MEMBER_STATUS_CODE, "
        "MEMBER.MEMBER_TABLE_ID, MEMBER.NAME_SUFFIX, MEMBER.CITY, MEMBER.INACTIVE_RECORD\n"
        "FROM MEMBER"));
    // Each entry holds a field name, a display width and a column title, separated by tabs. The
    // field names have to match columns of the SELECT above.
    zbvdbGrid1->SetSelected(
        {QStringLiteral("MEMBER_TABLE_ID\t10\tMember No"), QStringLiteral("MEMBER_ID\t11\tSSN"),
         QStringLiteral("LAST_NAME\t50\tLast"), QStringLiteral("NAME_SUFFIX\t10\tSufx"),
         QStringLiteral("FIRST_NAME\t35\tFirst"), QStringLiteral("MI\t2\tINIT"),
         QStringLiteral("MEMBER_TYPE_CODE\t35\tMbr Code"),
         QStringLiteral("MEMBER_STATUS_CODE\t35\tStatus"), QStringLiteral("CITY\t35\tCity")});

    IDEdit = addSearchEdit("IDLabel", "SSN", "IDEdit", "MEMBER_ID", 8, 20, 100, &IDLabel);
    LastnameEdit = addSearchEdit("LastnameLabel", "Last Name", "LastnameEdit", "LAST_NAME", 8, 48,
                                 170, &LastnameLabel);
    FirstnameEdit = addSearchEdit("FirstnameLabel", "First Name", "FirstnameEdit", "FIRST_NAME", 8,
                                  76, 110, &FirstnameLabel);
    // MI shares the row of the first name. That edit starts at 8 + 100 + 4 = 112 and is 110 wide,
    // so it ends at 222, clear of this label at 230. The MI edit runs from 230 + 22 + 4 = 256 to
    // 286, short of the right column at 300.
    MiddleEdit = addSearchEdit("MiddleLabel", "MI", "MiddleEdit", "MI", 230, 76, 30, &MiddleLabel);
    SuffixEdit = addSearchEdit("SuffixLabel", "Suffix", "SuffixEdit", "NAME_SUFFIX", 8, 104, 50,
                               &SuffixLabel);
    SuffixEdit->SetHint(QStringLiteral("Jr/Sr/etc."));
    SuffixEdit->SetVisible(false);
    SuffixLabel->SetVisible(false);

    auto checkBox = [this](const char *name, const char *caption, const char *hint, int top) {
        auto *box = new TCheckBox(SearchGroupBox);
        box->setObjectName(QLatin1String(name));
        box->SetCaption(QLatin1String(caption));
        box->SetHint(QLatin1String(hint));
        box->SetBounds(rightColumn, top, 150, 20);
        return box;
    };
    SearchAllCBX =
        checkBox("SearchAllCBX", "Search &All", "Check to include inactive records in search", 20);
    SoundSearchCBX =
        checkBox("SoundSearchCBX", "by S&ound", "Check to use last name sound search", 44);
    // Stays hidden until SetMaskGumbo finds sound search enabled in the options.
    SoundSearchCBX->SetVisible(false);
    PartialSearchSSNAnywhere1 = checkBox("PartialSearchSSNAnywhere1", "Search Partial SSN", "", 68);
    // While this box is hidden, UpdateIDPicture leaves the ID mask alone and SearchBtnClick treats
    // the box as unchecked.
    PartialSearchSSNAnywhere1->SetVisible(false);
    PartialSearchSSNAnywhere1->OnClick = [this](TObject *) { UpdateIDPicture(); };

    AltInsertButton = new TBitBtn(SearchGroupBox);
    AltInsertButton->setObjectName(QStringLiteral("AltInsertButton"));
    AltInsertButton->SetCaption(QStringLiteral("&New"));
    AltInsertButton->SetHint(QStringLiteral("Insert a new record"));
    AltInsertButton->SetBounds(rightColumn, 92, 90, 27);
    AltInsertButton->OnClick = [this](TObject *Sender) { InsertBtnClick(Sender); };
    NoMainGrievantButton = new TBitBtn(SearchGroupBox);
    NoMainGrievantButton->setObjectName(QStringLiteral("NoMainGrievantButton"));
    NoMainGrievantButton->SetCaption(QStringLiteral("No Main Grievant"));
    NoMainGrievantButton->SetBounds(rightColumn, 124, 120, 27);
    NoMainGrievantButton->SetVisible(false);

    QuickSearchEdit = new TDBEdit(QuickSearchGroupBox);
    QuickSearchEdit->setObjectName(QStringLiteral("QuickSearchEdit"));
    QuickSearchEdit->SetDataSource(LocalSearchDataSource);
    QuickSearchEdit->SetDataField(QStringLiteral("QuickSearch"));
    QuickSearchEdit->SetMaxLength(255);
    QuickSearchEdit->SetHint(QStringLiteral("Enter complete SSN, Book Number, or Last name"));
    QuickSearchEdit->SetBounds(10, 20, 250, 23);
    QuickSearchGroupBox->SetVisible(true);

    // A key press sets the picture again only while the edit is empty, so later keys do not change
    // the mask under a partly typed ID.
    IDEdit->OnKeyDown = [this](TObject *, int &, TShiftState) {
        if (IDEdit->Text().isEmpty())
            UpdateIDPicture();
    };
    BitBtn1->SetCaption(QStringLiteral("&Cancel"));
    // Escape leaves the search as Cancel does.
    BitBtn1->SetCancel(true);
}

// Places label and edit from one left position, so callers never work out the edit's own. A
// labelLeft of exactly 8 also selects the wide label; another value gets the narrow one, so moving
// a full row sideways changes its label width too.
TDBEdit *TCustomzbvMemberSearchForm::addSearchEdit(const char *labelName, const char *caption,
                                                   const char *editName, const char *field,
                                                   int labelLeft, int top, int width,
                                                   TLabel **label)
{
    // A label takes the start of its row; its edit follows at a fixed distance.
    const int labelWidth = labelLeft == 8 ? 100 : 22;
    auto *l = new TLabel(SearchGroupBox);
    l->setObjectName(QLatin1String(labelName));
    l->SetCaption(QLatin1String(caption));
    l->SetBounds(labelLeft, top + 3, labelWidth, 16);
    *label = l;
    auto *edit = new TDBEdit(SearchGroupBox);
    edit->setObjectName(QLatin1String(editName));
    edit->SetDataSource(LocalSearchDataSource);
    edit->SetDataField(QLatin1String(field));
    edit->SetBounds(labelLeft + labelWidth + 4, top, width, 23);
    return edit;
}

void TCustomzbvMemberSearchForm::FormCreate()
{
    TTCustomzbvMemberGenericSearchForm::FormCreate();
    SSNTempTableCreated = false;
    ActiveRecordFilter = QStringLiteral("INACTIVE_RECORD=F");
    // The form can exist without a lookup dialog, hence the null tests here and in the other
    // methods. The match type makes a typed piece of an e-mail address match anywhere in it.
    if (LookupDlg())
        LookupDlg()->SetMatchType(QStringLiteral("HOME_E_MAIL"), fmtContaining);
}

TMemberSearchOptions TCustomzbvMemberSearchForm::SearchOptions() const
{
    return ReadMemberSearchOptions();
}

void TCustomzbvMemberSearchForm::FormShow()
{
    // Without a lookup dialog the New button is hidden as well.
    AltInsertButton->SetVisible(LookupDlg() && LookupDlg()->InSearchAndGo());
    TTCustomzbvMemberGenericSearchForm::FormShow();
    SetMaskGumbo();
}

void TCustomzbvMemberSearchForm::SetMaskGumbo()
{
    const TMemberSearchOptions options = SearchOptions();
    if (options.SoundSearchEnabled) {
        MetaphoneEnabled = true;
        MetaphoneAuto = options.SoundSearchAuto;
        NameDataField = lastNameField;
        MetaphoneDataField = QStringLiteral("METAPHONE_LAST_NAME");
        SoundSearchCBX->SetVisible(true);
    } else {
        // Clearing this flag is enough to turn manual sound search off, because SearchBtnClick
        // combines it with the box's state.
        MetaphoneEnabled = false;
    }
    // The ID field's picture is the one of the edit bound to it.
    if (!options.MemberIDMask.isEmpty())
        IDEdit->SetPictureMask(options.MemberIDMask);
    AddQuickSearch(memberIdField, options.MemberIDMask);
    AddQuickSearch(QStringLiteral("Card_NUMBER"), options.CardMask);
    AddQuickSearch(lastNameField, QString());
    // Comes last so that, while the partial-ID box is shown, its picture replaces the mask set
    // from the options above.
    UpdateIDPicture();
}

void TCustomzbvMemberSearchForm::UpdateIDPicture()
{
    // isHidden asks whether this box itself was hidden. isVisible would also be false while the
    // form around it is not yet on screen.
    if (PartialSearchSSNAnywhere1->isHidden())
        return;
    IDEdit->SetPictureMask(IdEditMask(PartialSearchSSNAnywhere1->Checked()));
}

// The order matters: the refusal comes before the work table is filled and the event replaced, and
// the base search runs while both guards are still in scope.
void TCustomzbvMemberSearchForm::SearchBtnClick(TObject *Sender)
{
    TzbvDBLookupDlg *dlg = LookupDlg();
    MetaphoneManual = MetaphoneEnabled && SoundSearchCBX->Checked();
    if (dlg)
        ApplyActiveRecordFilter(dlg->ExtraFieldValues(), ActiveRecordFilter,
                                SearchAllCBX->Checked());

    // For example, an ID typed with the box shown and checked, while IDs are encrypted and the
    // user lacks full-ID authorisation, gives Refused. An empty ID edit or a hidden box is passed
    // on as false, whatever the other settings.
    const TPartialIdSearch partial = PartialIdSearchFor(
        !IDEdit->Text().isEmpty(),
        !PartialSearchSSNAnywhere1->isHidden() && PartialSearchSSNAnywhere1->Checked(),
        EncryptedSSN, MainWindowFullSSNAuthorized());
    if (partial == TPartialIdSearch::Refused)
        throw Exception(SFullSSNRequired);
    // Each remaining outcome except None searches anywhere in the ID, but only Encrypted needs the
    // work table and the join.
    SearchPartialSSNAnywhere = partial != TPartialIdSearch::None;
    const bool joinGovIds = partial == TPartialIdSearch::Encrypted;

    if (joinGovIds) {
        const TWaitCursor wait;
        SSNHelper.MakeSSNTable();
        SSNTempTableCreated = true;
    }
    // Plain IDs must not outlive the search that needed them.
    const th::ScopeGuard clearTable([this, joinGovIds] {
        // The guard is set up for every search but acts only if this one filled the table.
        if (!joinGovIds)
            return;
        SSNHelper.ClearSSNTable();
        SSNTempTableCreated = false;
    });
    // The dialog's own handler is kept to be chained and put back. This guard is declared after
    // the table's, so it runs first: the joining handler is gone before the table is cleared.
    TBeforeSearchEvent previous = dlg ? dlg->OnBeforeSearch : TBeforeSearchEvent();
    const auto restoreEvent = qScopeGuard([dlg, previous] {
        if (dlg)
            dlg->OnBeforeSearch = previous;
    });
    if (dlg)
        dlg->OnBeforeSearch = [previous, joinGovIds](QObject *S, TDataSet *DataSet,
                                                     TStringList &SQL, TParams &Params,
                                                     bool &RunSQL) {
            // The earlier handler runs first, so the rewrites below see its changes to the SQL and
            // its decision on RunSQL.
            if (previous)
                previous(S, DataSet, SQL, Params, RunSQL);
            if (!RunSQL)
                return;
            // The search's SELECT reads the work table through a join the plain SELECT lacks.
            if (joinGovIds &&
                SQL.Text().contains(QStringLiteral("MEMBER_GOV_ID.GOV_ID"), Qt::CaseInsensitive))
                SQL.SetText(JoinGovIdTable(SQL.Text()));
            // Works on the text after any join was added, and writes the SQL back only if it
            // changed.
            const QString walked = WalkSoundCodeIndex(SQL.Text());
            if (walked != SQL.Text())
                SQL.SetText(walked);
        };
    // OnBeforeSearch has to fire within this call, as the handler and the work table last only
    // until this method returns.
    TzbvSearchForm::SearchBtnClick(Sender);
}
