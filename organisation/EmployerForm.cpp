/*
 * Builds and runs the employer entry form, which shows one employer row with a set of detail
 * datasets that follow its code. The constructor creates the datasets and sources first, then
 * their event handlers, then the pages bound to them; FormCreate connects the buttons afterwards.
 * GetEmpRecord changes the employer on show: it queries the primary row, reopens the usual details
 * and leaves the rest to MainPageChange, which opens them when their page is visible. SaveClick
 * and RevertClick work through the shared list from editableDetails, so the form saves or cancels
 * as one unit. Merges, deletes and contract changes are written straight to the database, after
 * which the form reloads.
 */
#include "organisation/EmployerForm.h"

#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBNav.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "framework/core/ChoiceServices.h"
#include "framework/core/CustomForm.h"
#include "framework/core/FormRegistry.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/core/PrinterRouting.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/LetterNoteEditor.h"
#include "members/MemberExternalPanels.h"
#include "organisation/ChangeContractDlg.h"
#include "organisation/EmployerContactWebUserEditor.h"
#include "organisation/EmployerMerge.h"
#include "organisation/core/ChangeContractRules.h"
#include "organisation/core/EmployerRecords.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/CustMAIN.h"
#include "framework/core/ReportLauncherRules.h"
#include "framework/core/ReportServices.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

using choiceparts::named;
using namespace organisation;
namespace empmsg = employer_messages;

namespace employerform {

const QString employerCodeField = QStringLiteral("EMPLOYER_CODE");
// GetEmpRecord searches for this code when it is asked for NONE. The form counts on the query
// finding no row, which leaves the primary dataset open but empty, ready for an insert.
const QString noEmployer = QStringLiteral("-999");

TcsTabSheet *formSheet(TcsPageControl *pages, const char *name, const QString &caption)
{
    auto *page = new TcsTabSheet(pages);
    page->setObjectName(QLatin1String(name));
    page->SetCaption(caption);
    return page;
}

// The caption starts 3 pixels below the given top, so a label and a 23-pixel edit can share one
// top value: at top 36 the edit covers 36 to 59 and the label 39 to 57.
TLabel *formLabel(QWidget *parent, const QString &caption, int left, int top, int width = 110)
{
    auto *l = new TLabel(parent);
    l->SetCaption(caption);
    l->SetBounds(left, top + 3, width, 18);
    return l;
}

// The captionWidth argument only moves the edit; the label keeps its own default width of 110.
// With left 8 and the default 112 the edit starts at 120, while the Work Comp field passes 136 for
// its longer caption and starts at 144.
TDBEdit *formEdit(QWidget *parent, const char *name, TDataSource *source, const char *field,
                  const QString &caption, int left, int top, int width = 200,
                  int captionWidth = 112)
{
    formLabel(parent, caption, left, top);
    auto *e = named<TDBEdit>(parent, name);
    e->SetBounds(left + captionWidth, top, width, 23);
    e->SetDataSource(source);
    e->SetDataField(QLatin1String(field));
    return e;
}

// Each entry in columns holds a field name, a display width and a heading, separated by tabs, as
// in "CITY\t12\tCity". The grid gets no position here, so the caller must set bounds or an
// alignment.
TzbvDBGrid *formGrid(QWidget *parent, const char *name, TDataSource *source,
                     const QStringList &columns)
{
    auto *g = named<TzbvDBGrid>(parent, name);
    g->SetDataSource(source);
    g->SetSelected(columns);
    return g;
}

TGroupBox *formBox(QWidget *parent, const char *name, const QString &caption, int left, int top,
                   int width, int height)
{
    auto *b = named<TGroupBox>(parent, name);
    b->SetCaption(caption);
    b->SetBounds(left, top, width, height);
    return b;
}

/// Inactive contracts show on the button face; a contract with an inactive date has its code in
/// red.
class ContractColourDelegate : public QStyledItemDelegate
{
public:
    // The grid is also the QObject parent. A Qt view does not take ownership of its delegate, so
    // this parent link is what frees it, and m_grid stays valid for as long as the delegate lives.
    explicit ContractColourDelegate(TzbvDBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills the option from the model, so it has to come first; the colours set
        // below would otherwise be overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        DataSetTableModel *model = m_grid->Model();
        if (!model)
            return;
        // Finds a value in the same row by field name instead of column number, so reordering the
        // columns does no harm. It sees only fields the model offers as columns, and returns an
        // empty string for others, which makes the rule that asked for it not apply.
        const auto text = [&](const char *name) {
            for (int column = 0; column < model->columnCount(); ++column)
                if (TField *field = model->fieldAt(column);
                    field && field->FieldName() == QLatin1String(name))
                    return index.sibling(index.row(), column).data().toString().trimmed();
            return QString();
        };
        // This test looks at the row and not at the column being painted, so every cell of an
        // inactive contract gets the button colour.
        if (text("INACTIVE_CONTRACT") == QStringLiteral("T"))
            option->backgroundBrush = m_grid->palette().color(QPalette::Button);
        // The red text is limited to the contract code cell and depends on the date alone. A
        // contract with an inactive date but without the T flag has a red code on the normal
        // background.
        TField *field = model->fieldAt(index.column());
        if (field && field->FieldName() == QStringLiteral("CONTRACT_CODE") &&
            !text("INACTIVE_DATE").isEmpty())
            option->palette.setColor(QPalette::Text, Qt::red);
    }

private:
    TzbvDBGrid *m_grid;
};

/// A button on a strip across the top of `page`.
TBitBtn *formTopButton(QWidget *page, const char *name, const QString &caption, int left, int width)
{
    // The strip is not returned, but it can be reached as the button's parent, which is how the
    // Employees page puts its count label on the same strip. The button ends at 4 + 25 = 29,
    // inside the height of 34.
    auto *strip = new TPanel(page);
    strip->SetAlign(alTop);
    strip->SetHeight(34);
    strip->SetBevelOuter(bvNone);
    auto *button = named<TBitBtn>(strip, name);
    button->SetCaption(caption);
    button->SetBounds(left, 4, width, 25);
    return button;
}

TBitBtn *formColumnButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = named<TBitBtn>(parent, name);
    button->SetCaption(caption);
    button->SetAlign(alTop);
    button->SetHeight(25);
    return button;
}

// A closed dataset, an empty one, a missing field and a blank value all come back as an empty
// string, so callers can read without checking first but cannot tell these cases apart. Converted
// with toInt, that empty string becomes 0.
QString formText(TDataSet *dataSet, const char *field)
{
    if (!dataSet->Active() || dataSet->IsEmpty())
        return QString();
    TField *f = dataSet->FindField(QLatin1String(field));
    return f ? f->AsString().trimmed() : QString();
}

// A null field becomes an empty fb::Value, so the database stores NULL, and any time of day is
// dropped. The dataset must be open on the row to be read, because this does not check it as
// formText does.
fb::Value dateValue(TDataSet *dataSet, const char *field)
{
    TField *f = dataSet->FieldByName(QLatin1String(field));
    return f->IsNull() ? fb::Value() : fb::Value(f->AsDateTime().toDate());
}

bool formEditing(TDataSet *dataSet)
{
    return dataSet->Active() && dataSet->IsEditing();
}

// Throws when the main database is not found, so callers can use the returned pointer without
// testing it.
TDatabase *employerDatabase()
{
    TDatabase *database = Session.FindDatabase(framework::MainDatabaseName);
    if (!database)
        throw Exception(QStringLiteral("Database %1 not found").arg(framework::MainDatabaseName));
    return database;
}

// A missing option and a blank one both give an empty string. Callers treat that as "not set", as
// FormCreate does when it falls back to a default mail domain.
QString employerOption(const char *name)
{
    return OptionExists(QLatin1String(name))
               ? GlobalOptionByName(QLatin1String(name))->AsString().trimmed()
               : QString();
}

} // namespace employerform

using namespace employerform;

TAdvancedEmployerForm::TAdvancedEmployerForm(QWidget *AOwner) : TMainEntryForm(AOwner)
{
    setObjectName(QStringLiteral("AdvancedEmployerForm"));
    SetCaption(empmsg::SCaption);
    SetClientWidth(1000);
    SetClientHeight(640);

    // The datasets come first because detail() also creates the sources, and the page builders
    // hand those pointers to the controls at once. A page built earlier would bind its controls to
    // sources that do not exist yet.
    buildDatasets();
    buildDatasetEvents();
    buildBasicPage();
    buildOtherPages();

    InsertButton->SetCaption(QStringLiteral("New"));
    FindButton->SetCaption(QStringLiteral("Find"));
    LetterButton = formColumnButton(Panel1, "LetterButton", QStringLiteral("Letter"));
    MergeButton = formColumnButton(Panel1, "MergeButton", QStringLiteral("Merge"));
    LabelButton = formColumnButton(Panel1, "LabelButton", QStringLiteral("Label"));
    // Keep this as the last of the four buttons. UpdateButtonState tests EmailButton alone to
    // decide that all of them have been made.
    EmailButton = formColumnButton(Panel1, "EmailButton", QStringLiteral("E-mail"));

    setDefaultDialogs();
}

void TAdvancedEmployerForm::buildDatasets()
{
    EmployerSDS = new TzbvSQLDataSet(this);
    EmployerSDS->setObjectName(QStringLiteral("EmployerSDS"));
    EmployerSDS->SetDatabaseName(framework::MainDatabaseName);
    // The text has no WHERE clause; GetEmpRecord gives the condition to EmployerQueryController,
    // which applies it to this dataset.
    EmployerSDS->SQL().SetText(QStringLiteral("Select * From Employer "));
    EmployerSDS->TableList().Add(QStringLiteral("EMPLOYER"));
    PrimaryDataSource->SetDataSet(EmployerSDS);
    EmployerQueryController = new TzbvSQLClauser(this);
    EmployerQueryController->setObjectName(QStringLiteral("EmployerQueryController"));
    EmployerQueryController->SetDataSet(EmployerSDS);
    EmployerSearchDlg = new TzbvDBLookupDlg(this);
    EmployerSearchDlg->setObjectName(QStringLiteral("EmployerSearchDlg"));
    EmployerSearchDlg->SetCaption(QStringLiteral("Employer Search"));
    EmployerSearchDlg->SetDataBaseName(framework::MainDatabaseName);
    EmployerSearchDlg->SetSearchFormClassName(QStringLiteral("TzbvEmployerSearchForm"));
    EmployerSearchDlg->SetDataSource(PrimaryDataSource);
    EmployerSearchDlg->SetDataField(employerCodeField);
    EmployerSearchDlg->SetSearchAction(saQuery);

    // Both office queries share this text, which ends in AND, so each use must append a condition.
    // One takes the MAIN rows for the Basic page and the other takes the rest for the Other
    // Offices page.
    const QString office = QStringLiteral(
        "SELECT O.*, E.EMPLOYER_NAME FROM EMPLOYER_OFFICE O JOIN EMPLOYER E ON E.EMPLOYER_CODE = "
        "O.EMPLOYER_CODE WHERE O.EMPLOYER_CODE = :EMPLOYER_CODE AND ");
    MainEmployerOfficeSDS =
        detail("MainEmployerOfficeSDS", office + QStringLiteral("O.OFFICE_TYPE_CODE = 'MAIN'"),
               QStringLiteral("EMPLOYER_OFFICE"), MainEmployerOfficeSource);
    // EMPLOYER is joined only for its name, so it is marked to be ignored in the table list,
    // leaving EMPLOYER_OFFICE as the table to write.
    MainEmployerOfficeSDS->TableList().Add(QStringLiteral("EMPLOYER"))->SetIgnoreTable(true);
    // COALESCE keeps offices without a type in this list. In SQL a NULL type compared with 'MAIN'
    // is neither equal nor different, so without it such a row would appear in neither office
    // list.
    EmployerOfficeSDS = detail(
        "EmployerOfficeSDS", office + QStringLiteral("COALESCE(O.OFFICE_TYPE_CODE, '') <> 'MAIN'"),
        QStringLiteral("EMPLOYER_OFFICE"), EmployerOfficeSource);
    EmployerOfficeSDS->TableList().Add(QStringLiteral("EMPLOYER"))->SetIgnoreTable(true);
    AllContactSDS = detail("AllContactSDS",
                           QStringLiteral("SELECT * FROM EMPLOYER_CONTACT WHERE EMPLOYER_CODE = "
                                          ":EMPLOYER_CODE ORDER BY LAST_NAME, FIRST_NAME"),
                           QStringLiteral("EMPLOYER_CONTACT"), AllContactSource);
    EmployerFlagSDS = detail("EmployerFlagSDS",
                             QStringLiteral("SELECT * FROM EMPLOYER_FLAG WHERE EMPLOYER_CODE = "
                                            ":EMPLOYER_CODE"),
                             QStringLiteral("EMPLOYER_FLAG"), EmployerFlagSource);
    EmployerNotesSDS =
        detail("EmployerNotesSDS",
               QStringLiteral("SELECT * FROM EMPLOYER_NOTE WHERE EMPLOYER_CODE = :EMPLOYER_CODE "
                              "ORDER BY EMPLOYER_CODE, CONTRACT_CODE, NOTE_DATE"),
               QStringLiteral("EMPLOYER_NOTE"), EmployerNotesSource);
    // The left join keeps contracts that have no bond; their four bond columns are simply null.
    // The columns sit in the contract row, so contract and bond are edited in one grid line.
    EmployerContractSDS = detail(
        "EmployerContractSDS",
        QStringLiteral("SELECT C.*, B.BOND_NUMBER, B.BOND_START_DATE, B.BOND_EXPIRATION_DATE, "
                       "B.BOND_TYPE_CODE FROM EMPLOYER_CONTRACT C LEFT JOIN EMPLOYER_BOND B ON "
                       "B.EMPLOYER_CODE = C.EMPLOYER_CODE AND B.CONTRACT_CODE = C.CONTRACT_CODE "
                       "WHERE C.EMPLOYER_CODE = :EMPLOYER_CODE ORDER BY C.CONTRACT_CODE"),
        QStringLiteral("EMPLOYER_CONTRACT"), EmployerContractSource);
    {
        // The bond row goes with its contract through the schema; here it is written with it.
        TTableListItem *bond =
            EmployerContractSDS->TableList().Add(QStringLiteral("EMPLOYER_BOND"));
        // Editing an existing contract can add a bond row that is not there yet, while inserting
        // or deleting a contract leaves EMPLOYER_BOND alone. The bond of a new contract is written
        // by the AfterPost handler instead.
        bond->SetInsertOnJoinUpdate(true);
        bond->SetInsertRules(irNever);
        bond->SetDeleteRules(drNever);
    }
    EmployerJobClassSDS = detail(
        "EmployerJobClassSDS",
        QStringLiteral(
            "SELECT C.EMPLOYER_CODE, J.CONTRACT_CODE, J.JOB_CLASS_CODE, J.JOB_CLASS_DESCRIPTION, "
            "J.WAGE_RATE_CODE FROM JOB_CLASS_CODE J JOIN EMPLOYER_CONTRACT C ON "
            "C.CONTRACT_CODE = J.CONTRACT_CODE WHERE C.EMPLOYER_CODE = :EMPLOYER_CODE "
            "ORDER BY J.CONTRACT_CODE, J.JOB_CLASS_CODE"),
        QStringLiteral("JOB_CLASS_CODE"), EmployerJobClassSource);
    // Job classes are found through the employer's contracts and carry no employer of their own,
    // so two employers with the same contract see the same rows. The list is for display and is
    // left out of editableDetails.
    EmployerJobClassSDS->SetReadOnly(true);
    // Only members with status A or P are selected, so the total on the Employees page counts just
    // those. START_DATE is the latest start with this employer: with history rows from 2001 and
    // 2010 it shows 2010, and with no history it is null.
    EmployerMemberSDS = detail(
        "EmployerMemberSDS",
        QStringLiteral(
            "SELECT M.EMPLOYER_CODE, M.MEMBER_TABLE_ID, M.LAST_NAME, M.FIRST_NAME, M.MI, "
            "M.NAME_SUFFIX, "
            "M.MEMBER_ID, M.MEMBER_TYPE_CODE, M.MEMBER_STATUS_CODE, M.ADDRESS_1, M.CITY, M.STATE, "
            "M.ZIP, M.CALC_DUES_PTD, CASE WHEN M.DUES_CHECK_OFF = 'T' THEN 'YES' ELSE 'NO' END "
            "CHECKOFF, (SELECT FIRST 1 H.START_DATE FROM EMPLOYMENT_HISTORY H WHERE "
            "H.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID AND H.EMPLOYER_CODE = M.EMPLOYER_CODE ORDER BY "
            "H.START_DATE DESC) START_DATE FROM MEMBER M WHERE M.EMPLOYER_CODE = :EMPLOYER_CODE "
            "AND M.MEMBER_STATUS_CODE IN ('A', 'P') ORDER BY M.LAST_NAME, M.FIRST_NAME"),
        QStringLiteral("MEMBER"), EmployerMemberSource);
    EmployerMemberSDS->SetReadOnly(true);
    EmployerAliasSDS = detail("EmployerAliasSDS",
                              QStringLiteral("SELECT * FROM EMPLOYER_ALIAS WHERE EMPLOYER_CODE = "
                                             ":EMPLOYER_CODE ORDER BY EMPLOYER_NAME"),
                              QStringLiteral("EMPLOYER_ALIAS"), EmployerAliasSource);
    EmployerVesselSDS = detail("EmployerVesselSDS",
                               QStringLiteral("SELECT * FROM EMPLOYER_VESSEL WHERE EMPLOYER_CODE "
                                              "= :EMPLOYER_CODE ORDER BY VESSEL_CODE"),
                               QStringLiteral("EMPLOYER_VESSEL"), EmployerVesselSource);
    // Items(0) is the table that detail() added, since EMPLOYER was appended after it for the two
    // office datasets. The key generator therefore belongs to the table being written.
    for (TzbvSQLDataSet *keyed : {MainEmployerOfficeSDS, EmployerOfficeSDS, AllContactSDS,
                                  EmployerFlagSDS, EmployerNotesSDS})
        keyed->TableList().Items(0)->SetGeneratorType(gtPositiveGenerator);
}

void TAdvancedEmployerForm::buildDatasetEvents()
{
    // NOTIFICATION_DATE is not a column of the query, so the field is made by hand as a calculated
    // one and filled in OnCalcFields. The contract grid shows it like any other field.
    auto *notification = new TDateField(EmployerContractSDS);
    notification->setObjectName(QStringLiteral("EmployerContractSDSNOTIFICATION_DATE"));
    notification->SetFieldName(QStringLiteral("NOTIFICATION_DATE"));
    notification->SetFieldKind(fkCalculated);
    notification->SetDataSet(EmployerContractSDS);
    EmployerContractSDS->OnCalcFields = [](TDataSet *DataSet) {
        TField *expire = DataSet->FieldByName(QStringLiteral("CONTRACT_EXPIRE_DATE"));
        // A null expiry date is passed on as an invalid QDate, and an invalid result clears the
        // field, so a contract without a due notice shows a blank. Today's date comes from the
        // environment service and not from the system clock directly.
        const QDate due = ContractNotificationDate(
            expire->IsNull() ? QDate() : expire->AsDateTime().toDate(), Environment().now().date());
        TField *field = DataSet->FieldByName(QStringLiteral("NOTIFICATION_DATE"));
        if (due.isValid())
            field->SetAsDateTime(TDateTime::fromDate(due));
        else
            field->Clear();
    };
    // An alternative name equal to the employer's own name is not listed.
    EmployerAliasSDS->OnFilterRecord = [this](TDataSet *DataSet, bool &Accept) {
        // Both sides are trimmed, but the comparison is case-sensitive: for an employer named
        // NORTH DOCK the alias "NORTH DOCK " is hidden and "North Dock" is listed. The employer's
        // name is read from the primary row, so that row must be loaded before the aliases are
        // opened.
        Accept = DataSet->FieldByName(QStringLiteral("EMPLOYER_NAME"))->AsString().trimmed() !=
                 formText(EmployerSDS, "EMPLOYER_NAME");
    };
    EmployerAliasSDS->SetFiltered(true);

    EmployerSDS->OnNewRecord = [](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("INACTIVE_RECORD"))->SetAsString(QStringLiteral("F"));
    };
    EmployerNotesSDS->OnNewRecord = [this](TDataSet *DataSet) {
        DataSet->FieldByName(employerCodeField)->SetAsString(EmployerCode());
        DataSet->FieldByName(QStringLiteral("NOTE_DATE"))
            ->SetAsDateTime(TDateTime::fromDate(Environment().now().date()));
    };
    // AfterPost of the employer inserts and posts this row without the user typing anything, so
    // the code and the MAIN type set here are what ties it to the employer. MainEmployerOfficeSDS
    // selects on that same type.
    MainEmployerOfficeSDS->OnNewRecord = [this](TDataSet *DataSet) {
        DataSet->FieldByName(employerCodeField)->SetAsString(EmployerCode());
        DataSet->FieldByName(QStringLiteral("OFFICE_TYPE_CODE"))
            ->SetAsString(QStringLiteral("MAIN"));
    };
    EmployerVesselSDS->OnNewRecord = [this](TDataSet *DataSet) {
        DataSet->FieldByName(employerCodeField)->SetAsString(EmployerCode());
        DataSet->FieldByName(QStringLiteral("INACTIVE_VESSEL"))->SetAsString(QStringLiteral("F"));
    };
    // These datasets need nothing but the employer's code on a new row. It is copied from the
    // primary row at the moment the detail row is started.
    for (TzbvSQLDataSet *ds :
         {EmployerOfficeSDS, AllContactSDS, EmployerFlagSDS, EmployerContractSDS, EmployerAliasSDS})
        ds->OnNewRecord = [this](TDataSet *DataSet) {
            DataSet->FieldByName(employerCodeField)->SetAsString(EmployerCode());
        };
    // A new contract's bond is inserted right after it: the dataset writes a joined table on
    // insert only from the columns that come from it, and the bond's key comes from the contract.
    EmployerContractSDS->BeforePost = [this](TDataSet *DataSet) {
        // Clearing first matters when an earlier post failed after this handler had run: its bond
        // values would otherwise be written with the next contract. For an edit the list stays
        // empty, and the dataset's own table rules deal with the bond.
        m_pendingBond.clear();
        if (DataSet->State() != dsInsert)
            return;
        bool any = false;
        for (const char *name :
             {"BOND_NUMBER", "BOND_START_DATE", "BOND_EXPIRATION_DATE", "BOND_TYPE_CODE"})
            any = any || !DataSet->FieldByName(QLatin1String(name))->IsNull();
        // The list is either empty, meaning no bond, or has four entries in the order number,
        // start, expiry, type. With only the number B1 filled in it holds "B1" and three blanks,
        // which still counts as a bond to insert.
        if (any)
            m_pendingBond = {
                DataSet->FieldByName(QStringLiteral("BOND_NUMBER"))->AsString(),
                DataSet->FieldByName(QStringLiteral("BOND_START_DATE"))->AsString(),
                DataSet->FieldByName(QStringLiteral("BOND_EXPIRATION_DATE"))->AsString(),
                DataSet->FieldByName(QStringLiteral("BOND_TYPE_CODE"))->AsString()};
    };
    EmployerContractSDS->AfterPost = [this](TDataSet *DataSet) {
        if (m_pendingBond.isEmpty())
            return;
        // The pending values are taken out before the insert runs, so an insert that throws does
        // not leave them behind to be written again.
        const QStringList bond = std::exchange(m_pendingBond, {});
        const auto valueOf = [](const QString &text) {
            return text.isEmpty() ? fb::Value() : fb::Value(text);
        };
        fb::Attachment &db = employerDatabase()->Attachment();
        fb::Transaction t(db);
        // This runs after the contract has been posted, when its code is final. Only entries 0 and
        // 3 of the list are used; the two dates are read from the dataset as date values, which
        // avoids turning formatted text back into dates. Blank texts are stored as NULL.
        db.execute(t,
                   QStringLiteral("INSERT INTO EMPLOYER_BOND (EMPLOYER_CODE, CONTRACT_CODE, "
                                  "BOND_NUMBER, BOND_START_DATE, BOND_EXPIRATION_DATE, "
                                  "BOND_TYPE_CODE) VALUES (?, ?, ?, ?, ?, ?)"),
                   {EmployerCode(), formText(DataSet, "CONTRACT_CODE"), valueOf(bond[0]),
                    dateValue(DataSet, "BOND_START_DATE"),
                    dateValue(DataSet, "BOND_EXPIRATION_DATE"), valueOf(bond[3])});
        t.commit();
    };
    // The question hangs on the dataset and not on a button, so it is asked however the delete was
    // started. Abort raises a silent exception that stops the delete without an error message.
    EmployerContractSDS->BeforeDelete = [](TDataSet *) {
        if (MessageDlg(empmsg::SContractDelete, mtConfirmation, mbYesNo) != mrYes)
            Abort();
    };
    // A new employer gets its main office row, so the address can be typed at once.
    EmployerSDS->AfterPost = [this](TDataSet *) {
        // This also runs after an ordinary edit, so an employer that has no main office row gets
        // one at its next save. If a row exists nothing is added, which keeps repeated saves from
        // creating duplicates.
        if (MainEmployerOfficeSDS->Active() && MainEmployerOfficeSDS->IsEmpty()) {
            MainEmployerOfficeSDS->Insert();
            MainEmployerOfficeSDS->Post();
        }
        // Once the row is stored its code is no longer typed directly; ChangeCodeClick is the way
        // to alter it.
        EmployerCodeEdit->SetReadOnly(true);
    };
}

// The dialogs are held in replaceable members, and the click handlers act only on the answers they
// return. A replacement must keep the same meaning of its result: false, or Cancel, means that
// nothing is to be changed.
void TAdvancedEmployerForm::setDefaultDialogs()
{
    ChooseEmployeeHandling = [this] { return askEmployeeHandling(); };
    ShowChangeContract = [](TChangeContractForm &Wizard) { return Wizard.ShowModal() == mrOk; };
    ChooseMember = [this](TDocumentMember &Member) {
        TzbvDBLookupDlg search(this);
        search.SetCaption(QStringLiteral("Member Search"));
        search.SetDataBaseName(framework::MainDatabaseName);
        search.SetSearchFormType(sfMember);
        // The search must not move or filter a dataset of this form; the chosen row is picked up
        // in the callback below instead.
        search.SetSearchAction(saDoNothing);
        bool chosen = false;
        search.OnAfterRecordSelection = [&](TzbvDBLookupDlg *, TDataSet *Result) {
            Member.MemberTableId = formText(Result, "MEMBER_TABLE_ID").toInt();
            Member.LastName = formText(Result, "LAST_NAME");
            Member.FirstName = formText(Result, "FIRST_NAME");
            Member.MiddleInitial = formText(Result, "MI");
            // A missing or blank id reads as 0 through formText and toInt, so 0 is taken as no
            // choice.
            chosen = Member.MemberTableId != 0;
        };
        // Both parts are needed: the dialog must have been accepted, and the callback must have
        // seen a row with a usable id.
        return search.Execute() && chosen;
    };
    EditContactNote = [this](QString &Note) {
        TLetterNoteEditorForm editor(this);
        editor.MainMemo->SetText(Note);
        // The editor confirms with mrYes. For any other result Note keeps the text it came with.
        if (editor.ShowModal() != mrYes)
            return false;
        Note = editor.MainMemo->Text();
        return true;
    };
}

TAdvancedEmployerForm::~TAdvancedEmployerForm()
{
    // The datasets and sources go later, with the form's children; their last events must not
    // reach this part of the form, which is gone by then.
    EmployerSDS->AfterPost = nullptr;
    EmployerAliasSDS->OnFilterRecord = nullptr;
    EmployerContractSDS->BeforePost = nullptr;
    EmployerContractSDS->AfterPost = nullptr;
    // Keep this list in step with the one in FormCreate. A source connected there but not released
    // here could still call UpdateButtonState while the form is being taken down.
    for (TDataSource *source :
         {MainEmployerOfficeSource, EmployerFlagSource, EmployerNotesSource, EmployerContractSource,
          AllContactSource, EmployerOfficeSource, EmployerAliasSource, EmployerVesselSource,
          WebUserEditor->WebUserSource}) {
        source->OnStateChange = nullptr;
        source->OnDataChange = nullptr;
    }
}

// Creates a dataset that follows the primary row, together with its source, which is returned
// through the reference. The master link supplies the :EMPLOYER_CODE parameter, so the SQL must
// use exactly that name. The dataset is left closed; openDetails or MainPageChange opens it.
TzbvSQLDataSet *TAdvancedEmployerForm::detail(const char *name, const QString &sql,
                                              const QString &table, TDataSource *&source)
{
    auto *ds = new TzbvSQLDataSet(this);
    ds->setObjectName(QLatin1String(name));
    ds->SetDatabaseName(framework::MainDatabaseName);
    ds->SQL().SetText(sql);
    ds->TableList().Add(table);
    ds->SetMasterSource(PrimaryDataSource);
    ds->SetMasterFields(employerCodeField);
    source = new TDataSource(this);
    // The source's name is derived from the dataset's, so "AllContactSDS" gives
    // "AllContactSource". A dataset name without SDS in it would leave both objects with the same
    // name.
    source->setObjectName(
        QString::fromLatin1(name).replace(QStringLiteral("SDS"), QStringLiteral("Source")));
    source->SetDataSet(ds);
    return ds;
}

void TAdvancedEmployerForm::buildBasicPage()
{
    TabSheet1->SetCaption(QStringLiteral("Basic Info"));
    QWidget *page = TabSheet1;
    EmployerCodeEdit = formEdit(page, "EmployerCodeEdit", PrimaryDataSource, "EMPLOYER_CODE",
                                QStringLiteral("Employer Code"), 8, 8, 150);
    // The code stays locked except while a new employer is being inserted; NewClick unlocks it,
    // and AfterPost locks it again.
    EmployerCodeEdit->SetReadOnly(true);
    ChangeCodeBtn = named<TSpeedButton>(page, "ChangeCodeBtn");
    ChangeCodeBtn->SetCaption(QStringLiteral("..."));
    ChangeCodeBtn->SetBounds(274, 8, 24, 23);
    EmployerNameEdit = formEdit(page, "EmployerNameEdit", PrimaryDataSource, "EMPLOYER_NAME",
                                QStringLiteral("Name"), 8, 36, 220);
    formEdit(page, "EmployerNameMixedEdit", PrimaryDataSource, "EMPLOYER_NAME_MIXED",
             QStringLiteral("Name (mixed)"), 8, 64, 220);
    formEdit(page, "UnionRepEdit", PrimaryDataSource, "UNION_REPRESENTATIVE",
             QStringLiteral("Union Rep."), 8, 92, 220);
    formEdit(page, "OwnerEdit", PrimaryDataSource, "OWNER", QStringLiteral("Owner"), 8, 120, 220);
    formEdit(page, "TaxIdEdit", PrimaryDataSource, "TAX_ID_STRING", QStringLiteral("Fed. Tax ID"),
             8, 148, 150);
    formEdit(page, "DivisionEdit", PrimaryDataSource, "DIVISION_CODE", QStringLiteral("Division"),
             8, 176, 150);
    formEdit(page, "WorkCompEdit", PrimaryDataSource, "WORK_COMP_EXPIRE_DATE",
             QStringLiteral("Work Comp. Exp."), 8, 204, 100, 136);
    InactiveCB = named<TDBCheckBox>(page, "InactiveCB");
    InactiveCB->SetCaption(QStringLiteral("Inactive"));
    InactiveCB->SetBounds(120, 234, 90, 20);
    InactiveCB->SetDataSource(PrimaryDataSource);
    InactiveCB->SetDataField(QStringLiteral("INACTIVE_RECORD"));
    CheckoffCB = named<TDBCheckBox>(page, "CheckoffCB");
    CheckoffCB->SetCaption(QStringLiteral("Dues Check-off"));
    CheckoffCB->SetBounds(212, 234, 130, 20);
    CheckoffCB->SetDataSource(PrimaryDataSource);
    CheckoffCB->SetDataField(QStringLiteral("CHECKOFF"));

    TGroupBox *address =
        formBox(page, "AddressBox", QStringLiteral("Main Office"), 350, 0, 536, 150);
    formEdit(address, "Address1Edit", MainEmployerOfficeSource, "ADDRESS_1",
             QStringLiteral("Address"), 8, 20, 140);
    formEdit(address, "Address2Edit", MainEmployerOfficeSource, "ADDRESS_2", QString(), 8, 46, 140);
    formEdit(address, "CityEdit", MainEmployerOfficeSource, "CITY", QStringLiteral("City/St/Zip"),
             8, 72, 80);
    // State and zip have no captions because the city's caption covers all three. The city edit
    // runs from 120 to 200, state from 204 to 234 and zip from 238 to 308, just clear of the
    // second column at 318.
    auto *state = named<TDBEdit>(address, "StateEdit");
    state->SetBounds(204, 72, 30, 23);
    state->SetDataSource(MainEmployerOfficeSource);
    state->SetDataField(QStringLiteral("STATE_PROV"));
    auto *zip = named<TDBEdit>(address, "ZipEdit");
    zip->SetBounds(238, 72, 70, 23);
    zip->SetDataSource(MainEmployerOfficeSource);
    zip->SetDataField(QStringLiteral("ZIP"));
    formEdit(address, "CountyEdit", MainEmployerOfficeSource, "COUNTY", QStringLiteral("County"), 8,
             98, 140);
    formEdit(address, "PhoneEdit", MainEmployerOfficeSource, "PHONE", QStringLiteral("Phone"), 318,
             20, 96);
    formEdit(address, "FaxEdit", MainEmployerOfficeSource, "OFFICE_FAX", QStringLiteral("Fax"), 318,
             46, 96);
    formEdit(address, "ContactEdit", MainEmployerOfficeSource, "CONTACT", QStringLiteral("Contact"),
             318, 72, 96);

    TGroupBox *personnel =
        formBox(page, "PersonnelBox", QStringLiteral("Personnel"), 350, 154, 520, 150);
    ContactGrid =
        formGrid(personnel, "ContactGrid", AllContactSource,
                 {QStringLiteral("FIRST_NAME\t10\tFirst"), QStringLiteral("MIDDLE\t3\tMI"),
                  QStringLiteral("LAST_NAME\t12\tLast"), QStringLiteral("CONTACT_PHONE\t12\tPhone"),
                  QStringLiteral("CONTACT_FAX\t12\tFax"), QStringLiteral("EMAIL\t18\tEmail"),
                  QStringLiteral("TITLE_POSITION_CODE\t10\tRole"),
                  QStringLiteral("CONTACT_NOTE\t20\tNote")});
    ContactGrid->SetBounds(8, 20, 420, 120);
    ContactNoteBtn = named<TBitBtn>(personnel, "ContactNoteBtn");
    ContactNoteBtn->SetCaption(QStringLiteral("Note..."));
    ContactNoteBtn->SetBounds(434, 20, 78, 25);

    TGroupBox *flags = formBox(page, "FlagsBox", QStringLiteral("Flags"), 8, 262, 334, 120);
    FlagGrid = formGrid(
        flags, "FlagGrid", EmployerFlagSource,
        {QStringLiteral("EMPLOYER_FLAG\t16\tFlag"), QStringLiteral("CONTRACT_CODE\t12\tContract")});
    FlagGrid->SetBounds(8, 20, 318, 92);
    TGroupBox *notes = formBox(page, "NotesBox", QStringLiteral("Notes"), 350, 308, 520, 130);
    NotesGrid =
        formGrid(notes, "NotesGrid", EmployerNotesSource,
                 {QStringLiteral("NOTE_DATE\t10\tDate"), QStringLiteral("EMPLOYER_NOTE\t36\tNote"),
                  QStringLiteral("HOT\t3\tHot"), QStringLiteral("PRIORITY\t3\tPri"),
                  QStringLiteral("CONTRACT_CODE\t10\tContract"),
                  QStringLiteral("WORKSITE_CODE\t10\tWorksite")});
    NotesGrid->SetBounds(8, 20, 504, 102);
    TGroupBox *contracts =
        formBox(page, "ContractsBox", QStringLiteral("Contracts"), 8, 442, 862, 140);
    // INACTIVE_CONTRACT and INACTIVE_DATE have to stay in this list: ContractColourDelegate reads
    // them through the grid's columns, and removing one would silently switch off its colour.
    ContractGrid = formGrid(
        contracts, "ContractGrid", EmployerContractSource,
        {QStringLiteral("CONTRACT_CODE\t12\tContract"), QStringLiteral("VARIANT_CODE\t10\tVariant"),
         QStringLiteral("CONTRACT_EXPIRE_DATE\t10\tExpires"),
         QStringLiteral("NOTIFICATION_DATE\t10\tNotify"),
         QStringLiteral("INACTIVE_CONTRACT\t4\tInactive"),
         QStringLiteral("INACTIVE_DATE\t10\tINACTIVE DATE"), QStringLiteral("LOA_DATE\t10\tLOA"),
         QStringLiteral("INIT_LOA_SIGN_DATE\t10\tLOA Signed"), QStringLiteral("REP_NAME\t12\tRep"),
         QStringLiteral("BOND_NUMBER\t10\tBond #"),
         QStringLiteral("BOND_START_DATE\t10\tBond Start"),
         QStringLiteral("BOND_EXPIRATION_DATE\t10\tBond Expires"),
         QStringLiteral("BOND_TYPE_CODE\t8\tBond Type")});
    ContractGrid->SetBounds(8, 20, 760, 112);
    ContractGrid->setItemDelegate(new ContractColourDelegate(ContractGrid));
    ChangeContractBtn = named<TBitBtn>(contracts, "ChangeContractBtn");
    ChangeContractBtn->SetCaption(QStringLiteral("Change"));
    ChangeContractBtn->SetBounds(774, 20, 80, 25);
}

void TAdvancedEmployerForm::buildOtherPages()
{
    // The doubled ampersand shows as a single one; on its own it would mark the next character as
    // a shortcut key.
    ClassWagesSheet =
        formSheet(MainPageControl, "ClassWagesSheet", QStringLiteral("Class && Wages"));
    JobClassGrid = formGrid(ClassWagesSheet, "JobClassGrid", EmployerJobClassSource,
                            {QStringLiteral("CONTRACT_CODE\t12\tContract"),
                             QStringLiteral("JOB_CLASS_CODE\t12\tClass"),
                             QStringLiteral("JOB_CLASS_DESCRIPTION\t30\tDescription"),
                             QStringLiteral("WAGE_RATE_CODE\t12\tWage Rate")});
    JobClassGrid->SetAlign(alClient);

    EmployeesSheet = formSheet(MainPageControl, "EmployeesSheet", QStringLiteral("Employees"));
    EmployeeReportBtn =
        formTopButton(EmployeesSheet, "EmployeeReportBtn", QStringLiteral("Report"), 260, 88);
    // The label goes on the strip that formTopButton made, reached through the button's parent. It
    // spans 8 to 248, which leaves it clear of the button at 260.
    EmployeeCountLabel = named<TLabel>(EmployeeReportBtn->parentWidget(), "EmployeeCountLabel");
    EmployeeCountLabel->SetBounds(8, 8, 240, 18);
    EmployeeGrid = formGrid(
        EmployeesSheet, "EmployeeGrid", EmployerMemberSource,
        {QStringLiteral("LAST_NAME\t14\tLast Name"), QStringLiteral("FIRST_NAME\t12\tFirst Name"),
         QStringLiteral("MI\t2\tMI"), QStringLiteral("MEMBER_ID\t11\tSSN"),
         QStringLiteral("MEMBER_TYPE_CODE\t6\tType"),
         QStringLiteral("MEMBER_STATUS_CODE\t6\tStatus"), QStringLiteral("ADDRESS_1\t20\tAddress"),
         QStringLiteral("CITY\t12\tCity"), QStringLiteral("STATE\t3\tSt"),
         QStringLiteral("ZIP\t8\tZip"), QStringLiteral("CALC_DUES_PTD\t10\tPaid Thru"),
         QStringLiteral("CHECKOFF\t4\tCheck-off"), QStringLiteral("START_DATE\t10\tStarted")});
    EmployeeGrid->SetAlign(alClient);

    AliasSheet = formSheet(MainPageControl, "AliasSheet", QStringLiteral("Aliases / Misc"));
    AliasGrid = formGrid(AliasSheet, "AliasGrid", EmployerAliasSource,
                         {QStringLiteral("EMPLOYER_NAME\t40\tAlternative Name")});
    AliasGrid->SetAlign(alClient);

    OfficesSheet = formSheet(MainPageControl, "OfficesSheet", QStringLiteral("Other Offices"));
    OfficeGrid = formGrid(
        OfficesSheet, "OfficeGrid", EmployerOfficeSource,
        {QStringLiteral("OFFICE_TYPE_CODE\t10\tType"), QStringLiteral("ADDRESS_1\t20\tAddress"),
         QStringLiteral("ADDRESS_2\t14\tAddress 2"), QStringLiteral("CITY\t12\tCity"),
         QStringLiteral("STATE_PROV\t3\tSt"), QStringLiteral("ZIP\t8\tZip"),
         QStringLiteral("PHONE\t12\tPhone"), QStringLiteral("OFFICE_FAX\t12\tFax"),
         QStringLiteral("CONTACT\t14\tContact")});
    OfficeGrid->SetAlign(alClient);

    VesselsSheet = formSheet(MainPageControl, "VesselsSheet", QStringLiteral("Vessels"));
    VesselGrid = formGrid(VesselsSheet, "VesselGrid", EmployerVesselSource,
                          {QStringLiteral("VESSEL_CODE\t12\tVessel"),
                           QStringLiteral("VESSEL_DESCRIPTION\t30\tDescription"),
                           QStringLiteral("INACTIVE_VESSEL\t4\tInactive")});
    VesselGrid->SetAlign(alClient);

    DocumentsSheet = formSheet(MainPageControl, "DocumentsSheet", QStringLiteral("Documents"));
    MoveDocumentBtn = formTopButton(DocumentsSheet, "MoveDocumentBtn",
                                    QStringLiteral("Move document to Member"), 8, 200);
    DocumentsPanel = CreateMemberDocumentsPanel(DocumentsSheet);
    DocumentsPanel->SetAlign(alClient);

    WebSheet = formSheet(MainPageControl, "WebSheet", QStringLiteral("Web"));
    formLabel(WebSheet, QStringLiteral("Personnel"), 8, 8, 80);
    PersonnelCombo = named<TComboBox>(WebSheet, "PersonnelCombo");
    PersonnelCombo->SetStyle(csDropDownList);
    PersonnelCombo->SetBounds(96, 8, 260, 23);
    WebUserEditor = new TEmployerContactWebUserEditorForm(WebSheet);
    WebUserEditor->SetBounds(8, 44, 885, 520);
    // The editor stays disabled until a contact is selected; PersonnelComboChange switches it on
    // and off.
    WebUserEditor->setEnabled(false);
}

void TAdvancedEmployerForm::FormCreate(TObject *Sender)
{
    TMainEntryForm::FormCreate(Sender);
    // Many of these handlers refuse by throwing Exception, for example when a label file is
    // missing, so they are connected through GuardedClick. A new handler should be connected in
    // the same way.
    FindButton->OnClick = GuardedClick(this, &TAdvancedEmployerForm::FindClick);
    InsertButton->OnClick = GuardedClick(this, &TAdvancedEmployerForm::NewClick);
    SaveButton->OnClick = GuardedClick(this, &TAdvancedEmployerForm::SaveClick);
    CancelButton->OnClick = GuardedClick(this, &TAdvancedEmployerForm::RevertClick);
    DeleteButton->OnClick = GuardedClick(this, &TAdvancedEmployerForm::DeleteClick);
    MergeButton->OnClick = GuardedClick(this, &TAdvancedEmployerForm::MergeClick);
    LetterButton->OnClick = GuardedClick(this, &TAdvancedEmployerForm::LetterClick);
    EmailButton->OnClick = GuardedClick(this, &TAdvancedEmployerForm::EmailClick);
    LabelButton->OnClick = GuardedClick(this, &TAdvancedEmployerForm::LabelClick);
    MoveDocumentBtn->OnClick = GuardedClick(this, &TAdvancedEmployerForm::MoveDocumentClick);
    RunGuarded(this, [this] {
        TMemberDocumentsSettings documents;
        documents.SearchDirectory = employerOption("DocumentSearchDirectory");
        documents.StorageDirectory = employerOption("DocumentStorageDirectory");
        // Only the word True, in any case, turns central documents on. A missing option reads as
        // an empty string and so counts as off.
        documents.CentralDocuments =
            employerOption("CentralDocs").compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        documents.MasterSource = PrimaryDataSource;
        documents.KeyFieldName = QStringLiteral("EMPLOYER_CODE");
        DocumentsPanel->Configure(documents);
    });
    EmployeeReportBtn->OnClick = GuardedClick(this, &TAdvancedEmployerForm::ReportClick);
    ChangeCodeBtn->OnClick = GuardedClick(this, &TAdvancedEmployerForm::ChangeCodeClick);
    ChangeContractBtn->OnClick = GuardedClick(this, &TAdvancedEmployerForm::ChangeContractClick);
    ContactNoteBtn->OnClick = GuardedClick(this, &TAdvancedEmployerForm::ContactNoteClick);
    PersonnelCombo->OnChange = GuardedClick(this, &TAdvancedEmployerForm::PersonnelComboChange);
    MainPageControl->OnChange = GuardedClick(this, &TAdvancedEmployerForm::MainPageChange);
    EmployeeGrid->OnDblClick = [this](TObject *) {
        RunGuarded(this, [this] { EmployeeGridDblClick(); });
    };
    // The Save and Cancel buttons must react when a detail row starts or stops being edited, not
    // only the employer row, so each editable source reports its state changes.
    for (TDataSource *source :
         {MainEmployerOfficeSource, EmployerFlagSource, EmployerNotesSource, EmployerContractSource,
          AllContactSource, EmployerOfficeSource, EmployerAliasSource, EmployerVesselSource,
          WebUserEditor->WebUserSource})
        source->OnStateChange = [this](TObject *) { UpdateButtonState(); };
    // A null Field means that the current row changed and not just one value in it. m_syncingWeb
    // breaks a loop: PersonnelComboChange moves the contact dataset itself, which would bring
    // control back here and reload the web editor again.
    AllContactSource->OnDataChange = [this](TObject *, TField *Field) {
        if (!Field && !m_syncingWeb && WebSheet == MainPageControl->ActivePage())
            RunGuarded(this, [this] { followCurrentContact(); });
    };
    WebUserEditor->MailDomain = employerOption("WebMailDomain");
    if (WebUserEditor->MailDomain.isEmpty())
        WebUserEditor->MailDomain = QStringLiteral("portal.invalid");
    WebUserEditor->HookUpDetails(framework::MainDatabaseName, AllContactSource);
    // No employer is loaded yet, so the pages stay off until GetEmpRecord finds one or NewClick
    // starts one.
    setPagesEnabled(false);
}

void TAdvancedEmployerForm::FormClose(TObject *Sender, TCloseAction &Action)
{
    TMainEntryForm::FormClose(Sender, Action);
    // The merge form can also be used by other parts of the program. It is released here only if
    // LetterClick was the one that brought it into being; one that already existed is left alone.
    if (m_weMadeForm) {
        MergeProcessForm.reset();
        m_weMadeForm = false;
    }
}

QString TAdvancedEmployerForm::EmployerCode() const
{
    return formText(EmployerSDS, "EMPLOYER_CODE");
}

bool TAdvancedEmployerForm::PagesEnabled() const
{
    return m_pagesEnabled;
}

void TAdvancedEmployerForm::setPagesEnabled(bool on)
{
    m_pagesEnabled = on;
    MainPageControl->setEnabled(on);
    for (int i = 0; i < MainPageControl->GetPageCount(); ++i)
        MainPageControl->GetPage(i)->setEnabled(on);
    UpdateButtonState();
}

// The target is an employer code or one of the words SEARCH, SEARCHANDGO and NONE, matched in
// capitals after trimming. An employer whose code was one of these words could not be opened by
// code here.
void TAdvancedEmployerForm::GetEmpRecord(const QString &TargetID)
{
    // These three are loaded only when their page is shown. Closing them makes MainPageChange open
    // them afresh, so rows of the previous employer cannot linger.
    for (TzbvSQLDataSet *lazy : {EmployerMemberSDS, EmployerOfficeSDS, EmployerVesselSDS})
        lazy->Close();
    const QString target = TargetID.trimmed();
    if (target == QStringLiteral("SEARCH") || target == QStringLiteral("SEARCHANDGO")) {
        const bool chosen = target == QStringLiteral("SEARCHANDGO")
                                ? EmployerSearchDlg->SearchAndGo()
                                : EmployerSearchDlg->Execute();
        // A cancelled search keeps the employer already on screen. Only when there is none does it
        // fall back to NONE, so that the primary dataset is open and the rest of the form has a
        // defined state.
        if (!chosen && !(EmployerSDS->Active() && !EmployerSDS->IsEmpty())) {
            GetEmpRecord(QStringLiteral("NONE"));
            return;
        }
    } else {
        const QString code = target == QStringLiteral("NONE") ? noEmployer : target;
        // The list keeps the conditions of the last search, so it has to be cleared or the old
        // ones would be combined with the new code.
        EmployerQueryController->FieldValuesList().Clear();
        EmployerQueryController->FieldValuesList().Add(QStringLiteral("EMPLOYER.Employer_CODE=") +
                                                       code);
        EmployerQueryController->ApplySQLSearch();
    }
    const bool loaded = EmployerSDS->Active() && !EmployerSDS->IsEmpty();
    setPagesEnabled(loaded);
    EmployerCodeEdit->SetReadOnly(true);
    // The details are reopened even when no employer was found. The grids then go empty instead of
    // still showing rows of the one before.
    if (EmployerSDS->Active())
        openDetails();
    MainPageChange();
}

// Closing before opening forces each query to run again. The employer row must be in place
// already, both for the master link and for the alias filter, which compares with its name.
void TAdvancedEmployerForm::openDetails()
{
    for (TzbvSQLDataSet *ds :
         {MainEmployerOfficeSDS, AllContactSDS, EmployerFlagSDS, EmployerNotesSDS,
          EmployerContractSDS, EmployerJobClassSDS, EmployerAliasSDS}) {
        ds->Close();
        ds->Open();
    }
}

void TAdvancedEmployerForm::refreshEmployees()
{
    // GetEmpRecord closes this dataset for each new employer, so the query runs at the first visit
    // to the page and later visits reuse the rows.
    if (!EmployerMemberSDS->Active())
        EmployerMemberSDS->Open();
    EmployerMemberSDS->First();
    EmployeeCountLabel->SetCaption(empmsg::STotalEmployees +
                                   QString::number(EmployerMemberSDS->RecordCount()));
}

// Called on a change of tab and also by GetEmpRecord, since a new employer may arrive while one of
// these pages is already open. Pages not named here need nothing, because openDetails has loaded
// their data.
void TAdvancedEmployerForm::MainPageChange()
{
    if (!EmployerSDS->Active())
        return;
    TcsTabSheet *page = MainPageControl->ActivePage();
    if (page == EmployeesSheet) {
        refreshEmployees();
    } else if (page == OfficesSheet || page == VesselsSheet) {
        TzbvSQLDataSet *ds = page == OfficesSheet ? EmployerOfficeSDS : EmployerVesselSDS;
        if (!ds->Active())
            ds->Open();
        ds->First();
    } else if (page == DocumentsSheet) {
        DocumentsPanel->SetActive(true);
    } else if (page == WebSheet) {
        refreshWebPage();
    }
}

// Carries the contact that is current in the dataset over to the combo, the opposite direction to
// PersonnelComboChange. A contact that is not in the combo, such as one not yet saved, selects
// nothing and so disables the web editor.
void TAdvancedEmployerForm::followCurrentContact()
{
    const QString current = formText(AllContactSDS, "EMPLOYER_CONTACT_TABLE_ID");
    int selected = -1;
    for (int i = 0; i < PersonnelCombo->count(); ++i)
        if (PersonnelCombo->ItemValue(i).toString() == current)
            selected = i;
    // Signals are held back so that setting the index does not fire the change handler; it is then
    // called once by hand, even if the index stayed the same.
    PersonnelCombo->blockSignals(true);
    PersonnelCombo->SetItemIndex(selected);
    PersonnelCombo->blockSignals(false);
    PersonnelComboChange();
}

void TAdvancedEmployerForm::refreshWebPage()
{
    // The loop below walks through the contact dataset, and each step would otherwise be taken for
    // a change of contact by the OnDataChange handler.
    const QScopedValueRollback<bool> syncing(m_syncingWeb, true);
    // The password is never shown, whatever the role: only its hash is kept.
    const QString current = formText(AllContactSDS, "EMPLOYER_CONTACT_TABLE_ID");
    PersonnelCombo->blockSignals(true);
    PersonnelCombo->Clear();
    int selected = -1;
    if (AllContactSDS->Active()) {
        // The key of the current contact is kept so that the dataset can be put back on it after
        // the loop. It is null when there are no contacts, and then the Locate is skipped.
        const Variant mark =
            AllContactSDS->FieldByName(QStringLiteral("EMPLOYER_CONTACT_TABLE_ID"))->Value();
        AllContactSDS->DisableControls();
        for (AllContactSDS->First(); !AllContactSDS->Eof(); AllContactSDS->Next()) {
            const QString id = formText(AllContactSDS, "EMPLOYER_CONTACT_TABLE_ID");
            const int index =
                PersonnelCombo->AddItem(formText(AllContactSDS, "FIRST_NAME") + QLatin1Char(' ') +
                                        formText(AllContactSDS, "LAST_NAME"));
            PersonnelCombo->SetItemValue(index, id.toInt());
            if (id == current)
                selected = index;
        }
        if (!mark.isNull())
            AllContactSDS->Locate(QStringLiteral("EMPLOYER_CONTACT_TABLE_ID"), mark);
        AllContactSDS->EnableControls();
    }
    PersonnelCombo->SetItemIndex(selected);
    PersonnelCombo->blockSignals(false);
    PersonnelComboChange();
}

void TAdvancedEmployerForm::PersonnelComboChange()
{
    // The rollback restores the earlier value and not simply false, so when refreshWebPage calls
    // this the flag stays set until that method has finished too.
    const QScopedValueRollback<bool> syncing(m_syncingWeb, true);
    const int index = PersonnelCombo->ItemIndex();
    WebUserEditor->setEnabled(index >= 0);
    WebUserEditor->EmployerCode = EmployerCode();
    const int id = index >= 0 ? PersonnelCombo->ItemValue(index).toInt() : -1;
    QString email;
    // Locate does more than find the email: it makes the chosen contact the current row, so the
    // Basic page and EmailClick refer to the same person. If it fails, or nothing is selected, the
    // email stays blank.
    if (id >= 0 && AllContactSDS->Active() &&
        AllContactSDS->Locate(QStringLiteral("EMPLOYER_CONTACT_TABLE_ID"), Variant(id)))
        email = formText(AllContactSDS, "EMAIL");
    // Called for an empty selection as well, with id -1, so the editor does not keep the previous
    // contact's data.
    WebUserEditor->LoadEmployerContact(id, email);
}

// SaveClick, RevertClick and detailEditing all rely on this list, and its order is the order of
// posting. A new editable dataset has to be added here, or its changes will be neither saved nor
// reverted with the form. The read-only member and job class lists are left out.
std::vector<TzbvSQLDataSet *> TAdvancedEmployerForm::editableDetails() const
{
    return {MainEmployerOfficeSDS, EmployerOfficeSDS,   AllContactSDS,    EmployerFlagSDS,
            EmployerNotesSDS,      EmployerContractSDS, EmployerAliasSDS, EmployerVesselSDS};
}

bool TAdvancedEmployerForm::detailEditing() const
{
    for (TzbvSQLDataSet *ds : editableDetails())
        if (formEditing(ds))
            return true;
    return WebUserEditor->Editing();
}

void TAdvancedEmployerForm::UpdateButtonState()
{
    TMainEntryForm::UpdateButtonState();
    // The base form asks while this form's own buttons are still being made.
    if (!EmailButton)
        return;
    // The base form has set the buttons by now. This part only switches Save and Cancel on for
    // pending detail edits and leaves the base form's choice alone otherwise.
    if (detailEditing()) {
        SaveButton->SetEnabled(true);
        CancelButton->SetEnabled(true);
    }
    // Delete needs an employer row that is not being edited. The other four are also allowed
    // during an edit, since merge, letter and label save first, but not during an insert, when
    // there is no stored employer to work on.
    const bool loaded = EmployerSDS->Active() && !EmployerSDS->IsEmpty();
    DeleteButton->SetEnabled(loaded && EmployerSDS->State() == dsBrowse);
    for (TBitBtn *button : {MergeButton, LetterButton, LabelButton, EmailButton})
        button->SetEnabled(loaded && EmployerSDS->State() != dsInsert);
}

void TAdvancedEmployerForm::FindClick()
{
    // Pending work is saved before the form moves to another employer. If a post throws, the
    // search does not start and the unsaved row stays on screen.
    SaveClick();
    GetEmpRecord(QStringLiteral("SEARCH"));
}

void TAdvancedEmployerForm::NewClick()
{
    SaveClick();
    // Going to NONE first clears the old employer's details and makes sure the primary dataset is
    // open, which the insert needs.
    GetEmpRecord(QStringLiteral("NONE"));
    InsertButtonClick(InsertButton);
    EmployerCodeEdit->SetReadOnly(EmployerSDS->State() != dsInsert);
    // GetEmpRecord has just disabled the pages because no row was found, so they are enabled again
    // for typing, but only if the insert really started.
    setPagesEnabled(EmployerSDS->State() == dsInsert);
}

void TAdvancedEmployerForm::SaveClick()
{
    // The employer goes first because the detail rows refer to its code and its AfterPost may add
    // the main office row. The details follow, and the web user comes last, when the contacts have
    // been posted. A post that throws leaves everything after it unsaved.
    if (formEditing(EmployerSDS))
        EmployerSDS->Post();
    for (TzbvSQLDataSet *ds : editableDetails())
        if (formEditing(ds))
            ds->Post();
    WebUserEditor->SaveBtnClick();
    UpdateButtonState();
}

void TAdvancedEmployerForm::RevertClick()
{
    // The order is the reverse of SaveClick: web user, then details, then the employer.
    WebUserEditor->RevertBtnClick();
    for (TzbvSQLDataSet *ds : editableDetails())
        if (formEditing(ds))
            ds->Cancel();
    // The state has to be read before Cancel, which ends the insert. A cancelled new employer
    // leaves nothing to show, so the form returns to its empty state, while a cancelled edit stays
    // on the same employer.
    const bool wasInserting = EmployerSDS->State() == dsInsert;
    if (formEditing(EmployerSDS))
        EmployerSDS->Cancel();
    if (wasInserting)
        GetEmpRecord(QStringLiteral("NONE"));
    UpdateButtonState();
}

TEmployeeHandling TAdvancedEmployerForm::askEmployeeHandling()
{
    QDialog dialog(this);
    dialog.setWindowTitle(empmsg::SEmployeesCaption);
    auto *layout = new QVBoxLayout(&dialog);
    auto *text = new QLabel(empmsg::SEmployeesText, &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *blank = new QRadioButton(empmsg::SEmployeesBlank, &dialog);
    blank->setChecked(true);
    auto *move = new QRadioButton(empmsg::SEmployeesMove, &dialog);
    layout->addWidget(blank);
    layout->addWidget(move);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Closing the window counts as Cancel, so no employees are touched without a clear answer.
    // Blank is preselected, and pressing OK straight away chooses it.
    if (dialog.exec() != QDialog::Accepted)
        return TEmployeeHandling::Cancel;
    return move->isChecked() ? TEmployeeHandling::MoveToAnotherEmployer : TEmployeeHandling::Blank;
}

void TAdvancedEmployerForm::DeleteClick()
{
    if (!EmployerSDS->Active() || EmployerSDS->IsEmpty())
        return;
    const QString code = EmployerCode();
    fb::Attachment &db = employerDatabase()->Attachment();
    // Any employment history blocks the delete outright, before a single question is asked.
    if (EmploymentHistoryCount(db, code) > 0)
        throw Exception(empmsg::SHistoryExists);
    // The list may have been loaded some time ago, or never if the Employees page was not visited,
    // so it is read again before deciding whether employees need handling.
    EmployerMemberSDS->Close();
    EmployerMemberSDS->Open();
    bool blank = false;
    if (!EmployerMemberSDS->IsEmpty()) {
        switch (ChooseEmployeeHandling()) {
        case TEmployeeHandling::Cancel:
            return;
        case TEmployeeHandling::MoveToAnotherEmployer:
            // Moving the employees is left to the merge, and the delete ends here whatever the
            // merge's outcome. With no employees at all, the switch is skipped and only the final
            // warning is asked.
            MergeClick();
            return;
        case TEmployeeHandling::Blank:
            blank = true;
            break;
        }
    }
    if (MessageDlg(empmsg::SDeleteWarning, mtWarning, mbOKCancel) != mrOk)
        return;
    // The employees are cleared together with the delete, never before the final answer.
    DeleteEmployer(db, code, blank);
    // The rows were removed directly in the database, so the datasets still hold the deleted
    // employer until this clears them.
    GetEmpRecord(QStringLiteral("NONE"));
}

void TAdvancedEmployerForm::MergeClick()
{
    // The merge works from the database, so pending edits have to be stored first.
    SaveClick();
    const QString survivor =
        MergeEmployers(EmployerCode(), formText(EmployerSDS, "EMPLOYER_NAME"), employerDatabase());
    // An empty result leaves the current employer on show. Otherwise the form opens the employer
    // that is returned, because the merged one may be gone.
    if (!survivor.isEmpty())
        GetEmpRecord(survivor);
}

void TAdvancedEmployerForm::LetterClick()
{
    SaveClick();
    if (!MergeProcessForm) {
        if (auto *main = qobject_cast<TCustomMainForm *>(Application->MainForm()))
            main->InitializeMergeForm(true);
        else
            MergeProcessForm = LettersLabelsEngine().CreateMergeForm();
        // Reached only when there was no merge form before, so the flag records that FormClose
        // should release it. If neither way produced a form the flag stays false and the method
        // ends quietly.
        m_weMadeForm = bool(MergeProcessForm);
    }
    if (!MergeProcessForm)
        return;
    // Employer letters and employer-contact letters are offered together; only an employer
    // letter is merged for this employer here.
    if (!MergeProcessForm->ChooseAutoLetter(QStringLiteral("E"), QStringLiteral("EC")))
        return;
    if (MergeProcessForm->LetterTypeCode() != QLatin1String("E"))
        return;
    // The code reaches the letter's SQL quoted as a literal, never as it was typed.
    MergeProcessForm->PrintAutoLetter(MergeProcessForm->AutoLetterCode(),
                                      QStringLiteral("EMPLOYER.EMPLOYER_CODE = ") +
                                          QuotedStr(EmployerCode()),
                                      MergeProcessForm->Option(), false, false, true);
}

void TAdvancedEmployerForm::EmailClick()
{
    // The message goes to the contact that is current in the contact list, so the selected row in
    // the Personnel grid, or the choice on the Web page, decides the address.
    const QString email = formText(AllContactSDS, "EMAIL");
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + email));
}

void TAdvancedEmployerForm::EmployeeGridDblClick()
{
    const QString id = formText(EmployerMemberSDS, "MEMBER_TABLE_ID");
    if (id.isEmpty())
        return;
    // The member form is found by its class name and filled through a service, so this code does
    // not depend on the form directly. Both must be registered, otherwise the user is told that
    // the feature is not enabled.
    const auto &getMemberRecord = framework::GetChoiceServices().GetMemberRecord;
    const TFormType type = FindFormType(QStringLiteral("TMemberForm"));
    if (!getMemberRecord || !type)
        throw Exception(custmain::SFeatureNotEnabled);
    if (TForm *form = TFormUtility::ShowForm(type))
        getMemberRecord(form, id.toInt());
}

void TAdvancedEmployerForm::LabelClick()
{
    SaveClick();
    const QString name = employerOption("QuickEmployerLabelReport");
    // The two options are joined as they are, so the directory has to end with a separator:
    // "labels/" and "small.rtm" give "labels/small.rtm".
    const QString file = employerOption("LabelTemplateDirectory") + name;
    // The name is checked as well because QFile::exists is also true for a directory, so a blank
    // name with a valid directory would pass the second test.
    if (name.isEmpty() || !QFile::exists(file))
        throw Exception(empmsg::SLabelFileMissing);
    auto *main = qobject_cast<TCustomMainForm *>(Application->MainForm());
    if (!main)
        throw Exception(custmain::SFeatureNotEnabled);
    main->LoadReportBuilderReport(file);
    // The code reaches the template's SQL as a quoted literal, never as it was typed.
    main->EditRBSQL(11, QStringLiteral("AND (EMPLOYER_OFFICE_1.EMPLOYER_CODE = ") +
                            QuotedStr(EmployerCode()) + QLatin1Char(')'));
    if (!SelectRoutedPrinter(zbv_printer_jobs::IndividualLabels, false))
        throw Exception(empmsg::SNoLabelPrinter);
    // The printer has been settled by the routing above, so the print dialog is switched off and
    // the chosen name is set on the report. With the debug box ticked the label is previewed and
    // not printed.
    main->ppReport1->SetShowPrintDialog(false);
    main->ppReport1->SetPrinterName(ReportPrinting().CurrentPrinterName());
    main->PrintReportBuilderReport(main->cbDebug && main->cbDebug->Checked() ? raPreview : raPrint,
                                   QString());
}

void TAdvancedEmployerForm::MoveDocumentClick()
{
    TDataSet *documents = DocumentsPanel->DocumentTable();
    if (!documents || !documents->Active() || documents->IsEmpty())
        throw Exception(empmsg::SNoDocument);
    if (!ChooseMember)
        throw Exception(custmain::SFeatureNotEnabled);
    TDocumentMember member;
    if (!ChooseMember(member))
        return;
    if (MessageDlg(empmsg::SMoveDocument + member.LastName + QStringLiteral(", ") +
                       member.FirstName + QLatin1Char(' ') + member.MiddleInitial +
                       QLatin1Char('?'),
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    // The row may already be in edit state, in which case the changes join it.
    if (documents->State() == dsBrowse)
        documents->Edit();
    // The member is set and the employer cleared in the same post, so the document changes owner
    // in one step and never belongs to both.
    documents->FieldByName(QStringLiteral("Member_Table_ID"))->SetAsInteger(member.MemberTableId);
    documents->FieldByName(QStringLiteral("Employer_Code"))->Clear();
    documents->Post();
}

void TAdvancedEmployerForm::ReportClick()
{
    auto *main = qobject_cast<TCustomMainForm *>(Application->MainForm());
    if (!main)
        throw Exception(custmain::SFeatureNotEnabled);
    // The viewer exists only after this call succeeds, and the employer filter must be set between
    // it and the display call below.
    if (!main->InitializeZorvanReport(empmsg::SActiveMemberEmployeesReport, false, false,
                                      QStringLiteral("Reports")))
        return;
    // Only this employer's members: a viewer that cannot restrict the report raises rather
    // than list every employer's.
    main->ZorvViewerForm->SetFirstQueryFilter(QStringLiteral("Employer_Code"), EmployerCode());
    main->DisplayOrPrintKZWReport(true, false, false, false, false);
}

void TAdvancedEmployerForm::ChangeCodeClick()
{
    if (EmployerSDS->State() == dsInsert || EmployerCode().isEmpty())
        return;
    if (MessageDlg(empmsg::SChangeCodeQuestion, mtConfirmation, mbYesNo) != mrYes)
        return;
    QString value = EmployerCode();
    if (!InputQuery(empmsg::SEditCodeCaption, empmsg::SEditCodePrompt, value))
        return;
    // Codes are stored trimmed and in capitals, so " ab12 " becomes "AB12". An entry of nothing
    // but spaces is dropped without a change.
    value = value.trimmed().toUpper();
    if (value.isEmpty())
        return;
    // Only the field is changed here; the row stays in edit state. The new code is stored by the
    // next save, and RevertClick can still undo it.
    if (EmployerSDS->State() == dsBrowse)
        EmployerSDS->Edit();
    EmployerSDS->FieldByName(employerCodeField)->SetAsString(value);
}

// ApplyContractChange writes to the database behind the datasets, so the lists that show a
// contract code are read again. The employer row and the other details are not affected and keep
// their position.
void TAdvancedEmployerForm::reloadContractLists()
{
    for (TzbvSQLDataSet *ds :
         {EmployerContractSDS, EmployerNotesSDS, EmployerFlagSDS, EmployerJobClassSDS}) {
        ds->Close();
        ds->Open();
    }
}

void TAdvancedEmployerForm::ChangeContractClick()
{
    // Pending edits are saved before the wizard reads the contract, so it starts from stored
    // values and the later reload does not discard anything.
    SaveClick();
    if (!EmployerContractSDS->Active())
        return;
    // With no contract to change, the button starts a new one in the grid and the wizard is not
    // shown.
    if (EmployerContractSDS->IsEmpty()) {
        EmployerContractSDS->Insert();
        return;
    }
    fb::Attachment &db = employerDatabase()->Attachment();
    TChangeContractForm wizard(this);
    wizard.Setup(db, EmployerCode(), formText(EmployerContractSDS, "CONTRACT_CODE"),
                 formText(EmployerContractSDS, "VARIANT_CODE"));
    if (!ShowChangeContract(wizard))
        return;
    const ContractPair pair = ApplyContractChange(db, wizard.Request());
    reloadContractLists();
    // Reopening puts the dataset on its first row, so it is moved to the contract that came out of
    // the change, which may have a different code from before.
    EmployerContractSDS->Locate(QStringLiteral("CONTRACT_CODE"), Variant(pair.Contract));
}

void TAdvancedEmployerForm::ContractDeleteClick()
{
    // No question is asked here, because the dataset's BeforeDelete handler does so and stops the
    // delete unless the answer is yes.
    if (EmployerContractSDS->Active() && !EmployerContractSDS->IsEmpty())
        EmployerContractSDS->Delete();
}

void TAdvancedEmployerForm::ContactNoteClick()
{
    if (!AllContactSDS->Active() || AllContactSDS->IsEmpty())
        return;
    QString note = AllContactSDS->FieldByName(QStringLiteral("CONTACT_NOTE"))->AsString();
    if (!EditContactNote(note))
        return;
    // If the contact is already being edited, the note joins that edit, and the Post below then
    // saves the other pending changes of the row along with it.
    if (AllContactSDS->State() == dsBrowse)
        AllContactSDS->Edit();
    AllContactSDS->FieldByName(QStringLiteral("CONTACT_NOTE"))->SetAsString(note);
    AllContactSDS->Post();
}

// Has to be called before the form can be looked up through the form registry.
void RegisterEmployerForm()
{
    RegisterFormType<TAdvancedEmployerForm>();
}
