/*
 * Builds the editor for one history process and, on a second page, the MEMBER_HISTORY_STRUCTURE
 * rows of its charge code. The constructor binds the process controls to DetailEditSource and the
 * field controls to FieldsSource, but opens no data. FormCreate looks for the list that owns the
 * form; FormShow takes the edit dataset from it, fills the charge code choices and opens the field
 * rows last, because their query needs the definition's charge code. Choosing a table reads its
 * columns into ColumnTypes, and the field dataset's BeforePost takes the data type code to store
 * from that map.
 */
#include "processes/AutoHistoryEdit.h"

#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBListView.h"
#include "controls/zbvDBNav.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/ChoiceFormParts.h"
#include "framework/core/CustomForm.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

using choiceparts::named;

namespace {

// The control to focus has to exist already, so each label is made after the control it describes.
// The box is fixed at 120 by 16.
TLabel *histEditLabel(QWidget *parent, const char *name, const QString &text, int left, int top,
                      QWidget *focus)
{
    auto *label = named<TLabel>(parent, name);
    label->SetCaption(text);
    label->SetBounds(left, top, 120, 16);
    label->SetFocusControl(focus);
    return label;
}

// T can be any data-aware control with SetDataSource and SetDataField, which lets edits, combo
// boxes and check boxes share one helper. The height is fixed at 23; only the width varies.
template <class T>
T *histEditControl(QWidget *parent, const char *name, TDataSource *source, const char *field,
                   int left, int top, int width)
{
    auto *control = named<T>(parent, name);
    control->SetDataSource(source);
    control->SetDataField(QLatin1String(field));
    control->SetBounds(left, top, width, 23);
    return control;
}

// The dataset comes back closed, with its statement set. A statement with a parameter needs its
// value before Open, which OpenFieldList takes care of.
TzbvSQLDataSet *histEditDataSet(QObject *owner, const char *name, const QString &sql)
{
    auto *sds = new TzbvSQLDataSet(owner);
    sds->setObjectName(QLatin1String(name));
    sds->SetDatabaseName(framework::MainDatabaseName);
    sds->SQL().SetText(sql);
    return sds;
}

} // namespace

TCustomAutoHistoryEditForm::TCustomAutoHistoryEditForm(QWidget *AOwner) : TProcessEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Edit History Process"));
    resize(640, 560);
    QueryGroup->SetVisible(true);
    QueryGroup->SetBounds(8, 64, 600, 280);
    ReminderGroup->SetBounds(8, 352, 600, 112);
    // The query controls are inherited, so only their column binding is set here. QUERY_FILE and
    // SELECT_QUERY are fields of the definition row, not of the field rows on the second page.
    QueryFileEdit->SetDataSource(DetailEditSource);
    QueryFileEdit->SetDataField(QStringLiteral("QUERY_FILE"));
    CustomQueryMemo->SetDataSource(DetailEditSource);
    CustomQueryMemo->SetDataField(QStringLiteral("SELECT_QUERY"));
    // The inherited reminder date is kept in NEXT_CHARGE_DATE for this kind of process; the label
    // is renamed to match.
    NextReminderDatePicker->SetDataField(QStringLiteral("NEXT_CHARGE_DATE"));
    NextReminderDateLabel->SetCaption(QStringLiteral("Next History Date"));

    CodeEdit = histEditControl<TDBEdit>(BasicSheet, "CodeEdit", DetailEditSource,
                                        "AUTO_HISTORY_CODE", 8, 28, 120);
    CodeLabel = histEditLabel(BasicSheet, "CodeLabel", QStringLiteral("Code"), 8, 10, CodeEdit);
    DescriptionEdit = histEditControl<TDBEdit>(BasicSheet, "DescriptionEdit", DetailEditSource,
                                               "DESCRIPTION", 136, 28, 280);
    DescriptionLabel = histEditLabel(BasicSheet, "DescriptionLabel", QStringLiteral("Description"),
                                     136, 10, DescriptionEdit);
    ChargeCodeCombo = histEditControl<TDBComboBox>(BasicSheet, "ChargeCodeCombo", DetailEditSource,
                                                   "CHARGE_CODE", 424, 28, 184);
    // With a map list, the part of an item before the tab is shown and the part after it is
    // stored. The items arrive in fillChargeCodes, and the drop-down style keeps free text out of
    // CHARGE_CODE.
    ChargeCodeCombo->SetMapList(true);
    ChargeCodeCombo->SetStyle(csDropDownList);
    ChargeCodeLabel = histEditLabel(BasicSheet, "ChargeCodeLabel", QStringLiteral("Charge Code"),
                                    424, 10, ChargeCodeCombo);

    // The parameter limits the rows to one charge code. OpenFieldList addresses it by index 0, so
    // a parameter added ahead of it would shift that position.
    Fields2SDS = histEditDataSet(
        this, "Fields2SDS",
        QStringLiteral("SELECT * FROM MEMBER_HISTORY_STRUCTURE\nWHERE CHARGE_CODE=:CHARGE_CODE"));
    Fields2SDS->TableList().Add(QStringLiteral("MEMBER_HISTORY_STRUCTURE"));
    FieldsSource = new TDataSource(this);
    FieldsSource->setObjectName(QStringLiteral("FieldsSource"));
    FieldsSource->SetDataSet(Fields2SDS);

    FieldsSheet = new TcsTabSheet(PageControl1);
    FieldsSheet->setObjectName(QStringLiteral("FieldsSheet"));
    FieldsSheet->SetCaption(QStringLiteral("Fields"));
    FieldsNavigator = named<TzbvDBNavigator>(FieldsSheet, "FieldsNavigator");
    FieldsNavigator->SetDataSource(FieldsSource);
    FieldsNavigator->SetBounds(8, 8, 240, 25);
    FieldsGrid = named<TzbvDBGrid>(FieldsSheet, "FieldsGrid");
    FieldsGrid->SetDataSource(FieldsSource);
    FieldsGrid->SetBounds(8, 40, 600, 220);

    FieldCodeEdit = histEditControl<TDBEdit>(FieldsSheet, "FieldCodeEdit", FieldsSource,
                                             "FIELD_CODE", 8, 286, 140);
    histEditLabel(FieldsSheet, "FieldCodeLabel", QStringLiteral("Field Code"), 8, 268,
                  FieldCodeEdit);
    TableNameCombo = histEditControl<TDBComboBox>(FieldsSheet, "TableNameCombo", FieldsSource,
                                                  "TABLE_NAME", 156, 286, 140);
    // The same list fills this combo box and guards the statement in TableNameComboChange. A table
    // added to it must have a MEMBER_TABLE_ID column, or get its own condition there as PAYMENT
    // has.
    TableNameCombo->SetItems(HistoryTableNames);
    TableNameCombo->SetStyle(csDropDownList);
    histEditLabel(FieldsSheet, "TableNameLabel", QStringLiteral("Table Name"), 156, 268,
                  TableNameCombo);
    // This list has no items until TableNameComboChange reads the columns of a table.
    FieldNameCombo = histEditControl<TDBComboBox>(FieldsSheet, "FieldNameCombo", FieldsSource,
                                                  "FIELD_NAME", 304, 286, 180);
    FieldNameCombo->SetStyle(csDropDownList);
    histEditLabel(FieldsSheet, "FieldNameLabel", QStringLiteral("Field Name"), 304, 268,
                  FieldNameCombo);
    FieldDescriptionEdit = histEditControl<TDBEdit>(FieldsSheet, "FieldDescriptionEdit",
                                                    FieldsSource, "DESCRIPTION", 8, 334, 288);
    histEditLabel(FieldsSheet, "FieldDescriptionLabel", QStringLiteral("Description"), 8, 316,
                  FieldDescriptionEdit);
    DisplayOrderEdit = histEditControl<TDBEdit>(FieldsSheet, "DisplayOrderEdit", FieldsSource,
                                                "FIELD_ORDER", 304, 334, 80);
    histEditLabel(FieldsSheet, "DisplayOrderLabel", QStringLiteral("Display Order"), 304, 316,
                  DisplayOrderEdit);
    InteractiveCheck = histEditControl<TDBCheckBox>(FieldsSheet, "InteractiveCheck", FieldsSource,
                                                    "INTERACTIVE", 8, 368, 120);
    InteractiveCheck->SetCaption(QStringLiteral("Interactive"));
    CalculatedCheck = histEditControl<TDBCheckBox>(FieldsSheet, "CalculatedCheck", FieldsSource,
                                                   "CALC_FIELD", 136, 368, 120);
    CalculatedCheck->SetCaption(QStringLiteral("Calculated"));

    TableNameCombo->OnChange = [this](TObject *Sender) { TableNameComboChange(Sender); };
    // A new row takes over the definition's charge code; without it the row would not match the
    // WHERE clause of Fields2SDS and would be missing after the next reopening.
    Fields2SDS->OnNewRecord = [this](TDataSet *DataSet) {
        // With no open definition there is no code to copy, and only the two flags below get a
        // value.
        if (TDataSet *definition = DetailEditSource->DataSet(); definition && definition->Active())
            DataSet->FieldByName(QStringLiteral("CHARGE_CODE"))
                ->SetAsString(definition->FieldByName(QStringLiteral("CHARGE_CODE"))->AsString());
        // Both flags start as an explicit F rather than null, so a row posted without touching the
        // check boxes still holds a definite value.
        DataSet->FieldByName(QStringLiteral("CALC_FIELD"))->SetAsString(QStringLiteral("F"));
        DataSet->FieldByName(QStringLiteral("INTERACTIVE"))->SetAsString(QStringLiteral("F"));
    };
    // FIELD_DATATYPE has no control on the page; it is derived here from the chosen column. The
    // name is trimmed and upper-cased to match the keys of ColumnTypes, so "Zip_Code " is looked
    // up as "ZIP_CODE".
    Fields2SDS->BeforePost = [this](TDataSet *DataSet) {
        TField *name = DataSet->FieldByName(QStringLiteral("FIELD_NAME"));
        const auto type = ColumnTypes.constFind(name->AsString().trimmed().toUpper());
        // A name that is not in the map, for instance while the map is empty, leaves the stored
        // type code unchanged.
        if (type != ColumnTypes.cend())
            DataSet->FieldByName(QStringLiteral("FIELD_DATATYPE"))->SetAsInteger(*type);
    };
}

TCustomAutoHistoryEditForm::~TCustomAutoHistoryEditForm() = default;

// The cast gives null when the parent is not a list view, and FormShow then leaves the data source
// alone. The guarded pointer also becomes null if the list is destroyed first.
void TCustomAutoHistoryEditForm::FormCreate(TObject *Sender)
{
    TProcessEntryForm::FormCreate(Sender);
    // The choice window's list makes this form with itself as the owner.
    m_list = qobject_cast<TzbvDBListView *>(parent());
}

// OpenFieldList has to come last: it reads the charge code from the definition and leaves the
// field rows closed if that dataset is missing or inactive.
void TCustomAutoHistoryEditForm::FormShow(TObject *Sender)
{
    // A dataset that was assigned before the form is shown is kept.
    if (m_list && !DetailEditSource->DataSet())
        DetailEditSource->SetDataSet(m_list->EditDataSet());
    fillChargeCodes();
    TProcessEntryForm::FormShow(Sender);
    OpenFieldList();
}

// Builds one map-list item per charge type. Code DUES with description "Monthly dues" and type M
// becomes "DUES   Monthly dues   M", a tab, then DUES: the user sees all three parts, while only
// the code goes into CHARGE_CODE.
void TCustomAutoHistoryEditForm::fillChargeCodes()
{
    // A local dataset is enough, because the items are copied into strings before it goes out of
    // scope.
    TzbvSQLDataSet codes(this);
    codes.SetDatabaseName(framework::MainDatabaseName);
    codes.SQL().SetText(QStringLiteral("SELECT CHARGE_CODE, DESCRIPTION, DATE_VARIABLE_TYPE FROM "
                                       "CHARGE_TYPE ORDER BY CHARGE_CODE"));
    QStringList items;
    codes.Open();
    for (codes.First(); !codes.Eof(); codes.Next()) {
        // Trimming removes the padding of fixed-width columns, which would otherwise end up in the
        // stored value after the tab.
        const QString code = codes.Fields()[0]->AsString().trimmed();
        items << code + QStringLiteral("   ") + codes.Fields()[1]->AsString().trimmed() +
                     QStringLiteral("   ") + codes.Fields()[2]->AsString().trimmed() +
                     QLatin1Char('\t') + code;
    }
    ChargeCodeCombo->SetItems(items);
    ChargeCodeCombo->SetMapList(true);
}

void TCustomAutoHistoryEditForm::OpenFieldList()
{
    TDataSet *definition = DetailEditSource->DataSet();
    // Closing comes first for two reasons: the new parameter value takes effect only at the next
    // Open, and without an open definition no rows of an earlier charge code stay on view.
    Fields2SDS->Close();
    if (!definition || !definition->Active())
        return;
    Fields2SDS->QueryParams()[0].SetAsString(
        definition->FieldByName(QStringLiteral("CHARGE_CODE"))->AsString().trimmed());
    Fields2SDS->Open();
}

void TCustomAutoHistoryEditForm::TableNameComboChange(TObject *)
{
    // Both results start empty, so a blank or unlisted table name ends with an empty field list
    // and an empty type map.
    ColumnTypes.clear();
    QStringList names;
    // Only a table of the fixed list reaches the statement text.
    const QString table = TableNameCombo->CurrentValue().trimmed().toUpper();
    if (HistoryTableNames.contains(table)) {
        try {
            TzbvSQLDataSet columns(this);
            columns.SetDatabaseName(framework::MainDatabaseName);
            // Only the column names and types are wanted, so the condition asks for an id of -1 to
            // avoid fetching rows. MEMBER_WORK gives "SELECT * FROM MEMBER_WORK WHERE
            // MEMBER_TABLE_ID=-1"; PAYMENT is keyed by a column of its own.
            columns.SQL().SetText(QStringLiteral("SELECT * FROM ") + table +
                                  (table == QStringLiteral("PAYMENT")
                                       ? QStringLiteral(" WHERE Payment_TABLE_ID=-1")
                                       : QStringLiteral(" WHERE MEMBER_TABLE_ID=-1")));
            columns.Open();
            for (int i = 0; i < columns.FieldCount(); ++i) {
                TField *field = columns.Fields()[i];
                names << field->FieldName();
                // Keys are upper case because BeforePost looks names up that way; the list shown
                // to the user keeps the column's own spelling.
                ColumnTypes.insert(field->FieldName().toUpper(), int(field->DataType()));
            }
        } catch (const Exception &) {
            // The error may come after some columns were added, so both are cleared to keep the
            // list and the map in step.
            names.clear();
            ColumnTypes.clear();
        }
    }
    // This is also reached with no names, which removes the columns of the previously chosen
    // table.
    FieldNameCombo->SetItems(names);
}
