/*
 * Writes the listed members to a CSV file, looking each one up again by key instead of using the
 * columns held in the list. The look-up is the inherited query with this dialog's own SQL, so
 * adding a member and exporting it use the same statement. The text is built in memory and reaches
 * the target file only when the save is committed.
 */
#include "members/lists/MemberExportUtility.h"

#include "data/core/NoBDE.h"
#include "framework/core/SearchTerms.h"
#include "members/lists/core/MemberListRules.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

#include <QSaveFile>

using namespace members::lists;
namespace tmsg = members::lists::membertools_messages;

namespace {

// A column absent from the look-up gives an empty CSV value, and the row is still written.
QString exportValue(TDataSet *DataSet, const char *Name)
{
    TField *f = DataSet->FindField(QString::fromLatin1(Name));
    return f ? f->AsString() : QString();
}

} // namespace

// The SQL set here replaces the one from the base constructor, which also made the button row that
// ExportButton joins.
TCreateMemberExportForm::TCreateMemberExportForm(QWidget *AOwner) : TKrqMemberSelectionDlg(AOwner)
{
    setObjectName(QStringLiteral("CreateMemberExportForm"));
    SetCaption(tmsg::SExportCaption);
    MemberLookupQuery->SQL().SetText(memberlists_sql::SExportLookup);
    ExportButton = new TButton(AddButton->parentWidget());
    ExportButton->setObjectName(QStringLiteral("ExportButton"));
    ExportButton->SetCaption(QStringLiteral("Export"));
    ExportButton->SetBounds(488, 40, 75, 25);
    ExportButton->OnClick = [this](TObject *s) { ExportButtonClick(s); };
}

void TCreateMemberExportForm::ExportButtonClick(TObject *)
{
    const QString file = Prompts().chooseSaveFile(
        tmsg::SExportSaveCaption, tmsg::SExportDefaultName, QStringLiteral("CSV files (*.csv)"));
    // An empty name means no file was chosen, and nothing is written.
    if (!file.isEmpty())
        ExportToFile(file);
}

bool TCreateMemberExportForm::ExportToFile(const QString &FileName)
{
    // QSaveFile writes to a temporary file and replaces the target on commit. Leaving early, or by
    // an exception from a look-up, keeps an existing file as it was.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) {
        ShowMessage(memberselection_messages::SOpenError);
        return false;
    }
    QString out = SAddressExportHeader + QStringLiteral("\r\n");
    // Both flags are read once, so every row follows the same ID rule.
    const bool encrypted = EncryptedMode();
    const bool fullId = MainWindowFullSSNAuthorized();
    for (int key : ListedKeys()) {
        RefreshLookupQuery(QString(), key);
        // A key that no longer yields exactly one member gets no line; an empty list gives a file
        // with the header alone.
        if (!MemberLookedUp())
            continue;
        TAddressExportRow row;
        row.Id = AddressExportId(exportValue(MemberLookupQuery, "MEMBER_ID"),
                                 exportValue(MemberLookupQuery, "E_MEMBER_ID"), encrypted, fullId);
        row.FirstName = exportValue(MemberLookupQuery, "FIRST_NAME_MIXED");
        row.MI = exportValue(MemberLookupQuery, "MI");
        row.LastName = exportValue(MemberLookupQuery, "LAST_NAME_MIXED");
        row.Suffix = exportValue(MemberLookupQuery, "NAME_SUFFIX_MIXED");
        row.Gender = exportValue(MemberLookupQuery, "GENDER");
        row.GenderDescription = exportValue(MemberLookupQuery, "GENDER_DESCRIPTION");
        row.Address1 = exportValue(MemberLookupQuery, "ADDRESS_1_MIXED");
        row.Address2 = exportValue(MemberLookupQuery, "ADDRESS_2_MIXED");
        row.City = exportValue(MemberLookupQuery, "CITY_MIXED");
        row.State = exportValue(MemberLookupQuery, "STATE");
        row.PostalCode = exportValue(MemberLookupQuery, "POSTAL_CODE");
        row.Country = exportValue(MemberLookupQuery, "COUNTRY");
        // Only the exact text "T" marks a bad address; an empty or missing value counts as false.
        row.BadAddress = exportValue(MemberLookupQuery, "BAD_ADDRESS") == QLatin1String("T");
        out += AddressExportLine(row) + QStringLiteral("\r\n");
    }
    file.write(out.toUtf8());
    // A failed write also makes commit return false, so this one test covers both steps.
    if (!file.commit()) {
        ShowMessage(memberselection_messages::SOpenError);
        return false;
    }
    ShowMessage(tmsg::SExportComplete);
    return true;
}
