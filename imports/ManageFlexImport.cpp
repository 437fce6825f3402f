/*
 * Builds a window with two lists: the import specifications above, and the detail rows of the
 * current specification below. The detail query takes its IMPORT_NAME from the layout row through
 * the master source, so moving in the upper grid decides what the lower one lists. The constructor
 * only wires queries, sources, navigators and grids together; FormCreate opens the charge codes,
 * and FormShow opens the two lists. Columns are labelled after that, because the queries select
 * every column and their fields come from the result.
 */
#include "imports/ManageFlexImport.h"

#include "controls/zbvDBNav.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"

#include <algorithm>

namespace {

namespace manage_sql {
const QString SLayouts = QStringLiteral("Select *\nfrom IMPORT_SPECIFICATION");
// The parameter has the same name as the master field set in the constructor; the two must be
// renamed together.
const QString SDetails =
    QStringLiteral("Select *\nfrom IMPORT_SPECIFICATION_DETAIL\nWhere IMPORT_NAME = :IMPORT_NAME");
// A row whose CHARGE_CODE is null is left out as well, since comparing null with 'D' is not true
// in SQL.
const QString SChargeCodes = QStringLiteral(
    "Select CHARGE_CODE from CHARGE_TYPE C\nwhere ACTIVE_CHARGE = 'T'\nand CHARGE_CODE <> 'D'");
} // namespace manage_sql

// A dataset given a table name also gets a table entry without a key generator. The charge code
// list passes an empty name and gets no entry.
TzbvSQLDataSet *manageDataSet(QObject *owner, const char *name, const QString &sql,
                              const QString &table)
{
    auto *sds = new TzbvSQLDataSet(owner);
    sds->setObjectName(QLatin1String(name));
    sds->SetDatabaseName(Genutil::MainDatabaseName);
    sds->SQL().SetText(sql);
    if (!table.isEmpty())
        sds->TableList().Add(table)->SetGeneratorType(gtNoGenerator);
    return sds;
}

// A column that the table lacks is skipped without an error. Making the field visible undoes
// hideFields for this one column.
void labelField(TDataSet *dataSet, const char *field, const QString &label)
{
    if (TField *f = dataSet->FindField(QLatin1String(field))) {
        f->SetDisplayLabel(label);
        f->SetVisible(true);
        // The width follows the label but is at least 12: "Import Name" has 11 characters and gets
        // 12, "Target Field Name" gets 17.
        f->SetDisplayWidth(std::max(label.size(), qsizetype(12)));
    }
}

// Only the columns this window edits are shown; the others belong to other imports.
void hideFields(TDataSet *dataSet)
{
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        dataSet->Fields()[i]->SetVisible(false);
}

} // namespace

TCustManageFlexImportForm::TCustManageFlexImportForm(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("Manage Imports"));
    SetClientWidth(720);
    SetClientHeight(520);
    LayoutSDS = manageDataSet(this, "LayoutSDS", manage_sql::SLayouts,
                              QStringLiteral("IMPORT_SPECIFICATION"));
    LayoutDS = new TDataSource(this);
    LayoutDS->setObjectName(QStringLiteral("LayoutDS"));
    LayoutDS->SetDataSet(LayoutSDS);
    DetailSDS = manageDataSet(this, "DetailSDS", manage_sql::SDetails,
                              QStringLiteral("IMPORT_SPECIFICATION_DETAIL"));
    DetailSDS->SetMasterSource(LayoutDS);
    DetailSDS->SetMasterFields(QStringLiteral("IMPORT_NAME"));
    DetailDS = new TDataSource(this);
    DetailDS->setObjectName(QStringLiteral("DetailDS"));
    DetailDS->SetDataSet(DetailSDS);
    ChargeCodeSDS = manageDataSet(this, "ChargeCodeSDS", manage_sql::SChargeCodes, QString());

    auto *top = new TPanel(this);
    top->setObjectName(QStringLiteral("LayoutPanel"));
    top->SetAlign(alTop);
    top->SetHeight(260);
    top->SetBevelOuter(bvNone);
    LayoutNavigator = new TzbvDBNavigator(top);
    LayoutNavigator->setObjectName(QStringLiteral("LayoutNavigator"));
    LayoutNavigator->SetAlign(alTop);
    LayoutNavigator->SetHeight(27);
    LayoutNavigator->SetDataSource(LayoutDS);
    LayoutNavigator->SetVisible(
        TzbvButtonSet{nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbPost, nbCancel});
    LayoutGrid = new TDBGrid(top);
    LayoutGrid->setObjectName(QStringLiteral("LayoutGrid"));
    LayoutGrid->SetAlign(alClient);
    LayoutGrid->SetDataSource(LayoutDS);

    DetailNavigator = new TzbvDBNavigator(this);
    DetailNavigator->setObjectName(QStringLiteral("DetailNavigator"));
    DetailNavigator->SetAlign(alTop);
    DetailNavigator->SetHeight(27);
    DetailNavigator->SetDataSource(DetailDS);
    DetailNavigator->SetVisible(
        TzbvButtonSet{nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbPost});
    // Of the client height of 520 the panel takes 260 and the navigator 27, which leaves 233 for
    // this grid.
    DetailGrid = new TDBGrid(this);
    DetailGrid->setObjectName(QStringLiteral("DetailGrid"));
    DetailGrid->SetAlign(alClient);
    DetailGrid->SetDataSource(DetailDS);
}

TCustManageFlexImportForm::~TCustManageFlexImportForm() = default;

void TCustManageFlexImportForm::FormCreate()
{
    TForm::FormCreate();
    // Sites without charge types still edit their import layouts.
    try {
        ChargeCodeSDS->Open();
    } catch (const Exception &) {
    }
}

void TCustManageFlexImportForm::FormShow()
{
    TForm::FormShow();
    // Closing first makes each show read the rows again. The layouts open before the details, so
    // that there is a current IMPORT_NAME for the detail query to use.
    DetailSDS->Close();
    LayoutSDS->Close();
    LayoutSDS->Open();
    DetailSDS->Open();
    labelFields();
}

// Everything is hidden first and the listed columns are then shown again, so the order matters. A
// further column needs its own labelField line to appear.
void TCustManageFlexImportForm::labelFields()
{
    hideFields(LayoutSDS);
    hideFields(DetailSDS);
    labelField(LayoutSDS, "IMPORT_NAME", QStringLiteral("Import Name"));
    labelField(LayoutSDS, "SKIP_LINE_COUNT", QStringLiteral("Skip Line Count"));
    labelField(LayoutSDS, "DELIMITOR", QStringLiteral("Delimitor"));
    labelField(LayoutSDS, "ALLOW_NEW_MEMBER", QStringLiteral("Allow New Member"));
    labelField(LayoutSDS, "DEFAULT_EMPLOYER_CODE", QStringLiteral("Default Employer"));
    labelField(LayoutSDS, "DEFAULT_LOCAL_CODE", QStringLiteral("Default Local"));
    labelField(DetailSDS, "IMPORT_NAME", QStringLiteral("Import Name"));
    labelField(DetailSDS, "FIELD_POSITION", QStringLiteral("Field Position"));
    labelField(DetailSDS, "TARGET_FIELD_NAME", QStringLiteral("Target Field Name"));
}
