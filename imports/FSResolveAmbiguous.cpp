/*
 * Builds the dialog in which a user settles which stored member an online submission belongs to,
 * and records the answer. CreateEX supplies the import services and the candidate rows and must
 * come before showing, because FormShow fills the lists from them. The three lists are built from
 * the same compare pairs in the same order, so row i of each concerns the same pair. Stored values
 * come from MemberSDS, the searched member, while it is set, and otherwise from the current
 * candidate row. The buttons leave their result in FAcceptedId, FCreateNew or FAbort and set the
 * modal result, so the caller reads those fields after the dialog ends.
 */
#include "imports/FSResolveAmbiguous.h"

#include "framework/core/GenutilSql.h"
#include "framework/zbvDBLookupDlg.h"
#include "imports/core/ConfigurationSql.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QListWidgetItem>

namespace resolvemsg = fsresolve_messages;

namespace {

template <class T> T *resolveControl(QWidget *parent, const char *name)
{
    auto *control = new T(parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

// The size is a width for left and right panels and a height for the others: alLeft with 180 gives
// a width of 180, alTop with 64 a height of 64. The alClient callers pass 0, which leaves the
// height unset because the alignment decides it.
TPanel *resolvePanel(QWidget *parent, const char *name, TAlign align, int size)
{
    auto *panel = resolveControl<TPanel>(parent, name);
    panel->SetBevelOuter(bvNone);
    panel->SetAlign(align);
    if (align == alLeft || align == alRight)
        panel->SetWidth(size);
    else if (size > 0)
        panel->SetHeight(size);
    return panel;
}

// The fixed top of 8 and height of 28 fit the 44 high button panel, leaving 8 below. Callers pass
// only the horizontal place.
TButton *resolveButton(QWidget *parent, const char *name, const QString &caption, int left,
                       int width)
{
    auto *button = resolveControl<TButton>(parent, name);
    button->SetCaption(caption);
    button->SetBounds(left, 8, width, 28);
    return button;
}

// Keeps a value to one list row, since a line break inside it would upset the row by row reading.
// Carriage returns are dropped and line feeds become blanks, so "a\r\nb" turns into "a b". The
// text is taken by value, so the caller's string stays as it was.
QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

TFSResolveAmbiguousForm::TFSResolveAmbiguousForm(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(resolvemsg::SCaption);
    SetPosition(poScreenCenter);
    SetClientWidth(780);
    SetClientHeight(560);

    TPanel *top = resolvePanel(this, "GuidancePanel", alTop, 64);
    GuidanceLBL = resolveControl<TLabel>(top, "GuidanceLBL");
    GuidanceLBL->SetAutoSize(false);
    GuidanceLBL->SetWordWrap(true);
    GuidanceLBL->SetAlignment(taCenter);
    GuidanceLBL->SetAlign(alClient);

    TPanel *buttons = resolvePanel(this, "ButtonPanel", alBottom, 44);
    ApproveBtn = resolveButton(buttons, "ApproveBtn", resolvemsg::SApprove, 8, 130);
    CreateNewBtn = resolveButton(buttons, "CreateNewBtn", QStringLiteral("Create New"), 146, 110);
    SearchBtn =
        resolveButton(buttons, "SearchBtn", QStringLiteral("Search for Another Member"), 264, 200);
    // 662 plus 110 ends at 772, which leaves the same margin of 8 in the 780 wide client area as
    // the first button has on the left.
    CancelBtn = resolveButton(buttons, "CancelBtn", QStringLiteral("Cancel Import"), 662, 110);
    CancelBtn->SetCancel(true);

    TPanel *gridPanel = resolvePanel(this, "MatchesPanel", alBottom, 170);
    MatchesGrid = resolveControl<TDBGrid>(gridPanel, "MatchesGrid");
    MatchesGrid->SetAlign(alClient);
    MatchesGrid->SetReadOnly(true);
    FSMatchesSource = new TDataSource(this);
    FSMatchesSource->setObjectName(QStringLiteral("FSMatchesSource"));
    MatchesGrid->SetDataSource(FSMatchesSource);

    TPanel *lists = resolvePanel(this, "ListsPanel", alClient, 0);
    // The titles are placed by hand over the list columns. The panels below are 180 and 300 wide,
    // so the second and third lists start at 180 and 480, and their titles sit 10 further in, at
    // 190 and 490. Changing a panel width means moving the titles too.
    TPanel *titles = resolvePanel(lists, "TitlesPanel", alTop, 22);
    FSDataLBL = resolveControl<TLabel>(titles, "FSDataLBL");
    FSDataLBL->SetCaption(QStringLiteral("Formstack Data:"));
    FSDataLBL->SetBounds(190, 3, 200, 17);
    YvqDataLBL = resolveControl<TLabel>(titles, "YvqDataLBL");
    YvqDataLBL->SetCaption(QStringLiteral("Tallyhall Data:"));
    YvqDataLBL->SetBounds(490, 3, 200, 17);
    TPanel *names = resolvePanel(lists, "FieldListPanel", alLeft, 180);
    FieldListBox = resolveControl<TListBox>(names, "FieldListBox");
    FieldListBox->SetAlign(alClient);
    // Placeholder rows only; SetupFieldListBox replaces them when the form is shown.
    FieldListBox->SetItems({QStringLiteral("Field Names"), QStringLiteral("For The"),
                            QStringLiteral("Adjacent"), QStringLiteral("List Boxes")});
    TPanel *submitted = resolvePanel(lists, "FSListPanel", alLeft, 300);
    FSListBox = resolveControl<TListBox>(submitted, "FSListBox");
    FSListBox->SetAlign(alClient);
    TPanel *stored = resolvePanel(lists, "YvqListPanel", alClient, 0);
    YvqListBox = resolveControl<TListBox>(stored, "YvqListBox");
    YvqListBox->SetAlign(alClient);
    WarningMemo = resolveControl<TMemo>(stored, "WarningMemo");
    WarningMemo->SetAlign(alBottom);
    WarningMemo->SetHeight(96);
    WarningMemo->SetReadOnly(true);
    WarningMemo->SetLines({QStringLiteral("Warning!"),
                           QStringLiteral("The current selection will "),
                           QStringLiteral("overwrite all of the fields "),
                           QStringLiteral("configured for import with "),
                           QStringLiteral("the data from Form Stack")});
    WarningMemo->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    // Stays hidden until a searched member is picked, and MatchesGridEnter hides it again.
    WarningMemo->SetVisible(false);

    MemberSearchDlg = new TzbvDBLookupDlg(this);
    MemberSearchDlg->setObjectName(QStringLiteral("MemberSearchDlg"));
    MemberSearchDlg->SetCaption(QStringLiteral("Search for members"));
    MemberSearchDlg->SetDataBaseName(Genutil::MainDatabaseName);
    MemberSearchDlg->SetDataField(QStringLiteral("MEMBER_TABLE_ID"));
    MemberSearchDlg->SetSearchFormClassName(QStringLiteral("TzbvMemberSearchForm"));
    MemberSearchDlg->SetDialogType(dtModal);
    MemberSearchDlg->SetDefaultMatchType(dmtBeginning);
    MemberSearchDlg->SetShowStyleChoice(true);
    MemberSearchDlg->SetShowSortFeature(false);
    // The look-up hands over a whole result set, of which only the key is used. With no result, no
    // such column or a null key, the earlier selection stays in force.
    MemberSearchDlg->OnAfterRecordSelection = [this](TzbvDBLookupDlg *, TDataSet *Result) {
        TField *key = Result ? Result->FindField(QStringLiteral("MEMBER_TABLE_ID")) : nullptr;
        if (key && !key->IsNull())
            MemberSearchDlgAfterRecordSelection(key->AsInteger());
    };

    ApproveBtn->OnClick = [this](TObject *) { ApproveBtnClick(); };
    CreateNewBtn->OnClick = [this](TObject *) { CreateNewBtnClick(); };
    SearchBtn->OnClick = [this](TObject *) { SearchBtnClick(); };
    CancelBtn->OnClick = [this](TObject *) { CancelBtnClick(); };
    MatchesGrid->OnEnter = [this](TObject *) { MatchesGridEnter(); };
}

TFSResolveAmbiguousForm::~TFSResolveAmbiguousForm()
{
    releaseMatches();
}

// The handler put on the candidates captures the form, so it has to come off before the form is
// gone; releaseMatches does that on closing and again in the destructor. The hook is set only
// here, so a form that has been closed no longer follows the candidates. With nullptr for the
// candidates nothing is hooked and the grid has no rows to show.
TFSResolveAmbiguousForm *TFSResolveAmbiguousForm::CreateEX(QWidget *owner,
                                                           TDataSet *possibleMatches,
                                                           IImportServicesPtr importServices)
{
    auto *form = TForm::Create<TFSResolveAmbiguousForm>(owner);
    form->FImportServices = std::move(importServices);
    form->FPossibleMatches = possibleMatches;
    form->FSMatchesSource->SetDataSet(possibleMatches);
    if (possibleMatches) {
        // The handler already on the dataset is kept, both to be called first on every scroll and
        // to be put back later.
        form->m_previousAfterScroll = possibleMatches->AfterScroll;
        form->m_hooked = true;
        possibleMatches->AfterScroll = [form](TDataSet *DataSet) {
            if (form->m_previousAfterScroll)
                form->m_previousAfterScroll(DataSet);
            form->UpdateYvqListBox();
        };
    }
    return form;
}

// Runs on closing and once more on destruction. After the first call m_hooked is false, so the
// second no longer touches the candidates, which the form does not own and which may be gone by
// then. They must therefore live at least until the dialog closes.
void TFSResolveAmbiguousForm::releaseMatches()
{
    if (m_hooked && FPossibleMatches)
        FPossibleMatches->AfterScroll = m_previousAfterScroll;
    m_hooked = false;
    if (FSMatchesSource)
        FSMatchesSource->SetDataSet(nullptr);
}

void TFSResolveAmbiguousForm::FormClose(TCloseAction &Action)
{
    TForm::FormClose(Action);
    releaseMatches();
}

// Sets the alignment on the items present at the time of the call, so it has to run after
// SetItems, as both callers do.
void TFSResolveAmbiguousForm::FSListBoxDrawItem(TListBox *list)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setTextAlignment(Qt::AlignRight | Qt::AlignTop);
}

void TFSResolveAmbiguousForm::FormShow()
{
    TForm::FormShow();
    SetupFieldListBox();
    SetupFSListBox();
    UpdateYvqListBox();
    SetupControls();
}

// The name side of each compare pair is the member column. Underscores become blanks for display
// only, so LAST_NAME reads "LAST NAME"; UpdateYvqListBox looks the column up under its unchanged
// name.
void TFSResolveAmbiguousForm::SetupFieldListBox()
{
    QStringList items;
    if (FImportServices) {
        const TStringList pairs = FImportServices->GetCompareParams();
        for (int i = 0; i < pairs.Count(); ++i)
            items.append(pairs.Names(i).trimmed().replace(QLatin1Char('_'), QLatin1Char(' ')));
    }
    FieldListBox->SetItems(items);
    FSListBoxDrawItem(FieldListBox);
}

// The value side of each compare pair names the field of the submission whose answer is shown.
void TFSResolveAmbiguousForm::SetupFSListBox()
{
    QStringList items;
    if (FImportServices) {
        const TStringList pairs = FImportServices->GetCompareParams();
        for (int i = 0; i < pairs.Count(); ++i) {
            QString answer;
            try {
                answer = FImportServices->GetFieldValue(pairs.ValueFromIndex(i).trimmed());
            } catch (const Exception &) {
                // A damaged answer is refused by the import itself; here it shows blank.
            }
            // Appended outside the try block, so an answer that can't be read still takes up its
            // row. Skipping it would shift the later answers up against the wrong field names.
            items.append(oneLine(answer));
        }
    }
    FSListBox->SetItems(items);
    FSListBoxDrawItem(FSListBox);
}

// Gives an empty text when there is no row, the dataset is closed or empty, the column is absent
// or its value is null. The compare pairs come from configuration, so a column missing from the
// row must not raise an error here.
QString TFSResolveAmbiguousForm::storedValue(TDataSet *row, const QString &column)
{
    if (!row || !row->Active() || row->IsEmpty())
        return QString();
    TField *field = row->FindField(column);
    return field && !field->IsNull() ? oneLine(field->AsString()) : QString();
}

// Also called on each scroll of the candidates. While MemberSDS is set it wins, so scrolling the
// grid does not replace the searched member's values.
void TFSResolveAmbiguousForm::UpdateYvqListBox()
{
    TDataSet *row = MemberSDS ? static_cast<TDataSet *>(MemberSDS.get()) : FPossibleMatches;
    QStringList items;
    if (FImportServices) {
        const TStringList pairs = FImportServices->GetCompareParams();
        for (int i = 0; i < pairs.Count(); ++i)
            items.append(storedValue(row, pairs.Names(i).trimmed()));
    }
    YvqListBox->SetItems(items);
}

// The order of the tests decides the text. With inserts and updates both allowed and 2 candidates,
// SInsertButMatch is shown; with updates alone, the same 2 give SUpdateMultiple. With inserts
// alone and a candidate, the else branch applies. With inserts alone and no candidate, the
// guidance stays empty.
void TFSResolveAmbiguousForm::SetupControls()
{
    const bool allowInsert = FImportServices && FImportServices->GetAllowInsert();
    const bool allowUpdate = FImportServices && FImportServices->GetAllowUpdate();
    const int candidates =
        FPossibleMatches && FPossibleMatches->Active() ? FPossibleMatches->RecordCount() : 0;
    SearchBtn->SetEnabled(true);
    CreateNewBtn->SetEnabled(true);
    ApproveBtn->SetCaption(resolvemsg::SApprove);
    GuidanceLBL->SetCaption(QString());
    // The text set here stands only if updates are not allowed either; otherwise SUpdateNoMatch
    // replaces it below.
    if (!allowInsert) {
        CreateNewBtn->SetEnabled(false);
        if (candidates == 0)
            GuidanceLBL->SetCaption(resolvemsg::SNoUpdateNoMatch);
    }
    if (allowUpdate || candidates == 0) {
        if (allowInsert && candidates > 0)
            GuidanceLBL->SetCaption(resolvemsg::SInsertButMatch);
        else if (allowUpdate && candidates == 0)
            GuidanceLBL->SetCaption(resolvemsg::SUpdateNoMatch);
        else if (allowUpdate && candidates > 1)
            GuidanceLBL->SetCaption(resolvemsg::SUpdateMultiple);
        else if (allowUpdate && candidates == 1)
            GuidanceLBL->SetCaption(resolvemsg::SUpdateSingle);
    } else {
        // Only the caption changes. The click still goes to ApproveBtnClick, which takes the
        // current candidate's key and ends with mrOk.
        ApproveBtn->SetCaption(resolvemsg::SAcknowledge);
        SearchBtn->SetEnabled(false);
        GuidanceLBL->SetCaption(resolvemsg::SNoUpdateButMatch);
    }
    ApproveBtn->SetEnabled(candidates > 0 || MemberSDS != nullptr);
}

// Going back to the grid gives up the searched member. MemberSDS must be cleared before the list
// is refreshed, because UpdateYvqListBox prefers it to the candidates. Without a searched member
// there is nothing to undo.
void TFSResolveAmbiguousForm::MatchesGridEnter()
{
    if (!MemberSDS)
        return;
    MemberSDS.reset();
    WarningMemo->SetVisible(false);
    UpdateYvqListBox();
    ApproveBtn->SetEnabled(FPossibleMatches && FPossibleMatches->Active() &&
                           !FPossibleMatches->IsEmpty());
}

// The choice does not come back from this call but through OnAfterRecordSelection, so a search
// that selects nothing changes nothing.
void TFSResolveAmbiguousForm::SearchBtnClick()
{
    if (RunMemberSearch)
        RunMemberSearch(*MemberSearchDlg);
    else
        MemberSearchDlg->Execute();
}

// From here on the searched member takes the place of the candidates in the list and on approval.
// An id with no row leaves MemberSDS set but empty: the stored values are blank and approval is
// switched off. Without services or a database the call has no effect.
void TFSResolveAmbiguousForm::MemberSearchDlgAfterRecordSelection(int memberTableId)
{
    if (!FImportServices || !FImportServices->GetDatabase())
        return;
    MemberSDS = importsql::Select(*FImportServices->GetDatabase(), resolvemsg::SMemberSql,
                                  {{QStringLiteral("MEMBER_TABLE_ID"), Variant(memberTableId)}});
    UpdateYvqListBox();
    WarningMemo->SetVisible(true);
    ApproveBtn->SetEnabled(!MemberSDS->IsEmpty());
}

// A searched member goes before the grid's current row. For a candidate the key column is the one
// the services name, and a missing column gives a null id. The dialog ends with mrOk in either
// case, so the caller has to allow for a null FAcceptedId.
void TFSResolveAmbiguousForm::ApproveBtnClick()
{
    if (MemberSDS) {
        FAcceptedId = MemberSDS->IsEmpty()
                          ? Variant::null()
                          : MemberSDS->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->Value();
    } else if (FPossibleMatches && FImportServices) {
        TField *key = FPossibleMatches->FindField(FImportServices->GetPrimaryKey().toString());
        FAcceptedId = key ? key->Value() : Variant::null();
    }
    SetModalResult(mrOk);
}

// FAcceptedId is left alone, so FCreateNew is what tells this mrOk from an approved match.
void TFSResolveAmbiguousForm::CreateNewBtnClick()
{
    // No keeps the dialog open for another choice.
    if (Prompts().messageDlg(MessageDlgCaption(mtConfirmation), resolvemsg::SCreateNewQuestion,
                             mtConfirmation, mbYesNo, mbNo) != mrYes)
        return;
    FCreateNew = true;
    SetModalResult(mrOk);
}

// FAbort is set only here, which marks a deliberate cancel of the import apart from the modal
// result.
void TFSResolveAmbiguousForm::CancelBtnClick()
{
    FAbort = true;
    SetModalResult(mrCancel);
}
