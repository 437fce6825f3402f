/*
 * Supplies the code-group windows with datasets, look-up combos, grid drop-downs and the insert,
 * clear and label actions of a member roster. Datasets are tied to the main database by name,
 * while direct roster writes and code queries go through CodeGroupConnection, so a roster must be
 * read again before it shows such a write. Both insert protocols hang on dataset events: A works
 * on the row after the insert has begun, B steps in before it and writes rows itself. Their
 * handlers keep plain pointers, so the roster and its look-up dialog must live as long as the
 * events can fire.
 */
#include "organisation/CodeGroupRoster.h"

#include "controls/zbvDBGrid.h"
#include "controls/zbvDBListView.h"
#include "data/core/DMLookup.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBCtrls.h"
#include "shell/MAIN.h"

#include <QComboBox>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include <algorithm>

namespace organisation {

namespace {

/// Offers codes in a drop-down for the picked fields; every other cell is painted and edited by
/// the grid's own delegate.
class CodePickerDelegate : public QStyledItemDelegate
{
public:
    CodePickerDelegate(TzbvDBGrid *Grid, QAbstractItemDelegate *Previous)
        : QStyledItemDelegate(Grid), m_grid(Grid), m_previous(Previous)
    {
    }

    // Keyed by field name. pickerFor ignores case, but insert() replaces only a key of the same
    // spelling, so spell a field one way throughout.
    QMap<QString, std::function<CodeList()>> Pickers;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        m_previous->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return m_previous->sizeHint(option, index);
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        const auto picker = pickerFor(index);
        if (!picker)
            return m_previous->createEditor(parent, option, index);
        auto *combo = new QComboBox(parent);
        // The blank item must stay at index 0, because setEditorData falls back to that index.
        combo->addItem(QString(), QString());
        CodeList codes;
        // If the query fails, codes stays empty and the drop-down has only the blank item.
        RunGuarded(m_grid, [&] { codes = picker(); });
        // Code "A1" with description "Active" reads "A1   Active", while the item's data holds
        // just "A1", the part that setModelData stores.
        for (const auto &[code, description] : codes)
            combo->addItem(code + QStringLiteral("   ") + description, code);
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = qobject_cast<QComboBox *>(editor);
        if (!combo || !pickerFor(index)) {
            m_previous->setEditorData(editor, index);
            return;
        }
        // findData returns -1 for a value that is not listed, and max turns that into 0, the blank
        // item.
        combo->setCurrentIndex(std::max(0, combo->findData(index.data(Qt::EditRole).toString())));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        auto *combo = qobject_cast<QComboBox *>(editor);
        // Finding a combo box is not proof enough, since the previous delegate may create one too;
        // the field must also have a picker.
        if (!combo || !pickerFor(index)) {
            m_previous->setModelData(editor, model, index);
            return;
        }
        model->setData(index, combo->currentData(), Qt::EditRole);
    }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override
    {
        m_previous->updateEditorGeometry(editor, option, index);
    }

private:
    std::function<CodeList()> pickerFor(const QModelIndex &index) const
    {
        // The field is looked up from the column on each call, so a picker stays with its field
        // when the columns change. An empty function means "use the previous delegate".
        TField *field = m_grid->Model() ? m_grid->Model()->fieldAt(index.column()) : nullptr;
        if (!field)
            return {};
        for (auto it = Pickers.cbegin(); it != Pickers.cend(); ++it)
            if (it.key().compare(field->FieldName(), Qt::CaseInsensitive) == 0)
                return it.value();
        return {};
    }

    TzbvDBGrid *m_grid;
    // Borrowed, not owned: it must outlive this delegate, which hands it all painting and the
    // cells without a picker.
    QAbstractItemDelegate *m_previous;
};

QString rosterOptionValue(const QString &Name)
{
    // An undefined option gives an empty string instead of reaching GlobalOptionByName.
    return OptionExists(Name) ? GlobalOptionByName(Name)->AsString().trimmed() : QString();
}

} // namespace

TDatabase &CodeGroupConnection()
{
    TDatabase *db = Session.FindDatabase(framework::MainDatabaseName);
    if (!db)
        throw Exception(sqldataset_messages::SNoDataBaseFor + framework::MainDatabaseName);
    // The cast gives null for a database that is not a TzbvDatabase; that case, like a missing
    // update connection, falls through to the main database.
    if (auto *main = qobject_cast<TzbvDatabase *>(db); main && main->GetUpdateDataBase())
        return *main->GetUpdateDataBase();
    return *db;
}

TzbvSQLDataSet *NewCodeGroupDataSet(QObject *Owner, const char *Name, const QString &SQL,
                                    const QString &Table, TDataSource *Master,
                                    const QString &MasterFields)
{
    auto *sds = new TzbvSQLDataSet(Owner);
    sds->setObjectName(QLatin1String(Name));
    sds->SetDatabaseName(framework::MainDatabaseName);
    sds->SQL().SetText(SQL);
    if (!Table.isEmpty())
        sds->TableList().Add(Table);
    if (Master) {
        // The two settings belong together: the master field has to correspond to a parameter of
        // the SQL, as COMMITTEE_CODE does to :COMMITTEE_CODE in the committee editor.
        sds->SetMasterSource(Master);
        sds->SetMasterFields(MasterFields);
    }
    return sds;
}

void BindToListWindow(TDataSource *Detail, QWidget *Editor, const QString &ListClass)
{
    // The list view that opened the editor owns it; otherwise the open list window is asked.
    if (auto *list = qobject_cast<TzbvDBListView *>(Editor->parent())) {
        Detail->SetDataSet(list->EditDataSet());
        return;
    }
    // The view is found by its object name, so a list window must call it DBListViewer. If nothing
    // is found, Detail may still have no dataset, which callers must allow for.
    if (TForm *form = TFormUtility::GetForm(ListClass))
        if (auto *view = form->findChild<TzbvDBListView *>(QStringLiteral("DBListViewer")))
            Detail->SetDataSet(view->EditDataSet());
}

TDBLookupComboBox *NewCodeLookupCombo(QWidget *Parent, const char *Name, TDataSource *Source,
                                      const QString &Field, const QString &LookupName,
                                      const QString &KeyField)
{
    auto *combo = new TDBLookupComboBox(Parent);
    combo->setObjectName(QLatin1String(Name));
    if (DMLookup)
        if (TzbvCustomSQLDataset *lookup = DMLookup->LookupDataSet(LookupName)) {
            auto *listSource = new TDataSource(combo);
            listSource->SetDataSet(lookup);
            combo->SetKeyField(KeyField);
            combo->SetListField(QStringLiteral("DESCRIPTION"));
            combo->SetListSource(listSource);
            // The look-up dataset is shared through DMLookup, so it is opened only when closed and
            // is left open here.
            if (!lookup->Active()) {
                try {
                    lookup->Open();
                } catch (const Exception &) {
                    // A missing code table leaves the drop-down empty; the field stays editable.
                }
            }
        }
    combo->SetDataSource(Source);
    combo->SetDataField(Field);
    return combo;
}

void InstallMemberInsertA(TDataSet *Roster, TzbvDBLookupDlg *Lookup, const QStringList &CopyFields,
                          std::function<void(TDataSet *Roster)> AfterCopy)
{
    Lookup->SetSearchAction(saDoNothing);
    Lookup->OnAfterRecordSelection = [Roster, CopyFields, AfterCopy](TzbvDBLookupDlg *,
                                                                     TDataSet *Chosen) {
        // A name missing from either dataset is skipped, so the two need not have the same
        // columns.
        for (const QString &name : CopyFields) {
            TField *from = Chosen->FindField(name);
            TField *to = Roster->FindField(name);
            if (from && to)
                to->SetValue(from->Value());
        }
        if (AfterCopy)
            AfterCopy(Roster);
    };
    // The lookup runs after the insert so that the selection handler, called during Execute,
    // already has a new row to write to.
    Roster->AfterInsert = [Lookup](TDataSet *DataSet) {
        if (!Lookup->Execute())
            DataSet->Cancel();
    };
}

void InstallMemberInsertB(TDataSet *RosterDataSet, TzbvDBLookupDlg *Lookup,
                          const RosterTable &Roster, std::function<Variant()> GroupKey)
{
    Lookup->SetSearchAction(saDoNothing);
    Lookup->OnAfterRecordSelection = [RosterDataSet, Roster, GroupKey](TzbvDBLookupDlg *,
                                                                       TDataSet *Chosen) {
        TField *member = Chosen->FindField(QStringLiteral("MEMBER_TABLE_ID"));
        if (!member)
            return;
        // GroupKey is called for each choice, so the row goes to the group current at that moment.
        // After a duplicate the message is shown and the search simply goes on.
        if (AddRosterRow(CodeGroupConnection(), Roster, GroupKey(), member->AsInteger()) ==
            RosterAddResult::Duplicate)
            MessageDlg(roster_messages::SMemberAlreadyAdded, mtError, mbOK);
        RefreshDataSet(RosterDataSet);
    };
    RosterDataSet->BeforeInsert = [Lookup](TDataSet *) {
        // The search stays in use until the user is done; each choice is written at once.
        while (Lookup->Execute()) {
        }
        // Raised on every path, even when nobody was chosen: it stops the insert before the
        // dataset makes a row of its own.
        throw EAbort();
    };
}

void ClearRosterList(TDataSet *RosterDataSet, const RosterTable &Roster, const Variant &GroupKey,
                     const QString &Question, bool Directory)
{
    if (!RosterDataSet->Active() || RosterDataSet->IsEmpty())
        throw Exception(roster_messages::SNothingToClear);
    if (MessageDlg(Question, mtConfirmation, mbYesNo, mbNo) != mrYes)
        return;
    const int removed = ClearRoster(CodeGroupConnection(), Roster, GroupKey);
    // The rows were deleted through the connection, behind the dataset's back, so it has to be
    // read again.
    RefreshDataSet(RosterDataSet);
    ShowMessage(RosterClearedText(removed, Directory));
}

void PrintRosterLabels(TDataSet *DataSet, const QString &TemplateOption, bool Single,
                       bool ShowChoice)
{
    if (!MainForm) {
        ShowMessage(QStringLiteral("Feature not enabled"));
        return;
    }
    MainForm->RunIndLabel(DataSet, Single, false, ShowChoice, rosterOptionValue(TemplateOption));
}

CodeList QueryCodes(const QString &SQL, const Variant &Param)
{
    TSQLQuery q;
    q.SetSQLConnection(&CodeGroupConnection());
    q.SQL().SetText(SQL);
    // A null Param marks a statement without :P, where setting the parameter would name one that
    // is not there.
    if (!Param.isNull())
        q.ParamByName(QStringLiteral("P")).SetValue(Param);
    CodeList codes;
    // Columns are taken by position, so the statement must select the code first and the
    // description second.
    for (q.Open(); !q.Eof(); q.Next())
        codes << qMakePair(q.Fields().Fields(0)->AsString().trimmed(),
                           q.Fields().Fields(1)->AsString().trimmed());
    return codes;
}

void AddGridCodePicker(TzbvDBGrid *Grid, const QString &FieldName, std::function<CodeList()> Codes)
{
    // One delegate serves all picked fields of a grid: the first call wraps the grid's delegate,
    // later calls find the wrapper and only add to its map.
    auto *picker = dynamic_cast<CodePickerDelegate *>(Grid->itemDelegate());
    if (!picker) {
        picker = new CodePickerDelegate(Grid, Grid->itemDelegate());
        Grid->setItemDelegate(picker);
    }
    picker->Pickers.insert(FieldName, std::move(Codes));
}

void RefreshDataSet(TDataSet *DataSet)
{
    if (!DataSet->Active())
        return;
    // The current record is not remembered; a caller that needs it must find it again.
    DataSet->Close();
    DataSet->Open();
}

} // namespace organisation
