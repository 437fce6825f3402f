/*
 * Lets the user choose a district file and an office, then reloads that office's districts.
 * Changes to either choice pass through CheckUpdateButton, which decides whether Update can be
 * pressed. UpdateButtonClick reads the whole file into records before it looks for a database,
 * then hands them to ReloadDistricts, which reports back to a progress window through a callback.
 */
#include "online/UpdateDistrictDlg.h"

#include "controls/frmProgress.h"
#include "data/core/NoBDE.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "online/core/DistrictReload.h"
#include "platform/core/PromptService.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace {
namespace reloadmsg = districtreload_messages;
}

TUpdateDistrictDlg::TUpdateDistrictDlg(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("UpdateDistrictDlg"));
    SetCaption(QStringLiteral("Update District Tables"));
    resize(420, 250);

    Label1 = new TLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->SetCaption(QStringLiteral("Update File"));
    Label1->SetBounds(12, 10, 200, 16);
    FileEdit = new TEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    FileEdit->SetBounds(12, 28, 300, 24);
    BrowseButton = new TButton(this);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    BrowseButton->SetCaption(QStringLiteral("Browse"));
    BrowseButton->SetBounds(320, 27, 88, 26);

    UpdateTypeRadioGroup = new TRadioGroup(this);
    UpdateTypeRadioGroup->setObjectName(QStringLiteral("UpdateTypeRadioGroup"));
    UpdateTypeRadioGroup->SetCaption(QStringLiteral("Update Type:"));
    // The order matters: UpdateButtonClick uses the item's index to pick from
    // online::DistrictUpdateTypes(), so the two lists must be changed together.
    UpdateTypeRadioGroup->SetItems(
        {QStringLiteral("Congressional Districts"), QStringLiteral("State House Districts"),
         QStringLiteral("State Senate Districts"), QStringLiteral("Counties/FIPS")});
    UpdateTypeRadioGroup->SetBounds(12, 62, 300, 126);
    // Nothing is preselected, so the user has to name the office before Update becomes available.
    UpdateTypeRadioGroup->SetItemIndex(-1);

    ClearCheckBox = new TCheckBox(this);
    ClearCheckBox->setObjectName(QStringLiteral("ClearCheckBox"));
    ClearCheckBox->SetCaption(QStringLiteral("Clear old records"));
    ClearCheckBox->SetBounds(12, 196, 200, 20);
    // Clearing is the default; unticking it passes false to ReloadDistricts.
    ClearCheckBox->SetChecked(true);

    UpdateButton = new TBitBtn(this);
    UpdateButton->setObjectName(QStringLiteral("UpdateButton"));
    UpdateButton->SetCaption(QStringLiteral("Update"));
    UpdateButton->SetDefault(true);
    UpdateButton->SetBounds(320, 70, 88, 28);
    UpdateButton->setEnabled(false);
    CancelButton = new TBitBtn(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetKind(bkCancel);
    CancelButton->SetBounds(320, 106, 88, 28);
    CloseButton = new TBitBtn(this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->SetKind(bkClose);
    CloseButton->SetBounds(320, 142, 88, 28);

    FileEdit->OnChange = [this](TObject *) { CheckUpdateButton(); };
    UpdateTypeRadioGroup->OnClick = [this](TObject *) { CheckUpdateButton(); };
    BrowseButton->OnClick = [this](TObject *Sender) { BrowseButtonClick(Sender); };
    UpdateButton->OnClick = [this](TObject *Sender) { UpdateButtonClick(Sender); };
}

void TUpdateDistrictDlg::FormShow()
{
    TScaledForm::FormShow();
    // The option is looked up only if it exists; otherwise Browse gets an empty starting
    // directory.
    if (OptionExists(QStringLiteral("ImportExportDirectory")))
        m_initialDir = GlobalOptionByName(QStringLiteral("ImportExportDirectory"))->AsString();
}

void TUpdateDistrictDlg::CheckUpdateButton()
{
    // Only the presence of a name is tested here, not whether the file exists. A typed name that
    // is wrong shows up when UpdateButtonClick reads the file.
    UpdateButton->setEnabled(!FileEdit->Text().isEmpty() && UpdateTypeRadioGroup->ItemIndex() >= 0);
}

void TUpdateDistrictDlg::BrowseButtonClick(TObject *)
{
    TOpenDialog dialog;
    dialog.SetTitle(QStringLiteral("Choose update file"));
    dialog.SetFilter(QStringLiteral("dBase Files (*.dbf)|*.dbf|Text Files (*.txt)|*.txt|Comma "
                                    "delimited files (*.csv)|*.csv|All Files (*.*)|*.*"));
    // Filters count from 1, so 3 preselects the comma delimited files.
    dialog.SetFilterIndex(3);
    dialog.SetInitialDir(m_initialDir);
    dialog.SetOptions(ofHideReadOnly | ofFileMustExist);
    // Cancelling leaves the file name already entered as it was.
    if (dialog.Execute())
        FileEdit->SetText(dialog.FileName());
}

void TUpdateDistrictDlg::UpdateButtonClick(TObject *)
{
    const int index = UpdateTypeRadioGroup->ItemIndex();
    // ItemIndex is -1 while nothing is chosen; cast to size_t that would be a huge index, and at()
    // would throw.
    if (index < 0)
        return;
    // Index 1, "State House Districts", takes the second entry. Its Width goes to the file reader
    // and its Office to the reload.
    const online::TDistrictUpdateType type = online::DistrictUpdateTypes().at(size_t(index));
    const QString fileName = FileEdit->Text();
    // Reading comes first, so an exception here leaves the table untouched and the dialog open.
    const std::vector<online::TDistrictRecord> records =
        online::ReadDistrictFile(fileName, type.Width);
    // A text file's reload ends the dialog; a dBase file's leaves it open for the next file.
    if (online::UpdateFileTypeOf(fileName) == online::uftCSV)
        SetModalResult(mrOk);

    // A connection set by the caller wins over the main database.
    TSQLConnection *db = Database ? Database : Session.FindDatabase(framework::MainDatabaseName);
    if (!db)
        throw Exception(QStringLiteral("No database for ") + framework::MainDatabaseName);
    const TWaitCursor wait;
    // Cursor and progress window are locals, so both go away even when the reload throws.
    TfrmProgress progress(this);
    progress.SetCaption(QStringLiteral("Update District Tables"));
    progress.SetMax(100);
    progress.show();
    // The callback holds a reference to the local progress window, so it must not be kept beyond
    // this call. Positions are on the scale of 100 set above.
    online::ReloadDistricts(*db, records, type.Office, ClearCheckBox->Checked(),
                            [&progress](const QString &caption, int position) {
                                progress.SetComment(caption);
                                progress.SetPosition(position);
                                // Lets the progress window repaint during the reload while holding
                                // back clicks and keys, so the user cannot press Update a second
                                // time or close the dialog midway.
                                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                            });
    progress.hide();
    // Reached only when the reload did not throw.
    ShowMessage(reloadmsg::SComplete);
}

void InstallUpdateDistrictDlg()
{
    RegisterFormType<TUpdateDistrictDlg>();
}
