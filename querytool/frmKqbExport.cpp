/*
 * Asks the user for the file name, format and options of an export and passes the answers to the
 * code that writes it. RunExportDialog creates the main form, gives it the target through SetUp,
 * shows it modally and reads its fields only after OK. The options form is a second modal dialog
 * that starts from the main form's current choices and gives them back on OK. Choosing a format
 * resets those choices, so they belong to the format selected last. InstallExportDialog registers
 * the whole sequence as the runner for export requests.
 */
#include "querytool/frmKqbExport.h"

#include "platform/core/PromptService.h"
#include "platform/ui/FormGuard.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbUtil.h"
#include "querytool/kqbUtilUI.h"

#include <QKeyEvent>

// Builds both panels at fixed places; SetUp then decides which are shown and how tall the form is,
// so it has to run before ShowModal.
TfrmKqbOptions::TfrmKqbOptions(QWidget *AOwner) : TKzwScaledForm(AOwner)
{
    setObjectName(QStringLiteral("frmKqbOptions"));
    SetCaption(QStringLiteral("Options"));
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(330);
    SetClientHeight(196);

    panNames = new TPanel(this);
    panNames->setObjectName(QStringLiteral("panNames"));
    panNames->SetBevelOuter(bvNone);
    panNames->SetBounds(8, 8, 220, 28);
    chkNames = new TCheckBox(panNames);
    chkNames->setObjectName(QStringLiteral("chkNames"));
    chkNames->SetCaption(QStringLiteral("Include Field Names"));
    chkNames->SetBounds(4, 4, 210, 20);

    panPassword = new TPanel(this);
    panPassword->setObjectName(QStringLiteral("panPassword"));
    panPassword->SetBevelOuter(bvNone);
    panPassword->SetBounds(8, 40, 226, 148);
    lblPassword = new TLabel(panPassword);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblPassword->SetCaption(QStringLiteral("&Password"));
    lblPassword->SetBounds(4, 4, 210, 16);
    txtPassword = new TEdit(panPassword);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->SetPasswordChar(QStringLiteral("*"));
    txtPassword->SetBounds(4, 22, 210, 23);
    lblPassword->SetFocusControl(txtPassword);
    lblConfirm = new TLabel(panPassword);
    lblConfirm->setObjectName(QStringLiteral("lblConfirm"));
    lblConfirm->SetCaption(QStringLiteral("&Confirm Password"));
    lblConfirm->SetBounds(4, 50, 210, 16);
    txtConfirm = new TEdit(panPassword);
    txtConfirm->setObjectName(QStringLiteral("txtConfirm"));
    txtConfirm->SetPasswordChar(QStringLiteral("*"));
    txtConfirm->SetBounds(4, 68, 210, 23);
    lblConfirm->SetFocusControl(txtConfirm);
    lblNote = new TLabel(panPassword);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->SetAutoSize(false);
    lblNote->setWordWrap(true);
    lblNote->SetCaption(
        QStringLiteral("Passwords are not case sensitive. Passwords cannot be recovered if lost."));
    lblNote->SetBounds(4, 98, 214, 46);

    cmdOK = new TButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->SetCaption(QStringLiteral("&OK"));
    cmdOK->SetDefault(true);
    cmdOK->SetBounds(242, 8, 80, 25);
    // The button has no modal result of its own, so a failed check leaves the dialog open.
    cmdOK->OnClick = [this](TObject *) {
        if (CheckOK())
            SetModalResult(mrOk);
    };
    cmdCancel = new TButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->SetCaption(QStringLiteral("&Cancel"));
    cmdCancel->SetCancel(true);
    cmdCancel->SetModalResult(mrCancel);
    cmdCancel->SetBounds(242, 40, 80, 25);
}

void TfrmKqbOptions::SetUp(TkqbExportType type, bool withNames, const QString &password)
{
    const bool names = type == kqbExportComma || type == kqbExportTab || type == kqbExportText;
    panNames->setVisible(names);
    panPassword->setVisible(type == kqbExportZorvan);
    // The form holds only the panels it shows.
    panPassword->SetTop(names ? 40 : 8);
    // For the archive the names panel is hidden and the password panel moves to 8, giving 8 + 156
    // = 164: the panel's 148 and a margin of 8 below it. Otherwise 76 is enough for the Cancel
    // button, which ends at 40 + 25 = 65.
    SetClientHeight(type == kqbExportZorvan ? panPassword->Top() + 156 : 76);
    chkNames->SetChecked(withNames);
    txtPassword->SetText(password);
    txtConfirm->SetText(password);
}

bool TfrmKqbOptions::CheckOK()
{
    // isHidden() reports the panel's own flag as set by SetUp. isVisible() would also depend on
    // the form being on screen, and would skip the comparison on a form not yet shown.
    if (panPassword->isHidden() || ExportPasswordsMatch(txtPassword->Text(), txtConfirm->Text()))
        return true;
    MsgBox(QStringLiteral("Error: Password and Confirm Password do not match."), mtError,
           TMsgDlgButtons(mbOK));
    txtPassword->SetText(QString());
    txtConfirm->SetText(QString());
    txtPassword->setFocus();
    return false;
}

TfrmKqbExport::TfrmKqbExport(QWidget *AOwner) : TKzwScaledForm(AOwner)
{
    setObjectName(QStringLiteral("frmKqbExport"));
    SetCaption(QStringLiteral("Export"));
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetKeyPreview(true);
    SetClientWidth(420);
    SetClientHeight(140);

    lblFileName = new TLabel(this);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    lblFileName->SetCaption(QStringLiteral("File &Name"));
    lblFileName->SetBounds(8, 10, 240, 16);
    txtFileName = new TEdit(this);
    txtFileName->setObjectName(QStringLiteral("txtFileName"));
    txtFileName->SetBounds(8, 28, 282, 23);
    lblFileName->SetFocusControl(txtFileName);
    cmdBrowse = new TButton(this);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->SetCaption(QStringLiteral("..."));
    cmdBrowse->SetHint(QStringLiteral("Choose a file name"));
    cmdBrowse->SetShowHint(true);
    cmdBrowse->SetBounds(294, 27, 26, 25);
    cmdBrowse->OnClick = [this](TObject *) { BrowseFileName(); };
    lblType = new TLabel(this);
    lblType->setObjectName(QStringLiteral("lblType"));
    lblType->SetCaption(QStringLiteral("File &Type"));
    lblType->SetBounds(8, 62, 240, 16);
    cmbType = new TComboBox(this);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    cmbType->SetStyle(csDropDownList);
    cmbType->SetBounds(8, 80, 312, 23);
    lblType->SetFocusControl(cmbType);
    // activated reports the user's picks, not changes made from code, so SetUp has to call
    // ChooseFormat itself.
    connect(cmbType, &QComboBox::activated, this, [this](int index) { ChooseFormat(index); });

    // Puts the buttons in one column at x 332, with tops 32 apart; 332 + 80 leaves a margin of 8
    // in the client width of 420.
    const auto button = [this](const QString &name, const QString &caption, int top) {
        return MakeDialogButton(this, name, caption, QRect(332, top, 80, 25));
    };
    cmdOK = button(QStringLiteral("cmdOK"), QStringLiteral("&OK"), 8);
    cmdOK->SetDefault(true);
    cmdOK->OnClick = [this](TObject *) {
        if (CheckOK())
            SetModalResult(mrOk);
    };
    cmdCancel = button(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), 40);
    cmdCancel->SetCancel(true);
    cmdCancel->SetModalResult(mrCancel);
    cmdHelp = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), 72);
    cmdHelp->OnClick = [this](TObject *) { showHelp(); };
    cmdOptions = button(QStringLiteral("cmdOptions"), QStringLiteral("&Options"), 104);
    cmdOptions->OnClick = [this](TObject *) { ShowOptions(); };
}

// Keeps a plain pointer to the target, which must outlive the form's use of it. A null target is
// accepted: the format list is then asked for with a null model, and help does nothing.
void TfrmKqbExport::SetUp(IkqbExportTarget *target)
{
    Query = target;
    cmbType->SetItems(ExportFormatList(target ? target->ExportModel() : nullptr));
    cmbType->SetItemIndex(0);
    ChooseFormat(0);
}

void TfrmKqbExport::ChooseFormat(int index)
{
    // Runs for each pick, even of the format already selected, so options set earlier are dropped
    // and have to be entered again.
    optNames = true;
    optPassword.clear();
    // The range test covers an empty list, where SetUp still passes index 0; the type is then
    // unknown.
    FileType = index >= 0 && index < cmbType->count() ? ExportTypeOfFormat(cmbType->itemText(index))
                                                      : kqbExportUnknown;
    cmdOptions->setEnabled(ExportHasOptions(FileType));
}

void TfrmKqbExport::BrowseFileName()
{
    const QString caption = cmbType->currentText();
    const QString pattern = ExportFormatPattern(caption);
    // With no name typed yet, the dialog starts from the format's pattern instead.
    const QString start = IsBlank(txtFileName->Text()) ? pattern : txtFileName->Text();
    const QString chosen = Prompts().chooseSaveFile(QStringLiteral("Select File Name"), start,
                                                    caption + QStringLiteral(";;All Files (*.*)"));
    // An empty answer leaves the name in the edit as it was.
    if (!chosen.isEmpty())
        txtFileName->SetText(chosen.toLower());
}

void TfrmKqbExport::ShowOptions()
{
    auto *options = TForm::Create<TfrmKqbOptions>(this);
    const th::FormGuard guard(options);
    options->SetUp(FileType, optNames, optPassword);
    // The guard is tested after the modal loop and before the controls are read, since the form
    // may be gone by then. Any result but OK keeps the earlier choices.
    if (options->ShowModal() == mrOk && guard) {
        optNames = options->chkNames->Checked();
        optPassword = options->txtPassword->Text();
    }
}

bool TfrmKqbExport::CheckOK()
{
    // Works on a trimmed copy. fFileName is set only once the name is accepted, so a refusal keeps
    // its former value, and the focus goes back to the edit for another try.
    QString fileName = txtFileName->Text().trimmed();
    if (!AcceptExportFileName(fileName, cmbType->currentText())) {
        txtFileName->setFocus();
        return false;
    }
    fFileName = fileName;
    return true;
}

void TfrmKqbExport::showHelp()
{
    if (Query && Query->ExportModel())
        Query->ExportModel()->ShowHelp(kqbHelpQuery, 52);
}

void TfrmKqbExport::keyPressEvent(QKeyEvent *event)
{
    // F1 is handled here and not passed on; other keys go to the base form.
    if (event->key() == Qt::Key_F1) {
        showHelp();
        return;
    }
    TKzwScaledForm::keyPressEvent(event);
}

bool RunExportDialog(IkqbExportTarget &target)
{
    auto *form = TForm::Create<TfrmKqbExport>(nullptr);
    const th::FormGuard guard(form);
    form->SetUp(&target);
    // The modal result is looked at first, then the guard; past this line the form's fields can be
    // read.
    if (form->ShowModal() != mrOk || !guard)
        return false;
    // OK can be pressed while the format has no known type; nothing is written then, and the
    // caller gets the same false as for a cancel.
    if (form->FileType == kqbExportUnknown)
        return false;
    return RunChosenExport(target, form->FileName(), form->FileType, form->optNames,
                           form->optPassword);
}

void InstallExportDialog()
{
    SetExportDialogRunner([](IkqbExportTarget &target) { return RunExportDialog(target); });
}
