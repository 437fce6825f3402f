/*
 * Lists the automatic verification processes, runs the selected one, and edits their settings. A
 * run reads its definition from the database, sets up an address corrector and an AutoVerifyRun
 * from the global options, lets BeforeRun adjust the result, and then runs under a wait cursor.
 * The choice form also hooks its edit dataset, so that avApplyPostRules adjusts the option flags
 * before a record is posted. The editor only enables and disables check boxes, according to the
 * target, the ticks and two global options.
 */
#include "processes/AutoVerifyChoice.h"

#include "controls/core/zbvCryptoUtil.h"
#include "controls/zbvDBListView.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "processes/DefinitionList.h"
#include "processes/ProcessConnection.h"

#include <QApplication>
#include <QScopeGuard>
#include <QUrl>

using choiceparts::named;

namespace {

// A missing option gives an empty string, which avOptionOn treats as off and VerifyTBClick treats
// as no passphrase.
QString avOption(const char *name)
{
    const QString option = QLatin1String(name);
    return OptionExists(option) ? GlobalOptionByName(option)->AsString() : QString();
}

// T, TRUE and 1 count as on, whatever their case or surrounding blanks: " true " becomes TRUE and
// is on. Other text, such as Y or YES, is off.
bool avOptionOn(const char *name)
{
    const QString v = avOption(name).trimmed().toUpper();
    return v == QLatin1String("T") || v == QLatin1String("TRUE") || v == QLatin1String("1");
}

/// The post rules on the edit dataset's fields.
void avApplyPostRules(TDataSet *ds)
{
    // Only a capital T counts as set here, unlike the looser test for global options. It is the
    // letter the editor's check boxes store.
    const auto flag = [ds](const char *name) {
        return ds->FieldByName(QLatin1String(name))->AsString().trimmed() == QLatin1String("T");
    };
    // The rules work on a plain definition, so the fields are copied into one, adjusted, and
    // copied back.
    processes::AutoVerifyDefinition d;
    d.TargetType = ds->FieldByName(QStringLiteral("TARGET_TYPE"))->AsString().trimmed();
    d.VerifyAddress = flag("VERIFY_ADDRESS");
    d.NameOption = flag("NAME_OPTION");
    d.AddressOption = flag("ADDRESS_OPTION");
    d.ZipOption = flag("ZIP_OPTION");
    d.StandardizeOption = flag("STANDARDIZE_OPTION");
    d.VerifyDistrict = flag("VERIFY_DISTRICT");
    d.CongOption = flag("CONG_OPTION");
    d.StateLegOption = flag("STATE_LEG_OPTION");
    d.FipsOption = flag("FIPS_OPTION");
    // The target and the two main switches, VERIFY_ADDRESS and VERIFY_DISTRICT, are only input:
    // they are not written back below. The seven detail options are written back whether or not
    // they changed, as T or F.
    processes::ApplyAutoVerifyPostRules(d);
    const auto set = [ds](const char *name, bool v) {
        ds->FieldByName(QLatin1String(name))
            ->SetAsString(v ? QStringLiteral("T") : QStringLiteral("F"));
    };
    set("NAME_OPTION", d.NameOption);
    set("ADDRESS_OPTION", d.AddressOption);
    set("ZIP_OPTION", d.ZipOption);
    set("STANDARDIZE_OPTION", d.StandardizeOption);
    set("CONG_OPTION", d.CongOption);
    set("STATE_LEG_OPTION", d.StateLegOption);
    set("FIPS_OPTION", d.FipsOption);
}

} // namespace

TCustomAutoVerifyChoiceForm::TCustomAutoVerifyChoiceForm(QWidget *AOwner)
    : TListChoiceEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Automatic Verification"));
    // The class name at the end must match the editor registered in InstallAutoVerifyForms.
    const processes::DefinitionList list = processes::SetupDefinitionList(
        *this, "AutoVerifyLookupSDS", QStringLiteral("AUTO_VERIFY"),
        QStringLiteral("AUTO_VERIFY_CODE"),
        {QStringLiteral("Description"), QStringLiteral("Target_Type"),
         QStringLiteral("Next_Verify_Date"), QStringLiteral("Verify_Address"),
         QStringLiteral("Verify_District")},
        QStringLiteral("Verification"), QStringLiteral("TAutoVerifyEditForm"));
    AutoVerifyLookupSDS = list.View;
    EditDataSet = list.Edit;
    // The rules hang on the dataset rather than on the editor form, so they apply to a post
    // through this dataset wherever it starts. The field values are still changeable at this point
    // and are saved with the record.
    EditDataSet->BeforePost = [](TDataSet *ds) { avApplyPostRules(ds); };
    VerifyTB = processes::AddRunButton(*this, "VerifyTB", QStringLiteral("Verify"),
                                       QStringLiteral("Verify address in a table"),
                                       [this] { VerifyTBClick(); });
}

// A code that SetSelection cannot select starts no run; otherwise this takes the same path as the
// button.
void TCustomAutoVerifyChoiceForm::run(const QString &code)
{
    if (SetSelection(code))
        VerifyTBClick();
}

void TCustomAutoVerifyChoiceForm::VerifyTBClick()
{
    TListItem *item = DBListViewer->Selected();
    if (!item)
        return;
    fb::Attachment &db = processes::UpdateConnection()->Attachment();
    // The run is given a reference to the corrector, so the corrector is declared first and
    // outlives it.
    std::unique_ptr<framework::IAddressCorrector> corrector = framework::CreateAddressCorrector();
    corrector->SetUseGoogleAPI(avOptionOn("VerifyWithGoogleAPI"));
    // The definition is read by its code from the update connection, not from the columns shown in
    // the list. The caption is trimmed before it serves as the key.
    processes::AutoVerifyRun verify(db, *corrector,
                                    processes::ReadAutoVerify(db, item->Caption().trimmed()));
    // The option holds the passphrase in encrypted form. It is decrypted only if there is one;
    // otherwise the run keeps its own initial value.
    const QString passphrase = avOption("EndiciaPassphrase");
    if (!passphrase.isEmpty())
        verify.EndiciaPassphrase = Decrypt(passphrase);
    // This service is an optional callback. If it is set, it is asked once and the answer is kept
    // for the whole run; if not, the run's initial value stays.
    if (const auto &county = framework::GetMemberStyleMainServices().UseCountyLookupFromZip)
        verify.UseCountyLookupFromZip = county();
    verify.LogFolder = LogFolder;
    // If no program can open the report, the user gets a message and the callback returns
    // normally, so this does not end the run.
    verify.OpenReport = [](const QString &path) {
        if (!HandToDesktop(path))
            MessageDlg(genutil_files_messages::SNoProgramOpened.arg(path), mtError, mbOK);
    };
    // The hook comes after all the settings above, so it can override them, and before the wait
    // cursor appears.
    if (BeforeRun)
        BeforeRun(verify);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors are stacked, so each one set needs one restore. The guard does this on a
    // normal return and when Run throws; it needs a name, as an unnamed one would restore the
    // cursor at once.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    verify.Run();
}

TCustomAutoVerifyEditForm::TCustomAutoVerifyEditForm(QWidget *AOwner) : TProcessEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Edit Verification Process"));
    resize(680, 600);
    // The label is returned so that the caller can link it to its control.
    const auto label = [this](const QString &text, int left, int top, int width) {
        auto *l = new TLabel(BasicSheet);
        l->SetCaption(text);
        l->SetBounds(left, top, width, 18);
        return l;
    };
    // Capturing by reference gives access to the label lambda above. That holds only while the
    // constructor runs, so this lambda must not be kept in an event handler.
    const auto edit = [&](const char *name, const char *field, const QString &caption, int left,
                          int width) {
        auto *c = named<TDBEdit>(BasicSheet, name);
        c->SetDataSource(DetailEditSource);
        c->SetDataField(QLatin1String(field));
        c->SetBounds(left, 26, width, 23);
        label(caption, left, 8, width)->SetFocusControl(c);
        return c;
    };
    CodeEdit = edit("CodeEdit", "AUTO_VERIFY_CODE", QStringLiteral("Code"), 8, 120);
    DescriptionEdit =
        edit("DescriptionEdit", "DESCRIPTION", QStringLiteral("Description"), 136, 260);
    TargetCombo = named<TDBComboBox>(BasicSheet, "TargetCombo");
    TargetCombo->SetDataSource(DetailEditSource);
    TargetCombo->SetDataField(QStringLiteral("TARGET_TYPE"));
    TargetCombo->SetStyle(csDropDownList);
    // The text before the tab is shown and the letter after it is stored: "Employer" is saved as
    // E. UpdateControls compares against M and C, so changing those letters here means changing
    // them there too.
    TargetCombo->SetItems({QStringLiteral("Member Current Residence\tM"),
                           QStringLiteral("Member Mailing\tA"), QStringLiteral("Employer\tE"),
                           QStringLiteral("Directory\tD"),
                           QStringLiteral("Member from current company info\tC"),
                           QStringLiteral("Member from previous company info\tO"),
                           QStringLiteral("Member from previous union info\tU")});
    TargetCombo->SetMapList(true);
    TargetCombo->SetBounds(404, 26, 250, 23);
    label(QStringLiteral("Target"), 404, 8, 120)->SetFocusControl(TargetCombo);
    // Each check box stores T or F, the letters avApplyPostRules reads and writes. A click on any
    // of them recomputes which boxes are available, and its handler captures only the form because
    // it outlives the constructor.
    const auto check = [this](const char *name, const char *field, const QString &caption, int left,
                              int top) {
        auto *c = named<TDBCheckBox>(BasicSheet, name);
        c->SetCaption(caption);
        c->SetDataSource(DetailEditSource);
        c->SetDataField(QLatin1String(field));
        c->SetValueChecked(QStringLiteral("T"));
        c->SetValueUnchecked(QStringLiteral("F"));
        c->SetBounds(left, top, 140, 20);
        c->OnClick = [this](TObject *) { UpdateControls(); };
        return c;
    };
    VerifyAddressCheck =
        check("VerifyAddressCheck", "VERIFY_ADDRESS", QStringLiteral("Verify Address?"), 8, 60);
    // The four address options sit 16 pixels further in than the box they depend on; the district
    // options below are set in from theirs in the same way.
    NameCheck = check("NameCheck", "NAME_OPTION", QStringLiteral("Name"), 24, 84);
    AddressCheck = check("AddressCheck", "ADDRESS_OPTION", QStringLiteral("Address"), 24, 106);
    ZipCheck = check("ZipCheck", "ZIP_OPTION", QStringLiteral("Zip"), 24, 128);
    StandardizeCheck =
        check("StandardizeCheck", "STANDARDIZE_OPTION", QStringLiteral("Standardize"), 24, 150);
    VerifyDistrictCheck = check("VerifyDistrictCheck", "VERIFY_DISTRICT",
                                QStringLiteral("Verify District?"), 240, 60);
    CongCheck = check("CongCheck", "CONG_OPTION", QStringLiteral("Cong District"), 256, 84);
    LegCheck = check("LegCheck", "STATE_LEG_OPTION", QStringLiteral("Leg District"), 256, 106);
    FIPSCheck = check("FIPSCheck", "FIPS_OPTION", QStringLiteral("FIPS/County"), 256, 128);
    PrecinctCheck = check("PrecinctCheck", "PRECINCT_OPTION", QStringLiteral("Precinct"), 256, 150);
    // The target decides which district options make sense, so a change of it also recomputes the
    // enabled states.
    TargetCombo->OnChange = [this](TObject *) { UpdateControls(); };
    QueryGroup->SetVisible(true);
    QueryGroup->SetBounds(8, 180, 640, 260);
    ReminderGroup->SetBounds(8, 448, 640, 112);
    QueryFileEdit->SetDataSource(DetailEditSource);
    QueryFileEdit->SetDataField(QStringLiteral("QUERY_FILE"));
    CustomQueryMemo->SetDataSource(DetailEditSource);
    CustomQueryMemo->SetDataField(QStringLiteral("SELECT_QUERY"));
    // The inherited reminder date is stored in NEXT_VERIFY_DATE for this kind of process.
    NextReminderDatePicker->SetDataField(QStringLiteral("NEXT_VERIFY_DATE"));
}

// Only the enabled states are set here; the ticks stay as they are. Without an open dataset the
// target is empty, which counts as neither M nor C.
void TCustomAutoVerifyEditForm::UpdateControls()
{
    TDataSet *ds = DetailEditSource->DataSet();
    const QString target =
        ds && ds->Active() ? ds->FieldByName(QStringLiteral("TARGET_TYPE"))->AsString().trimmed()
                           : QString();
    const bool member = target == QLatin1String("M");
    VerifyAddressCheck->setEnabled(avOptionOn("BatchAddressEnabled"));
    const bool address = VerifyAddressCheck->Checked();
    // The address details follow the tick of the main box.
    for (TDBCheckBox *c : {NameCheck, AddressCheck, ZipCheck, StandardizeCheck})
        c->setEnabled(address);
    VerifyDistrictCheck->setEnabled(avOptionOn("BatchDivisionEnabled") &&
                                    target != QLatin1String("C"));
    // The target is tested again because a disabled box can still be ticked. With the district box
    // ticked, target M enables all four details, E enables only FIPS/County, and C enables none.
    const bool district = VerifyDistrictCheck->Checked() && target != QLatin1String("C");
    FIPSCheck->setEnabled(district);
    for (TDBCheckBox *c : {CongCheck, LegCheck, PrecinctCheck})
        c->setEnabled(district && member);
}

// The dataset is attached before the base class shows the form, and only if none is set.
// UpdateControls comes last because it reads the target from that dataset and the ticks from the
// bound boxes.
void TCustomAutoVerifyEditForm::FormShow(TObject *Sender)
{
    if (!DetailEditSource->DataSet()) {
        if (auto *list = qobject_cast<TzbvDBListView *>(parent()))
            DetailEditSource->SetDataSet(list->EditDataSet());
    }
    TProcessEntryForm::FormShow(Sender);
    UpdateControls();
}

// Makes both windows available by class name; the choice form refers to its editor only as the
// text TAutoVerifyEditForm.
void InstallAutoVerifyForms()
{
    RegisterFormType<TAutoVerifyChoiceForm>();
    RegisterFormType<TAutoVerifyEditForm>();
}
