/*
 * Gives two options of the options form, the default office type and the default contact position,
 * an editable combo box filled from code tables. MakeOptionControl creates the combos and
 * remembers them, and CreateOptionControls fills them afterwards. Other options keep the control
 * of the base class.
 */
#include "framework/KrqMainOption.h"

#include "data/core/zbvSQLDataSet.h"
#include "platform/ui/StdCtrls.h"

TKrqMainOptionForm::TKrqMainOptionForm(QWidget *AOwner) : TCustomYvqMainOptionForm(AOwner) {}

TKrqMainOptionForm::~TKrqMainOptionForm() = default;

QWidget *TKrqMainOptionForm::MakeOptionControl(TzbvOptionItem *item, QWidget *page)
{
    const QString name = item->objectName();
    if (name != QLatin1String("DefaultOfficeType") &&
        name != QLatin1String("DefaultContactPosition"))
        return TCustomYvqMainOptionForm::MakeOptionControl(item, page);
    auto *combo = new TComboBox(page);
    combo->SetName(name == QLatin1String("DefaultOfficeType") ? QStringLiteral("OfficeTypeCombo")
                                                              : QStringLiteral("OfficeTitleCombo"));
    // Codes come from the look-up tables; a site without them still types a code.
    combo->setEditable(true);
    (name == QLatin1String("DefaultOfficeType") ? OfficeTypeCombo : OfficeTitleCombo) = combo;
    return combo;
}

void TKrqMainOptionForm::fillCodes(TComboBox *combo, const QString &sql, const QString &codeField)
{
    // The pointer is null when the form has no such option, and there is nothing to fill.
    if (!combo)
        return;
    // The codes are gathered completely before the combo is touched, so a query that fails halfway
    // leaves its list and text as they were.
    QStringList codes;
    try {
        TzbvSQLDataSet ds;
        ds.SetDatabaseName(DatabaseName);
        ds.SQL().SetText(sql);
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            codes << ds.FieldByName(codeField)->AsString();
        ds.Close();
    } catch (const std::exception &) {
        return;
    }
    // Replacing the items may disturb the text, so it is put back; a stored code that is missing
    // from the table survives.
    const QString current = combo->Text();
    combo->SetItems(codes);
    combo->SetText(current);
}

void TKrqMainOptionForm::CreateOptionControls()
{
    // The base class comes first, as the combos have to exist before they can be filled.
    TCustomYvqMainOptionForm::CreateOptionControls();
    fillCodes(OfficeTypeCombo,
              QStringLiteral("SELECT * FROM OFFICE_TYPE\nORDER BY OFFICE_TYPE_CODE"),
              QStringLiteral("OFFICE_TYPE_CODE"));
    fillCodes(OfficeTitleCombo,
              QStringLiteral("SELECT * FROM OFFICE_TITLE\nORDER BY TITLE_POSITION_CODE"),
              QStringLiteral("TITLE_POSITION_CODE"));
}
