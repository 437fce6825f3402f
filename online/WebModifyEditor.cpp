/*
 * Lets office staff decide what becomes of the changes web users made, on two lists that share one
 * select and differ in their conditions. The constructor builds the form and ties the buttons to
 * their handlers; the lists open when the form is shown. A decision goes into POST_STATUS of the
 * row in memory and is copied to the same change on the other page. Posting gathers the rows of
 * both lists, merges them by id, hands the decided ones to TWebModifyPoster and reads both lists
 * again. If the posting throws, the lists are not read again, so the decisions stay on the screen.
 */
#include "online/WebModifyEditor.h"

#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/core/zbvTableList.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "framework/core/GlobalOptionsAdapter.h"
#include "framework/core/OptionUtil.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <map>

namespace modifymsg = webmodify_messages;
using namespace online;

// Set by the constructor of TWebModifyEditorForm and cleared by its destructor; null while there
// is no such window.
TWebModifyEditorForm *WebModifyEditorForm = nullptr;

namespace {

// The position of a name here is the decision number: the combo box passes its item index straight
// to SetDecision, which stores it in POST_STATUS. The order must therefore match the values of
// wmUndecided, wmAccept and wmDiscard.
const QStringList decisionNames = {QStringLiteral("Undecided"), QStringLiteral("Accept"),
                                   QStringLiteral("Discard")};

/// The picture of a decision: none for Undecided, a tick for Accept, a bin for Discard.
QIcon decisionIcon(int Decision)
{
    QStyle *style = QApplication::style();
    switch (Decision) {
    case wmAccept:
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    case wmDiscard:
        return style->standardIcon(QStyle::SP_DialogDiscardButton);
    default:
        return QIcon();
    }
}

/// The Post column shows only the decision's picture, centred at the cell's top.
class DecisionDelegate : public QStyledItemDelegate
{
public:
    DecisionDelegate(TzbvDBGrid *Grid, TzbvSQLDataSet *List)
        : QStyledItemDelegate(Grid), m_grid(Grid), m_list(List)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The column is recognised by its field and not by its position, because POST_STATUS is
        // the sixth column of the member grid but the fifth of the employer grid.
        TField *field = m_grid->Model()->fieldAt(index.column());
        if (!field || field->FieldName() != QLatin1String("POST_STATUS")) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The cell is first drawn by the style with its text removed. That keeps the background
        // and the selection colour but hides the stored number, over which the picture would
        // otherwise be painted.
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter);
        int decision = 0;
        // The decision must come from the row being painted, not from the current record. Model
        // rows count from 0 and records from 1, so row 4 is read as record 5.
        m_list->WithRecord(index.row() + 1, [&] { decision = field->AsInteger(); });
        // The picture is at most 16 pixels and leaves a pixel free above and below: a cell 30 high
        // gives 16, a cell 14 high gives 12.
        const int size = qMin(16, option.rect.height() - 2);
        const QRect target(option.rect.center().x() - size / 2, option.rect.top() + 1, size, size);
        decisionIcon(decision).paint(painter, target);
    }

private:
    TzbvDBGrid *m_grid;
    TzbvSQLDataSet *m_list;
};

} // namespace

// Builds the form without opening a list. The steps depend on each other: the data sets come
// first, then their sources, then the pages whose grids use both, and the handlers last.
TCustWebModifyEditorForm::TCustWebModifyEditorForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("WebModifyEditorForm"));
    SetCaption(modifymsg::SCaption);
    resize(1180, 620);

    MemberChangesSDS = new TzbvSQLDataSet(this);
    MemberChangesSDS->setObjectName(QStringLiteral("MemberChangesSDS"));
    // The two lists differ only in the condition added to the select. The member condition has the
    // parameter PostStatus, while the employer one has the status written into its text.
    MemberChangesSDS->SQL().SetText(modifymsg::SMemberChangesSQL + modifymsg::SMemberChangesWhere);
    EmployerChangesSDS = new TzbvSQLDataSet(this);
    EmployerChangesSDS->setObjectName(QStringLiteral("EmployerChangesSDS"));
    EmployerChangesSDS->SQL().SetText(modifymsg::SMemberChangesSQL +
                                      modifymsg::SEmployerChangesWhere);
    // The lists keep the decisions in memory; only the posting writes.
    for (TzbvSQLDataSet *list : {MemberChangesSDS, EmployerChangesSDS})
        list->TableList().Add(QStringLiteral("WEB_MODIFY"))->SetIgnoreTable(true);
    MemberChangesSource = new TDataSource(this);
    MemberChangesSource->SetDataSet(MemberChangesSDS);
    EmployerChangesSource = new TDataSource(this);
    EmployerChangesSource->SetDataSet(EmployerChangesSDS);

    ButtonPanel = new TPanel(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->SetBevelOuter(bvNone);
    ButtonPanel->SetAlign(alBottom);
    ButtonPanel->setFixedHeight(46);
    const auto button = [this](const char *name, const QString &caption, int left) {
        auto *b = new TBitBtn(ButtonPanel);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        b->SetBounds(left, 9, 120, 28);
        return b;
    };
    SelectAllBtn = button("SelectAllBtn", QStringLiteral("&Select All"), 10);
    CancelAllBtn = button("CancelAllBtn", QStringLiteral("&Cancel All"), 140);
    PostSelectedBtn = button("PostSelectedBtn", QStringLiteral("&Post Selected"), 270);
    CloseBtn = button("CloseBtn", QStringLiteral("&Close"), 400);

    ChangesGroupBox = new TGroupBox(this);
    ChangesGroupBox->setObjectName(QStringLiteral("ChangesGroupBox"));
    ChangesGroupBox->SetCaption(QStringLiteral("Changes Made by Web Users"));
    ChangesGroupBox->SetAlign(alClient);
    NavigatorPanel = new TPanel(ChangesGroupBox);
    NavigatorPanel->setObjectName(QStringLiteral("NavigatorPanel"));
    NavigatorPanel->SetBevelOuter(bvNone);
    NavigatorPanel->SetAlign(alBottom);
    NavigatorPanel->setFixedHeight(34);
    ChangesPageControl = new TPageControl(ChangesGroupBox);
    ChangesPageControl->setObjectName(QStringLiteral("ChangesPageControl"));
    ChangesPageControl->SetAlign(alClient);
    MemberTabSheet = new TTabSheet(ChangesPageControl);
    MemberTabSheet->setObjectName(QStringLiteral("MemberTabSheet"));
    MemberTabSheet->SetCaption(QStringLiteral("Member Changes"));
    EmployerTabSheet = new TTabSheet(ChangesPageControl);
    EmployerTabSheet->setObjectName(QStringLiteral("EmployerTabSheet"));
    EmployerTabSheet->SetCaption(QStringLiteral("Employer Changes"));
    // buildPage stores the new grid and combo box in the members given here by reference. Both
    // data sources must exist by now, as it picks one of them for the grid.
    buildPage(MemberTabSheet, MemberChangesSDS, MemberGrid, MemberDecisionCombo, "MemberGrid",
              "MemberDecisionCombo", true);
    buildPage(EmployerTabSheet, EmployerChangesSDS, EmployerGrid, EmployerDecisionCombo,
              "EmployerGrid", "EmployerDecisionCombo", false);
    ChangesPageControl->SetActivePage(MemberTabSheet);

    // The record navigator works on the list of the page shown.
    const struct
    {
        // One entry for each navigator button: object name, caption, and what a click does to the
        // list it is given.
        const char *name, *caption;
        std::function<void(TzbvSQLDataSet *)> act;
    } moves[] = {
        {"FirstBtn", "|<", [](TzbvSQLDataSet *l) { l->First(); }},
        {"Back10Btn", "<<", [](TzbvSQLDataSet *l) { l->MoveBy(-10); }},
        {"PriorBtn", "<", [](TzbvSQLDataSet *l) { l->Prior(); }},
        {"NextBtn", ">", [](TzbvSQLDataSet *l) { l->Next(); }},
        {"Forward10Btn", ">>", [](TzbvSQLDataSet *l) { l->MoveBy(10); }},
        {"LastBtn", ">|", [](TzbvSQLDataSet *l) { l->Last(); }},
        {"EditBtn", "Edit", [](TzbvSQLDataSet *l) { l->Edit(); }},
        {"PostBtn", "Post",
         [](TzbvSQLDataSet *l) {
             // Post and Cancel act only on a row in edit, so a click without an open edit does
             // nothing.
             if (l->State() == dsEdit)
                 l->Post();
         }},
        {"CancelBtn", "Cancel",
         [](TzbvSQLDataSet *l) {
             if (l->State() == dsEdit)
                 l->Cancel();
         }},
        {"RefreshBtn", "Refresh", [this](TzbvSQLDataSet *) { CancelAllClick(); }},
    };
    int left = 4;
    for (const auto &move : moves) {
        auto *b = new TBitBtn(NavigatorPanel);
        b->setObjectName(QLatin1String(move.name));
        b->SetCaption(QLatin1String(move.caption));
        // Captions of one or two characters get a narrow button, longer ones a wide one. The first
        // button starts at 4 and is 40 wide, so the second starts at 48.
        const int width = QLatin1String(move.caption).size() > 2 ? 64 : 40;
        b->SetBounds(left, 3, width, 28);
        left += width + 4;
        // The handler needs its own copy of the action, because the array of moves ends with the
        // constructor while the button lives on.
        auto act = move.act;
        b->OnClick = [this, act](TObject *) {
            // The list is looked up at the click, not when the button is made, so the same buttons
            // serve whichever page is shown. A closed list is left alone.
            RunGuarded(this, [&] {
                if (CurrentList()->Active())
                    act(CurrentList());
            });
        };
    }

    SelectAllBtn->OnClick = [this](TObject *) { RunGuarded(this, [this] { SelectAllClick(); }); };
    CancelAllBtn->OnClick = [this](TObject *) { RunGuarded(this, [this] { CancelAllClick(); }); };
    PostSelectedBtn->OnClick = [this](TObject *) {
        RunGuarded(this, [this] { PostSelectedClick(); });
    };
    // Closing posts nothing: decisions not yet posted exist only in the lists and go with the
    // form.
    CloseBtn->OnClick = [this](TObject *) { SetModalResult(mrOk); };
}

// Makes one page: the decision box on top, the grid below it, and the handler that prepares the
// list's fields after opening. Grid and Combo are results; MemberPage picks the columns.
void TCustWebModifyEditorForm::buildPage(TTabSheet *Page, TzbvSQLDataSet *List, TzbvDBGrid *&Grid,
                                         TComboBox *&Combo, const char *GridName,
                                         const char *ComboName, bool MemberPage)
{
    auto *top = new TPanel(Page);
    top->SetBevelOuter(bvNone);
    top->SetAlign(alTop);
    top->setFixedHeight(34);
    auto *label = new TLabel(top);
    label->SetCaption(QStringLiteral("Decision for the selected rows:"));
    label->SetBounds(6, 9, 210, 18);
    Combo = new TComboBox(top);
    Combo->setObjectName(QLatin1String(ComboName));
    Combo->SetBounds(220, 5, 160, 24);
    Combo->SetStyle(csDropDownList);
    Combo->SetItems(decisionNames);
    for (int i = 0; i < decisionNames.size(); ++i)
        Combo->setItemIcon(i, decisionIcon(i));
    Combo->SetItemIndex(-1);
    TComboBox *combo = Combo;
    // An index of -1 is no choice and is passed over, so emptying the box at the end of the
    // handler cannot set a decision itself.
    Combo->OnChange = [this, combo](TObject *) {
        if (combo->ItemIndex() < 0)
            return;
        RunGuarded(this, [this, combo] { SetDecision(combo->ItemIndex()); });
        // Empty again, so the same decision can be chosen for the next rows.
        combo->SetItemIndex(-1);
    };

    Grid = new TzbvDBGrid(Page);
    Grid->setObjectName(QLatin1String(GridName));
    Grid->SetAlign(alClient);
    Grid->SetDataSource(List == MemberChangesSDS ? MemberChangesSource : EmployerChangesSource);
    // SetDecision asks for selectedRows, which counts a row only when the whole of it is selected,
    // so selection has to go by rows.
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Ctrl and Shift pick several rows, as the decision box then applies to all of them.
    Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // An entry holds the field name, the width and the heading, parted by tabs. The field names
    // must occur in the shared select.
    const QStringList member = {
        QStringLiteral("FULL_NAME\t32\tFull Name"),
        QStringLiteral("MEMBER_ID\t11\tMember No"),
        QStringLiteral("FIELD_DISPLAY_NAME\t13\tField Name"),
        QStringLiteral("BEFORE_VALUE\t22\tOld Value"),
        QStringLiteral("NEW_VALUE\t50\tNew Value"),
        QStringLiteral("POST_STATUS\t5\tPost"),
        QStringLiteral("LOGIN_TIME\t18\tEdit Time"),
        QStringLiteral("MODIFIED_BY\t32\tModifed By"),
        QStringLiteral("WEB_USER_NAME\t20\tWeb User Name"),
    };
    const QStringList employer = {
        QStringLiteral("MODIFIED_BY\t32\tModifed By"),
        QStringLiteral("FIELD_DISPLAY_NAME\t13\tField Name"),
        QStringLiteral("BEFORE_VALUE\t22\tOld Value"),
        QStringLiteral("NEW_VALUE\t50\tNew Value"),
        QStringLiteral("POST_STATUS\t5\tPost"),
        QStringLiteral("LOGIN_TIME\t18\tEdit Time"),
        QStringLiteral("WEB_USER_NAME\t20\tWeb User Name"),
    };
    Grid->SetSelected(MemberPage ? member : employer);
    Grid->setItemDelegate(new DecisionDelegate(Grid, List));
    // Runs after each opening, so the read-only marks are set again whenever the list is read
    // anew. The cast holds because the handler is put on a TzbvSQLDataSet.
    List->AfterOpen = [this](TDataSet *DataSet) {
        setUpFields(static_cast<TzbvSQLDataSet *>(DataSet));
    };
}

// Leaves only the new value and the decision open to editing. POST_STATUS has to stay writable, as
// setRowDecision stores the decision through the field.
void TCustWebModifyEditorForm::setUpFields(TzbvSQLDataSet *List)
{
    for (TField *field : List->Fields())
        field->SetReadOnly(field->FieldName() != QLatin1String("NEW_VALUE") &&
                           field->FieldName() != QLatin1String("POST_STATUS"));
}

// A derived form overrides this to work on another database. Opening the lists and posting both
// ask here, so they stay on the same one.
QString TCustWebModifyEditorForm::GetDatabaseName() const
{
    return QStringLiteral("YvqDatabase");
}

// The lists are opened here and not in the constructor, where a virtual call to GetDatabaseName
// would not yet reach the override of a derived form.
void TCustWebModifyEditorForm::FormShow()
{
    TScaledForm::FormShow();
    OpenLists();
}

// Closes and opens both lists, which also drops decisions and edits still held in them.
void TCustWebModifyEditorForm::OpenLists()
{
    for (TzbvSQLDataSet *list : {MemberChangesSDS, EmployerChangesSDS}) {
        list->Close();
        list->SetDatabaseName(GetDatabaseName());
        // The member list has this parameter and the employer list does not, hence the test.
        // Status 0 brings in the changes nobody has decided yet.
        if (TParam *status = list->QueryParams().FindParam(QStringLiteral("PostStatus")))
            status->SetAsInteger(0);
        list->Open();
    }
}

// Whatever page is active other than the employer page counts as the member page. CurrentGrid uses
// the same test and must go on agreeing with it, since SetDecision combines the two.
TzbvSQLDataSet *TCustWebModifyEditorForm::CurrentList() const
{
    return ChangesPageControl->ActivePage() == EmployerTabSheet ? EmployerChangesSDS
                                                                : MemberChangesSDS;
}

TzbvDBGrid *TCustWebModifyEditorForm::CurrentGrid() const
{
    return ChangesPageControl->ActivePage() == EmployerTabSheet ? EmployerGrid : MemberGrid;
}

// Marks the current row of List, so callers move to the row first. The other list is then searched
// for the same change id and marked too.
void TCustWebModifyEditorForm::setRowDecision(TzbvSQLDataSet *List, int Decision)
{
    List->Edit();
    List->FieldByName(QStringLiteral("POST_STATUS"))->SetAsInteger(Decision);
    List->Post();
    // An employer's change is on both pages; both show the decision made on either.
    TzbvSQLDataSet *other = List == MemberChangesSDS ? EmployerChangesSDS : MemberChangesSDS;
    if (!other->Active() || other->IsEmpty())
        return;
    const Variant id = List->FieldByName(QStringLiteral("WEB_MODIFY_TABLE_ID"))->Value();
    // The search moves the other list, so its position is kept and its controls are switched off
    // meanwhile. The position is put back whether or not the change was found there.
    const int current = other->RecNo();
    other->DisableControls();
    if (other->Locate(QStringLiteral("WEB_MODIFY_TABLE_ID"), id)) {
        other->Edit();
        other->FieldByName(QStringLiteral("POST_STATUS"))->SetAsInteger(Decision);
        other->Post();
    }
    other->SetRecNo(current);
    other->EnableControls();
}

// Goes through the whole list, so a row already marked Discard becomes Accept as well. The current
// row is the same afterwards as before.
void TCustWebModifyEditorForm::SelectAllClick()
{
    TzbvSQLDataSet *list = CurrentList();
    if (!list->Active() || list->IsEmpty())
        return;
    const int current = list->RecNo();
    list->DisableControls();
    for (list->First(); !list->Eof(); list->Next())
        setRowDecision(list, wmAccept);
    list->SetRecNo(current);
    list->EnableControls();
}

void TCustWebModifyEditorForm::SetDecision(int Decision)
{
    TzbvSQLDataSet *list = CurrentList();
    if (!list->Active() || list->IsEmpty())
        return;
    QList<int> rows;
    // Turns grid rows into record numbers before the loop below moves the record: selected rows 0
    // and 3 become records 1 and 4.
    for (const QModelIndex &index : CurrentGrid()->selectionModel()->selectedRows())
        rows << index.row() + 1;
    // With one row selected or none, the decision goes to the current record.
    if (rows.size() <= 1) {
        setRowDecision(list, Decision);
        return;
    }
    const int current = list->RecNo();
    list->DisableControls();
    for (int row : rows) {
        list->SetRecNo(row);
        setRowDecision(list, Decision);
    }
    // Once the selection is gone, the next choice cannot fall on these rows again by accident.
    CurrentGrid()->clearSelection();
    list->SetRecNo(current);
    list->EnableControls();
}

// An open edit is cancelled before the list is closed, so a half-entered value is given up and not
// stored.
void TCustWebModifyEditorForm::CancelAllClick()
{
    TzbvSQLDataSet *list = CurrentList();
    if (list->State() == dsEdit)
        list->Cancel();
    list->Close();
    list->Open();
}

// Appends the list's rows to Changes, undecided ones included; PostAllChanges sorts those out.
void TCustWebModifyEditorForm::collect(TzbvSQLDataSet *List,
                                       std::vector<online::TWebModifyChange> &Changes)
{
    if (!List->Active())
        return;
    // A value typed but not yet posted to the list is taken along this way.
    if (List->State() == dsEdit)
        List->Post();
    const int current = List->RecNo();
    for (List->First(); !List->Eof(); List->Next()) {
        TWebModifyChange change;
        change.Id = List->FieldByName(QStringLiteral("WEB_MODIFY_TABLE_ID"))->AsInteger();
        change.TableName = List->FieldByName(QStringLiteral("TABLE_NAME"))->AsString();
        change.KeyFieldName = List->FieldByName(QStringLiteral("KEY_FIELD_NAME"))->AsString();
        change.KeyFieldValue = List->FieldByName(QStringLiteral("KEY_FIELD_VALUE"))->AsString();
        change.FieldName = List->FieldByName(QStringLiteral("FIELD_NAME"))->AsString();
        change.NewValue = List->FieldByName(QStringLiteral("NEW_VALUE"))->AsString();
        change.PostStatus = List->FieldByName(QStringLiteral("POST_STATUS"))->AsInteger();
        Changes.push_back(change);
    }
    // There is a position to return to only if the list had a current record.
    if (current > 0)
        List->SetRecNo(current);
}

void TCustWebModifyEditorForm::PostAllChanges(TzbvSQLDataSet *List)
{
    // The marks of the previous posting are cleared before anything else, so they describe this
    // call even when it ends early.
    FInException = false;
    FUpdateError = false;
    FLastOutcome = {};
    // A row appears on both pages when it is an employer's change; a decision made on either
    // page counts, the one on the page being posted first.
    std::vector<TWebModifyChange> first, second;
    collect(List, first);
    collect(List == MemberChangesSDS ? EmployerChangesSDS : MemberChangesSDS, second);
    // Keyed by change id, the other page's rows go in first and the posted page's rows after them.
    // A row replaces an earlier one if it carries a decision. If change 7 is Discard on the other
    // page and Undecided here, Discard stays; if it is Accept here, Accept wins.
    std::map<int, TWebModifyChange> byId;
    for (const auto *changes : {&second, &first})
        for (const TWebModifyChange &change : *changes)
            if (change.PostStatus != wmUndecided || !byId.count(change.Id))
                byId[change.Id] = change;
    std::vector<TWebModifyChange> decided;
    for (const auto &entry : byId)
        if (entry.second.PostStatus != wmUndecided)
            decided.push_back(entry.second);
    // With nothing decided the lists are not read again, so edits made to new values stay in them.
    if (decided.empty())
        return;
    // Several changes to one table read its columns once.
    std::stable_sort(decided.begin(), decided.end(), [](const auto &a, const auto &b) {
        // Names are compared trimmed and in upper case, so spelling differences do not split a
        // table's group. The sort is stable, which keeps the changes of one table in the order of
        // their ids.
        return a.TableName.trimmed().toUpper() < b.TableName.trimmed().toUpper();
    });
    TDatabase *database = Session.FindDatabase(GetDatabaseName());
    if (!database)
        throw Exception(QStringLiteral("No database named ") + GetDatabaseName());
    // Options stays null until the program's options exist, and the default table list is used
    // then. The adapter is declared outside the condition because the pointer to it is used
    // further down.
    IOptionsAdapter *options = nullptr;
    TGlobalOptionsAdapter globalOptions;
    if (MainOptions())
        options = &globalOptions;
    const QString allowed =
        options
            ? options->ValueDef(modifymsg::SAllowedTablesOption, modifymsg::SDefaultAllowedTables)
                  .toString()
            : modifymsg::SDefaultAllowedTables;
    TWebModifyPoster poster(database, WebModifyAllowedTables(allowed));
    try {
        FLastOutcome = poster.Post(decided, QDateTime::currentDateTime());
    } catch (...) {
        // The mark is set and the error passed on to the caller. OpenLists is not reached, so
        // staff can post the same decisions again.
        FInException = true;
        throw;
    }
    FUpdateError = FLastOutcome.UpdateError();
    // Reading again removes the rows now decided. Changes that could not be written are then named
    // in one message, a problem to a line.
    OpenLists();
    if (FUpdateError)
        MessageDlg(modifymsg::SSomeNotUpdated + QStringLiteral("\n\n") +
                       FLastOutcome.Problems.join(QLatin1Char('\n')),
                   mtError, mbOK);
}

void TCustWebModifyEditorForm::PostSelectedClick()
{
    PostAllChanges(CurrentList());
}

QString TYvqWebModifyEditorForm::GetDatabaseName() const
{
    return framework::MainDatabaseName;
}

TWebModifyEditorForm::TWebModifyEditorForm(QWidget *AOwner) : TYvqWebModifyEditorForm(AOwner)
{
    WebModifyEditorForm = this;
}

TWebModifyEditorForm::~TWebModifyEditorForm()
{
    // Cleared only if it still points at this window, so closing an older window does not lose a
    // newer one.
    if (WebModifyEditorForm == this)
        WebModifyEditorForm = nullptr;
}

void InstallWebModifyEditor()
{
    RegisterFormType<TWebModifyEditorForm>();
}
