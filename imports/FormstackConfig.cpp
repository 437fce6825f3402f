/*
 * Builds the window that edits which field handlers an online-form import type uses: a type
 * drop-down on top, its handlers in the middle grid, and the child handlers of the current handler
 * below. Showing the window fills the drop-down and selects the first type; each selection reopens
 * both datasets for that type and refreshes the data elements on offer. Opening a dataset in turn
 * sizes and titles its columns and installs the in-cell drop-downs, which read from three hidden
 * combo boxes. ImportType holds the selected type and is shared by the queries and by new handler
 * rows, so it has to be set before the datasets open.
 */
#include "imports/FormstackConfig.h"

#include "controls/frmValidatedPopup.h"
#include "controls/zbvDBNav.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/GenutilSql.h"
#include "imports/core/BaseFieldHandler.h"
#include "imports/core/ConfigurationSql.h"
#include "imports/core/FormStackWindows.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QComboBox>
#include <QStyledItemDelegate>

using namespace formstackwindows_messages;
using namespace formstackwindows_sql;

namespace {

// Offered for TARGET_TABLE_NAME. The list is a convenience and not a limit, because the in-cell
// editor also takes typed text.
const QStringList STargetTables = {
    QStringLiteral("APPLICANT_SKILL"), QStringLiteral("DOCUMENT"),
    QStringLiteral("JOB_APPLICANT"),   QStringLiteral("MEMBER"),
    QStringLiteral("MEMBER_CUSTOM"),   QStringLiteral("MEMBER_OTHER"),
    QStringLiteral("MEMBER_RELATION"), QStringLiteral("MEMBER_UNION")};

// The parent owns the control, so callers keep plain pointers and don't delete them.
template <class T> T *configControl(QWidget *parent, const char *name)
{
    auto *control = new T(parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

// The dataset comes back closed, so that parameters, master links and events can be set before
// Open. A non-empty table name is registered with a positive key generator; a caller that wants no
// generated keys has to change that afterwards, as ConfigImportTypesBtnClick does.
TzbvSQLDataSet *configDataSet(QObject *owner, const char *name, const QString &sql,
                              const QString &table)
{
    auto *sds = new TzbvSQLDataSet(owner);
    sds->setObjectName(QLatin1String(name));
    sds->SetDatabaseName(Genutil::MainDatabaseName);
    sds->SQL().SetText(sql);
    if (!table.isEmpty())
        sds->TableList().Add(table)->SetGeneratorType(gtPositiveGenerator);
    return sds;
}

/// The in-cell editor of a column: a drop-down over the items of one of the window's lists
/// (which the window keeps up to date), also taking typed text.
class PickListDelegate : public QStyledItemDelegate
{
public:
    // The source combo is borrowed, not owned, and has to outlive the delegate's use.
    PickListDelegate(TComboBox *source, QObject *parent)
        : QStyledItemDelegate(parent), m_source(source)
    {
    }

    // Items are copied when the editor opens, so a list refilled later shows up the next time a
    // cell is edited, without replacing the delegate.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        auto *editor = new QComboBox(parent);
        editor->setEditable(true);
        editor->addItems(m_source->Items());
        return editor;
    }
    // The editor is editable, so setCurrentText also shows a stored value that isn't in the list.
    // In a non-editable combo such a value would be ignored and could be overwritten on commit.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
    }

private:
    TComboBox *m_source;
};

} // namespace

TCustFormstackConfigForm::TCustFormstackConfigForm(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(SConfigCaption);
    SetClientWidth(900);
    SetClientHeight(600);
    SetWindowState(wsMaximized);

    FSHandlerSDS =
        configDataSet(this, "FSHandlerSDS", SHandlers, QStringLiteral("FS_IMPORT_FIELD_HANDLER"));
    FSHandlerSource = new TDataSource(this);
    FSHandlerSource->setObjectName(QStringLiteral("FSHandlerSource"));
    FSHandlerSource->SetDataSet(FSHandlerSDS);
    FSChildHandlerSDS = configDataSet(this, "FSChildHandlerSDS", SChildHandlers,
                                      QStringLiteral("FS_IMPORT_CHILD_FIELD_HNDLR"));
    // Links the child rows to the handler row that is current in the upper grid, matched on
    // IMPORT_FIELD_HANDLER_TABLE_ID.
    FSChildHandlerSDS->SetMasterSource(FSHandlerSource);
    FSChildHandlerSDS->SetMasterFields(QStringLiteral("IMPORT_FIELD_HANDLER_TABLE_ID"));
    FSChildHandlerSource = new TDataSource(this);
    FSChildHandlerSource->setObjectName(QStringLiteral("FSChildHandlerSource"));
    FSChildHandlerSource->SetDataSet(FSChildHandlerSDS);

    HandlerPanel = configControl<TPanel>(this, "HandlerPanel");
    HandlerPanel->SetBevelOuter(bvNone);
    HandlerPanel->SetAlign(alTop);
    HandlerPanel->SetHeight(40);
    ImportTypeLabel = configControl<TLabel>(HandlerPanel, "ImportTypeLabel");
    ImportTypeLabel->SetCaption(QStringLiteral("Import Type:"));
    ImportTypeLabel->SetBounds(8, 12, 90, 17);
    ImportTypesCombo = configControl<TComboBox>(HandlerPanel, "ImportTypesCombo");
    ImportTypesCombo->SetStyle(csDropDownList);
    ImportTypesCombo->SetBounds(100, 8, 300, 25);
    LoadImportTypesBtn = configControl<TButton>(HandlerPanel, "LoadImportTypesBtn");
    LoadImportTypesBtn->SetCaption(QStringLiteral("Load Import Types"));
    LoadImportTypesBtn->SetBounds(412, 6, 150, 28);
    ConfigImportTypesBtn = configControl<TButton>(HandlerPanel, "ConfigImportTypesBtn");
    ConfigImportTypesBtn->SetCaption(QStringLiteral("Config Import Types"));
    ConfigImportTypesBtn->SetBounds(570, 6, 150, 28);

    ChildPanel = configControl<TPanel>(this, "ChildPanel");
    ChildPanel->SetBevelOuter(bvNone);
    ChildPanel->SetAlign(alBottom);
    ChildPanel->SetHeight(220);
    auto *childTitle = configControl<TLabel>(ChildPanel, "ChildTitleLabel");
    childTitle->SetCaption(QStringLiteral("Child Field Handlers"));
    childTitle->SetAlign(alTop);
    ChildNavigator = configControl<TzbvDBNavigator>(ChildPanel, "ChildNavigator");
    ChildNavigator->SetAlign(alTop);
    ChildNavigator->SetHeight(27);
    ChildNavigator->SetDataSource(FSChildHandlerSource);
    FSChildHandlerGrid = configControl<TDBGrid>(ChildPanel, "FSChildHandlerGrid");
    FSChildHandlerGrid->SetAlign(alClient);
    FSChildHandlerGrid->SetDataSource(FSChildHandlerSource);

    FSHandlerGrid = configControl<TDBGrid>(this, "FSHandlerGrid");
    FSHandlerGrid->SetAlign(alClient);
    FSHandlerGrid->SetDataSource(FSHandlerSource);
    FSHandlerGrid->setAlternatingRowColors(true);

    // The lists the in-cell editors offer; not shown themselves.
    DataElementCombo = configControl<TComboBox>(this, "DataElementCombo");
    DataElementCombo->SetVisible(false);
    TableNameCombo = configControl<TComboBox>(this, "TableNameCombo");
    TableNameCombo->SetItems(STargetTables);
    TableNameCombo->SetVisible(false);
    HandlerCombo = configControl<TComboBox>(this, "HandlerCombo");
    HandlerCombo->SetVisible(false);

    // Runs on every reopen, that is, after each change of import type, so both steps have to bear
    // repetition.
    FSHandlerSDS->AfterOpen = [this](TDataSet *DataSet) {
        fitColumns(DataSet, {QStringLiteral("IMPORT_TYPE_TABLE_ID"),
                             QStringLiteral("IMPORT_FIELD_HANDLER_TABLE_ID")});
        installPickLists();
    };
    FSChildHandlerSDS->AfterOpen = [this](TDataSet *DataSet) {
        fitColumns(DataSet, {QStringLiteral("IMPORT_FIELD_HANDLER_TABLE_ID"),
                             QStringLiteral("CHILD_FIELD_HNDLR_TABLE_ID")});
        installPickLists();
    };
    // fitColumns hides IMPORT_TYPE_TABLE_ID, so the user can't fill it in; a new handler row takes
    // the selected type here.
    FSHandlerSDS->OnNewRecord = [this](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("IMPORT_TYPE_TABLE_ID"))->SetAsInteger(ImportType);
    };
    // Both events lead to the same reload, which may run twice for one choice: it only reopens the
    // datasets for the type then selected.
    ImportTypesCombo->OnCloseUp = [this](TObject *) { ImportTypesComboCloseUp(); };
    ImportTypesCombo->OnChange = [this](TObject *) { ImportTypesComboCloseUp(); };
    LoadImportTypesBtn->OnClick = [this](TObject *) { LoadImportTypesBtnClick(); };
    ConfigImportTypesBtn->OnClick = [this](TObject *) { ConfigImportTypesBtnClick(); };
}

// The controls and datasets are children of the form and are destroyed by the base classes, after
// this class's own members are gone. Clearing the callbacks keeps a late event from running a
// lambda that captured this.
TCustFormstackConfigForm::~TCustFormstackConfigForm()
{
    ImportTypesCombo->OnCloseUp = {};
    ImportTypesCombo->OnChange = {};
    FSHandlerSDS->AfterOpen = {};
    FSChildHandlerSDS->AfterOpen = {};
}

void TCustFormstackConfigForm::FormShow()
{
    TForm::FormShow();
    LoadImportTypes();
}

// Caps the width at 50, so a column of 200 shrinks to 50 while one of 20 stays as it is. Key
// columns named in hidden stay in the dataset but leave the grid.
void TCustFormstackConfigForm::fitColumns(TDataSet *dataset, const QStringList &hidden)
{
    for (int i = 0; i < dataset->FieldCount(); ++i) {
        TField *field = dataset->Fields()[i];
        if (field->DisplayWidth() > 50)
            field->SetDisplayWidth(50);
        if (hidden.contains(field->FieldName(), Qt::CaseInsensitive))
            field->SetVisible(false);
        // "DATA_ELEMENT_NAME" is titled "Data Element Name".
        QStringList words =
            field->FieldName().toLower().split(QLatin1Char('_'), Qt::SkipEmptyParts);
        // SkipEmptyParts above guarantees that no word is empty, so word[0] is valid even for a
        // name with doubled underscores.
        for (QString &word : words)
            word[0] = word[0].toUpper();
        field->SetDisplayLabel(words.join(QLatin1Char(' ')));
    }
}

// Called after either dataset opens, yet goes over both grids. A column that already has a
// delegate is left alone, so repeated calls don't pile up new ones.
void TCustFormstackConfigForm::installPickLists()
{
    const std::pair<TDBGrid *, TDataSet *> grids[] = {{FSHandlerGrid, FSHandlerSDS},
                                                      {FSChildHandlerGrid, FSChildHandlerSDS}};
    const std::pair<const char *, TComboBox *> columns[] = {{"DATA_ELEMENT_NAME", DataElementCombo},
                                                            {"TARGET_TABLE_NAME", TableNameCombo},
                                                            {"HANDLER_NAME", HandlerCombo}};
    for (const auto &[grid, dataset] : grids) {
        DataSetTableModel *model = grid->Model();
        for (int column = 0; column < model->columnCount(); ++column) {
            TField *field = model->fieldAt(column);
            if (!field)
                continue;
            // The grid becomes the parent of the new delegate, since setItemDelegateForColumn
            // doesn't take ownership.
            for (const auto &[name, list] : columns)
                if (field->FieldName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0 &&
                    !grid->itemDelegateForColumn(column))
                    grid->setItemDelegateForColumn(column, new PickListDelegate(list, grid));
        }
    }
}

// Refills the drop-down and goes back to the first type, whatever was selected before. With no
// types, nothing is opened and the handler list isn't filled.
void TCustFormstackConfigForm::LoadImportTypes()
{
    std::unique_ptr<TClientDataSet> types =
        importsql::Select(*FSHandlerSDS->Database(), SImportTypes);
    // OnChange is set aside during the refill: a change event on an empty list would reach
    // ImportTypesComboCloseUp, which throws when the text has no number.
    const TNotifyEvent onChange = std::exchange(ImportTypesCombo->OnChange, {});
    ImportTypesCombo->Clear();
    // Each item is the first column, a tab, then the second. ImportTypesComboCloseUp reads the
    // type back from the part before the tab, so the two must stay in step.
    for (types->First(); !types->Eof(); types->Next())
        ImportTypesCombo->AddItem(types->Fields()[0]->AsString() + QLatin1Char('\t') +
                                  types->Fields()[1]->AsString());
    ImportTypesCombo->OnChange = onChange;
    if (ImportTypesCombo->count() > 0) {
        ImportTypesCombo->SetItemIndex(0);
        ImportTypesComboCloseUp();
        LoadHandlers();
    }
}

// An item "12", tab, "Contact" gives type 12. Text without a leading number throws before
// ImportType or the datasets are touched, so the previous type stays loaded.
void TCustFormstackConfigForm::ImportTypesComboCloseUp()
{
    bool ok = false;
    const int type = ImportTypesCombo->Text().section(QLatin1Char('\t'), 0, 0).toInt(&ok);
    if (!ok)
        throw Exception(SInvalidImportType);
    ImportType = type;
    // The child closes before its master and reopens after it, so it never queries against a
    // master that is being switched. The parameter is set while the master is closed and takes
    // effect at Open.
    FSChildHandlerSDS->Close();
    FSHandlerSDS->Close();
    FSHandlerSDS->QueryParams().ParamByName(QStringLiteral("ImportType")).SetAsInteger(ImportType);
    FSHandlerSDS->Open();
    FSChildHandlerSDS->Open();
    LoadDataElements();
}

// Uses ImportType, so it has to run after the selection is stored. The old items are replaced as a
// whole.
void TCustFormstackConfigForm::LoadDataElements()
{
    std::unique_ptr<TClientDataSet> elements =
        importsql::Select(*FSHandlerSDS->Database(), SDataElements,
                          {{QStringLiteral("ImportType"), Variant(ImportType)}});
    QStringList items;
    for (elements->First(); !elements->Eof(); elements->Next())
        items.append(elements->Fields()[0]->AsString());
    DataElementCombo->SetItems(items);
}

// The names come from the registry of handler classes and don't depend on the import type, so they
// are loaded with the type list and not on each selection.
void TCustFormstackConfigForm::LoadHandlers()
{
    QStringList names = KnownFieldHandlers().Keys();
    names.sort(Qt::CaseInsensitive);
    HandlerCombo->SetItems(names);
}

// Cancel is the preselected button, and any answer other than Yes leaves the types alone.
void TCustFormstackConfigForm::LoadImportTypesBtnClick()
{
    if (Prompts().messageDlg(MessageDlgCaption(mtConfirmation), SLoadImportTypesQuestion,
                             mtConfirmation, TMsgDlgButtons(mbYes | mbCancel), mbCancel) != mrYes)
        return;
    InsertImportTypes();
}

// The leading :: is needed because the member function hides the free function of the same name.
// Reloading afterwards brings the new types into the drop-down.
void TCustFormstackConfigForm::InsertImportTypes()
{
    ::InsertImportTypes(*FSHandlerSDS->Database());
    LoadImportTypes();
}

// Doesn't refresh the drop-down; the type appears there after the next LoadImportTypes.
void TCustFormstackConfigForm::InsertThisImportType(int formId, const QString &formName)
{
    ::InsertThisImportType(*FSHandlerSDS->Database(), formId, formName);
}

// Edits the import types in a popup grid, then reloads the drop-down whichever way the popup was
// closed.
void TCustFormstackConfigForm::ConfigImportTypesBtnClick()
{
    auto *types =
        configDataSet(this, "ImportTypesSDS", SAllImportTypes, QStringLiteral("FS_IMPORT_TYPE"));
    // Turns off the key generator that configDataSet sets for a named table.
    types->TableList()[0]->SetGeneratorType(gtNoGenerator);
    auto source = std::make_unique<TDataSource>();
    source->SetDataSet(types);
    std::unique_ptr<TfrmValidatedPopup> popup(TForm::Create<TfrmValidatedPopup>(this));
    popup->SetCaption(STypesCaption);
    auto *grid = new TDBGrid(popup.get());
    grid->setObjectName(QStringLiteral("ImportTypesGrid"));
    grid->SetBounds(0, 0, 900, 300);
    grid->SetDataSource(source.get());
    types->Open();
    const std::pair<const char *, int> widths[] = {
        {"FORM_NAME", 50},      {"PRIMARY_TABLE", 15},   {"PRIMARY_KEY_FIELDS", 15},
        {"LOCATOR_SQL", 100},   {"LOCATOR_PARAMS", 100}, {"KEY_GENERATION", 100},
        {"COMPARE_PARAMS", 250}};
    // A column missing from the query result is skipped, because FindField returns null for it.
    for (const auto &[name, width] : widths)
        if (TField *field = types->FindField(QLatin1String(name)))
            field->SetDisplayWidth(width);
    popup->AddQuestion(QString(), grid);
    // Posts the row still being edited, and only on OK; Post is skipped when no edit is open.
    if (popup->ShowModal() == mrOk && types->IsEditing())
        types->Post();
    // Teardown order matters: the source lets go of the dataset, then the popup goes with the grid
    // that points at the source, and only then is the dataset deleted. The form owns the dataset,
    // so without the delete one would stay behind for each click.
    source->SetDataSet(nullptr);
    popup.reset();
    delete types;
    LoadImportTypes();
}
