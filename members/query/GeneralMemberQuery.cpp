/*
 * Finds members by a set of filters and shows them in a grid that can be sorted, exported,
 * e-mailed and texted. A refresh collects the controls into a filter record, runs the statement
 * built from it and gives the rows to the model, which sorts an index over them and leaves the
 * rows in place. The export, e-mail, text and member actions read back through the model, so they
 * follow the grid's order. Initializing is set in FormCreate and cleared at the end of FormShow;
 * in between, the change handlers leave the filter boxes alone. Settings are stored when the form
 * closes.
 */
#include "members/query/GeneralMemberQuery.h"

#include "controls/zbvDBLookupComboDlg.h"
#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "framework/ExportDlg.h"
#include "framework/Formutil.h"
#include "framework/core/GridExport.h"
#include "members/GetMeALongString.h"
#include "members/Member.h"
#include "members/query/EmployerVesselPick.h"
#include "members/query/GeneralEmail.h"
#include "members/query/core/BulkEmail.h"
#include "members/query/zbvDocEmail.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/GridTitles.h"
#include "platform/ui/StdCtrls.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

using namespace generalmemberquery_messages;

namespace {

// Prefix of each settings key. saveSettings and loadSettings both put it before the name, so
// changing it orphans what users have stored.
const QString SettingsGroup = QStringLiteral("GeneralMemberQuery/");

/// The two-list sort dialog: "Fields Available" on the left, "Fields Sorted" on the right.
bool chooseSortInDialog(const QStringList &available, QStringList &sorted)
{
    // The two lists are working copies: sorted is rewritten after OK, so Cancel leaves the
    // caller's order untouched.
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Sort"));
    auto *left = new QListWidget(&dialog);
    auto *right = new QListWidget(&dialog);
    left->addItems(available);
    right->addItems(sorted);
    auto *add = new QPushButton(QStringLiteral(">"), &dialog);
    auto *remove = new QPushButton(QStringLiteral("<"), &dialog);
    QObject::connect(add, &QPushButton::clicked, [&] {
        // takeItem gives up ownership of the item and addItem passes it to the other list. With no
        // current row the index is -1, takeItem returns null and nothing moves. Items land at the
        // end, so the order of the clicks is the order of the sort keys.
        if (QListWidgetItem *item = left->takeItem(left->currentRow()))
            right->addItem(item);
    });
    QObject::connect(remove, &QPushButton::clicked, [&] {
        if (QListWidgetItem *item = right->takeItem(right->currentRow()))
            left->addItem(item);
    });
    // Created without a parent, like the labels and inner layouts here; adding them to the
    // dialog's layout makes the dialog own them, and they go when it leaves scope.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *lists = new QHBoxLayout;
    auto *leftBox = new QVBoxLayout;
    leftBox->addWidget(new QLabel(QStringLiteral("Fields Available")));
    leftBox->addWidget(left);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch();
    auto *rightBox = new QVBoxLayout;
    rightBox->addWidget(new QLabel(QStringLiteral("Fields Sorted")));
    rightBox->addWidget(right);
    lists->addLayout(leftBox);
    lists->addLayout(middle);
    lists->addLayout(rightBox);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addLayout(lists);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // From top to bottom, the right list is the sort priority: the first title is the main key and
    // later ones break ties.
    sorted.clear();
    for (int i = 0; i < right->count(); ++i)
        sorted << right->item(i)->text();
    return true;
}

/// The codes a look-up holds: its text, the ticked keys joined by commas. Each one becomes a bound
/// parameter of the query, never a piece of its text.
QStringList lookupCodes(const TzbvDBLookupComboDlg *edit)
{
    // SkipEmptyParts drops empty pieces but not pieces made of blanks, hence the second test. "A,
    // ,B," gives the two codes A and B.
    QStringList out;
    for (const QString &code : edit->Text().split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!code.trimmed().isEmpty())
            out << code.trimmed();
    return out;
}

bool isNumeric(const fb::Value &v)
{
    const fb::ValueType t = v.type();
    return t >= fb::ValueType::Int16 && t <= fb::ValueType::Decimal;
}

// Date and DateTime count as one kind, so compareValues can order a mixed pair by time instead of
// by text.
bool isDate(const fb::Value &v)
{
    return v.type() == fb::ValueType::Date || v.type() == fb::ValueType::DateTime;
}

// Three-way comparison behind the grid's sort: negative, zero or positive. It tries nulls, then
// numbers, then dates, then text, and a pair of different kinds falls through to the text
// comparison.
int compareValues(const fb::Value &a, const fb::Value &b)
{
    // Nulls come before any value, and two nulls are equal. The conversions below therefore never
    // see a null.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (isNumeric(a) && isNumeric(b)) {
        // Both sides go through double, so an integer can be compared with a decimal. Integers
        // beyond 2^53 that differ only in their last digits may come out equal.
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (isDate(a) && isDate(b)) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // Uses the collation of the user's locale rather than character codes, so the order of names
    // can differ between machines. Two different texts may also compare equal here; ranksOf allows
    // for that.
    return QString::localeAwareCompare(a.toString(), b.toString());
}

/// Each row's place in the order compareValues gives a column's values: rows whose values
/// compare equal share a rank. Each distinct text is compared once per step of sorting the
/// distinct texts rather than once per pair of rows; a column of names holds few.
std::vector<int> ranksOf(const std::vector<std::vector<fb::Value>> &rows, size_t column)
{
    // Example: for the values B, null, A, B the distinct entries are rows 0, 1 and 2, and
    // distinctOf is 0, 1, 2, 0. Sorting the entries gives null, A, B, so their ranks are 2, 0, 1
    // and the result is 2, 0, 1, 2.
    std::vector<size_t> distinct; // a row holding each distinct value
    std::vector<int> distinctOf(rows.size());
    QHash<QString, int> texts;
    // Entry shared by the null rows of the column, or -1 until the first null is met.
    int nullAt = -1;
    for (size_t r = 0; r < rows.size(); ++r) {
        const fb::Value &v = rows[r][column];
        // The number a new entry would get. at keeps this value unless the row's value is already
        // known, which is how the test further down recognises a new entry.
        const int next = int(distinct.size());
        int at = next;
        if (v.isNull()) {
            // The first null claims the new entry and later nulls reuse it.
            at = nullAt < 0 ? (nullAt = next) : nullAt;
        } else if (const QString *text = std::get_if<QString>(&v.variant())) {
            // Only texts are looked up by value. A number or date gets an entry of its own even
            // when it repeats; the ranking step below gives equal ones the same rank.
            const auto known = texts.constFind(*text);
            if (known == texts.cend())
                texts.insert(*text, next);
            else
                at = *known;
        }
        if (at == next)
            distinct.push_back(r);
        distinctOf[r] = at;
    }
    // Turns an entry number into its value by way of the row that first held it. It returns a
    // reference into rows, so no value is copied during the sort.
    const auto value = [&](int d) -> const fb::Value & {
        return rows[distinct[size_t(d)]][column];
    };
    std::vector<int> order(distinct.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts entry numbers, not values. An unstable sort is enough, because entries that compare
    // equal get the same rank whichever comes first.
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return compareValues(value(a), value(b)) < 0; });
    std::vector<int> rankOf(distinct.size());
    int rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        // The rank rises only where neighbours differ. Repeated numbers, repeated dates and texts
        // the locale treats as equal thus share a rank, which lets the next sort key decide
        // between their rows.
        if (i > 0 && compareValues(value(order[i - 1]), value(order[i])) != 0)
            ++rank;
        rankOf[size_t(order[i])] = rank;
    }
    std::vector<int> ranks(rows.size());
    // Carries the ranks from the distinct entries back to the rows, so the result has one rank for
    // each row, in the order of rows.
    for (size_t r = 0; r < rows.size(); ++r)
        ranks[r] = rankOf[size_t(distinctOf[r])];
    return ranks;
}

} // namespace

// The one table that fixes the grid's columns, their headings, the export's layout and the choices
// of the sort dialog. Adding or moving a line changes all four. Fields needed without being shown,
// such as MEMBER_TABLE_ID, are not listed and are read by name through Text.
const QList<TMemberQueryColumn> &MemberQueryColumns()
{
    // Built at the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const QList<TMemberQueryColumn> columns = {
        {"Last Name", "LAST_NAME_MIXED"},
        {"First Name", "FIRST_NAME_MIXED"},
        {"Init", "MI"},
        {"Suffix", "NAME_SUFFIX_MIXED"},
        {"Status", "MBR_STATUS"},
        {"Mbr Type", "MEMBER_TYPE_CODE"},
        {"Eng Rating", "ENG_RATING_CODE"},
        {"Deck Rating", "DECK_RATING_CODE"},
        {"Deck Lic. Exp.", "LICENSE_DECK_EXPIRES"},
        {"Last Start Date", "LAST_START_DATE"},
        {"Last Empl.", "LAST_EMPLOYER"},
        {"Last Vessel", "LAST_VESSEL"},
        {"Last Rating", "LAST_RATING"},
        {"Last Assn.", "LAST_ASSIGNMENT"},
        {"Port", "PORT_CODE"},
        {"Home Phone", "HOME_PHONE"},
        {"Cell Phone", "HOME_MOBILE_PHONE"},
        {"E-Mail", "HOME_E_MAIL"},
        {"TWIC #", "TWIC_NUMBER"},
        {"TWIC Exp.", "TWIC_EXPIRATION_DATE"},
        {"Passport #", "PASSPORT_NUMBER"},
        {"Passport Exp.", "PASSPORT_EXPIRATION_DATE"},
        {"RTW Date", "RETURN_TO_WORK_DATE"},
        {"Dues PTD", "PAID_THRU_DATE"},
        {"Dues Amt", "DUES_AMOUNT"},
        {"Dues Balance", "CHARGE_BALANCE"},
        {"MM Ref #", "MERCHANT_MARINER_REFNO"},
        {"Appl. Date", "APPLICANT_DATE"},
        {"Mbr Date", "MEMBER_DATE"},
        {"Security Cl.", "SECURITY_CLEARANCE"},
        {"Address 1", "ADDRESS_1_MIXED"},
        {"Address 2", "ADDRESS_2_MIXED"},
        {"City", "CITY_MIXED"},
        {"State", "STATE"},
        {"Zip", "POSTAL_CODE"},
        {"Country", "COUNTRY"},
        {"Bad Addr.", "BAD_ADDRESS"},
        {"Opt Out", "NO_MAIL"},
        {"Birthdate", "BIRTHDATE"},
        {"Gender", "GENDER"},
        {"Created on", "CREATION_DATE"},
        {"Created By", "CREATED_BY"},
        {"Member ID", "MEMBER_ID"},
        {"ER Assignment", "ER_ASSIGNMENT"},
        {"ER Employer", "ER_EMPLOYER"},
        {"ER Rating", "ER_RATING"},
        {"ER Start Date", "ER_START_DATE"},
        {"ER Vessel", "ER_VESSEL"},
        {"Pensioner", "PENSIONER"},
        {"Deck Licensed", "DECK_LICENSED"},
        {"Eng Licensed", "ENG_LICENSED"},
        {"Unlicensed", "UNLICENSED"},
        {"Init Balance", "INIT_BALANCE"},
        {"Dues Balance", "DUES_BALANCE"},
        {"Dues Check Off", "DUES_CHECK_OFF"},
        {"Dues Paid Thru", "DUES_PAID_THRU"},
        {"Member Division Code", "MEMBER_DIVISION_CODE"},
        {"Division Name", "DIVISION_NAME"},
        {"Total Sea Time", "TOTAL_SEA_TIME"},
    };
    return columns;
}

// ------------------------------------------------------------------------------------ model

TMemberQueryModel::TMemberQueryModel(QObject *parent) : QAbstractTableModel(parent) {}

// Takes over a new result and puts the rows back in the order the query returned them. Any earlier
// sort is lost, so the caller has to sort again.
void TMemberQueryModel::SetResult(members::TMemberQueryResult result)
{
    // The rows, the order and the column positions change together inside the reset. Views drop
    // their indexes and ask again afterwards, so they never read a mixture of old and new.
    beginResetModel();
    m_result = std::move(result);
    m_order.resize(m_result.Rows.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = i;
    // Finds each grid column's position in the result once, so data need not search by name for
    // each cell. A negative position means the result lacks that field, and its cells stay blank.
    m_columnIndex.clear();
    for (const TMemberQueryColumn &column : MemberQueryColumns())
        m_columnIndex.push_back(m_result.IndexOf(column.Field));
    endResetModel();
}

// Sorts by several fields, the first being the main key. Only m_order changes; the rows stay where
// they are. Ranks are worked out once for each key, so comparing two rows costs a few integer
// comparisons.
void TMemberQueryModel::SortBy(const QStringList &fields)
{
    // Names the result does not contain are skipped, which keeps a stored sort usable when a field
    // is absent. If no key is left, width is 0, all rows compare equal and the order stays as it
    // is.
    std::vector<int> keys;
    for (const QString &field : fields)
        if (const int at = m_result.IndexOf(field); at >= 0)
            keys.push_back(at);
    // The rows are compared by their ranks in each key column, one row's ranks side by side.
    const size_t width = keys.size();
    // One flat table with a row's ranks next to each other: key k of row r is at r * width + k.
    // With two keys, row 3 uses places 6 and 7.
    std::vector<int> ranks(m_result.Rows.size() * width);
    for (size_t k = 0; k < width; ++k) {
        const std::vector<int> column = ranksOf(m_result.Rows, size_t(keys[k]));
        for (size_t r = 0; r < column.size(); ++r)
            ranks[r * width + k] = column[r];
    }
    beginResetModel();
    // a and b are row numbers of the result, taken from m_order, and so match the rows of ranks.
    // The sort is stable and starts from the present order, so rows equal in all keys keep their
    // earlier sequence.
    std::stable_sort(m_order.begin(), m_order.end(), [&ranks, width](size_t a, size_t b) {
        return std::lexicographical_compare(
            ranks.begin() + ptrdiff_t(a * width), ranks.begin() + ptrdiff_t((a + 1) * width),
            ranks.begin() + ptrdiff_t(b * width), ranks.begin() + ptrdiff_t((b + 1) * width));
    });
    endResetModel();
}

// Reads a field by name, whether or not the grid shows it. The row is a grid row, and ResultRow
// converts it before the result is read.
QString TMemberQueryModel::Text(int row, const QString &field) const
{
    return m_result.Text(ResultRow(row), field);
}

// A valid parent means a cell is asked for its children. A flat table has none, so the answer must
// be 0; columnCount follows the same rule.
int TMemberQueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int TMemberQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(MemberQueryColumns().size());
}

// Gives a cell as display text. ExportClick reads through here too, so a change in formatting
// shows up in exported files as well as on screen.
QVariant TMemberQueryModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    // The position list is empty until the first SetResult, and indexing it then would read past
    // its end.
    const int at = m_columnIndex.empty() ? -1 : m_columnIndex[size_t(index.column())];
    if (at < 0)
        return QVariant();
    // Two translations meet here: the grid row goes through m_order and the grid column through
    // m_columnIndex.
    const fb::Value &value = m_result.Rows[m_order[size_t(index.row())]][size_t(at)];
    // An invalid QVariant shows as an empty cell and becomes an empty string in the export.
    if (value.isNull())
        return QVariant();
    if (value.type() == fb::ValueType::Date)
        return DateToStr(TDateTime::fromDate(value.toDate()));
    if (value.type() == fb::ValueType::DateTime)
        return DateTimeToStr(TDateTime::fromDateTime(value.toDateTime()));
    // Blanks that pad a fixed-length column on the right are cut off; leading blanks stay.
    return fb::trimTrailingBlanks(value.toString());
}

QVariant TMemberQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headings and the other roles keep Qt's defaults, so the left edge shows row numbers
    // counted from 1.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    return MemberQueryColumns().at(section).Title;
}

// ------------------------------------------------------------------------------------- form

TGeneralMemberQueryForm::TGeneralMemberQueryForm(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("GeneralMemberQueryForm"));
    SetCaption(SCaption);
    SetFormStyle(fsMDIChild);
    SetClientWidth(1100);
    SetClientHeight(700);
    // SortClick asks ChooseSort for an order, and the date logic asks Today for the current day,
    // instead of calling the dialog or the clock directly. Replacing either callable changes that
    // behaviour throughout the form.
    ChooseSort = chooseSortInDialog;
    Today = [] { return QDate::currentDate(); };
    buildControls();
}

// Creates the controls in two columns with separate running heights, then the buttons and the grid
// below the taller one, and connects the handlers last. Object names matter: loadSettings finds
// stored values by them.
void TGeneralMemberQueryForm::buildControls()
{
    // Shared by the two helpers below. row places a box at this height without moving on, and
    // lookup then moves down by 25, so each row call must come before its lookup.
    int top = 8;
    auto row = [this, &top](TCheckBox *&box, const char *name, const QString &caption) {
        box = new TCheckBox(this);
        box->setObjectName(QLatin1String(name));
        box->SetCaption(caption);
        box->SetBounds(8, top, 250, 21);
    };
    // A multi-select look-up over its code table: the key, its description and the tick.
    auto lookup = [this, &top](TzbvDBLookupComboDlg *&edit, const char *name,
                               const QString &caption, const QString &table, const QString &key,
                               const QString &description, const QString &alias) {
        edit = new TzbvDBLookupComboDlg(this);
        edit->setObjectName(QLatin1String(name));
        edit->SetBounds(262, top, 200, 21);
        edit->SetCaption(caption);
        edit->SetDatabaseName(MainConnectionDatabaseName);
        edit->SetTableName(table);
        edit->SetKeyFieldName(key);
        edit->SetDescriptionFieldName(description);
        edit->SetWhereAlias(alias);
        // Each entry holds a field name, a width and a heading, separated by tabs.
        edit->Selected().Add(key + QStringLiteral("\t12\tCode"));
        edit->Selected().Add(description + QStringLiteral("\t30\tDescription"));
        edit->Selected().Add(LookupSelectFieldName + QStringLiteral("\t7\t") +
                             LookupSelectFieldName);
        top += 25;
    };
    const QString m = QStringLiteral("M");
    row(StatusCB, "StatusCB", QStringLiteral("Filter on Member Status"));
    lookup(StatusLookup, "StatusLookup", QStringLiteral("Member Status"),
           QStringLiteral("MEMBER_STATUS_CODE"), QStringLiteral("MEMBER_STATUS_CODE"),
           QStringLiteral("DESCRIPTION"), m);
    row(TypeCB, "TypeCB", QStringLiteral("Filter on Member Type"));
    lookup(TypeLookup, "TypeLookup", QStringLiteral("Member Type"),
           QStringLiteral("MEMBER_TYPE_CODE"), QStringLiteral("MEMBER_TYPE_CODE"),
           QStringLiteral("DESCRIPTION"), m);
    row(DivisionCB, "DivisionCB", QStringLiteral("Filter on Division"));
    lookup(DivisionLookup, "DivisionLookup", QStringLiteral("Member Division"),
           QStringLiteral("MEMBER_DIVISION_CODE"), QStringLiteral("MEMBER_DIVISION_CODE"),
           QStringLiteral("DIVISION_NAME"), m);
    row(StateCB, "StateCB", QStringLiteral("Filter on State"));
    lookup(StateLookup, "StateLookup", QStringLiteral("State of Residence"),
           QStringLiteral("STATE"), QStringLiteral("STATE_CODE"), QStringLiteral("STATE_NAME"), m);
    row(ClassificationCB, "ClassificationCB", QStringLiteral("Filter on Classification"));
    lookup(ClassificationLookup, "ClassificationLookup",
           QStringLiteral("Select Classification Code"), QStringLiteral("CLASSIFICATION_CODE"),
           QStringLiteral("CLASSIFICATION_CODE"), QStringLiteral("DESCRIPTION"), QString());
    row(LicenseTypeCB, "LicenseTypeCB", QStringLiteral("Filter on License Type"));
    // Created between row and lookup because lookup advances top; placed after it, the box would
    // sit one line too low.
    LicenseUnexpiredCB = new TCheckBox(this);
    LicenseUnexpiredCB->setObjectName(QStringLiteral("LicenseUnexpiredCB"));
    LicenseUnexpiredCB->SetCaption(QStringLiteral("Unexpired Only"));
    LicenseUnexpiredCB->SetBounds(470, top, 120, 21);
    // Ticked by default. loadSettings changes this only if a value was stored under the box's
    // name.
    LicenseUnexpiredCB->SetChecked(true);
    lookup(LicenseTypeLookup, "LicenseTypeLookup", QStringLiteral("License Type"),
           QStringLiteral("LICENSE_TYPE"), QStringLiteral("LICENSE_TYPE"),
           QStringLiteral("LICENSE_TYPE_DESCRIPTION"), QString());
    row(RatingCB, "RatingCB", QStringLiteral("Filter on Rating"));
    lookup(RatingLookup, "RatingLookup", QStringLiteral("Rating Code"),
           QStringLiteral("OFFSHORE_RATINGS"), QStringLiteral("RATING_CODE"),
           QStringLiteral("RATING_DESCRIPTION"), QString());
    row(EndorsementCB, "EndorsementCB", QStringLiteral("Filter on Endorsements"));
    EndorsementUnexpiredCB = new TCheckBox(this);
    EndorsementUnexpiredCB->setObjectName(QStringLiteral("EndorsementUnexpiredCB"));
    EndorsementUnexpiredCB->SetCaption(QStringLiteral("Unexpired Only"));
    EndorsementUnexpiredCB->SetBounds(470, top, 120, 21);
    EndorsementUnexpiredCB->SetChecked(true);
    lookup(EndorsementLookup, "EndorsementLookup", QStringLiteral("Endorsements"),
           QStringLiteral("ENDORSEMENT_CODE"), QStringLiteral("ENDORSEMENT_CODE"),
           QStringLiteral("DESCRIPTION"), QString());

    // Height of the right-hand column. Unlike row, flag moves on by itself, so controls meant for
    // the same line as their flag are placed at right - 25.
    int right = 8;
    auto flag = [this, &right](TCheckBox *&box, const char *name, const QString &caption) {
        box = new TCheckBox(this);
        box->setObjectName(QLatin1String(name));
        box->SetCaption(caption);
        box->SetBounds(620, right, 300, 21);
        right += 25;
    };
    flag(PTDCB, "PTDCB", QStringLiteral("Filter on Paid Thru Date"));
    PTDTypeCombo = new TComboBox(this);
    PTDTypeCombo->setObjectName(QStringLiteral("PTDTypeCombo"));
    // Filters casts the chosen index straight to members::TPaidThruOperator, so these items must
    // stay in the order of that enumeration.
    PTDTypeCombo->SetItems({QStringLiteral("Equal To"), QStringLiteral("Greater Than"),
                            QStringLiteral("Greater Than or Equal To"), QStringLiteral("Less Than"),
                            QStringLiteral("Less than or Equal To")});
    PTDTypeCombo->SetItemIndex(members::ptGreaterOrEqual);
    PTDTypeCombo->SetBounds(640, right, 180, 21);
    PTDSpin = new TDateTimePicker(this);
    PTDSpin->setObjectName(QStringLiteral("PTDSpin"));
    PTDSpin->SetBounds(830, right, 110, 21);
    right += 25;
    flag(PensionerCB, "PensionerCB", QStringLiteral("Exclude Pensioners"));
    flag(ShippingListCB, "ShippingListCB",
         QStringLiteral("Filter on Active Shipping List Registration"));
    flag(ProCB, "ProCB", QStringLiteral("Filter on Active PRO Registration"));
    flag(BadAddressCB, "BadAddressCB", QStringLiteral("Exclude Bad Addresses"));
    flag(PermanentCB, "PermanentCB", QStringLiteral("Filter on Permanent Position"));
    flag(RecentDispatchCB, "RecentDispatchCB", QStringLiteral("Filter on Recent Dispatch"));
    DispatchTypeCombo = new TComboBox(this);
    DispatchTypeCombo->setObjectName(QStringLiteral("DispatchTypeCombo"));
    // The position of each item has to match dkLastDispatch and dkAnyDispatchSince, since the
    // index is set from and compared with those constants.
    DispatchTypeCombo->SetItems(
        {QStringLiteral("Last Dispatch"), QStringLiteral("Any Dispatch Since")});
    DispatchTypeCombo->SetItemIndex(members::dkLastDispatch);
    DispatchTypeCombo->SetBounds(640, right, 180, 21);
    DispatchDatePicker = new TDateTimePicker(this);
    DispatchDatePicker->setObjectName(QStringLiteral("DispatchDatePicker"));
    DispatchDatePicker->SetBounds(830, right, 110, 21);
    right += 25;
    flag(EmployerCB, "EmployerCB", QStringLiteral("Filter on Employer"));
    EmployerEdit = new TEdit(this);
    EmployerEdit->setObjectName(QStringLiteral("EmployerEdit"));
    EmployerEdit->SetBounds(830, right - 25, 200, 21);
    EmployerPickButton = new TButton(this);
    EmployerPickButton->setObjectName(QStringLiteral("EmployerPickButton"));
    EmployerPickButton->SetCaption(QStringLiteral("..."));
    EmployerPickButton->SetBounds(1034, right - 25, 25, 21);
    // The same picker serves both buttons. false asks for an employer alone; the vessel's button
    // passes true and gets both texts filled in.
    EmployerPickButton->OnClick = [this](TObject *) { PickEmployerVessel(false); };
    flag(VesselCB, "VesselCB", QStringLiteral("Filter on Vessel"));
    VesselEdit = new TEdit(this);
    VesselEdit->setObjectName(QStringLiteral("VesselEdit"));
    VesselEdit->SetBounds(830, right - 25, 200, 21);
    VesselPickButton = new TButton(this);
    VesselPickButton->setObjectName(QStringLiteral("VesselPickButton"));
    VesselPickButton->SetCaption(QStringLiteral("..."));
    VesselPickButton->SetBounds(1034, right - 25, 25, 21);
    VesselPickButton->OnClick = [this](TObject *) { PickEmployerVessel(true); };

    // The left column ends at 208 (8 lookups of 25 from 8) and the right one at 283, so the
    // buttons go at 289.
    top = std::max(top, right) + 6;
    int left = 8;
    // top is captured by value, so it must already have its final height for the button row. left
    // is captured by reference and moves 86 to the right with each button.
    auto button = [this, &left, top](TButton *&b, const char *name, const QString &caption,
                                     std::function<void()> click) {
        b = new TButton(this);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        b->SetBounds(left, top, 80, 27);
        b->OnClick = [click](TObject *) { click(); };
        left += 86;
    };
    button(RefreshButton, "RefreshButton", QStringLiteral("Refresh"), [this] { RefreshClick(); });
    button(MemberButton, "MemberButton", QStringLiteral("Member"), [this] { MemberClick(); });
    button(SortButton, "SortButton", QStringLiteral("Sort"), [this] { SortClick(); });
    button(DefaultsButton, "DefaultsButton", QStringLiteral("Defaults"),
           [this] { DefaultsClick(); });
    button(ExportButton, "ExportButton", QStringLiteral("Export"), [this] { ExportClick(); });
    button(EmailButton, "EmailButton", QStringLiteral("Email"), [this] { EmailClick(); });
    button(TextButton, "TextButton", QStringLiteral("Text"), [this] { TextClick(); });
    CountLabel = new TLabel(this);
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    CountLabel->SetCaption(SCountStart);
    // After seven buttons left is 8 + 7 * 86 = 610, so this label starts at 620 and the sort label
    // at 820. Another button pushes both to the right.
    CountLabel->SetBounds(left + 10, top + 4, 190, 20);
    SortLabel = new TLabel(this);
    SortLabel->setObjectName(QStringLiteral("SortLabel"));
    SortLabel->SetCaption(SSortStart);
    SortLabel->SetBounds(left + 210, top + 4, 400, 20);
    top += 33;

    Model = new TMemberQueryModel(this);
    GeneralMemberGrid = new QTableView(this);
    GeneralMemberGrid->setObjectName(QStringLiteral("GeneralMemberGrid"));
    // The model is attached before the titles are measured, because the header has no sections
    // without one.
    GeneralMemberGrid->setModel(Model);
    FitSectionsToTitles(GeneralMemberGrid->horizontalHeader());
    GeneralMemberGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    GeneralMemberGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    GeneralMemberGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GeneralMemberGrid->verticalHeader()->setDefaultSectionSize(20);
    // Fills what is left of the 700-high client area less a margin of 8. With top at 322 the grid
    // is 370 high.
    GeneralMemberGrid->setGeometry(8, top, 1084, 700 - top - 8);
    connect(GeneralMemberGrid, &QTableView::doubleClicked, this, [this] { MemberClick(); });

    // A filter value ticks its box once the form is set up.
    const std::pair<TzbvDBLookupComboDlg *, TCheckBox *> lookupBoxes[] = {
        {StatusLookup, StatusCB},
        {TypeLookup, TypeCB},
        {DivisionLookup, DivisionCB},
        {StateLookup, StateCB},
        {ClassificationLookup, ClassificationCB},
        {LicenseTypeLookup, LicenseTypeCB},
        {RatingLookup, RatingCB},
        {EndorsementLookup, EndorsementCB}};
    // The captures copy the two pointers under their own names, since a C++17 lambda cannot
    // capture a structured binding directly. The array itself is gone by the time a handler runs.
    for (const auto &[edit, box] : lookupBoxes)
        edit->OnChange = [this, edit = edit, box = box](TObject *) {
            // The division ticks its box only while the window is up.
            if (edit != DivisionLookup || isVisible())
                tickOn(box, edit->Text());
        };
    // The text is a mere non-blank placeholder: a change of date or operator always counts as a
    // filter value, so only the Initializing test in tickOn remains in play.
    PTDSpin->OnChange = [this](TObject *) { tickOn(PTDCB, QStringLiteral("x")); };
    PTDTypeCombo->OnChange = [this](TObject *) { tickOn(PTDCB, QStringLiteral("x")); };
    DispatchDatePicker->OnChange = [this](TObject *) {
        // FormShow sets this date itself. Without the guard, a change reported at that point would
        // switch the dispatch filter on before the user had touched it.
        if (Initializing)
            return;
        // A date has a meaning only for "Any Dispatch Since", so choosing one also selects that
        // kind of filter.
        DispatchTypeCombo->SetItemIndex(members::dkAnyDispatchSince);
        RecentDispatchCB->SetChecked(true);
    };
    EmployerEdit->OnChange = [this](TObject *) { dispatchTextsChanged(); };
    VesselEdit->OnChange = [this](TObject *) { dispatchTextsChanged(); };
}

// FormShow activates and saveSettings stores exactly the look-ups listed here. A new one also
// needs its pair in buildControls and its two lines in Filters.
QList<TzbvDBLookupComboDlg *> TGeneralMemberQueryForm::lookups() const
{
    return {StatusLookup,         TypeLookup,        DivisionLookup, StateLookup,
            ClassificationLookup, LicenseTypeLookup, RatingLookup,   EndorsementLookup};
}

// Works on copies of the two texts, so leaving the picker without a choice changes nothing. When
// only an employer is picked, the vessel's text and box stay as they were.
void TGeneralMemberQueryForm::PickEmployerVessel(bool WithVessel)
{
    QString employer = EmployerEdit->Text(), vessel = VesselEdit->Text();
    if (!PickEmployerAndVessel(this, WithVessel, employer, vessel))
        return;
    EmployerEdit->SetText(employer);
    EmployerCB->SetChecked(true);
    if (WithVessel) {
        VesselEdit->SetText(vessel);
        VesselCB->SetChecked(true);
    }
    // Called once more after the texts and boxes have their final values, because the state of
    // RecentDispatchCB depends on all of them.
    dispatchTextsChanged();
}

// Ticks a filter's box when its value changes, outside the setup phase. It never unticks: emptying
// a value leaves the box as the user last had it.
void TGeneralMemberQueryForm::tickOn(TCheckBox *box, const QString &text)
{
    if (!Initializing && !text.trimmed().isEmpty())
        box->SetChecked(true);
}

// Keeps the dispatch boxes in step with the employer and vessel texts. Any text ticks its own box
// and RecentDispatchCB. With both texts empty RecentDispatchCB is cleared, while the employer and
// vessel boxes keep their ticks.
void TGeneralMemberQueryForm::dispatchTextsChanged()
{
    if (Initializing)
        return;
    const bool employer = !EmployerEdit->Text().isEmpty();
    const bool vessel = !VesselEdit->Text().isEmpty();
    if (employer)
        EmployerCB->SetChecked(true);
    if (vessel)
        VesselCB->SetChecked(true);
    // A filled employer text was ticked just above, so this holds whenever there is one. Otherwise
    // the vessel decides: no employer and some vessel gives a tick, neither gives none.
    if (EmployerCB->Checked() && employer)
        RecentDispatchCB->SetChecked(true);
    else
        RecentDispatchCB->SetChecked(vessel && VesselCB->Checked());
}

void TGeneralMemberQueryForm::FormCreate()
{
    TScaledLibraryForm::FormCreate();
    // Must come before loadSettings, which sets ticks, texts and dates. The change handlers would
    // otherwise take stored values for user input and tick further boxes.
    Initializing = true;
    loadSettings();
    // With no stored date the tag is 0, which is 30 December 1899 on the TDateTime scale. Anything
    // below day 1000 is therefore taken as "nothing stored" and replaced by a usable default.
    if (PTDSpin->Date().toDate() < QDate(1902, 9, 26)) // day 1000 of the date scale
        PTDSpin->SetDate(TDateTime::fromDate(members::PreviousQuarterEnd(Today())));
}

void TGeneralMemberQueryForm::FormShow()
{
    TScaledLibraryForm::FormShow();
    // Each look-up reads its code table and ticks the rows its (remembered) text names.
    for (TzbvDBLookupComboDlg *lookup : lookups()) {
        // The code table has to be open before rows in it can be ticked from the text.
        lookup->SetActive(true);
        lookup->SetLookupTableFromText();
    }
    // Set at each show, as the dispatch date is not among the stored settings. addMonths falls
    // back to the last day of a shorter month: from 31 August it gives the end of February.
    DispatchDatePicker->SetDate(TDateTime::fromDate(Today().addMonths(-6)));
    // loadSettings leaves the sort empty when nothing is stored, so an empty sort stands for a
    // first run. The boxes for status and type need no tick here, because loadSettings turns them
    // on by default.
    if (FIndexFieldNames.isEmpty()) {
        FIndexFieldNames = SDefaultSort;
        StatusLookup->SetText(QStringLiteral("A"));
        TypeLookup->SetText(QStringLiteral("APPLICANT,MEMBER"));
    }
    // Last on purpose: from here on a change in a filter control counts as the user's and may tick
    // boxes.
    Initializing = false;
}

// Stores the settings while the controls still exist; caFree then has the form destroyed instead
// of hidden.
void TGeneralMemberQueryForm::FormClose(TCloseAction &Action)
{
    saveSettings();
    Action = caFree;
}

// Takes a snapshot of the controls. Values are copied even where their box is off, since each On
// flag travels separately and tells whether the filter applies.
members::TMemberQueryFilters TGeneralMemberQueryForm::Filters() const
{
    members::TMemberQueryFilters f;
    f.StatusOn = StatusCB->Checked();
    f.Statuses = lookupCodes(StatusLookup);
    f.TypeOn = TypeCB->Checked();
    f.Types = lookupCodes(TypeLookup);
    f.DivisionOn = DivisionCB->Checked();
    f.Divisions = lookupCodes(DivisionLookup);
    f.StateOn = StateCB->Checked();
    f.States = lookupCodes(StateLookup);
    f.ClassificationOn = ClassificationCB->Checked();
    f.Classifications = lookupCodes(ClassificationLookup);
    f.LicenseTypeOn = LicenseTypeCB->Checked();
    f.LicenseTypes = lookupCodes(LicenseTypeLookup);
    f.LicenseUnexpiredOnly = LicenseUnexpiredCB->Checked();
    f.RatingOn = RatingCB->Checked();
    f.Ratings = lookupCodes(RatingLookup);
    f.EndorsementOn = EndorsementCB->Checked();
    f.Endorsements = lookupCodes(EndorsementLookup);
    f.EndorsementUnexpiredOnly = EndorsementUnexpiredCB->Checked();
    f.PaidThruOn = PTDCB->Checked();
    // Guards the cast against an index outside the five items, such as -1 for no selection or an
    // odd stored number. -1 becomes 0, the "Equal To" entry.
    f.PaidThruOperator = members::TPaidThruOperator(std::clamp(PTDTypeCombo->ItemIndex(), 0, 4));
    f.PaidThruDate = PTDSpin->Date().toDate();
    f.ExcludePensioners = PensionerCB->Checked();
    f.ActiveShippingList = ShippingListCB->Checked();
    f.ActivePro = ProCB->Checked();
    f.ExcludeBadAddresses = BadAddressCB->Checked();
    f.PermanentPosition = PermanentCB->Checked();
    f.RecentDispatchOn = RecentDispatchCB->Checked();
    // Any index other than dkAnyDispatchSince, including no selection, counts as the last
    // dispatch.
    f.DispatchKind = DispatchTypeCombo->ItemIndex() == members::dkAnyDispatchSince
                         ? members::dkAnyDispatchSince
                         : members::dkLastDispatch;
    f.DispatchSince = DispatchDatePicker->Date().toDate();
    f.EmployerOn = EmployerCB->Checked();
    f.Employer = EmployerEdit->Text();
    f.VesselOn = VesselCB->Checked();
    f.Vessel = VesselEdit->Text();
    return f;
}

// Runs the query for the present filters. The model is touched only after the query and the commit
// have succeeded, so an exception on the way leaves the previous rows in the grid.
void TGeneralMemberQueryForm::RefreshClick()
{
    TDatabase *database = Session.FindDatabase(MainConnectionDatabaseName);
    if (!database)
        throw Exception(QStringLiteral("Database %1 not found").arg(MainConnectionDatabaseName));
    const members::TMemberQueryStatement statement = members::BuildMemberQuery(Filters(), Today());
    fb::Attachment &attachment = database->Attachment();
    fb::TransactionOptions options;
    // The query only reads, and a read-only transaction makes the server refuse any write made
    // through it.
    options.readOnly = true;
    fb::Transaction transaction(attachment, options);
    members::TMemberQueryResult result =
        members::RunMemberQuery(attachment, transaction, statement);
    transaction.commit();
    Model->SetResult(std::move(result));
    // SetResult has put the rows in query order, so the chosen sort is applied again here. The
    // field names are kept as one string joined by semicolons.
    Model->SortBy(FIndexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts));
    CountLabel->SetCaption(SCount.arg(Model->rowCount()));
    // The tag holds the paid-thru date as whole days and is what saveSettings stores. A date that
    // was changed but never used in a refresh is therefore not remembered.
    PTDSpin->SetTag(int(PTDSpin->Date().value()));
}

// Resets the ticks and the status and type codes after a confirmation. Other look-up texts, the
// dates and the sort stay, and the grid keeps its rows until the next refresh.
void TGeneralMemberQueryForm::DefaultsClick()
{
    if (MessageDlg(SDefaultsQuestion, mtConfirmation, TMsgDlgButtons(mbYes) | mbNo) != mrYes)
        return;
    for (TCheckBox *box : {DivisionCB, StateCB, ClassificationCB, LicenseTypeCB, RatingCB,
                           EndorsementCB, PTDCB, PensionerCB, ShippingListCB, ProCB, BadAddressCB,
                           PermanentCB, RecentDispatchCB, EmployerCB, VesselCB})
        box->SetChecked(false);
    StatusCB->SetChecked(true);
    TypeCB->SetChecked(true);
    StatusLookup->SetText(QStringLiteral("A"));
    TypeLookup->SetText(QStringLiteral("APPLICANT,MEMBER"));
    LicenseUnexpiredCB->SetChecked(true);
    EndorsementUnexpiredCB->SetChecked(true);
}

// Translates titles to field names, sorts the grid at once and keeps the names for later refreshes
// and for the settings. "Last Name", "First Name" is kept as LAST_NAME_MIXED;FIRST_NAME_MIXED.
void TGeneralMemberQueryForm::ApplySortTitles(const QStringList &titles)
{
    QStringList fields;
    for (const QString &title : titles)
        for (const TMemberQueryColumn &column : MemberQueryColumns())
            if (column.Title == title) {
                fields << column.Field;
                break;
            }
    FIndexFieldNames = fields.join(QLatin1Char(';'));
    Model->SortBy(fields);
    SortLabel->SetCaption(SSortedBy + titles.join(QStringLiteral(", ")));
}

// Does the reverse of ApplySortTitles: the kept field names become titles for the dialog. Names
// that match no column are left out, and titles not yet in use are offered in the grid's column
// order.
void TGeneralMemberQueryForm::SortClick()
{
    const QStringList fields = FIndexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList sorted, available;
    for (const QString &field : fields)
        for (const TMemberQueryColumn &column : MemberQueryColumns())
            if (column.Field.compare(field, Qt::CaseInsensitive) == 0) {
                sorted << column.Title;
                break;
            }
    for (const TMemberQueryColumn &column : MemberQueryColumns())
        if (!sorted.contains(column.Title))
            available << column.Title;
    // sorted goes in as the present order and comes back as the new one. A false result means the
    // user cancelled, and the present sort stays.
    if (!ChooseSort(available, sorted))
        return;
    ApplySortTitles(sorted);
}

// Opens the member of the current row; a double click in the grid arrives here too. Without a
// current row, as after a refresh resets the model, the first row is used.
void TGeneralMemberQueryForm::MemberClick()
{
    const QModelIndex current = GeneralMemberGrid->currentIndex();
    if (Model->rowCount() == 0)
        return;
    const int row = current.isValid() ? current.row() : 0;
    // The key is not a grid column, so it is read by field name.
    const int key = Model->Text(row, QStringLiteral("MEMBER_TABLE_ID")).toInt();
    TForm *form = TFormUtility::ShowForm(FindFormType(QStringLiteral("TMemberForm")));
    auto *member = qobject_cast<TMemberForm *>(form);
    // A member form already on this record is just shown, without loading the record again. If the
    // form is of another type the cast gives null and nothing is loaded.
    if (member && member->MemberTableID() != key)
        member->GetMemberRecord(QString::number(key));
}

// Writes the grid to a file as it stands: all its columns, the rows in their sorted order. Leaving
// the options dialog without confirming ends the method before anything is built.
void TGeneralMemberQueryForm::ExportClick()
{
    int type = 0;
    QString delimiter, fileName;
    bool print = false, display = false;
    if (!ShowDialog(edmExport, type, delimiter, QString(), print, display, fileName))
        return;
    TGridExportTable table;
    table.Title = SCaption;
    for (const TMemberQueryColumn &column : MemberQueryColumns()) {
        table.Titles << column.Title;
        table.FieldNames << column.Field;
        // The cells are passed as display text, so each column is marked as not numeric. Titles,
        // FieldNames and Numeric must grow together, one entry for each column.
        table.Numeric << false;
    }
    for (int row = 0; row < Model->rowCount(); ++row) {
        QStringList values;
        for (int column = 0; column < Model->columnCount(); ++column)
            values << Model->data(Model->index(row, column)).toString();
        table.Rows << values;
    }
    WriteGridExportFile(table, type, delimiter, fileName);
}

void TGeneralMemberQueryForm::EmailClick()
{
    // Checked first, so that the dialog never opens without a single row to work on.
    if (Model->rowCount() == 0) {
        ShowMessage(SNoMembersForEmail);
        return;
    }
    auto *dialog = TForm::Create<TGeneralEmailDlg>(nullptr);
    // The dialog has no owner, so the guard holds it; it stays in scope until ShowModal has
    // returned.
    const th::FormGuard guard(dialog);
    dialog->TargetSql = members::BuildMemberQuery(Filters(), Today()).Sql;
    // Must be filled before ShowModal. Rows without an address are passed on too, together with
    // the validation result, so the dialog receives one entry for each grid row.
    for (int row = 0; row < Model->rowCount(); ++row)
        dialog->TargetRecipients.push_back(
            {Model->Text(row, QStringLiteral("MEMBER_TABLE_ID")).toInt(),
             Model->Text(row, QStringLiteral("HOME_E_MAIL")),
             Model->Text(row, QStringLiteral("TEST_RESULT"))});
    dialog->ShowModal();
}

// Asks for a message, then passes it with the members' cell numbers to the communications service
// in one request. An empty grid, a cancelled prompt or a stopped service ends it with nothing
// sent.
void TGeneralMemberQueryForm::TextClick()
{
    using namespace members::bulkemail_messages;
    if (Model->rowCount() == 0) {
        ShowMessage(SNoMembersSelected);
        return;
    }
    QString text;
    if (!GetMeAFrikkenLongString(STextCaption, STextPrompt, text, false, false, true))
        return;
    const members::MemberQueryServices services = members::GetMemberQueryServices();
    if (!services.CommunicationsServiceRunning()) {
        ShowMessage(SCommunicationsServiceMustBeEnabled);
        return;
    }
    members::TBulkTextRequest request;
    request.Text = text;
    request.DatabaseAlias = MainConnectionDatabaseName;
    request.QuerySql = members::BuildMemberQuery(Filters(), Today()).Sql;
    // If the database is missing or of another class the cast gives null, and UserName keeps its
    // initial value.
    if (auto *database =
            qobject_cast<TzbvDatabase *>(Session.FindDatabase(MainConnectionDatabaseName)))
        request.UserName = database->GetCurrentUserID();
    for (int row = 0; row < Model->rowCount(); ++row)
        if (const QString phone = Model->Text(row, QStringLiteral("HOME_MOBILE_PHONE"));
            !phone.trimmed().isEmpty()) {
            // Both lists grow in the same step, so equal positions belong to the same member. Of
            // three rows with no number in the second, two numbers and two keys are passed on.
            request.Phones << phone.trimmed();
            request.MemberTableIds << Model->Text(row, QStringLiteral("MEMBER_TABLE_ID")).toInt();
        }
    services.NotifyBulkText(request);
}

void TGeneralMemberQueryForm::saveSettings() const
{
    QSettings s;
    // The names must equal the object names given in buildControls, because loadSettings looks the
    // ticks up by object name. A box missing from this list is not remembered.
    const std::pair<const char *, TCheckBox *> boxes[] = {
        {"StatusCB", StatusCB},
        {"TypeCB", TypeCB},
        {"DivisionCB", DivisionCB},
        {"StateCB", StateCB},
        {"ClassificationCB", ClassificationCB},
        {"LicenseTypeCB", LicenseTypeCB},
        {"RatingCB", RatingCB},
        {"EndorsementCB", EndorsementCB},
        {"PTDCB", PTDCB},
        {"PensionerCB", PensionerCB},
        {"ShippingListCB", ShippingListCB},
        {"ProCB", ProCB},
        {"BadAddressCB", BadAddressCB},
        {"PermanentCB", PermanentCB},
        {"RecentDispatchCB", RecentDispatchCB},
        {"EmployerCB", EmployerCB},
        {"VesselCB", VesselCB},
        {"LicenseUnexpiredCB", LicenseUnexpiredCB},
        {"EndorsementUnexpiredCB", EndorsementUnexpiredCB}};
    for (const auto &[name, box] : boxes)
        s.setValue(SettingsGroup + QLatin1String(name), box->Checked());
    // The look-ups are edits too, so their comma-joined codes are stored like the plain texts,
    // each under its object name.
    QList<TEdit *> texts{EmployerEdit, VesselEdit};
    for (TzbvDBLookupComboDlg *lookup : lookups())
        texts << lookup;
    for (TEdit *edit : texts)
        s.setValue(SettingsGroup + edit->objectName(), edit->Text());
    s.setValue(SettingsGroup + QStringLiteral("MemberQuerySDS.IndexFieldNames"), FIndexFieldNames);
    s.setValue(SettingsGroup + QStringLiteral("PTDSpin.Tag"), PTDSpin->Tag());
    s.setValue(SettingsGroup + QStringLiteral("PTDTypeCombo.ItemIndex"), PTDTypeCombo->ItemIndex());
    s.setValue(SettingsGroup + QStringLiteral("SortLabel.Caption"), SortLabel->Caption());
}

// Puts back what saveSettings stored. It relies on the caller having set Initializing, and a
// missing key mostly leaves the control as buildControls made it.
void TGeneralMemberQueryForm::loadSettings()
{
    QSettings s;
    auto has = [&s](const QString &key) { return s.contains(SettingsGroup + key); };
    // The test for the key keeps the initial ticks, such as those of the two "Unexpired Only"
    // boxes, until a value is stored. On a first run the status and type filters are switched on
    // as well.
    for (TCheckBox *box : findChildren<TCheckBox *>())
        if (has(box->objectName()))
            box->SetChecked(s.value(SettingsGroup + box->objectName()).toBool());
        else if (box == StatusCB || box == TypeCB)
            box->SetChecked(true);
    for (TEdit *edit : findChildren<TEdit *>())
        if (has(edit->objectName()))
            edit->SetText(s.value(SettingsGroup + edit->objectName()).toString());
    FIndexFieldNames =
        s.value(SettingsGroup + QStringLiteral("MemberQuerySDS.IndexFieldNames")).toString();
    PTDSpin->SetTag(s.value(SettingsGroup + QStringLiteral("PTDSpin.Tag"), 0).toInt());
    // Turns the stored day number back into a date. Without a stored number this is day 0, which
    // FormCreate then replaces with its default.
    PTDSpin->SetDate(TDateTime(double(PTDSpin->Tag())));
    PTDTypeCombo->SetItemIndex(
        s.value(SettingsGroup + QStringLiteral("PTDTypeCombo.ItemIndex"), members::ptGreaterOrEqual)
            .toInt());
    // Without a stored caption the label keeps the starting text from buildControls.
    if (has(QStringLiteral("SortLabel.Caption")))
        SortLabel->SetCaption(
            s.value(SettingsGroup + QStringLiteral("SortLabel.Caption")).toString());
}

// Registers the form type and connects the member forms to the document e-mail function; call it
// once while the program starts, before those forms need either.
void InstallMemberQueryForms()
{
    RegisterFormType<TGeneralMemberQueryForm>();
    // Takes the present set of services, changes one entry and puts the whole set back, so
    // handlers installed elsewhere survive.
    TMemberFormBaseServices services = MemberFormBaseServices();
    services.ReviewDocumentEmail = [](const TMemberDocumentEmail &Email) {
        EmailDocumentFiles(Email.Files, Email.WebLinks, Email.Recipient, Email.Settings,
                           Email.Subject);
    };
    SetMemberFormBaseServices(services);
}
