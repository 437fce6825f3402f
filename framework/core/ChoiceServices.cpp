/*
 * Gives the choice forms what they need without widgets: message texts, rights, search keys, and
 * the roster's sort order and addresses. Rights run from DataSetIsReadOnly through the insert and
 * delete checks into ListChoiceRights, which can only take rights away. Apart from these
 * argument-driven functions there is one shared state, a process-wide ChoiceServices object:
 * subsystems place their calls in it through the setters, and the forms fetch them through
 * GetChoiceServices.
 */
#include "framework/core/ChoiceServices.h"

#include "data/core/zbvClientDataSet.h"
#include "data/core/zbvSQLClause.h"
#include "data/core/zbvSQLDataSet.h"
#include "platform/core/Exception.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

#include <QRegularExpression>

namespace framework {

using namespace choice_messages;

QString ListChoiceInfoText(const QString &Description)
{
    return QStringLiteral("(To create a new ") + Description +
           QStringLiteral(", right-click or click Edit. ") +
           QStringLiteral("To edit or use an item, double-click on it.)");
}

QString NoItemsLabelText(const QString &Description)
{
    return QStringLiteral("You have not created a ") + Description + QStringLiteral(".");
}

QString NoItemsButtonText(const QString &Description)
{
    return QStringLiteral("Click here to create a ") + Description + QStringLiteral(".");
}

QString NoItemsOfferText(const QString &Description)
{
    return QStringLiteral("There are no ") + Description + QStringLiteral(" items.") +
           QStringLiteral(" Would you like to set up a new one?");
}

QString ChoiceMenuCaption(const QString &Word, const QString &Description)
{
    return Word + QLatin1Char(' ') + Description;
}

// ---------------------------------------------------------------------------------------------
// Rights

bool DataSetIsReadOnly(const TDataSet *DataSet)
{
    // A null dataset does not count as read-only, so the insert and delete checks test for null
    // themselves before they refuse it.
    if (!DataSet)
        return false;
    if (const auto *sds = qobject_cast<const TzbvCustomSQLDataset *>(DataSet))
        return sds->ReadOnly();
    // Looked up by name at run time; a dataset without such a property gives an invalid QVariant
    // and counts as writable.
    const QVariant readOnly = DataSet->property("ReadOnly");
    return readOnly.isValid() && readOnly.toBool();
}

bool DataSetAllowsInsert(const TDataSet *DataSet)
{
    if (!DataSet || DataSetIsReadOnly(DataSet))
        return false;
    const auto *sds = qobject_cast<const TzbvCustomSQLDataset *>(DataSet);
    // A dataset of another class has no AllowInserts to ask, so being writable is enough.
    return !sds || sds->AllowInserts();
}

bool DataSetAllowsDelete(const TDataSet *DataSet)
{
    if (!DataSet || DataSetIsReadOnly(DataSet))
        return false;
    const auto *sds = qobject_cast<const TzbvCustomSQLDataset *>(DataSet);
    return !sds || sds->AllowDeletes();
}

TChoiceRights ListChoiceRights(const TChoiceRights &Allowed, const TDataSet *EditDataSet)
{
    // Null means no restriction here, while the two checks below would refuse it; hence the early
    // return.
    if (!EditDataSet)
        return Allowed;
    TChoiceRights rights = Allowed;
    // Edit is carried over untouched: with all three allowed, a read-only dataset leaves Edit true
    // and Insert and Delete false.
    rights.Insert = Allowed.Insert && DataSetAllowsInsert(EditDataSet);
    rights.Delete = Allowed.Delete && DataSetAllowsDelete(EditDataSet);
    return rights;
}

// ---------------------------------------------------------------------------------------------
// Navigation requests

bool ChoiceActionOpens(const QString &Action)
{
    return Action.compare(QLatin1String("OPEN"), Qt::CaseInsensitive) == 0;
}

QString ChoiceSearchKey(const QString &Action, const TStrings *ValueList, bool &Ok)
{
    Ok = Action.compare(QLatin1String("SEARCH"), Qt::CaseInsensitive) == 0 ||
         ChoiceActionOpens(Action);
    if (!Ok)
        return QString();
    QString key;
    if (ValueList && ValueList->Count() > 0) {
        const QString &line = ValueList->Strings(0);
        // Only the first "=" splits the line, so "ID=12=3" gives the key "12=3"; a line without
        // one leaves the key empty.
        const int at = line.indexOf(QLatin1Char('='));
        if (at >= 0)
            key = line.mid(at + 1);
    }
    // Reached with a null or empty list, a line without "=", or nothing after it. Ok is already
    // true by then, so the failure shows only as the exception.
    if (key.isEmpty())
        throw Exception(SMissingSearchField);
    return key;
}

// ---------------------------------------------------------------------------------------------
// Roster

void AdjustRosterSearchOrder(TStringList &SQL)
{
    TzbvSQLParser parser;
    parser.SetSQL(SQL);
    parser.Parse();
    const QString order = parser.OrderBy().Text();
    const auto hasWord = [&order](const char *word) {
        // The word boundaries let LAST_NAME match in MEMBER.LAST_NAME, as a dot is no word
        // character, but not in MAIDEN_LAST_NAME, where the underscore is one.
        return order.contains(
            QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(word)),
                               QRegularExpression::CaseInsensitiveOption));
    };
    if (parser.OrderBy().IsEmpty()) {
        parser.SetOrderBy({SRosterOrderBy});
    } else if (hasWord("LAST_NAME") && !hasWord("FIRST_NAME")) {
        // Added to the last line, the first name becomes the final sort key: "MEMBER.LAST_NAME
        // DESC" turns into "MEMBER.LAST_NAME DESC,MEMBER.FIRST_NAME". last() needs a non-empty
        // list, which the IsEmpty branch above ensures.
        QStringList lines = parser.OrderBy().toQStringList();
        lines.last() += SRosterFirstNameKey;
        parser.SetOrderBy(lines);
    } else {
        // Leaving before the Assign keeps the caller's text exactly as given, without reassembly.
        return;
    }
    SQL.Assign(parser.Assemble());
}

QStringList CollectRosterAddresses(TDataSet *DataSet, const QString &FieldName)
{
    QStringList addresses;
    if (!DataSet || !DataSet->Active())
        return addresses;
    TField *field = DataSet->FindField(FieldName);
    if (!field)
        return addresses;
    DataSet->DisableControls();
    // The guard also runs when the walk throws; otherwise the controls would stay disabled. First
    // comes before EnableControls, so attached controls are switched on at the final position.
    const th::ScopeGuard restore([DataSet] {
        DataSet->First();
        DataSet->EnableControls();
    });
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
        // Trimming drops values made only of blanks. Duplicates stay, so an address shared by two
        // rows is listed twice.
        const QString address = field->AsString().trimmed();
        if (!address.isEmpty())
            addresses << address;
    }
    return addresses;
}

QString RosterEmailErrorText(const QString &Address, const QString &Message, const QString &Status,
                             const QString &Name)
{
    return QStringLiteral("E-mail error: ") + Message + QStringLiteral("\r\n") +
           QStringLiteral("Status: ") + Status + QStringLiteral("\r\n") +
           QStringLiteral("Sent to address: ") + Address + QStringLiteral("\r\n") +
           QStringLiteral("Recipient Name: ") + Name;
}

// ---------------------------------------------------------------------------------------------
// Process

bool ReminderFrequencyVisible(const QString &Method)
{
    // The match is exact, so a lower-case "r" gives false.
    return Method == QLatin1String("R") || Method == QLatin1String("A");
}

// ---------------------------------------------------------------------------------------------
// Services of later subsystems

namespace {

ChoiceServices &services()
{
    // Created on first use with both calls empty, so subsystems may register in any order.
    static ChoiceServices instance;
    return instance;
}

} // namespace

void SetChoiceServices(ChoiceServices Services)
{
    // Replaces both calls at once: an empty member wipes out a call registered earlier, which the
    // single setters below avoid.
    services() = std::move(Services);
}

const ChoiceServices &GetChoiceServices()
{
    // This refers to the live object, so a caller that keeps the reference also sees later
    // registrations.
    return services();
}

void SetChoiceSendEmail(decltype(ChoiceServices::SendEmail) SendEmail)
{
    services().SendEmail = std::move(SendEmail);
}

void SetChoiceGetMemberRecord(decltype(ChoiceServices::GetMemberRecord) GetMemberRecord)
{
    services().GetMemberRecord = std::move(GetMemberRecord);
}

} // namespace framework
