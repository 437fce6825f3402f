// The prepare window's grid parts (title sorting, the grid menu, the member search on insert,
// the Member button) and the edition's additions to it.

#include "processes/AutoActivityChoice.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "dues/batches/DuesActivity.h"
#include "framework/ExportDlg.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "framework/core/GridExport.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "processes/ProcessConnection.h"
#include "processes/core/LongTermSick.h"
#include "shell/CustMAIN.h"
#include "shell/CustYvqMAIN.h"
#include "shell/core/EditionMainRules.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QHeaderView>
#include <QStyledItemDelegate>

namespace ltsmsg = long_term_sick_messages;

namespace {

/// The member's row of `table`, opened on the main database.
std::unique_ptr<TzbvSQLDataSet> apMemberRow(const QString &table, int member)
{
    // The table name is joined into the SQL because a name cannot be a query parameter; callers
    // pass the fixed names MEMBER and MEMBER_UNION, while the key goes in as a parameter. The
    // caller owns the open data set. A key without a row gives an empty data set, not null, so
    // callers test IsEmpty.
    auto row = std::make_unique<TzbvSQLDataSet>();
    row->SetDatabaseName(framework::MainDatabaseName);
    row->SQL().SetText(QStringLiteral("SELECT * FROM ") + table +
                       QStringLiteral(" WHERE MEMBER_TABLE_ID = :ID"));
    row->QueryParams()[0].SetAsInteger(member);
    row->Open();
    return row;
}

/// The model column showing `name`, or -1.
int apColumnOf(const DataSetTableModel *model, const QString &name)
{
    // Compares without regard to case and passes over columns that have no field. The result is a
    // position in the model, so it is only good until the columns change.
    for (int c = 0; c < model->columnCount(); ++c)
        if (TField *f = model->fieldAt(c); f && !f->FieldName().compare(name, Qt::CaseInsensitive))
            return c;
    return -1;
}

/// Paints the sick months of members who may go to long-term sick yellow.
class LongTermSickDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Runs for each painted cell of the column it is set on and looks the dues type up in the same
    // row. With another model class, or without a DUES_TYPE_CODE column, the cell keeps its normal
    // look.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto *model = qobject_cast<const DataSetTableModel *>(index.model());
        const int duesType = model ? apColumnOf(model, QStringLiteral("DUES_TYPE_CODE")) : -1;
        if (duesType < 0)
            return;
        // Both values are read with EditRole, so the rule sees the values for editing and not text
        // formatted for display.
        if (processes::activity::IsLongTermSick(
                index.sibling(index.row(), duesType).data(Qt::EditRole).toString(),
                index.data(Qt::EditRole)))
            option->backgroundBrush = QColor(Qt::yellow);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The base window

void TCustomAutoActivityPrepareForm::buildGridParts()
{
    // PrepareGrid must exist before this runs, because the menu, the header and the corner button
    // are all attached to it.
    PrepareMenu = new TPopupMenu(this);
    PrepareMenu->setObjectName(QStringLiteral("PrepareMenu"));
    OpenAsSpreadsheet1 =
        NewItem(this, QStringLiteral("Open As Spreadsheet"), QStringLiteral("OpenAsSpreadsheet1"),
                [this](TObject *) { OpenAsSpreadsheetClick(); });
    Export1 = NewItem(this, QStringLiteral("Export"), QStringLiteral("Export1"),
                      [this](TObject *) { ExportClick(); });
    PrepareMenu->Items()->Add(OpenAsSpreadsheet1);
    PrepareMenu->Items()->Add(Export1);
    // PrepareMenuPopup is virtual and is called each time the menu opens, so a derived window can
    // choose the items for the row that is current then.
    PrepareMenu->OnPopup = [this](TObject *) { PrepareMenuPopup(); };
    PrepareGrid->SetPopupMenu(PrepareMenu);

    // The clicked column is turned into its field name, which SortBy expects; a column without a
    // field is ignored.
    connect(PrepareGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) {
                if (TField *f = PrepareGrid->Model()->fieldAt(column))
                    SortBy(f->FieldName());
            });
    // The corner button removes the sort instead of selecting every cell.
    PrepareGrid->setCornerButtonEnabled(true);
    // Qt gives no accessor for the corner button, so it is found as a direct child of the grid.
    // Its link to the grid is cut first; otherwise a click would still select all cells as well as
    // remove the sort.
    if (auto *corner =
            PrepareGrid->findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        corner->disconnect(PrepareGrid);
        connect(corner, &QAbstractButton::clicked, this, [this] { SortBy(QString()); });
    }

    MemberSearchDlg = new TzbvDBLookupDlg(this);
    MemberSearchDlg->setObjectName(QStringLiteral("MemberSearchDlg"));
    MemberSearchDlg->SetCaption(QStringLiteral("Member Search"));
    MemberSearchDlg->SetDataBaseName(framework::MainDatabaseName);
    MemberSearchDlg->SetDataField(QStringLiteral("MEMBER_TABLE_ID"));
    MemberSearchDlg->SetSearchFormClassName(QStringLiteral("TzbvMemberSearchForm"));
    MemberSearchDlg->SetDialogType(dtModal);
    // The search hands its result over through m_chosenMember, which PrepareCDSAfterInsert reads
    // once the search returns. A missing or null key becomes 0, meaning nobody was chosen.
    MemberSearchDlg->OnAfterRecordSelection = [this](TzbvDBLookupDlg *, TDataSet *Result) {
        TField *key = Result ? Result->FindField(QStringLiteral("MEMBER_TABLE_ID")) : nullptr;
        m_chosenMember = key && !key->IsNull() ? key->AsInteger() : 0;
    };
    // A member entered from the search is kept apart from a chosen one, because the search may
    // then end without any selection.
    MemberSearchDlg->OnInsertBtnClick = [this](TObject *) {
        NewMemberTableID = DuesActivityData()->CreateANewMemberWithMemberEnterForm(false, false);
    };
}

// Both items are switched on at every popup, since the derived window hides them for one
// definition.
void TCustomAutoActivityPrepareForm::PrepareMenuPopup()
{
    OpenAsSpreadsheet1->SetVisible(true);
    Export1->SetVisible(true);
}

void TCustomAutoActivityPrepareForm::OpenAsSpreadsheetClick()
{
    ExportGrid(PrepareGrid, false, etExcel, QString(), false, true, QString(), QStringLiteral(","));
}

void TCustomAutoActivityPrepareForm::ExportClick()
{
    ExportGrid(PrepareGrid, true, etText, QString(), false, false, QString(), QStringLiteral(","));
}

// Does nothing for an empty batch or one without the key column. The key is read before the member
// form is shown and then handed to it as text.
void TCustomAutoActivityPrepareForm::MemberButtonClick()
{
    TField *key = PrepareCDS->FindField(QStringLiteral("MEMBER_TABLE_ID"));
    if (!key || PrepareCDS->IsEmpty())
        return;
    const QString member = key->AsString();
    // Optional because the main form may be of another class; when taken, the lock lasts to the
    // end of the method and so covers both showing and loading the form.
    std::optional<ClientUpdateLock> lock;
    if (auto *main = qobject_cast<TCustomMainForm *>(Application->MainForm()))
        lock.emplace(main);
    TForm *form = TFormUtility::ShowForm(FindFormType(yvqmain::SMemberFormClass));
    if (!form)
        return;
    UnionWindowServices()->VerifyAddressAndApplyUpdates(form);
    UnionWindowServices()->GetMemberRecord(form, member);
    UnionWindowServices()->UpdateButtonState(form);
}

// Both results are reset first, so a cancelled search cannot pick up the member of an earlier
// insert.
void TCustomAutoActivityPrepareForm::PrepareCDSAfterInsert(TDataSet *DataSet)
{
    m_chosenMember = 0;
    NewMemberTableID = 0;
    bool chosen = false;
    try {
        chosen =
            RunMemberSearch ? RunMemberSearch(*MemberSearchDlg) : MemberSearchDlg->SearchAndGo();
    } catch (...) {
        // The data set is in insert state here. The new row is dropped before the exception goes
        // on, so no blank row stays in the batch.
        DataSet->Cancel();
        throw;
    }
    // A chosen row decides first, then a newly made member. If the search is cancelled after
    // member 81 was entered, 81 is used; if nothing was chosen or entered, the value is 0 and the
    // insert is cancelled.
    const int member = chosen ? m_chosenMember : NewMemberTableID;
    if (member <= 0 || !FillFromMember(member))
        DataSet->Cancel();
}

// Fills the row being edited but does not post it. MEMBER wins when both tables have a column of
// the same name, and prepared columns found in neither keep their value.
bool TCustomAutoActivityPrepareForm::FillFromMember(int memberTableID)
{
    const std::unique_ptr<TzbvSQLDataSet> member =
        apMemberRow(QStringLiteral("MEMBER"), memberTableID);
    if (member->IsEmpty())
        return false;
    // A member without a MEMBER_UNION row is still accepted; only the columns from that table stay
    // unfilled.
    const std::unique_ptr<TzbvSQLDataSet> memberUnion =
        apMemberRow(QStringLiteral("MEMBER_UNION"), memberTableID);
    for (int i = 0; i < PrepareCDS->FieldCount(); ++i) {
        TField *target = PrepareCDS->Fields()[i];
        TField *source = member->FindField(target->FieldName());
        if (!source && !memberUnion->IsEmpty())
            source = memberUnion->FindField(target->FieldName());
        if (!source)
            continue;
        // Columns locked against typing must still be filled here, so the lock is lifted for the
        // one assignment and then put back as it was.
        const bool readOnly = target->ReadOnly();
        target->SetReadOnly(false);
        // A null is carried over as null, since going through AsString would lose the difference
        // from an empty text.
        if (source->IsNull())
            target->Clear();
        else
            target->SetAsString(source->AsString());
        target->SetReadOnly(readOnly);
    }
    return true;
}

// Posts a row still being edited, so the last change counts when the batch is read after closing.
// The insert handler is then removed, so later inserts do not open the member search.
void TCustomAutoActivityPrepareForm::closeEvent(QCloseEvent *event)
{
    if (PrepareCDS->IsEditing())
        PrepareCDS->Post();
    PrepareCDS->AfterInsert = nullptr;
    TForm::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// The edition's additions

TAutoActivityPrepareForm::TAutoActivityPrepareForm(QWidget *AOwner)
    : TCustomAutoActivityPrepareForm(AOwner)
{
    // Relies on the base constructor having made PrepareMenu. The item starts hidden and is shown
    // only by PrepareMenuPopup.
    TransferToLongTermSick1 =
        NewItem(this, ltsmsg::STransferItem, QStringLiteral("TransferToLongTermSick1"),
                [this](TObject *) { TransferToLongTermSickClick(); });
    TransferToLongTermSick1->SetVisible(false);
    PrepareMenu->Items()->Add(TransferToLongTermSick1);
}

// Setup calls this at its end, so AutoActivityCode has to be set before Setup. The grid does not
// take ownership of a column delegate, which is why the delegate gets the grid as its parent.
void TAutoActivityPrepareForm::SetupCompleted()
{
    if (AutoActivityCode != ltsmsg::SDefinitionCode)
        return;
    const int months = apColumnOf(PrepareGrid->Model(), QStringLiteral("SICK_MONTHS_PAID"));
    if (months >= 0)
        PrepareGrid->setItemDelegateForColumn(months, new LongTermSickDelegate(PrepareGrid));
}

// Three definitions have a report file of their own; for the others the name stays empty and the
// base prints the grid.
void TAutoActivityPrepareForm::ReportButtonClick()
{
    QString file;
    if (AutoActivityCode == QLatin1String("Reimburse"))
        file = QStringLiteral("ReimburseOtherLodge.kzw");
    else if (AutoActivityCode == ltsmsg::SDefinitionCode)
        file = QStringLiteral("AllSickMembers.kzw");
    else if (AutoActivityCode == QLatin1String("Sick Deaths"))
        file = QStringLiteral("LongTermSick.kzw");
    if (file.isEmpty()) {
        TCustomAutoActivityPrepareForm::ReportButtonClick();
        return;
    }
    if (RunReport) {
        RunReport(file);
        return;
    }
    auto *main = qobject_cast<TCustomMainForm *>(Application->MainForm());
    if (main && main->InitializeZorvanReport(file, false, false, QStringLiteral("Reports")))
        main->DisplayOrPrintKZWReport(true, false, false, false, false);
}

// Uses the same rule as the yellow cells, so the menu item and the colour go together. Missing
// columns, an empty batch or null months all mean no.
bool TAutoActivityPrepareForm::CurrentRowIsLongTermSick() const
{
    TField *duesType = PrepareCDS->FindField(QStringLiteral("DUES_TYPE_CODE"));
    TField *months = PrepareCDS->FindField(QStringLiteral("SICK_MONTHS_PAID"));
    return duesType && months && !PrepareCDS->IsEmpty() && !months->IsNull() &&
           processes::activity::IsLongTermSick(duesType->AsString(), months->AsString());
}

// For the sick dues definition the transfer item takes the place of the two export items; for
// other definitions it is the other way round.
void TAutoActivityPrepareForm::PrepareMenuPopup()
{
    if (AutoActivityCode != ltsmsg::SDefinitionCode) {
        TCustomAutoActivityPrepareForm::PrepareMenuPopup();
        TransferToLongTermSick1->SetVisible(false);
        return;
    }
    OpenAsSpreadsheet1->SetVisible(false);
    Export1->SetVisible(false);
    TransferToLongTermSick1->SetVisible(CurrentRowIsLongTermSick());
}

// A missing or null date raises the message before any question is asked or anything is changed.
void TAutoActivityPrepareForm::TransferToLongTermSickClick()
{
    TField *since = PrepareCDS->FindField(QStringLiteral("DUES_TYPE_EFFECTIVE_DATE"));
    if (!since || since->IsNull())
        throw Exception(ltsmsg::SNoEffectiveDate);
    // Worked out once, so the date the user confirms is the very date the transfer uses.
    const TDateTime effective = processes::activity::LongTermSickEffectiveDate(since->AsDateTime());
    if (MessageDlg(ltsmsg::ConfirmTransfer(effective), mtConfirmation, mbYesNo) != mrYes)
        return;
    // Stays empty when the main database is not a TzbvDatabase.
    QString user;
    if (auto *main =
            qobject_cast<TzbvDatabase *>(Session.FindDatabase(framework::MainDatabaseName)))
        user = main->GetCurrentUserID();
    processes::activity::TransferToLongTermSick(
        processes::UpdateConnection()->Attachment(),
        PrepareCDS->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger(), effective, user,
        Date());
    // The row leaves the batch only after the transfer has returned; if the transfer throws, the
    // member stays in the list.
    PrepareCDS->Delete();
    MessageDlg(ltsmsg::SComplete, mtInformation, mbOK);
}
