/*
 * Extends the base list by overriding its hooks: the field definitions, the visible columns, the
 * look-up parameters, the row copy and the displayed name. Field names tie these together, so a
 * column added to the row copy must also be defined in DefineListFields. Values come from the
 * look-up query, whose SQL derived dialogs replace in their own constructors.
 */
#include "members/lists/KrqMemberSelection.h"

#include "data/core/NoBDE.h"
#include "members/lists/core/MemberListRules.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Mask.h"

using namespace members::lists;

namespace {

// A column the current look-up SQL does not select reads as empty text instead of failing.
QString krqValue(TDataSet *DataSet, const char *Name)
{
    TField *f = DataSet->FindField(QString::fromLatin1(Name));
    return f ? f->AsString() : QString();
}

// std::all_of is true for an empty range, so empty text is ruled out first.
bool krqAllDigits(const QString &Text)
{
    return !Text.isEmpty() &&
           std::all_of(Text.begin(), Text.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

TKrqMemberSelectionDlg::TKrqMemberSelectionDlg(QWidget *AOwner) : TCustMemberSelectionDlg(AOwner)
{
    setObjectName(QStringLiteral("KrqMemberSelectionDlg"));
    SetFormStyle(fsNormal);
    SINEdit->SetPictureMask(QStringLiteral("###-##-####"));
    MemberLookupQuery->SQL().SetText(memberlists_sql::SKrqLookup);
}

void TKrqMemberSelectionDlg::DefineListFields()
{
    // The base fields come first and these are appended; AddMemberData writes to them by the same
    // names.
    TCustMemberSelectionDlg::DefineListFields();
    for (const char *name : {"MEMBER_DIVISION_CODE", "MEMBER_STATUS_CODE", "MEMBER_TYPE_CODE"})
        MemberCDS->FieldDefs().Add(QString::fromLatin1(name), ftString, 35);
    for (const char *name : {"ADDRESS_1", "ADDRESS_2", "CITY_STATE_ZIP"})
        MemberCDS->FieldDefs().Add(QString::fromLatin1(name), ftString, 50);
    MemberCDS->FieldDefs().Add(QStringLiteral("Selected"), ftString, 1);
}

QStringList TKrqMemberSelectionDlg::ListColumns() const
{
    return {QStringLiteral("MEMBER_ID\t11\tSSN"), QStringLiteral("FullName\t30\tNAME"),
            QStringLiteral("MEMBER_DIVISION_CODE\t10\tDIVISION"),
            QStringLiteral("MEMBER_STATUS_CODE\t8\tSTATUS"),
            QStringLiteral("MEMBER_TYPE_CODE\t10\tTYPE")};
}

void TKrqMemberSelectionDlg::PrepareLookupQueryParameters(const QString &ID, int MTID)
{
    // The base fills the parameters first, so the values set below are the ones that stand.
    TCustMemberSelectionDlg::PrepareLookupQueryParameters(ID, MTID);
    TParams &params = MemberLookupQuery->Params();
    TParam *id2 = params.FindParam(QStringLiteral("ThisID2"));
    if (params.Count() >= 3 && id2)
        id2->SetAsInteger(-9090);
    TParam *encrypted = params.FindParam(QStringLiteral("ThisEncryptedID"));
    if (!Importing || !encrypted || !id2)
        return;
    // An imported short number is the affiliated group's member number, not a government ID.
    const QString typed = ID.trimmed();
    // Only an import by ID text gets here with MTID 0. "12345" sets ThisID2 to 12345, while nine
    // digits or text with dashes keep the values set above. At most eight digits always fit an
    // int.
    if (MTID == 0 && typed.size() < 9 && krqAllDigits(typed)) {
        id2->SetAsInteger(typed.toInt());
        encrypted->SetAsString(QStringLiteral("xoxoxo"));
    }
}

void TKrqMemberSelectionDlg::AddMemberData(TDataSet *Source)
{
    TCustMemberSelectionDlg::AddMemberData(Source);
    for (const char *name : {"MEMBER_DIVISION_CODE", "MEMBER_STATUS_CODE", "MEMBER_TYPE_CODE",
                             "ADDRESS_1", "ADDRESS_2"})
        MemberCDS->FieldByName(QString::fromLatin1(name))->SetAsString(krqValue(Source, name));
    // City, state and postal code are joined by single spaces, as in "Salem OR 97301"; an empty
    // part still leaves its space.
    MemberCDS->FieldByName(QStringLiteral("CITY_STATE_ZIP"))
        ->SetAsString(krqValue(Source, "CITY") + QLatin1Char(' ') + krqValue(Source, "STATE") +
                      QLatin1Char(' ') + krqValue(Source, "POSTAL_CODE"));
    MemberCDS->FieldByName(QStringLiteral("Selected"))->SetAsString(QStringLiteral("T"));
}

QString TKrqMemberSelectionDlg::LookedUpName(TDataSet *Source) const
{
    // A blank MI is left out, so the name reads "Ann Lee" and not "Ann  Lee" with two spaces.
    QStringList parts{krqValue(Source, "FIRST_NAME")};
    if (!krqValue(Source, "MI").trimmed().isEmpty())
        parts << krqValue(Source, "MI");
    parts << krqValue(Source, "LAST_NAME");
    return parts.join(QLatin1Char(' '));
}
