// The member window as designed: its datasets with their statements, its pages and controls, the
// header and button column, and which datasets each page opens.

#include "members/Member.h"
#include "members/MemberActivityPage.h"
#include "members/MemberCredentialsPage.h"
#include "members/MemberDispatchPage.h"
#include "members/MemberLettersPage.h"
#include "members/MemberNotesPage.h"
#include "members/MemberPaymentsPage.h"
#include "members/MemberPcfPage.h"
#include "members/MemberProPage.h"

#include "controls/CSPC.h"
#include "controls/core/zbvDatasetAssistant.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBNav.h"
#include "controls/zbvDBPhoneEdits.h"
#include "controls/zbvPageAssistant.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/GenutilSql.h"
#include "framework/csPropertySaver.h"
#include "members/MemberExternalPanels.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QEvent>
#include <functional>

namespace member_sql {
// The lookups are left-joined so that a member with a missing or unknown code still gives a row.
// WORK_EMPLOYER joins only when the member's division is '9', so WORKING_DIVISION is the
// employer's division for those members and '' for the others. IS_INTIATION_PAID is called with
// the member's key and joined ON 1 = 1; when it returns no row the member stays and INIT_PAID is
// null.
const QString SMember = QStringLiteral(
    "Select MEMBER.*, MEMBER_TYPE_CODE.DESCRIPTION AS MEMBER_TYPE_DESCRIPTION,\n"
    "MEMBER_DIVISION_CODE.DIVISION_DESCRIPTION, MEMBER_STATUS_CODE.DESCRIPTION AS "
    "STATUS_DESCRIPTION,\n"
    "COALESCE(WORK_DIVISION.DIVISION_DESCRIPTION, '') AS WORKING_DIVISION,\n"
    "INITIATION.IS_PAID AS INIT_PAID\n"
    "from MEMBER\n"
    "LEFT JOIN MEMBER_TYPE_CODE ON MEMBER_TYPE_CODE.MEMBER_TYPE_CODE = MEMBER.MEMBER_TYPE_CODE\n"
    "LEFT JOIN MEMBER_DIVISION_CODE ON MEMBER_DIVISION_CODE.MEMBER_DIVISION_CODE = "
    "MEMBER.MEMBER_DIVISION_CODE\n"
    "LEFT JOIN MEMBER_STATUS_CODE ON MEMBER_STATUS_CODE.MEMBER_STATUS_CODE = "
    "MEMBER.MEMBER_STATUS_CODE\n"
    "LEFT JOIN EMPLOYER WORK_EMPLOYER ON MEMBER.MEMBER_DIVISION_CODE = '9' AND "
    "WORK_EMPLOYER.EMPLOYER_CODE = MEMBER.EMPLOYER_CODE\n"
    "LEFT JOIN MEMBER_DIVISION_CODE WORK_DIVISION ON WORK_DIVISION.MEMBER_DIVISION_CODE = "
    "WORK_EMPLOYER.DIVISION_CODE\n"
    "LEFT JOIN IS_INTIATION_PAID(MEMBER.MEMBER_TABLE_ID) INITIATION ON 1 = 1");
const QString SMemberUnion =
    QStringLiteral("Select * from MEMBER_UNION where MEMBER_TABLE_ID = :MEMBER_TABLE_ID");
const QString SMemberNote =
    QStringLiteral("Select * from MEMBER_NOTE where MEMBER_TABLE_ID = :MEMBER_TABLE_ID");
// Starts from LICENSE_TYPE, so each of the five listed types found there gives a row even when the
// member holds no such license. The member condition belongs in the ON clause: in the WHERE clause
// it would drop the types not held. A member with only a 'DCK' license still gets the 'ENG' row,
// with the ML columns null, which is why the type's code is also selected from LT as
// LICENSE_TYPE_CODE.
const QString SMemberLicense = QStringLiteral(
    "Select LT.LICENSE_TYPE AS LICENSE_TYPE_CODE, LT.LICENSE_TYPE_DESCRIPTION, ML.*,\n"
    "R.RATING_DESCRIPTION\n"
    "from LICENSE_TYPE LT\n"
    "LEFT JOIN MEMBER_LICENSE ML ON ML.LICENSE_TYPE = LT.LICENSE_TYPE AND ML.MEMBER_TABLE_ID = "
    ":MEMBER_TABLE_ID\n"
    "LEFT JOIN OFFSHORE_RATINGS R ON R.LICENSE_TYPE = ML.LICENSE_TYPE AND R.RATING_CODE = "
    "ML.RATING_CODE\n"
    "where LT.LICENSE_TYPE IN ('DCK', 'ENG', 'UNL', 'DCK LTD', 'ENG LTD')");
// Endorsements are marked as deleted rather than filtered by absence: only rows with DELETED equal
// to 'F' come back, so a row whose DELETED is null is left out as well.
const QString SMemberEndorsement =
    QStringLiteral("Select * from MEMBER_ENDORSEMENT where MEMBER_TABLE_ID = :MEMBER_TABLE_ID "
                   "and DELETED = 'F'");
const QString SMemberW4Tax =
    QStringLiteral("Select * from MEMBER_W4_TAX where MEMBER_TABLE_ID = :MEMBER_TABLE_ID");
const QString SMemberNextOfKin =
    QStringLiteral("Select * from MEMBER_NEXT_OF_KIN where MEMBER_TABLE_ID = :MEMBER_TABLE_ID");
const QString SMemberReportCode =
    QStringLiteral("Select MC.*, CC.DESCRIPTION from MEMBER_CODE MC\n"
                   "LEFT JOIN CATEGORY_CODE CC ON CC.CATEGORY_CODE = MC.CATEGORY_CODE\n"
                   "where MC.MEMBER_TABLE_ID = :MEMBER_TABLE_ID");
// The payment type's description falls back to the bare code when PAYMENT_TYPE has no matching row
// or no description. The statement has no ORDER BY, so the order of the rows is left to the
// procedure.
const QString SMemberTrans =
    QStringLiteral("Select PH.*, COALESCE(PTC.Description, PH.PAYMENT_TYPE_CODE) as Payment_Type\n"
                   "from GET_SORTED_PAYMENT_HISTORY (:MEMBER_TABLE_ID) PH\n"
                   "LEFT JOIN PAYMENT_TYPE PTC on PH.PAYMENT_TYPE_CODE = PTC.PAYMENT_TYPE_CODE");
// There is no condition on CHARGE_BALANCE, so a charge with a zero balance is returned too. The
// inner join leaves out a status row whose charge code is missing from CHARGE_TYPE.
const QString SUnpaidCharge = QStringLiteral(
    "Select MCS.CHARGE_CODE, (MCS.CHARGE_BALANCE) as CHARGE_BALANCE, MCS.MEMBER_TABLE_ID, "
    "CT.DESCRIPTION AS CHARGE_DESCRIPTION, MCS.PAID_THRU_DATE ,\n"
    "MCS.LAST_PAYMENT_WAIVER\n"
    "from MEMBER_CHARGE_STATUS MCS\n"
    "JOIN CHARGE_TYPE CT on MCS.CHARGE_CODE = CT.CHARGE_CODE\n"
    "WHERE (MCS.MEMBER_TABLE_ID =  :MEMBER_TABLE_ID)");
const QString SDuesChargeStatus =
    QStringLiteral("SELECT * FROM GET_MEMBER_CHARGE_STATUS(:Member_Table_ID)");
// The six values have to be set as parameters before this is opened: buildDatasets gives the
// dataset that uses it no master source, so nothing there fills them from the member.
const QString SGetDuesAmount = QStringLiteral(
    "Select DUES_AMOUNT from GET_DUES_AMOUNT(:MEMBER_DIVISION_CODE, :MEMBER_TYPE_CODE, "
    ":EMPLOYER_CODE, :WORKING_AS_POSITION, :DUES_TYPE_CODE, :MEMBER_STATUS_CODE)");
// Gives the latest membership activity of the member in the current division, at most one row. For
// an activity type marked inactive the text is its description, or the code when that is null.
// Otherwise the text is cut from ACTIVITY_DETAIL, beginning at character 14 and at most 50 long:
// 'ABCDEFGHIJKLMNOP' gives 'NOP'. The result keeps the alias ACTIVITY_CODE, so readers of that
// field get wording and not the stored code.
const QString SStatusDate = QStringLiteral(
    "Select FIRST 1 MA.MEMBER_TABLE_ID, MA.MEMBER_DIVISION_CODE, MA.ACTIVITY_DATE,\n"
    "CASE WHEN ATY.INACTIVE_RECORD = 'T' THEN COALESCE(ATY.DESCRIPTION, MA.ACTIVITY_CODE)\n"
    "  ELSE TRIM(SUBSTRING(MA.ACTIVITY_DETAIL FROM 14 FOR 50)) END AS ACTIVITY_CODE\n"
    "from MEMBER_ACTIVITY MA\n"
    "JOIN ACTIVITY_TYPE ATY ON ATY.ACTIVITY_CODE = MA.ACTIVITY_CODE\n"
    "where MA.MEMBER_TABLE_ID = :MEMBER_TABLE_ID and MA.MEMBER_DIVISION_CODE = "
    ":MEMBER_DIVISION_CODE\n"
    "and ATY.ACTIVITY_TYPE = 'MEMBERSHIP'\n"
    "order by MA.ACTIVITY_DATE DESC");
// Unlike SStatusDate, this takes the activities of every division and type, newest first, and the
// left join keeps an activity whose code has no ACTIVITY_TYPE row; its DESCRIPTION is then null.
const QString SMemberActivity =
    QStringLiteral("Select MA.*, ATY.DESCRIPTION from MEMBER_ACTIVITY MA\n"
                   "LEFT JOIN ACTIVITY_TYPE ATY ON ATY.ACTIVITY_CODE = MA.ACTIVITY_CODE\n"
                   "where MA.MEMBER_TABLE_ID = :MEMBER_TABLE_ID\n"
                   "order by MA.ACTIVITY_DATE DESC");
// Finds the other records that carry the same E_MEMBER_ID. Blank ids are excluded, since otherwise
// all members without an id would count as one person's records, and the last condition leaves out
// the record the search starts from.
const QString SMultipleRecord = QStringLiteral(
    "Select M.MEMBER_TABLE_ID, M.MEMBER_DIVISION_CODE, D.DIVISION_DESCRIPTION from MEMBER M\n"
    "LEFT JOIN MEMBER_DIVISION_CODE D ON D.MEMBER_DIVISION_CODE = M.MEMBER_DIVISION_CODE\n"
    "where M.E_MEMBER_ID = :E_MEMBER_ID and M.E_MEMBER_ID <> '' and M.MEMBER_TABLE_ID <> "
    ":MEMBER_TABLE_ID\n"
    "order by M.MEMBER_TABLE_ID");
const QString SMemberTypeLookup = QStringLiteral("select * from MEMBER_TYPE_CODE");
const QString SMemberStatusLookup =
    QStringLiteral("select * from MEMBER_STATUS_CODE where MEMBER_STATUS_CODE <> 'I'");
// The alternative list for the status combo box: it offers just 'A' and 'I', whereas
// SMemberStatusLookup offers everything except 'I'. A record with status 'I' therefore finds its
// description only in this list.
const QString SNonMemberStatusLookup =
    QStringLiteral("select * from MEMBER_STATUS_CODE where MEMBER_STATUS_CODE IN ('A', 'I')");
const QString SMemberDivisionLookup = QStringLiteral("select * from MEMBER_DIVISION_CODE");
const QString SDuesTypeLookup = QStringLiteral("select * from DUES_TYPE_CODE");
const QString SWorkingPositionLookup = QStringLiteral("select * from WORKING_POSITION");
// A null INACTIVE_RECORD counts as active. Without COALESCE the comparison with null would be
// neither true nor false and those employers would drop out. An inactive employer is not in the
// list, even when a member's EMPLOYER_CODE still refers to it.
const QString SEmployerLookup =
    QStringLiteral("select * from EMPLOYER where COALESCE(INACTIVE_RECORD, 'F') <> 'T'");
// The inner join limits the list to active vessels whose employer belongs to division '7'.
// DIVISION_CODE comes from the employer, as the condition on it shows.
const QString SVesselLookup = QStringLiteral(
    "select V.*, E.DIVISION_CODE from EMPLOYER_VESSEL V join EMPLOYER E on E.EMPLOYER_CODE = "
    "V.EMPLOYER_CODE\n"
    "where COALESCE(V.INACTIVE_VESSEL, 'F') <> 'T' and E.DIVISION_CODE = '7'");
// PORT_DISPLAY joins code and description into one text. Concatenation with null gives null, so
// COALESCE keeps a port without a description readable: code 'NY' then shows as 'NY : '.
const QString SPortCodeLookup = QStringLiteral(
    "select PORT_CODE, PORT_CODE || ' : ' || COALESCE(PORT_DESCRIPTION, '') AS PORT_DISPLAY, "
    "MEMBER_DIVISION_CODE from PORT_CODE");
const QString SSchoolCodeLookup = QStringLiteral("select * from SCHOOL_CODE");
const QString SPensionStatusLookup = QStringLiteral("select * from PENSION_CODE");
// Takes the pairs of stored value and wording for the check-off flag; DuesCheckLookupCombo writes
// BOOLEAN_VALUE and shows BOOLEAN_CALCED_VALUE.
const QString SDuesCheckoffLookup =
    QStringLiteral("select * from TF_CALCED_VALUE where CONTEXT_CODE = 'CHECK-OFF'");
const QString SKRQEmployeeType = QStringLiteral("select * from KRQ_EMPLOYEE_TYPE");
const QString SGenderLookup = QStringLiteral("select * from gender_lookup");
const QString SLicenseRatingCode = QStringLiteral("select * from OFFSHORE_RATINGS");
// An existence test: a returned row means that the member has at least one transaction with a code
// other than 'CN'. A transaction whose ACTIVITY_CODE is null does not count, because the
// comparison is then unknown.
const QString SPaymentTransactionExists =
    QStringLiteral("Select First 1 Member_Table_ID from MEMBER_TRANSACTION where MEMBER_TABLE_ID = "
                   ":MEMBER_TABLE_ID AND ACTIVITY_CODE <> 'CN'");
const QString SMemberSearch = QStringLiteral("Select Member_Table_ID, Member_ID from Member");
} // namespace member_sql

using namespace member_sql;

namespace {

const QString SDatabase = Genutil::MainDatabaseName;

// Makes a component owned by its parent, so it is destroyed with it. The caller gives T and P is
// deduced. The object name is part of the contract: the property saver's items, for example, refer
// to the grids by these names, so renaming one here means renaming it there.
template <class T, class P> T *named(P *parent, const char *name)
{
    auto *component = new T(parent);
    component->setObjectName(QLatin1String(name));
    return component;
}

// Left and top are pixels inside the parent, not the window. The default height of 21 is that of a
// single-line edit; check boxes and texts pass their own.
template <class T>
T *control(QWidget *parent, const char *name, int left, int top, int width, int height = 21)
{
    auto *component = new T(parent);
    component->setObjectName(QLatin1String(name));
    component->SetBounds(left, top, width, height);
    return component;
}

TLabel *label(QWidget *parent, const char *name, const QString &caption, int left, int top)
{
    auto *l = control<TLabel>(parent, name, left, top + 3, 110, 16);
    // Sized by its box, not by the font it had before the form's font was applied.
    l->SetAutoSize(false);
    l->SetCaption(caption);
    // The box is given again after the caption, so that no size taken on while auto-size was still
    // on can remain. The added 3 pixels lower the caption: top 18 puts it at 21.
    l->SetBounds(left, top + 3, 110, 16);
    return l;
}

// T must offer SetDataSource and SetDataField. The field is passed as plain text, so a misspelt
// column is not caught by the compiler; it has to match a column or calculated field of the
// source's dataset.
template <class T>
T *bound(QWidget *parent, const char *name, TDataSource *source, const char *field, int left,
         int top, int width, int height = 21)
{
    auto *c = control<T>(parent, name, left, top, width, height);
    c->SetDataSource(source);
    c->SetDataField(QLatin1String(field));
    return c;
}

// An empty caption is used where a separate label stands in front of the box; the width is then
// cut to 20 so that the box does not cover the next label.
TDBCheckBox *flag(QWidget *parent, const char *name, TDataSource *source, const char *field,
                  const QString &caption, int left, int top, int width = 110)
{
    auto *c = bound<TDBCheckBox>(parent, name, source, field, left, top, width, 17);
    c->SetCaption(caption);
    return c;
}

// Connects two sources: `source` and `field` are where the chosen code is stored, while `list`,
// `keyField` and `listField` supply the codes and their wording. For dues types the member's
// DUES_TYPE_CODE is matched with the list's DUES_TYPE_CODE and the list's DESCRIPTION is shown. T
// can be replaced by a derived combo box, as the membership group does.
template <class T = TDBLookupComboBox>
T *lookup(QWidget *parent, const char *name, TDataSource *source, const char *field,
          TDataSource *list, const char *keyField, const char *listField, int left, int top,
          int width)
{
    auto *c = bound<T>(parent, name, source, field, left, top, width);
    c->SetListSource(list);
    c->SetKeyField(QLatin1String(keyField));
    c->SetListField(QLatin1String(listField));
    return c;
}

// Fills its parent unless told otherwise. A caller that passes alNone must set the bounds itself,
// as the license and endorsement grids do.
TzbvDBGrid *grid(QWidget *parent, const char *name, TDataSource *source, TAlign align = alClient)
{
    auto *g = named<TzbvDBGrid>(parent, name);
    g->SetDataSource(source);
    g->SetAlign(align);
    return g;
}

/// A group box holding one grid: the upper one of a page with a given height, or the lower one
/// filling the rest (height 0).
TzbvDBGrid *groupGrid(QWidget *page, const char *groupName, const QString &caption, int height,
                      const char *gridName, TDataSource *source)
{
    auto *group = named<TGroupBox>(page, groupName);
    group->SetCaption(caption);
    // The height alone decides the role: 180 docks the group at the top with that height, 0 lets
    // it fill what is left. A page therefore needs one call of each kind, and two groups with
    // height 0 would claim the same space.
    group->SetAlign(height > 0 ? alTop : alClient);
    if (height > 0)
        group->SetHeight(height);
    return grid(group, gridName, source);
}

TBitBtn *button(QWidget *parent, const char *name, const QString &caption, TAlign align = alTop)
{
    auto *b = named<TBitBtn>(parent, name);
    b->SetCaption(caption);
    b->SetAlign(align);
    b->SetHeight(25);
    return b;
}

// The sheet joins the page control in the order of creation; its final position is set at the end
// of buildOtherPages, so a new page also needs an entry in the list there.
TcsTabSheet *page(TcsPageControl *control, const char *name, const QString &caption)
{
    auto *sheet = new TcsTabSheet(control);
    sheet->setObjectName(QLatin1String(name));
    sheet->SetCaption(caption);
    return sheet;
}

/// A page's top bar holding its command buttons.
TPanel *buttonBar(QWidget *parent, const char *name)
{
    auto *bar = named<TPanel>(parent, name);
    // The bar docks at the bottom edge of its page. When a page has two, the one made first is the
    // lower one.
    bar->SetAlign(alBottom);
    bar->SetHeight(31);
    bar->SetBevelOuter(bvNone);
    return bar;
}

// Buttons line up from the left, each 88 pixels wide, so about seven fit in a page 700 pixels wide
// (7 x 88 = 616); a bar with more needs a second row.
TBitBtn *barButton(TPanel *bar, const char *name, const QString &caption)
{
    auto *b = named<TBitBtn>(bar, name);
    b->SetCaption(caption);
    b->SetAlign(alLeft);
    b->SetWidth(88);
    return b;
}

// With no table given, the table list stays empty and the caller fills it. That is how MEMBER and
// MEMBER_NOTE get a random integer key instead of a generator type, and how readOnlySet lists its
// tables as ignored.
template <class T>
T *dataSet(QObject *owner, const char *name, const QString &sql, const char *table = nullptr,
           TzbvGeneratorType generator = gtNoGenerator)
{
    auto *ds = named<T>(owner, name);
    ds->SetDatabaseName(SDatabase);
    ds->SQL().SetText(sql);
    if (table)
        ds->TableList().Add(QLatin1String(table))->SetGeneratorType(generator);
    return ds;
}

/// A read-only dataset: its tables are listed only to be left alone.
template <class T>
T *readOnlySet(QObject *owner, const char *name, const QString &sql,
               std::initializer_list<const char *> tables)
{
    // No table is passed on, so none is listed as one to write to before the loop marks them as
    // ignored. Sets that read only from a stored procedure pass an empty list.
    auto *ds = dataSet<T>(owner, name, sql);
    for (const char *table : tables)
        ds->TableList().Add(QLatin1String(table))->SetIgnoreTable(true);
    ds->SetReadOnly(true);
    return ds;
}

// For a dataset that stays editable: the joined tables supply wording only, and marking them
// leaves the main table as the one that takes the updates.
void ignore(TzbvCustomSQLDataset *ds, std::initializer_list<const char *> tables)
{
    for (const char *table : tables)
        ds->TableList().Add(QLatin1String(table))->SetIgnoreTable(true);
}

// Adds a text field that the statement does not return; its value has to be set by the dataset's
// calculation handler. The object name joins both names, so FullName on MemberSDS becomes
// "MemberSDSFullName". The field is attached to the dataset last, when its name, size and kind are
// complete.
TField *calcField(TDataSet *ds, const char *name, int size)
{
    auto *field = new TStringField(ds);
    field->setObjectName(ds->objectName() + QLatin1String(name));
    field->SetFieldName(QLatin1String(name));
    field->SetSize(size);
    field->SetFieldKind(fkCalculated);
    field->SetDataSet(ds);
    return field;
}

/// Runs `follow` after each resize of the watched widget.
class BasicPageResizeFollower : public QObject
{
public:
    // The watched widget is also the parent, so the follower is deleted with it and nobody has to
    // keep the pointer. The callback must not use anything that is destroyed before that widget.
    BasicPageResizeFollower(QWidget *watched, std::function<void()> follow)
        : QObject(watched), m_follow(std::move(follow))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends the resize event when the widget already has its new size, so the callback can
        // read width() and height(). The event is then passed on, not consumed, and the widget
        // handles it as usual.
        if (event->type() == QEvent::Resize)
            m_follow();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_follow;
};

} // namespace

// Makes a new source at each call, owned by the form. Controls that must share a current row have
// to share one returned pointer, not call this twice. The name drops "SDS": MemberW4TaxSDS gives
// "MemberW4TaxSource". Other endings stay, so MemberUnionBDS gives "MemberUnionBDSSource". The
// dataset must therefore have its object name before the call.
TDataSource *TMemberForm::sourceFor(TDataSet *dataSet)
{
    auto *source = new TDataSource(this);
    source->setObjectName(dataSet->objectName().replace(QLatin1String("SDS"), QString()) +
                          QStringLiteral("Source"));
    source->SetDataSet(dataSet);
    return source;
}

// Creates the datasets and connects them but opens none. It has to run before the other build
// methods, because they pass these pointers to sourceFor. The pages behind memberPage must already
// exist, since many datasets are stored in their fields. All are owned by the form, whichever page
// holds the pointer.
void TMemberForm::buildDatasets()
{
    MemberSDS = dataSet<TzbvSQLDataSet>(this, "MemberSDS", SMember);
    // MEMBER is the one table of this join that takes updates; the four lookup tables are listed
    // as ignored. The statement's calculated WORKING_DIVISION and INIT_PAID are for display.
    MemberSDS->TableList().Add(QStringLiteral("MEMBER"))->SetRandomIntegerKey(true);
    ignore(MemberSDS,
           {"MEMBER_TYPE_CODE", "MEMBER_DIVISION_CODE", "MEMBER_STATUS_CODE", "EMPLOYER"});
    // The header shows these three calculated fields: FullName in FullNameText, Pension_Calc in
    // PensionerText and MemberNumber in MemberNumberText. Renaming one here means changing the
    // field name given in buildHeaderAndButtons.
    calcField(MemberSDS, "FullName", 120)->SetDisplayLabel(QStringLiteral("Name"));
    calcField(MemberSDS, "Pension_Calc", 10)->SetDisplayLabel(QStringLiteral("Pensioner"));
    // The header's wording of MEMBER_TABLE_ID, which the table view lists already.
    calcField(MemberSDS, "MemberNumber", 30)->SetVisible(false);
    // The source every member-bound control uses, and the master of the detail datasets below, so
    // a move to another member reaches them all through it.
    PrimaryDataSource->SetDataSet(MemberSDS);

    MemberUnionBDS =
        dataSet<TzbvBatchSQLDataset>(this, "MemberUnionBDS", SMemberUnion, "MEMBER_UNION");
    MemberNoteBDS = dataSet<TzbvBatchSQLDataset>(this, "MemberNoteBDS", SMemberNote, nullptr);
    MemberNoteBDS->TableList().Add(QStringLiteral("MEMBER_NOTE"))->SetRandomIntegerKey(true);
    // The rows are license types with or without a license of the member, not plain MEMBER_LICENSE
    // rows, so the set is read-only. An endorsement row, in contrast, is one row of its table and
    // the set that follows can be edited.
    memberPage<TMemberCredentialsPage>()->MemberLicenseSDS =
        readOnlySet<TzbvSQLDataSet>(this, "MemberLicenseSDS", SMemberLicense,
                                    {"LICENSE_TYPE", "MEMBER_LICENSE", "OFFSHORE_RATINGS"});
    memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS =
        dataSet<TzbvSQLDataSet>(this, "MemberEndorsementSDS", SMemberEndorsement,
                                "MEMBER_ENDORSEMENT", gtPositiveGenerator);
    MemberW4TaxSDS = dataSet<TzbvSQLDataSet>(this, "MemberW4TaxSDS", SMemberW4Tax, "MEMBER_W4_TAX");
    MemberNextOfKinSDS = dataSet<TzbvSQLDataSet>(this, "MemberNextOfKinSDS", SMemberNextOfKin,
                                                 "MEMBER_NEXT_OF_KIN", gtPositiveGenerator);
    MemberReportCodeSDS = readOnlySet<TzbvSQLDataSet>(
        this, "MemberReportCodeSDS", SMemberReportCode, {"MEMBER_CODE", "CATEGORY_CODE"});
    memberPage<TMemberPaymentsPage>()->MemberTransSDS = readOnlySet<TzbvSQLDataSet>(
        this, "MemberTransSDS", SMemberTrans, {"MEMBER_TRANSACTION", "PAYMENT"});
    memberPage<TMemberPaymentsPage>()->UnpaidChargeBDS = readOnlySet<TzbvBatchSQLDataset>(
        this, "UnpaidChargeBDS", SUnpaidCharge, {"MEMBER_CHARGE_STATUS", "CHARGE_TYPE"});
    memberPage<TMemberPaymentsPage>()->DuesChargeStatusBDS =
        readOnlySet<TzbvBatchSQLDataset>(this, "DuesChargeStatusBDS", SDuesChargeStatus, {});
    StatusDateBDS = readOnlySet<TzbvBatchSQLDataset>(this, "StatusDateBDS", SStatusDate,
                                                     {"MEMBER_ACTIVITY", "ACTIVITY_TYPE"});
    calcField(StatusDateBDS, "Date_Activity", 80);
    memberPage<TMemberActivityPage>()->MemberActivitySDS = dataSet<TzbvSQLDataSet>(
        this, "MemberActivitySDS", SMemberActivity, "MEMBER_ACTIVITY", gtPositiveGenerator);
    ignore(memberPage<TMemberActivityPage>()->MemberActivitySDS, {"ACTIVITY_TYPE"});
    // Index 0 is MEMBER_ACTIVITY because dataSet lists it before ignore adds ACTIVITY_TYPE. The
    // rule keeps a delete in this dataset from removing history rows; a table listed ahead of it
    // would take the rule instead.
    memberPage<TMemberActivityPage>()->MemberActivitySDS->TableList()[0]->SetDeleteRules(drNever);

    // Their statements come with the pages that use them.
    memberPage<TMemberDispatchPage>()->AppRegSDS = named<TzbvSQLDataSet>(this, "AppRegSDS");
    memberPage<TMemberDispatchPage>()->EmploymentHistorySDS =
        named<TzbvSQLDataSet>(this, "EmploymentHistorySDS");
    memberPage<TMemberProPage>()->PRORegistrationsSDS =
        named<TzbvSQLDataSet>(this, "PRORegistrationsSDS");
    memberPage<TMemberProPage>()->PROAssignmentHistory =
        named<TzbvSQLDataSet>(this, "PROAssignmentHistory");
    memberPage<TMemberDispatchPage>()->MemberCourseSDS =
        named<TzbvSQLDataSet>(this, "MemberCourseSDS");
    memberPage<TMemberPcfPage>()->PcfSDS = named<TzbvSQLDataSet>(this, "PcfSDS");
    memberPage<TMemberPcfPage>()->PcfSummarySDS = named<TzbvSQLDataSet>(this, "PcfSummarySDS");
    memberPage<TMemberCredentialsPage>()->SailingDocumentsSDS =
        named<TzbvSQLDataSet>(this, "SailingDocumentsSDS");
    memberPage<TMemberLettersPage>()->LettersOfRecommendationSDS =
        named<TzbvSQLDataSet>(this, "LettersOfRecommendationSDS");
    // These nine sets are made with `named`, not dataSet, so they do not have the database name
    // yet. A set added above without its statement needs an entry here too. They exist this early,
    // without a statement, so that sources and grids can be bound to them.
    for (TzbvSQLDataSet *later :
         {memberPage<TMemberDispatchPage>()->AppRegSDS,
          memberPage<TMemberDispatchPage>()->EmploymentHistorySDS,
          memberPage<TMemberProPage>()->PRORegistrationsSDS,
          memberPage<TMemberProPage>()->PROAssignmentHistory,
          memberPage<TMemberDispatchPage>()->MemberCourseSDS, memberPage<TMemberPcfPage>()->PcfSDS,
          memberPage<TMemberPcfPage>()->PcfSummarySDS,
          memberPage<TMemberCredentialsPage>()->SailingDocumentsSDS,
          memberPage<TMemberLettersPage>()->LettersOfRecommendationSDS})
        later->SetDatabaseName(SDatabase);
    memberPage<TMemberPaymentsPage>()->GetDuesAmountSDs =
        readOnlySet<TzbvSQLDataSet>(this, "GetDuesAmountSDs", SGetDuesAmount, {});

    // A plain query with no master source: E_MEMBER_ID and MEMBER_TABLE_ID have to be set for the
    // member in question before it is opened.
    MultipleRecordQuery = named<TQuery>(this, "MultipleRecordQuery");
    MultipleRecordQuery->SetDatabaseName(SDatabase);
    MultipleRecordQuery->SQL().SetText(SMultipleRecord);

    // The lookup lists have one table each and are never written, so they share this short form.
    // None gets a master source: their content does not depend on the current member.
    auto lookupSet = [this](const char *name, const QString &sql, const char *table) {
        return readOnlySet<TzbvBatchSQLDataset>(this, name, sql, {table});
    };
    MemberTypeLookupBDS = lookupSet("MemberTypeLookupBDS", SMemberTypeLookup, "MEMBER_TYPE_CODE");
    MemberStatusLookupBDS =
        lookupSet("MemberStatusLookupBDS", SMemberStatusLookup, "MEMBER_STATUS_CODE");
    // Records the statement the status list starts with. Code that gives MemberStatusLookupBDS
    // another statement, such as the one for non-members, has to keep this text in step.
    FStatusLookupSQL = SMemberStatusLookup;
    MemberDivisionLookupBDS =
        lookupSet("MemberDivisionLookupBDS", SMemberDivisionLookup, "MEMBER_DIVISION_CODE");
    DuesTypeLookupBDS = lookupSet("DuesTypeLookupBDS", SDuesTypeLookup, "DUES_TYPE_CODE");
    WorkingPositionLookpupBDS =
        lookupSet("WorkingPositionLookpupBDS", SWorkingPositionLookup, "WORKING_POSITION");
    EmployerLookupBDS = lookupSet("EmployerLookupBDS", SEmployerLookup, "EMPLOYER");
    VesselLookupBDS = lookupSet("VesselLookupBDS", SVesselLookup, "EMPLOYER_VESSEL");
    PortCodeLookupBDS = lookupSet("PortCodeLookupBDS", SPortCodeLookup, "PORT_CODE");
    SchoolCodeLookupBDS = lookupSet("SchoolCodeLookupBDS", SSchoolCodeLookup, "SCHOOL_CODE");
    PensionStatusLookupBDS =
        lookupSet("PensionStatusLookupBDS", SPensionStatusLookup, "PENSION_CODE");
    DuesCheckoffLookupBDS =
        lookupSet("DuesCheckoffLookupBDS", SDuesCheckoffLookup, "TF_CALCED_VALUE");
    KRQEmployeeTypeSDs = readOnlySet<TzbvSQLDataSet>(this, "KRQEmployeeTypeSDs", SKRQEmployeeType,
                                                     {"KRQ_EMPLOYEE_TYPE"});
    GenderLookupSDS =
        readOnlySet<TzbvSQLDataSet>(this, "GenderLookupSDS", SGenderLookup, {"GENDER_LOOKUP"});
    memberPage<TMemberCredentialsPage>()->LicenseRatingCodeBDS = readOnlySet<TzbvSQLDataSet>(
        this, "LicenseRatingCodeBDS", SLicenseRatingCode, {"OFFSHORE_RATINGS"});

    // Sub-records follow the member record.
    for (TzbvCustomSQLDataset *detail : std::initializer_list<TzbvCustomSQLDataset *>{
             MemberUnionBDS, MemberNoteBDS, MemberW4TaxSDS, MemberNextOfKinSDS, MemberReportCodeSDS,
             memberPage<TMemberPaymentsPage>()->MemberTransSDS,
             memberPage<TMemberPaymentsPage>()->UnpaidChargeBDS,
             memberPage<TMemberPaymentsPage>()->DuesChargeStatusBDS,
             memberPage<TMemberActivityPage>()->MemberActivitySDS}) {
        // The master field has the same name as the statement's parameter, so :MEMBER_TABLE_ID
        // takes its value from the current member row. The license and endorsement sets have that
        // parameter too but are not in this loop, so they get no link here.
        detail->SetMasterSource(PrimaryDataSource);
        detail->SetMasterFields(QStringLiteral("MEMBER_TABLE_ID"));
    }
    // The status date depends on the division as well as the member, so both columns are master
    // fields, separated by a semicolon. With the member key alone, :MEMBER_DIVISION_CODE would
    // have no source.
    StatusDateBDS->SetMasterSource(PrimaryDataSource);
    StatusDateBDS->SetMasterFields(QStringLiteral("MEMBER_TABLE_ID;MEMBER_DIVISION_CODE"));

    TzbvDatasetAssistant &assistant = *MainDatasetAssistant;
    assistant.SetDataset(MemberSDS);
    for (TDataSet *detail :
         std::initializer_list<TDataSet *>{MemberNoteBDS, MemberUnionBDS, MemberNextOfKinSDS,
                                           memberPage<TMemberCredentialsPage>()->MemberLicenseSDS,
                                           MemberW4TaxSDS, MemberReportCodeSDS}) {
        TzbvActiveDatasetListItem *item = assistant.DetailDatasets().Add(detail);
        // The four basic actions let these sets post, cancel and apply together with MemberSDS, so
        // that an edit of the member and its sub-records is kept or dropped as one. Datasets that
        // are not added here, such as the endorsements, take no part in this.
        TzbvDatasetActions actions{daPost, daCancel, daApplyUpdates, daCancelUpdates};
        // Only MEMBER_UNION also follows the insert and delete of the member. It carries the
        // passport and TWIC document paths shown on the Basic page, so the row those edits write
        // to comes and goes with the member's own row.
        if (detail == MemberUnionBDS) {
            actions.Include(daInsert);
            actions.Include(daDelete);
        }
        item->SetDatasetActions(actions);
    }
}

// Arranges panels and buttons that already exist (TopPanel, NoticePanel, Panel1, InsertButton and
// others) and adds the member window's own. No click handlers are attached here, so the fields and
// object names set here are what later wiring has to go by.
void TMemberForm::buildHeaderAndButtons()
{
    TopPanel->SetHeight(58);
    HeaderPanel = named<TPanel>(TopPanel, "HeaderPanel");
    HeaderPanel->SetAlign(alLeft);
    HeaderPanel->SetWidth(430);
    HeaderPanel->SetBevelOuter(bvNone);
    TDataSource *member = PrimaryDataSource;
    FullNameText = bound<TDBText>(HeaderPanel, "FullNameText", member, "FullName", 6, 4, 310, 20);
    {
        // Works on a copy of the font, which has no effect until it is set again. A font given in
        // points grows by 2 and one given in pixels by 3: 9 points become 11, 13 pixels become 16.
        // If neither size is known, the text only turns bold.
        QFont font = FullNameText->font();
        font.setBold(true);
        // Fonts of the form are set in pixels, where pointSize() answers -1.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() + 2);
        else if (font.pixelSize() > 0)
            font.setPixelSize(font.pixelSize() + 3);
        FullNameText->setFont(font);
    }
    StatusText =
        bound<TDBText>(HeaderPanel, "StatusText", member, "STATUS_DESCRIPTION", 6, 28, 100, 16);
    TypeText = bound<TDBText>(HeaderPanel, "TypeText", member, "MEMBER_TYPE_DESCRIPTION", 110, 28,
                              100, 16);
    DivisionText = bound<TDBText>(HeaderPanel, "DivisionText", member, "DIVISION_DESCRIPTION", 214,
                                  28, 100, 16);
    PensionerText =
        bound<TDBText>(HeaderPanel, "PensionerText", member, "Pension_Calc", 318, 28, 60, 16);
    // The second row uses the header's full width: 382 + 48 = 430, the width set for HeaderPanel.
    // Widening one of its texts means moving those to its right and widening the panel.
    FVOXText = bound<TDBText>(HeaderPanel, "FVOXText", member, "FVOX_MEMBER_ID", 382, 28, 48, 16);
    MemberNumberText =
        bound<TDBText>(HeaderPanel, "MemberNumberText", member, "MemberNumber", 320, 6, 108, 18);
    HeaderPopupMenu = named<TPopupMenu>(this, "HeaderPopupMenu");
    Addadditionalmembership1 = new TMenuItem(HeaderPopupMenu);
    Addadditionalmembership1->SetName(QStringLiteral("Addadditionalmembership1"));
    Addadditionalmembership1->SetCaption(QStringLiteral("Add additional membership"));
    HeaderPopupMenu->Items()->Add(Addadditionalmembership1);
    HeaderPanel->SetPopupMenu(HeaderPopupMenu);
    // The notices stand right of the header; the memo hides itself while it has none.
    NoticePanel->SetAlign(alClient);
    NoticePanel->SetVisible(true);

    InsertButton->SetCaption(QStringLiteral("New"));
    // The button users see as "Cancel" is RevertButton; CancelButton itself is hidden. A handler
    // for cancelling an edit therefore belongs to RevertButton.
    RevertButton->SetCaption(QStringLiteral("Cancel"));
    CancelButton->SetVisible(false);
    QueryPanel->SetVisible(false);
    RefreshButton->SetVisible(true);
    bbEdit = button(Panel1, "bbEdit", QStringLiteral("Edit"));
    bbEdit->SetHint(QStringLiteral("Allow editing of the member's identity fields"));
    LetterBtn = button(Panel1, "LetterBtn", QStringLiteral("Letter"));
    ReportButton = button(Panel1, "ReportButton", QStringLiteral("Report"));
    EmailBitBtn = button(Panel1, "EmailBitBtn", QStringLiteral("Email"));
    PayWebDuesBtn = button(Panel1, "PayWebDuesBtn", QStringLiteral("Web Dues"));
    bbMultipleRecords = button(Panel1, "bbMultipleRecords", QStringLiteral("Other Memberships"));
    // Starts hidden, so it has to be made visible by code that has found other records of the same
    // person.
    bbMultipleRecords->SetVisible(false);
}

// Lays out the identity and address fields in rows 40 pixels apart: captions at 18, 58, 98 and
// 138, edits 16 below each, at 34, 74, 114 and 154. The smaller flag and pension rows follow.
// Apart from the gender and school lists, everything is bound to the member record through
// PrimaryDataSource.
void TMemberForm::buildNameGroup(QWidget *parent)
{
    // The box begins at 144, 2 pixels below the license panel (height 142), and ends at 144 + 226
    // = 370. The membership box starts at 372, so a change of height here has to be carried on to
    // the boxes below.
    NameIDGroup = control<TGroupBox>(parent, "NameIDGroup", 0, 144, 700, 226);
    NameIDGroup->SetCaption(QStringLiteral("Basic Information"));
    QWidget *g = NameIDGroup;
    TDataSource *m = PrimaryDataSource;
    LastNameLabel = label(g, "LastNameLabel", QStringLiteral("Last Name"), 8, 18);
    LastNameEdit = bound<TDBEdit>(g, "LastNameEdit", m, "LAST_NAME_MIXED", 8, 34, 160);
    FirstNameLabel = label(g, "FirstNameLabel", QStringLiteral("First Name"), 174, 18);
    FirstNameEdit = bound<TDBEdit>(g, "FirstNameEdit", m, "FIRST_NAME_MIXED", 174, 34, 130);
    MILabel = label(g, "MILabel", QStringLiteral("MI"), 310, 18);
    MIEdit = bound<TDBEdit>(g, "MIEdit", m, "MI", 310, 34, 30);
    SuffixLabel = label(g, "SuffixLabel", QStringLiteral("Suffix"), 346, 18);
    SuffixEdit = bound<TDBEdit>(g, "SuffixEdit", m, "NAME_SUFFIX_MIXED", 346, 34, 50);
    SSNLabel = label(g, "SSNLabel", QStringLiteral("SSN"), 402, 18);
    // The edit is bound to MEMBER_ID, so that column holds the number shown as SSN. It is not
    // MEMBER_TABLE_ID, the key the detail datasets follow.
    SSNEdit = bound<TDBEdit>(g, "SSNEdit", m, "MEMBER_ID", 402, 34, 100);
    Label32 = label(g, "Label32", QStringLiteral("Birth Date"), 508, 18);
    BirthDate = bound<TDBDateTimePicker>(g, "BirthDate", m, "BIRTHDATE", 508, 34, 100);
    GenderLabel = label(g, "GenderLabel", QStringLiteral("Gender"), 614, 18);
    GenderLookupCombo = lookup(g, "GenderLookupCombo", m, "GENDER", sourceFor(GenderLookupSDS),
                               "GENDER_CODE", "DESCRIPTION", 614, 34, 80);

    Address1Label = label(g, "Address1Label", QStringLiteral("Address"), 8, 58);
    Address1Edit = bound<TDBEdit>(g, "Address1Edit", m, "ADDRESS_1_MIXED", 8, 74, 200);
    Address2Label = label(g, "Address2Label", QStringLiteral("Address 2"), 214, 58);
    // The address row ends short of the box's right edge, so that the "Country" caption is
    // whole on the smaller form.
    Address2Edit = bound<TDBEdit>(g, "Address2Edit", m, "ADDRESS_2_MIXED", 214, 74, 150);
    CityLabel = label(g, "CityLabel", QStringLiteral("City"), 370, 58);
    CityEdit = bound<TDBEdit>(g, "CityEdit", m, "CITY_MIXED", 370, 74, 120);
    StateLabel = label(g, "StateLabel", QStringLiteral("State"), 496, 58);
    // Only the stored field is bound here. Unlike the gender combo box, this one and
    // RaceLookupCombo get no list source in this method, so their choices have to be supplied
    // separately.
    StateLookupCombo = bound<TDBLookupComboBox>(g, "StateLookupCombo", m, "STATE", 496, 74, 50);
    PostalCodeLabel = label(g, "PostalCodeLabel", QStringLiteral("Zip"), 552, 58);
    PostalCodeEdit = bound<TDBEdit>(g, "PostalCodeEdit", m, "POSTAL_CODE", 552, 74, 80);
    // The braces hold two alternatives: five digits with an optional hyphen and four more, or the
    // letter-digit pattern of Canadian codes. So "12345", "12345-6789" and "K1A 0B1" fit.
    PostalCodeEdit->SetPictureMask(QStringLiteral("{#####[-####],&#& #&#}"));
    CountryLabel = label(g, "CountryLabel", QStringLiteral("Country"), 638, 58);
    CountryEdit = bound<TDBEdit>(g, "CountryEdit", m, "COUNTRY", 638, 74, 56);

    // The leading alternatives allow a number with or without the prefix 1: "1 (212) 555-0100" and
    // "(212) 555-0100" both fit. Only the alternate phone needs the mask set here, as it is a
    // plain edit; home and mobile use the phone edit class.
    const QString phoneMask = QStringLiteral("{1 (,(}###) ###-####");
    HomePhoneLabel = label(g, "HomePhoneLabel", QStringLiteral("Home Phone"), 8, 98);
    HomePhoneEdit = bound<TzbvDBPhoneMaskEdit>(g, "HomePhoneEdit", m, "HOME_PHONE", 8, 114, 120);
    MobilePhoneLabel = label(g, "MobilePhoneLabel", QStringLiteral("Mobile Phone"), 134, 98);
    MobilePhoneEdit =
        bound<TzbvDBPhoneMaskEdit>(g, "MobilePhoneEdit", m, "HOME_MOBILE_PHONE", 134, 114, 120);
    AltPhoneLabel = label(g, "AltPhoneLabel", QStringLiteral("Alt. Phone"), 260, 98);
    AltPhoneEdit = bound<TDBEdit>(g, "AltPhoneEdit", m, "ALTERNATE_PHONE", 260, 114, 120);
    AltPhoneEdit->SetPictureMask(phoneMask);
    EmailLabel = label(g, "EmailLabel", QStringLiteral("E-mail"), 386, 98);
    EmailEdit = bound<TDBEdit>(g, "EmailEdit", m, "HOME_E_MAIL", 386, 114, 200);
    RaceLabel = label(g, "RaceLabel", QStringLiteral("Race"), 592, 98);
    RaceLookupCombo =
        bound<TDBLookupComboBox>(g, "RaceLookupCombo", m, "ETHNIC_CODE", 592, 114, 102);

    Label7 = label(g, "Label7", QStringLiteral("School"), 8, 138);
    SchoolCodeLookupCombo =
        lookup(g, "SchoolCodeLookupCombo", m, "SCHOOL_CODE", sourceFor(SchoolCodeLookupBDS),
               "SCHOOL_CODE", "SCHOOL_DESCRIPTION", 8, 154, 160);
    Label18 = label(g, "Label18", QStringLiteral("Mariner Ref #"), 174, 138);
    MarinerRef = bound<TDBEdit>(g, "MarinerRef", m, "MERCHANT_MARINER_REFNO", 174, 154, 130);
    cbMembershipOath = flag(g, "cbMembershipOath", m, "MEMBERSHIP_OATH",
                            QStringLiteral("Membership Oath"), 310, 156, 130);

    Label2 = label(g, "Label2", QStringLiteral("Flags"), 8, 180);
    lblBadAddress = label(g, "lblBadAddress", QStringLiteral("Bad Address"), 50, 180);
    // The check box stands at 183 beside a label given 180, because label adds 3 pixels and flag
    // does not. The same offset holds for the other boxes in this row.
    cbBadAddress = flag(g, "cbBadAddress", m, "BAD_ADDRESS", QString(), 140, 183, 20);
    NoMailLabel = label(g, "NoMailLabel", QStringLiteral("No Mail"), 168, 180);
    cbNoMail = flag(g, "cbNoMail", m, "NO_MAIL", QString(), 226, 183, 20);
    LabelMagOptOut = label(g, "LabelMagOptOut", QStringLiteral("Mag. Opt Out"), 254, 180);
    dbMagOptOut = flag(g, "dbMagOptOut", m, "MAG_OPT_OUT", QString(), 350, 183, 20);
    Label8 = label(g, "Label8", QStringLiteral("Dues Opt Out"), 378, 180);
    cbDuesOptOut =
        flag(g, "cbDuesOptOut", m, "ANNUAL_DUES_LETTER_OPT_OUT", QString(), 476, 183, 20);
    Label65 = label(g, "Label65", QStringLiteral("Pensioner"), 504, 180);
    cbPensioner = flag(g, "cbPensioner", m, "PENSIONER", QString(), 582, 183, 20);
    PaperworkPendingCB = flag(g, "PaperworkPendingCB", m, "PAPERWORK_PENDING",
                              QStringLiteral("Paperwork Pending"), 220, 203, 170);
    Label15 = label(g, "Label15", QStringLiteral("Pension Date"), 8, 200);
    PensionDate =
        bound<TDBDateTimePicker>(g, "PensionDate", m, "PENSION_EFFECTIVE_DATE", 104, 200, 100);

    // Masks can be set after binding, in one place. This one takes nine digits in groups of three,
    // two and four, with the hyphens as part of the text.
    SSNEdit->SetPictureMask(QStringLiteral("###-##-####"));
    for (TDBEdit *name : {LastNameEdit, FirstNameEdit, SuffixEdit})
        name->SetPictureMask(QStringLiteral("&[~]*[@]"));
    for (TDBEdit *address : {Address1Edit, Address2Edit, CityEdit})
        address->SetPictureMask(QStringLiteral("*[![*?]*[{#, ,.,;,,;;,:,;[,;],(,),}]]"));
}

// Several controls are deliberately given the same place, because they apply to different kinds of
// member: classification and employer at 8, position and working division at 310, employee type
// and vessel at 456, FVOX ID and return to work at 582. This method makes them all and does not
// choose. Code that shows one has to hide the other, together with its label.
void TMemberForm::buildMembershipGroup(QWidget *parent)
{
    gbMembership = control<TGroupBox>(parent, "gbMembership", 0, 372, 700, 150);
    gbMembership->SetCaption(QStringLiteral("Membership and Employment"));
    QWidget *g = gbMembership;
    TDataSource *m = PrimaryDataSource;
    // For the combo boxes of class TMembershipLookupCombo. Each call makes a source for its list,
    // so a list dataset should be passed once. Port, employee type and vessel go through the plain
    // lookup and so do not get that class's behaviour.
    auto membership = [&](const char *name, const char *field, TDataSet *list, const char *keyField,
                          const char *listField, int left, int top, int width) {
        return lookup<TMembershipLookupCombo>(g, name, m, field, sourceFor(list), keyField,
                                              listField, left, top, width);
    };
    Label19 = label(g, "Label19", QStringLiteral("Status"), 8, 18);
    MemberStatusLookup =
        membership("MemberStatusLookup", "MEMBER_STATUS_CODE", MemberStatusLookupBDS,
                   "MEMBER_STATUS_CODE", "DESCRIPTION", 8, 34, 110);
    MemberTypeLabel = label(g, "MemberTypeLabel", QStringLiteral("Type"), 124, 18);
    MemberTypeLookupCombo =
        membership("MemberTypeLookupCombo", "MEMBER_TYPE_CODE", MemberTypeLookupBDS,
                   "MEMBER_TYPE_CODE", "DESCRIPTION", 124, 34, 120);
    Label34 = label(g, "Label34", QStringLiteral("Division"), 250, 18);
    MemberDivisionLookupCombo =
        membership("MemberDivisionLookupCombo", "MEMBER_DIVISION_CODE", MemberDivisionLookupBDS,
                   "MEMBER_DIVISION_CODE", "DIVISION_DESCRIPTION", 250, 34, 120);
    DuesTypeLabel = label(g, "DuesTypeLabel", QStringLiteral("Dues Type"), 376, 18);
    DuesTypeLookupCombo = membership("DuesTypeLookupCombo", "DUES_TYPE_CODE", DuesTypeLookupBDS,
                                     "DUES_TYPE_CODE", "DESCRIPTION", 376, 34, 110);
    DuesCheckLabel = label(g, "DuesCheckLabel", QStringLiteral("Dues Check-off"), 492, 18);
    // The member's DUES_CHECK_OFF keeps the stored value, while the user picks from the wording in
    // BOOLEAN_CALCED_VALUE.
    DuesCheckLookupCombo =
        membership("DuesCheckLookupCombo", "DUES_CHECK_OFF", DuesCheckoffLookupBDS, "BOOLEAN_VALUE",
                   "BOOLEAN_CALCED_VALUE", 492, 34, 100);
    CalcDuesLabel = label(g, "CalcDuesLabel", QStringLiteral("Calc Dues Amt"), 598, 18);
    // A plain edit without a data source: the amount is not a column of the member and is not
    // saved with it. Code has to write the text, and to refresh it when one of the values it was
    // worked out from changes.
    CalcDuesEdit = control<TEdit>(g, "CalcDuesEdit", 598, 34, 94);
    CalcDuesEdit->SetReadOnly(true);

    ClassificationLabel = label(g, "ClassificationLabel", QStringLiteral("Classification"), 8, 58);
    ClassificationCustomEdit =
        bound<TDBEdit>(g, "ClassificationCustomEdit", m, "CLASSIFICATION_CODE", 8, 74, 150);
    ClassificationCustomEdit->SetReadOnly(true);
    EmployerLabel = label(g, "EmployerLabel", QStringLiteral("Current Employer"), 8, 58);
    EmployerLookupCombo = membership("EmployerLookupCombo", "EMPLOYER_CODE", EmployerLookupBDS,
                                     "EMPLOYER_CODE", "EMPLOYER_NAME", 8, 74, 150);
    PortLabel = label(g, "PortLabel", QStringLiteral("Port"), 164, 58);
    PortCodeLookupCombo =
        lookup(g, "PortCodeLookupCombo", m, "PORT_CODE", sourceFor(PortCodeLookupBDS), "PORT_CODE",
               "PORT_DISPLAY", 164, 74, 140);
    PositionLabel = label(g, "PositionLabel", QStringLiteral("Position"), 310, 58);
    PositionLookupCombo =
        membership("PositionLookupCombo", "WORKING_AS_POSITION", WorkingPositionLookpupBDS,
                   "WORKING_POSITION_CODE", "WORKING_POSITION_DESCRIPTION", 310, 74, 140);
    // WORKING_DIVISION comes from the employer join in SMember, not from a MEMBER column, so it
    // cannot be written back and the edit is read-only. It is '' unless the member's division is
    // '9'.
    FakeDivisionEdit = bound<TDBEdit>(g, "FakeDivisionEdit", m, "WORKING_DIVISION", 310, 74, 140);
    FakeDivisionEdit->SetReadOnly(true);
    EmployeeTypeLabel = label(g, "EmployeeTypeLabel", QStringLiteral("Employee Type"), 456, 58);
    KRQEmployeeTypeLookup =
        lookup(g, "KRQEmployeeTypeLookup", m, "KRQ_EMPLOYEE_TYPE", sourceFor(KRQEmployeeTypeSDs),
               "KRQ_EMPLOYEE_TYPE", "DESCRIPTION", 456, 74, 120);
    VesselLabel = label(g, "VesselLabel", QStringLiteral("Vessel"), 456, 58);
    VesselLookupCombo = lookup(g, "VesselLookupCombo", m, "VESSEL_CODE", sourceFor(VesselLookupBDS),
                               "VESSEL_CODE", "VESSEL_DESCRIPTION", 456, 74, 120);
    FVOXIDLabel = label(g, "FVOXIDLabel", QStringLiteral("FVOX ID"), 582, 58);
    FVOXEdit = bound<TDBEdit>(g, "FVOXEdit", m, "FVOX_MEMBER_ID", 582, 74, 110);
    ReturnToWorkLabel = label(g, "ReturnToWorkLabel", QStringLiteral("Return to Work"), 582, 58);
    ReturnToWorkDTP =
        bound<TDBDateTimePicker>(g, "ReturnToWorkDTP", m, "RETURN_TO_WORK_DATE", 582, 74, 110);

    ApplicantDateLabel = label(g, "ApplicantDateLabel", QStringLiteral("Applicant Date"), 8, 98);
    ApplicantDateEdit =
        bound<TDBDateTimePicker>(g, "ApplicantDateEdit", m, "APPLICANT_DATE", 8, 114, 110);
    MemberDateLabel = label(g, "MemberDateLabel", QStringLiteral("Member Date"), 124, 98);
    MemberDateTimePicker =
        bound<TDBDateTimePicker>(g, "MemberDateTimePicker", m, "MEMBER_DATE", 124, 114, 110);
    StatusDateLabel = label(g, "StatusDateLabel", QStringLiteral("Status Date"), 240, 98);
    // Shows the calculated Date_Activity of the status date set, not a member column. That set
    // follows member and division, so the text changes with either of them and is not edited here.
    StatusDateText = bound<TDBText>(g, "StatusDateText", sourceFor(StatusDateBDS), "Date_Activity",
                                    240, 117, 170, 16);
    PensionStatusLabel = label(g, "PensionStatusLabel", QStringLiteral("Pension"), 416, 98);
    PensionStatusLookupCombo =
        membership("PensionStatusLookupCombo", "PENSION_CODE", PensionStatusLookupBDS,
                   "PENSION_CODE", "PENSION_DESCRIPTION", 416, 114, 120);
    LabelLicense = label(g, "LabelLicense", QStringLiteral("Licensed"), 542, 98);
    dbCheckboxLicensed = flag(g, "dbCheckboxLicensed", m, "LICENSE", QString(), 542, 117, 20);
    // LICENSE stores 'T' for a ticked box, so the checked value is set explicitly; the flags made
    // above keep the class's default.
    dbCheckboxLicensed->SetValueChecked(QStringLiteral("T"));
}

// Builds the first page from top to bottom: licenses and endorsements, basic information,
// membership, then charges. The boxes have fixed positions inside a scroll box, and the resize
// follower at the end adapts them to the window. It needs the datasets from buildDatasets.
void TMemberForm::buildBasicPage()
{
    TabSheet1->SetCaption(QStringLiteral("Basic"));
    BasicSB = named<TScrollBox>(TabSheet1, "BasicSB");
    BasicSB->SetAlign(alClient);
    // The boxes are children of the scroll box's client widget, not of the scroll box itself, so
    // that they move together when the page scrolls.
    QWidget *client = BasicSB->Client();

    LicenseEndorsementPanel = control<TPanel>(client, "LicenseEndorsementPanel", 0, 0, 700, 142);
    LicenseEndorsementPanel->SetBevelOuter(bvNone);
    gbLicense = named<TGroupBox>(LicenseEndorsementPanel, "gbLicense");
    gbLicense->SetCaption(QStringLiteral("Licenses and Endorsements"));
    gbLicense->SetAlign(alClient);
    QWidget *l = gbLicense;
    // One source serves both the license grid and ScanLicenseEdit, so the edit shows the document
    // path of the row selected in the grid. The endorsement grid and its edit share a source in
    // the same way.
    TDataSource *licenses = sourceFor(memberPage<TMemberCredentialsPage>()->MemberLicenseSDS);
    TDataSource *endorsements =
        sourceFor(memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS);
    // Passport and TWIC are split over two tables: number and expiration date are columns of
    // MEMBER, the document path is in MEMBER_UNION. Saving them together relies on the dataset
    // assistant, which posts the union set along with the member.
    TDataSource *unionSource = sourceFor(MemberUnionBDS);
    memberPage<TMemberCredentialsPage>()->MemberLicensesGrid =
        grid(l, "MemberLicensesGrid", licenses, alNone);
    memberPage<TMemberCredentialsPage>()->MemberLicensesGrid->SetBounds(8, 18, 330, 70);
    memberPage<TMemberCredentialsPage>()->MembEndorsementGrid =
        grid(l, "MembEndorsementGrid", endorsements, alNone);
    memberPage<TMemberCredentialsPage>()->MembEndorsementGrid->SetBounds(344, 18, 348, 70);
    ScanLicenseEdit = bound<TDBEdit>(l, "ScanLicenseEdit", licenses, "DOCUMENT_PATH", 8, 92, 330);
    ScanEndorsementEdit =
        bound<TDBEdit>(l, "ScanEndorsementEdit", endorsements, "DOCUMENT_PATH", 344, 92, 348);
    label(l, "PassportLabel", QStringLiteral("Passport"), 4, 114);
    PassportNumberEdit =
        bound<TDBEdit>(l, "PassportNumberEdit", PrimaryDataSource, "PASSPORT_NUMBER", 68, 114, 86);
    PassportExpirationDTP = bound<TDBDateTimePicker>(l, "PassportExpirationDTP", PrimaryDataSource,
                                                     "PASSPORT_EXPIRATION_DATE", 158, 114, 96);
    PassportAttachmentEdit = bound<TDBEdit>(l, "PassportAttachmentEdit", unionSource,
                                            "PASSPORT_DOCUMENT_PATH", 258, 114, 80);
    label(l, "TwicLabel", QStringLiteral("TWIC"), 344, 114);
    TwicNumberEdit =
        bound<TDBEdit>(l, "TwicNumberEdit", PrimaryDataSource, "TWIC_NUMBER", 384, 114, 110);
    TwicExpirationDTP = bound<TDBDateTimePicker>(l, "TwicExpirationDTP", PrimaryDataSource,
                                                 "TWIC_EXPIRATION_DATE", 498, 114, 96);
    TwicAttachmentEdit =
        bound<TDBEdit>(l, "TwicAttachmentEdit", unionSource, "TWIC_DOCUMENT_PATH", 598, 114, 94);
    // A path here is meant to come from the document commands, not from typing, so the user can
    // select but not change the text.
    for (TDBEdit *document : {PassportAttachmentEdit, TwicAttachmentEdit})
        document->SetReadOnly(true);

    buildNameGroup(client);
    buildMembershipGroup(client);

    // Starts 2 pixels below the membership box: 372 + 150 + 2 = 524. The resize code reads this
    // position from y(), so moving the panel needs no change there.
    ChargesPanel = control<TPanel>(client, "ChargesPanel", 0, 524, 700, 130);
    ChargesPanel->SetBevelOuter(bvNone);
    QWidget *c = ChargesPanel;
    TDataSource *m = PrimaryDataSource;
    OFCLabel = label(c, "OFCLabel", QStringLiteral("OFC Date"), 8, 0);
    OFCDateEdit = bound<TDBDateTimePicker>(c, "OFCDateEdit", m, "OFC_DATE", 74, 0, 100);
    LRCountLabel = label(c, "LRCountLabel", QStringLiteral("Rec. Letters"), 182, 0);
    LRCountSpinEdit = bound<TDBEdit>(c, "LRCountSpinEdit", m, "REC_LETTER_COUNT", 268, 0, 40);
    LettersPositiveLabel = label(c, "LettersPositiveLabel", QStringLiteral("Positive"), 316, 0);
    LettersPositiveSpinEdit =
        bound<TDBEdit>(c, "LettersPositiveSpinEdit", m, "LETTERS_POSITIVE", 374, 0, 40);
    LettersOtherLabel = label(c, "LettersOtherLabel", QStringLiteral("Other"), 422, 0);
    LettersOtherSpinEdit =
        bound<TDBEdit>(c, "LettersOtherSpinEdit", m, "LETTERS_OTHER", 464, 0, 40);
    gbCurrentCharges = named<TGroupBox>(c, "gbCurrentCharges");
    gbCurrentCharges->SetCaption(QStringLiteral("Current Charges"));
    gbCurrentCharges->SetAlign(alClient);
    // The grid shows what SUnpaidCharge returns for the member. It is read-only like its dataset,
    // since the rows are joined and not meant to be edited in place.
    memberPage<TMemberPaymentsPage>()->CurrentChargeGrid =
        grid(gbCurrentCharges, "CurrentChargeGrid",
             sourceFor(memberPage<TMemberPaymentsPage>()->UnpaidChargeBDS));
    memberPage<TMemberPaymentsPage>()->CurrentChargeGrid->SetReadOnly(true);
    memberPage<TMemberPaymentsPage>()->CurrentChargeGrid->SetHint(
        QStringLiteral("Double-click for details"));

    // The page is designed 700 pixels wide; a larger window widens its boxes and gives the
    // current charges the rest of the height.
    new BasicPageResizeFollower(BasicSB->viewport(), [this] {
        // The width never goes below the designed 700. With a viewport of 900 by 800 the boxes
        // become 900 wide and the charges 800 - 524 = 276 high. With 640 by 600 they stay 700 wide
        // and the charges keep 130, because 600 - 524 = 76 is less; the scroll box covers the
        // rest.
        const int width = std::max(700, BasicSB->viewport()->width());
        for (QWidget *panel :
             {static_cast<QWidget *>(LicenseEndorsementPanel), static_cast<QWidget *>(NameIDGroup),
              static_cast<QWidget *>(gbMembership)})
            panel->resize(width, panel->height());
        ChargesPanel->resize(width,
                             std::max(130, BasicSB->viewport()->height() - ChargesPanel->y()));
    });
}

// Creates the remaining pages with their grids and button bars, and then puts the tabs in order.
// Most widgets are made at once; Membership History and Tax && Next of Kin are left to deferPage
// and filled when first shown. Buttons mostly get just an object name, which handlers must use to
// find them.
void TMemberForm::buildOtherPages()
{
    TcsPageControl *pc = MainPageControl;
    DispatchTab = page(pc, "DispatchTab", QStringLiteral("Dispatch"));
    // The registrations take the upper 180 pixels and the assignments fill the rest. Both datasets
    // are still without a statement at this point; binding them early is possible because the grid
    // needs only the source.
    memberPage<TMemberDispatchPage>()->RegGrid =
        groupGrid(DispatchTab, "RegistrationsGroup", QStringLiteral("Offshore Registrations"), 180,
                  "RegGrid", sourceFor(memberPage<TMemberDispatchPage>()->AppRegSDS));
    memberPage<TMemberDispatchPage>()->AssignmentGrid = groupGrid(
        DispatchTab, "AssignmentsGroup", QStringLiteral("Offshore Assignments"), 0,
        "AssignmentGrid", sourceFor(memberPage<TMemberDispatchPage>()->EmploymentHistorySDS));
    PaymentHistoryTab = page(pc, "PaymentHistoryTab", QStringLiteral("Payment History"));
    {
        // Two rows: the ten buttons are wider than the page in one. Bottom bars stack upwards
        // in the order made, so the second row is made first.
        TPanel *lower = buttonBar(PaymentHistoryTab, "PaymentHistoryButtonPanel2");
        TPanel *bar = buttonBar(PaymentHistoryTab, "PaymentHistoryButtonPanel");
        memberPage<TMemberPaymentsPage>()->bbTrans2 =
            barButton(bar, "bbTrans2", QStringLiteral("Pa&yment"));
        // Only the first entry spells out std::pair, which fixes the type of the whole list as
        // pairs of C strings. The first string is the object name, the second the caption, and
        // they need not agree: PrintBtn is shown as "Report". These buttons are not kept in
        // fields.
        for (auto [name, caption] : {std::pair{"PrintBtn", "Report"},
                                     {"bbShowTransDetails", "Details"},
                                     {"OpenTransactionBtn", "Edit "},
                                     {"bbAddCharge", "Add Charge"}})
            barButton(bar, name, QLatin1String(caption));
        for (auto [name, caption] : {std::pair{"bbReceipt", "Receipt"},
                                     {"bbWaiver", "Waiver"},
                                     {"bbTax", "Ta&x"},
                                     {"bbEReceipt", "E-Receipt"},
                                     {"bbDckoCharge", "Adjustment"}})
            barButton(lower, name, QLatin1String(caption));
        memberPage<TMemberPaymentsPage>()->TransMedicBtn =
            barButton(lower, "TransMedicBtn", QStringLiteral("TransMedic"));
        // Hidden at first and so not counted among the ten buttons. If it is shown, the lower row
        // has six buttons of 88 pixels, 528 in all, which still fits in 700.
        memberPage<TMemberPaymentsPage>()->TransMedicBtn->SetVisible(false);
        auto *filters = named<TPanel>(PaymentHistoryTab, "PaymentFilterPanel");
        filters->SetAlign(alTop);
        filters->SetHeight(24);
        filters->SetBevelOuter(bvNone);
        memberPage<TMemberPaymentsPage>()->cbDisplayAllPayments =
            control<TCheckBox>(filters, "cbDisplayAllPayments", 4, 3, 190, 17);
        memberPage<TMemberPaymentsPage>()->cbDisplayAllPayments->SetCaption(
            QStringLiteral("Other Division Info"));
        memberPage<TMemberPaymentsPage>()->cbCharges =
            control<TCheckBox>(filters, "cbCharges", 200, 3, 100, 17);
        memberPage<TMemberPaymentsPage>()->cbCharges->SetCaption(QStringLiteral("Charges"));
        // Charges and Payments both start ticked, while "Other Division Info" starts clear; code
        // that filters the history has to begin from the same state.
        memberPage<TMemberPaymentsPage>()->cbCharges->SetChecked(true);
        memberPage<TMemberPaymentsPage>()->cbPayments =
            control<TCheckBox>(filters, "cbPayments", 306, 3, 110, 17);
        memberPage<TMemberPaymentsPage>()->cbPayments->SetCaption(QStringLiteral("Payments"));
        memberPage<TMemberPaymentsPage>()->cbPayments->SetChecked(true);
        memberPage<TMemberPaymentsPage>()->TransHistoryGrid =
            grid(PaymentHistoryTab, "TransHistoryGrid",
                 sourceFor(memberPage<TMemberPaymentsPage>()->MemberTransSDS));
        memberPage<TMemberPaymentsPage>()->TransHistoryGrid->SetReadOnly(true);
    }
    ActivityTab = page(pc, "ActivityTab", QStringLiteral("Membership History"));
    // A page's data sources are made with the window, so that their wiring finds them; its
    // widgets come when it first shows.
    deferPage(ActivityTab, [this, activities = sourceFor(
                                      memberPage<TMemberActivityPage>()->MemberActivitySDS)] {
        // Runs when the page first shows, though `activities` was already made when deferPage was
        // called. ActivityGrid is assigned only here, so code that may run earlier cannot count on
        // it.
        TPanel *bar = buttonBar(ActivityTab, "ActivityButtonPanel");
        barButton(bar, "bbEditActivity", QStringLiteral("Edit"));
        barButton(bar, "cbShowAllActivities", QStringLiteral("Show All"));
        memberPage<TMemberActivityPage>()->ActivityGrid = grid(ActivityTab, "ActivityGrid", activities);
        memberPage<TMemberActivityPage>()->ActivityGrid->SetReadOnly(true);
        // Has to follow the creation of the grid and the bar, as it adds to the controls made just
        // above.
        memberPage<TMemberActivityPage>()->buildActivityGridControls();
    });
    NoteSheet = page(pc, "NoteSheet", QStringLiteral("Notes"));
    {
        auto *filters = named<TPanel>(NoteSheet, "NoteFilterPanel");
        filters->SetAlign(alTop);
        // Two rows: the filter check boxes' captions do not fit beside the combo box.
        filters->SetHeight(48);
        filters->SetBevelOuter(bvNone);
        // One source is shared by the navigator, the memo and the grid, so all three work on the
        // same note: selecting a row shows its text in the memo.
        TDataSource *notes = sourceFor(MemberNoteBDS);
        memberPage<TMemberNotesPage>()->NotesNavigator =
            control<TzbvDBNavigator>(filters, "NotesNavigator", 4, 2, 180, 24);
        memberPage<TMemberNotesPage>()->NotesNavigator->SetDataSource(notes);
        memberPage<TMemberNotesPage>()->NotesCombo =
            control<TComboBox>(filters, "NotesCombo", 290, 3, 130);
        memberPage<TMemberNotesPage>()->cbExpiredNotesFilter =
            control<TCheckBox>(filters, "cbExpiredNotesFilter", 428, 5, 250, 17);
        memberPage<TMemberNotesPage>()->cbExpiredNotesFilter->SetCaption(
            QStringLiteral("Display only Unexpired Notes"));
        memberPage<TMemberNotesPage>()->cbHotPriorityFilter =
            control<TCheckBox>(filters, "cbHotPriorityFilter", 428, 26, 250, 17);
        memberPage<TMemberNotesPage>()->cbHotPriorityFilter->SetCaption(
            QStringLiteral("Display only Priority/Hot Notes"));
        memberPage<TMemberNotesPage>()->NoteMemo =
            bound<TDBMemo>(NoteSheet, "NoteMemo", notes, "NOTE", 0, 0, 100, 120);
        // Docking replaces the left, top and width given above; of those numbers only the height
        // of 120 still matters.
        memberPage<TMemberNotesPage>()->NoteMemo->SetAlign(alBottom);
        memberPage<TMemberNotesPage>()->NotesGrid = grid(NoteSheet, "NotesGrid", notes);
    }
    TableView->SetCaption(QString());
    // These sheets belong to the base window and may be null, hence the test. They are hidden and
    // not deleted, so that code referring to them still finds them.
    for (TcsTabSheet *baseSheet : {FormStackSheet, NotificationsSheet, SharePointTab})
        if (baseSheet)
            baseSheet->SetTabVisible(false);
    PLANSTab = page(pc, "PLANSTab", QStringLiteral("PLANS"));
    // The page exists and has its place in the tab order but stays hidden until some code shows
    // it.
    PLANSTab->SetTabVisible(false);
    CourseTab = page(pc, "CourseTab", QStringLiteral("Course History"));
    {
        TPanel *bar = buttonBar(CourseTab, "CourseButtonPanel");
        barButton(bar, "CourseReportBtn", QStringLiteral("Report"));
        memberPage<TMemberDispatchPage>()->MemberCourseGrid =
            grid(CourseTab, "MemberCourseGrid",
                 sourceFor(memberPage<TMemberDispatchPage>()->MemberCourseSDS));
    }
    DocsTab = page(pc, "DocsTab", QStringLiteral("Documents"));
    DocumentManager = CreateMemberDocumentsPanel(DocsTab);
    DocumentManager->setObjectName(QStringLiteral("DocumentManager"));
    DocumentManager->SetAlign(alClient);
    SailingDocumentsSheet = page(pc, "SailingDocumentsSheet", QStringLiteral("Sailing Documents"));
    {
        // Two rows: the buttons' full captions are wider than the smaller form in one; the
        // lower row is made first.
        TPanel *lower = buttonBar(SailingDocumentsSheet, "SailingButtonPanel2");
        TPanel *bar = buttonBar(SailingDocumentsSheet, "SailingButtonPanel");
        for (auto [name, caption] :
             {std::pair{"AddSailingDocBtn", "Add"}, {"EmailSailingDocBtn", "E-mail"}})
            barButton(bar, name, QLatin1String(caption));
        // Reuses the variable for the second row: Add and E-mail are above, Refresh and Remove
        // below.
        bar = lower;
        for (auto [name, caption] :
             {std::pair{"RefreshSailingDocBtn", "Refresh"}, {"RemoveSailingDocBtn", "Remove"}})
            barButton(bar, name, QLatin1String(caption));
        TDataSource *sailing = sourceFor(memberPage<TMemberCredentialsPage>()->SailingDocumentsSDS);
        // Bound to the same source as the grid, so it shows the document path of the selected
        // sailing document. As it docks at the top, the given width of 200 is replaced by that of
        // the page.
        SailingLicenseEdit = bound<TDBEdit>(SailingDocumentsSheet, "SailingLicenseEdit", sailing,
                                            "DOCUMENT_PATH", 0, 0, 200);
        SailingLicenseEdit->SetAlign(alTop);
        memberPage<TMemberCredentialsPage>()->SailingDocumentsGrid =
            grid(SailingDocumentsSheet, "SailingDocumentsGrid", sailing);
    }
    // The doubled ampersand shows as a single "&". A single one marks the shortcut letter, as in
    // "Pa&yment".
    NextOfKinTab = page(pc, "NextOfKinTab", QStringLiteral("Tax && Next of Kin"));
    // Null means that the page has not been built yet. Code that touches these groups must test
    // for it, because they are made only when the tab is first opened.
    W4TaxGroup = NextOfKinGroup = nullptr;
    // Both sources are made now, in the capture list, and only the groups and grids wait. Copying
    // the pointers into the lambda is enough, as the form owns the sources.
    deferPage(NextOfKinTab, [this, tax = sourceFor(MemberW4TaxSDS),
                             kin = sourceFor(MemberNextOfKinSDS)] {
        W4TaxGroup = named<TGroupBox>(NextOfKinTab, "W4TaxGroup");
        W4TaxGroup->SetCaption(QStringLiteral("W4 Tax Information"));
        W4TaxGroup->SetAlign(alTop);
        W4TaxGroup->SetHeight(150);
        // One row each, the member key not shown.
        grid(W4TaxGroup, "W4TaxGrid", tax)
            ->SetSelected({QStringLiteral("W4_DATE\t10\tW4 Date"),
                           QStringLiteral("FILING_STATUS\t14\tFiling Status"),
                           QStringLiteral("ALLOWANCES\t8\tAllowances"),
                           QStringLiteral("ADDITIONAL_WITHHOLDING\t12\tAdditional Withholding"),
                           QStringLiteral("EXEMPT\t6\tExempt"), QStringLiteral("STATE_CODE\t5\tState"),
                           QStringLiteral("STATE_FILING_STATUS\t14\tState Filing Status"),
                           QStringLiteral("STATE_ALLOWANCES\t8\tState Allowances"),
                           QStringLiteral("STATE_ADDITIONAL_WITHHOLDING\t12\tState Withholding"),
                           QStringLiteral("STATE_EXEMPT\t6\tState Exempt")});
        NextOfKinGroup = named<TGroupBox>(NextOfKinTab, "NextOfKinGroup");
        NextOfKinGroup->SetCaption(QStringLiteral("Next of Kin"));
        NextOfKinGroup->SetAlign(alClient);
        // Each entry gives field name, column width and heading, separated by tabs:
        // "KIN_NAME\t25\tName" shows KIN_NAME 25 wide under "Name". Columns that are not listed,
        // such as MEMBER_TABLE_ID, do not appear although the statement selects them.
        grid(NextOfKinGroup, "NextOfKinGrid", kin)
            ->SetSelected({QStringLiteral("KIN_NAME\t25\tName"),
                           QStringLiteral("RELATIONSHIP\t12\tRelationship"),
                           QStringLiteral("ADDRESS_1\t25\tAddress"),
                           QStringLiteral("ADDRESS_2\t15\tAddress 2"), QStringLiteral("CITY\t15\tCity"),
                           QStringLiteral("STATE\t5\tState"),
                           QStringLiteral("POSTAL_CODE\t10\tPostal Code"),
                           QStringLiteral("COUNTRY\t10\tCountry"), QStringLiteral("PHONE\t14\tPhone"),
                           QStringLiteral("ALTERNATE_PHONE\t14\tAlternate Phone"),
                           QStringLiteral("E_MAIL\t25\tE-mail")});
    });
    WebTabSheet = page(pc, "WebTabSheet", QStringLiteral("Web"));
    // Makes only the host. The editor itself is created when ShowEditor is first called, so
    // opening the window does not need the member's web account.
    WebEditorHost = CreateMemberWebEditorHost(WebTabSheet);
    WebEditorHost->setObjectName(QStringLiteral("WebEditorHost"));
    WebEditorHost->SetAlign(alClient);
    PROTab = page(pc, "PROTab", QStringLiteral("PRO"));
    memberPage<TMemberProPage>()->PRORegGrid =
        groupGrid(PROTab, "PRORegistrationsGroup", QStringLiteral("PRO Registrations"), 180,
                  "PRORegGrid", sourceFor(memberPage<TMemberProPage>()->PRORegistrationsSDS));
    memberPage<TMemberProPage>()->PROAssnGrid =
        groupGrid(PROTab, "PROAssignmentsGroup", QStringLiteral("PRO Assignments"), 0,
                  "PROAssnGrid", sourceFor(memberPage<TMemberProPage>()->PROAssignmentHistory));
    PCFTab = page(pc, "PCFTab", QStringLiteral("PCF"));
    {
        TPanel *bar = buttonBar(PCFTab, "PcfButtonPanel");
        memberPage<TMemberPcfPage>()->PcfEditGiftButton =
            barButton(bar, "PcfEditGiftButton", QStringLiteral("Edit Gifts"));
        // Gift editing starts hidden while receipt editing is visible, so the gift button has to
        // be shown by code that knows it applies.
        memberPage<TMemberPcfPage>()->PcfEditGiftButton->SetVisible(false);
        memberPage<TMemberPcfPage>()->PcfEditReceiptButton =
            barButton(bar, "PcfEditReceiptButton", QStringLiteral("Edit Receipts"));
        auto *history = named<TGroupBox>(PCFTab, "PcfHistoryGroup");
        history->SetCaption(QStringLiteral("PCF History"));
        history->SetAlign(alClient);
        memberPage<TMemberPcfPage>()->PcfGrid =
            grid(history, "PcfGrid", sourceFor(memberPage<TMemberPcfPage>()->PcfSDS));
    }
    ReportCodesTab = page(pc, "ReportCodesTab", QStringLiteral("Report Codes"));
    // Uses the report code set that buildPageAssistant lists under the Basic page, so the page has
    // no entry of its own there.
    memberPage<TMemberLettersPage>()->CodeGridRC =
        grid(ReportCodesTab, "CodeGridRC", sourceFor(MemberReportCodeSDS));
    memberPage<TMemberLettersPage>()->CodeGridRC->SetReadOnly(true);
    MembershipTab = page(pc, "MembershipTab", QStringLiteral("Membership"));
    {
        auto *letters = named<TGroupBox>(MembershipTab, "LettersGroup");
        letters->SetCaption(QStringLiteral("Letters of Recommendation"));
        letters->SetAlign(alClient);
        memberPage<TMemberLettersPage>()->LettersOfReccomendationGrid =
            grid(letters, "LettersOfReccomendationGrid",
                 sourceFor(memberPage<TMemberLettersPage>()->LettersOfRecommendationSDS));
    }

    // The tabs in their designed order.
    const QList<TcsTabSheet *> order{
        TabSheet1, DispatchTab,    PaymentHistoryTab,     ActivityTab,   NoteSheet,
        TableView, FormStackSheet, NotificationsSheet,    SharePointTab, PLANSTab,
        CourseTab, DocsTab,        SailingDocumentsSheet, NextOfKinTab,  WebTabSheet,
        PROTab,    PCFTab,         ReportCodesTab,        MembershipTab};
    // Counts only the sheets that exist, so a missing base sheet leaves no gap: without
    // SharePointTab, PLANSTab gets index 8 instead of 9. Hidden sheets still take an index.
    // Working upwards from 0 matters, since placing a sheet then does not move those already
    // placed.
    int index = 0;
    for (TcsTabSheet *sheet : order)
        if (sheet)
            sheet->SetPageIndex(index++);

    // Only an empty menu is made here; its items have to be added before it is shown.
    EmailDocPopup2 = named<TPopupMenu>(this, "EmailDocPopup2");
}

// Tells the page assistant which datasets belong to which page, so it needs both the sheets and
// the datasets. A dataset may be listed for several pages, as MemberUnionBDS and AppRegSDS are.
// The Documents, Sailing Documents, Web, PCF and Report Codes pages have no entry, so what they
// show has to be opened in another way.
void TMemberForm::buildPageAssistant()
{
    TzbvPageList &pages = MainPageAssistant->Pages();
    // Details are the sets that follow the member, lookups the lists for the combo boxes. A null
    // lookup is skipped but a null detail is not, so details must have been created. The item is
    // returned so that a caller can go on to set its properties, as the Basic page does.
    auto add = [&](TcsTabSheet *sheet, std::initializer_list<TDataSet *> details,
                   std::initializer_list<TDataSet *> lookups) {
        TzbvPageListItem *item = pages.Add(sheet);
        for (TDataSet *detail : details)
            item->DetailDatasets().Add(detail);
        for (TDataSet *list : lookups)
            if (list)
                item->LookupDatasets().Add(list);
        return item;
    };
    // The Basic page takes all the lookup lists, since its combo boxes are the ones that use them,
    // and it is marked as the default page. The license and endorsement sets are shown on it but
    // are not listed here.
    add(TabSheet1,
        {MemberUnionBDS, memberPage<TMemberPaymentsPage>()->UnpaidChargeBDS, StatusDateBDS,
         MemberReportCodeSDS},
        {MemberTypeLookupBDS, MemberStatusLookupBDS, MemberDivisionLookupBDS, DuesTypeLookupBDS,
         WorkingPositionLookpupBDS, EmployerLookupBDS, VesselLookupBDS, PortCodeLookupBDS,
         SchoolCodeLookupBDS, PensionStatusLookupBDS, DuesCheckoffLookupBDS, KRQEmployeeTypeSDs,
         GenderLookupSDS, memberPage<TMemberCredentialsPage>()->LicenseRatingCodeBDS})
        ->SetDefaultPage(true);
    // Registered without datasets: the assistant knows the page, but MemberNoteBDS is not opened
    // through this entry.
    add(NoteSheet, {}, {});
    add(PaymentHistoryTab, {memberPage<TMemberPaymentsPage>()->MemberTransSDS}, {});
    add(DispatchTab,
        {memberPage<TMemberDispatchPage>()->AppRegSDS,
         memberPage<TMemberDispatchPage>()->EmploymentHistorySDS, MemberUnionBDS},
        {});
    add(ActivityTab, {memberPage<TMemberActivityPage>()->MemberActivitySDS}, {});
    add(CourseTab, {memberPage<TMemberDispatchPage>()->MemberCourseSDS}, {});
    add(NextOfKinTab, {MemberW4TaxSDS, MemberNextOfKinSDS}, {});
    // AppRegSDS is listed here as well as under Dispatch, so the offshore registrations are
    // available on this page even if Dispatch was never opened.
    add(PROTab,
        {memberPage<TMemberProPage>()->PRORegistrationsSDS,
         memberPage<TMemberProPage>()->PROAssignmentHistory,
         memberPage<TMemberDispatchPage>()->AppRegSDS},
        {});
    add(MembershipTab, {memberPage<TMemberLettersPage>()->LettersOfRecommendationSDS}, {});
    MainPageControl->SetActivePageDefault(TabSheet1);
}

// The order is fixed by what each step uses: datasets first, then the controls whose sources refer
// to them, then the page assistant, which needs the finished sheets. The payment controls come
// after the Payment History page whose widgets they extend.
void TMemberForm::buildComponents()
{
    buildDatasets();
    buildHeaderAndButtons();
    buildBasicPage();
    buildOtherPages();
    buildPageAssistant();
    memberPage<TMemberPaymentsPage>()->buildPaymentHistoryControls();
    csPropertySaver1 = named<TcsPropertySaver>(this, "csPropertySaver1");
    csPropertySaver1->SetAppCompany(QStringLiteral("ZBV"));
    csPropertySaver1->SetAppFamily(QStringLiteral("Tallyhall"));
    csPropertySaver1->SetAppName(QStringLiteral("General"));
    // Each item is an object name, a dot and a property, so the names must match those given when
    // the grids and check boxes are made. "Selected" holds a grid's columns. ActivityGrid is
    // created only when its page first shows, so before that its two items have no component to
    // apply to.
    csPropertySaver1->SetItems(
        {QStringLiteral("ActivityGrid.Selected"), QStringLiteral("AssignmentGrid.Selected"),
         QStringLiteral("MembEndorsementGrid.Selected"),
         QStringLiteral("MemberLicensesGrid.Selected"), QStringLiteral("PROAssnGrid.Selected"),
         QStringLiteral("PRORegGrid.Selected"), QStringLiteral("RegGrid.Selected"),
         QStringLiteral("TransHistoryGrid.Selected"),
         QStringLiteral("ActivityGrid.LastGridVersion"),
         QStringLiteral("AssignmentGrid.LastGridVersion"),
         QStringLiteral("RegGrid.LastGridVersion"),
         QStringLiteral("TransHistoryGrid.LastGridVersion"),
         QStringLiteral("cbExpiredNotesFilter.Checked"),
         QStringLiteral("cbHotPriorityFilter.Checked")});
}
