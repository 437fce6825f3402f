#include "shell/FrameCommands.h"
#include "shell/UsersPasswords.h"

#include "controls/DPIUtil.h"
#include "data/core/DMLookup.h"
#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/GenutilFieldInfo.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/HarborneUtil.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/PrinterRouting.h"
#include "framework/zbvOptions.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Spin.h"
#include "shell/CustMAIN.h"
#include "shell/core/FrameCommandRules.h"
#include "shell/core/HelpViewerService.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QUrl>
#include <optional>

/// Each holds its dialog while it is open.
QPointer<TForm> RoleChangeDlg;
QPointer<TForm> FBManagerForm;
QPointer<TForm> MenuEditForm;
QPointer<TForm> TaxForm;

namespace {
TTaxSummaryRunner &taxSummaryRunner()
{
    static TTaxSummaryRunner runner;
    return runner;
}
} // namespace

void SetTaxSummaryRunner(TTaxSummaryRunner Runner)
{
    taxSummaryRunner() = std::move(Runner);
}

namespace {

TFrameCommandServices defaultFrameServices;
TFrameCommandServices *currentFrameServices = &defaultFrameServices;

void commandFeatureNotEnabled()
{
    ShowMessage(custmain::SFeatureNotEnabled);
}

/// Creates the registered form class by name (owner the main window), lets `setup` prepare it,
/// shows it modally and frees it; `holder` points at it meanwhile. "Feature not enabled" when the
/// class is not registered.
void runModalByName(const QString &className, QPointer<TForm> *holder,
                    const std::function<void(TForm *)> &setup = {})
{
    const TFormType type = FindFormType(className);
    if (!type) {
        commandFeatureNotEnabled();
        return;
    }
    TForm *form = TFormUtility::CreateDefaultForm(type);
    const th::ScopeGuard free([form, holder] {
        if (holder)
            *holder = nullptr;
        delete form;
    });
    if (holder)
        *holder = form;
    if (setup)
        setup(form);
    form->ShowModal();
}

/// Closes the child windows, the last created first; then the program's other windows that
/// stand on their own beside the main window (a feature window shown outside the client area is
/// still one of the main window's windows to the user, and would otherwise stay behind it).
/// Modal dialogs and hidden forms are left alone.
void closeAllChildren(TCustomMainForm *mainForm)
{
    if (mainForm->ClientArea()) {
        const QList<QMdiSubWindow *> windows =
            mainForm->ClientArea()->subWindowList(QMdiArea::CreationOrder);
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            if (auto *form = qobject_cast<TForm *>((*it)->widget()))
                form->Close();
        }
    }
    QList<QPointer<TForm>> standing;
    for (TForm *form : Screen->Forms()) {
        if (form != mainForm && form->isVisible() && form->isWindow() && !form->Modal() &&
            !form->SubWindow() && form != QApplication::activeModalWidget())
            standing << form;
    }
    for (auto it = standing.rbegin(); it != standing.rend(); ++it) {
        if (*it)
            (*it)->Close();
    }
}

/// Asks `question` when child windows are open and closes them on Yes; false on Cancel.
bool closeChildrenFirst(TCustomMainForm *mainForm, const QString &question)
{
    if (mainForm->MDIChildren().isEmpty())
        return true;
    if (MessageDlg(question, mtConfirmation, TMsgDlgButtons(mbYes | mbCancel)) != mrYes)
        return false;
    closeAllChildren(mainForm);
    return true;
}

QString programFolderFile(const QString &name)
{
    return QFileInfo(Environment().programFile()).absoluteDir().filePath(name);
}

void openWizard(QPointer<TForm> &field, int wizardType)
{
    const TFormType type = FindFormType(QStringLiteral("TAutoLetterChoiceWizardForm"));
    if (!type) {
        commandFeatureNotEnabled();
        return;
    }
    TForm *form = TFormUtility::CreateDefaultForm(type);
    field = form;
    QMetaObject::invokeMethod(form, "SetWizardType", Q_ARG(int, wizardType));
    form->Show();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Services of later subsystems

TFrameCommandServices::~TFrameCommandServices() = default;
void TFrameCommandServices::ShowPrinterSetup(const QString &)
{
    commandFeatureNotEnabled();
}
bool TFrameCommandServices::SetCurrentPrinter(const QString &)
{
    return true;
}
void TFrameCommandServices::ShowConnectedUsers()
{
    commandFeatureNotEnabled();
}
void TFrameCommandServices::CheckUpdateYvqApp(const QString &)
{
    commandFeatureNotEnabled();
}
bool TFrameCommandServices::RunTallyhallUpdate(QString &)
{
    throw Exception(custmain::SFeatureNotEnabled);
}
void TFrameCommandServices::RestartApplication() {}
void TFrameCommandServices::ShowObjectInformation()
{
    ::WhatIsThisObject(nullptr);
}
void TFrameCommandServices::ShowFieldInformation()
{
    ::WhatIsThisField(nullptr);
}
void TFrameCommandServices::ShowSpecialObjects()
{
    ::ShowSpecialObjects(nullptr);
}
bool TFrameCommandServices::RefreshMemberStyleForm(TForm *)
{
    return false;
}
QWidget *TFrameCommandServices::AlignedControlForMenu(TForm *ActiveForm)
{
    // Without the general utilities' finder: the aligned control that holds the focus.
    QWidget *widget = ActiveForm ? ActiveForm->ActiveControl() : nullptr;
    for (; widget && widget != ActiveForm; widget = widget->parentWidget()) {
        const int align = widget->property("Align").toInt();
        if (align >= alTop && align <= alRight)
            return widget;
    }
    return nullptr;
}

TFrameCommandServices *FrameCommandServices()
{
    return currentFrameServices;
}

void SetFrameCommandServices(TFrameCommandServices *services)
{
    currentFrameServices = services ? services : &defaultFrameServices;
}

// ---------------------------------------------------------------------------------------------
// Wiring

void TCustomMainForm::wireMenuItem(TMenuItem *item, void (TCustomMainForm::*handler)(TObject *))
{
    if (item)
        item->OnClick = [this, handler](TObject *Sender) { (this->*handler)(Sender); };
}

TMenuItem *TCustomMainForm::menuItemNamed(const char *name) const
{
    return findChild<TMenuItem *>(QString::fromLatin1(name));
}

void TCustomMainForm::wireFrameCommands()
{
    wireMenuItem(PrintSetup1, &TCustomMainForm::PrintSetup1Click);
    wireMenuItem(ChangeRole1, &TCustomMainForm::ChangeRole1Click);
    wireMenuItem(BulkEmail1, &TCustomMainForm::BulkEmail1Click);
    wireMenuItem(BulkText1, &TCustomMainForm::BulkText1Click);
    wireMenuItem(BulkPushNotifications1, &TCustomMainForm::BulkPushNotifications1Click);
    wireMenuItem(TaxStatement1, &TCustomMainForm::TaxStatement1Click);
    wireMenuItem(Security1, &TCustomMainForm::Security1Click);
    wireMenuItem(LookupTables1, &TCustomMainForm::LookupTables1Click);
    wireMenuItem(Options1, &TCustomMainForm::Options1Click);
    wireMenuItem(ConvertEncryptedSSN, &TCustomMainForm::ConvertEncryptedSSNClick);
    wireMenuItem(DataSurgery1, &TCustomMainForm::DataSurgery1Click);
    wireMenuItem(MenuDesigner1, &TCustomMainForm::MenuDesigner1Click);
    wireMenuItem(ImportTextFiles1, &TCustomMainForm::ImportTextFiles1Click);
    wireMenuItem(FirebirdManager1, &TCustomMainForm::FirebirdManager1Click);
    wireMenuItem(ConnectedUsers1, &TCustomMainForm::ConnectedUsers1Click);
    wireMenuItem(PushNotificationsContactsSync1,
                 &TCustomMainForm::PushNotificationsContactsSync1Click);
    wireMenuItem(ApplicationUpdate1, &TCustomMainForm::ApplicationUpdate1Click);
    wireMenuItem(InboundTextMessages1, &TCustomMainForm::InboundTextMessages1Click);
    wireMenuItem(ProgramHelp1, &TCustomMainForm::ProgramHelp1Click);
    wireMenuItem(SearchforHelpOn1, &TCustomMainForm::SearchforHelpOn1Click);
    wireMenuItem(menuItemNamed("UpdateTallyhall1"), &TCustomMainForm::UpdateTallyhall1Click);
    wireMenuItem(menuItemNamed("DatabaseConnectionInfo1"),
                 &TCustomMainForm::DatabaseConnectionInfo1Click);
    wireMenuItem(menuItemNamed("VersionHistory1"), &TCustomMainForm::VersionHistory1Click);
    wireMenuItem(InstallPDFDriver1, &TCustomMainForm::InstallPDFDriver1Click);
    wireMenuItem(menuItemNamed("UseDefaultHeightandWidthProperties1"),
                 &TCustomMainForm::UseDefaultHeightandWidthProperties1Click);
    wireMenuItem(ClearFormSettings1, &TCustomMainForm::ClearFormSettings1Click);
    wireMenuItem(menuItemNamed("ZWQRemoteAssistance1"),
                 &TCustomMainForm::ZWQRemoteAssistance1Click);
    wireMenuItem(RefreshLookupTables1, &TCustomMainForm::RefreshLookupTables1Click);
    wireMenuItem(CloseForm1, &TCustomMainForm::CloseForm1Click);
    wireMenuItem(CloseAll1, &TCustomMainForm::CloseAll1Click);
    for (TMenuItem *item : {AddUser1, ChangeFBPassword1, ChangePasswordForUser1})
        if (item)
            item->OnClick = [item](TObject *) { RunUserCommand(item->objectName()); };
    if (TMenuItem *item = menuItemNamed("WhatisthisObject1"))
        item->OnClick = [](TObject *) { FrameCommandServices()->ShowObjectInformation(); };
    if (TMenuItem *item = menuItemNamed("WhatisthisField1"))
        item->OnClick = [](TObject *) { FrameCommandServices()->ShowFieldInformation(); };
    if (TMenuItem *item = menuItemNamed("ShowSpecialObjects1"))
        item->OnClick = [](TObject *) { FrameCommandServices()->ShowSpecialObjects(); };
    if (About1)
        About1->OnClick = [](TObject *) { runModalByName(QStringLiteral("TAboutForm"), nullptr); };
    if (SystemInformation1)
        SystemInformation1->OnClick = [](TObject *) {
            runModalByName(QStringLiteral("TSystemInfoForm"), nullptr);
        };
    // The remote-assistance command exists only where a page for it is configured.
    if (TMenuItem *item = menuItemNamed("ZWQRemoteAssistance1"))
        item->SetVisible(
            !GetGenericRegistryKey(framecmd::RemoteAssistanceUrlValue, QString()).isEmpty());

    connect(Window1->SubMenu(), &QMenu::aboutToShow, this, [this] { Window1Click(Window1); });
    connect(Tools1->SubMenu(), &QMenu::aboutToShow, this, [this] { Tools1Click(Tools1); });
    connect(Help1->SubMenu(), &QMenu::aboutToShow, this, [this] { Help1Click(Help1); });
    for (TToolBar *toolBar : {ZoomToolbar, ZoomToolBar1}) {
        const QString suffix = toolBar == ZoomToolBar1 ? QStringLiteral("1") : QString();
        if (auto *one =
                toolBar->findChild<TToolButton *>(QStringLiteral("ZoomApplyOneButton") + suffix))
            one->OnClick = [this](TObject *Sender) { ZoomApplyOneClick(Sender); };
        if (auto *all =
                toolBar->findChild<TToolButton *>(QStringLiteral("ZoomApplyAllButton") + suffix))
            all->OnClick = [this](TObject *Sender) { ZoomApplyAllClick(Sender); };
        if (auto *save =
                toolBar->findChild<TToolButton *>(QStringLiteral("ZoomSaveButton") + suffix))
            save->OnClick = [this](TObject *Sender) { ZoomSaveClick(Sender); };
    }
    wireRecordCommands();
}

// ---------------------------------------------------------------------------------------------
// File and Reports

void TCustomMainForm::PrintSetup1Click(TObject *)
{
    FrameCommandServices()->ShowPrinterSetup(zbv_printer_jobs::Reports);
}

void TCustomMainForm::ChangeRole1Click(TObject *)
{
    if (!closeChildrenFirst(this, framecmd::SCloseFormsBeforeRoleChange))
        return;
    runModalByName(QStringLiteral("TRoleChangeDlg"), &RoleChangeDlg);
}

void TCustomMainForm::BulkEmail1Click(TObject *)
{
    openWizard(FEmailWizardForm, 1);
}

void TCustomMainForm::BulkText1Click(TObject *)
{
    openWizard(FSmsWizardForm, 2);
}

void TCustomMainForm::BulkPushNotifications1Click(TObject *)
{
    openWizard(FPushNotificationsWizardForm, 3);
}

void TCustomMainForm::TaxStatement1Click(TObject *)
{
    runModalByName(QStringLiteral("TTaxForm"), &TaxForm);
    if (const TTaxSummaryRunner &summary = taxSummaryRunner())
        summary(-1, QStringLiteral("1"), QString(), QString());
}

// ---------------------------------------------------------------------------------------------
// Tools

void TCustomMainForm::Security1Click(TObject *)
{
    OpenFormByName(QStringLiteral("TSecurityForm"));
}

void TCustomMainForm::LookupTables1Click(TObject *)
{
    const TFormType type = FindFormType(QStringLiteral("TLookupEntryForm"));
    if (!type) {
        commandFeatureNotEnabled();
        return;
    }
    TForm *editor = TFormUtility::ShowFormModally(type);
    if (DMLookup)
        DMLookup->RefreshOpenTables();
    delete editor;
}

void TCustomMainForm::Options1Click(TObject *)
{
    const TFormType type = FindFormType(QStringLiteral("TMainOptionForm"));
    if (!type) {
        commandFeatureNotEnabled();
        return;
    }
    TFormUtility::ShowFormModally(type);
    // A report writer already made takes the folders the user may have changed, without the
    // folder checks; one made later reads them then, so there is nothing to make here (and
    // without a report writer installed, closing the options must not fail).
    if (!ZorvViewerForm)
        return;
    std::optional<th::ValueRollback<bool>> noValidation;
    if (TzbvOptions *options = MainOptions())
        noValidation.emplace(options->ValidationOn, false);
    InitializeZorvanForm(true);
}

void TCustomMainForm::ConvertEncryptedSSNClick(TObject *)
{
    if (EncryptedSSN) {
        ShowMessage(framecmd::SSSNsAlreadyEncrypted);
        return;
    }
    IGovIdService *service = GovIdService();
    if (!service)
        throw Exception(govid_messages::SNoGovIdService);
    if (!AppDB)
        return;
    // Every member row is rewritten in one transaction and there is no way back: ask first.
    const int members =
        Genutil::GetThisGenericSQLReturnValue(QStringLiteral("SELECT COUNT(*) FROM MEMBER"),
                                              Genutil::MainDatabaseName)
            .toInt();
    if (MessageDlg(framecmd::SConvertSSNsQuestion.arg(members), mtConfirmation,
                   TMsgDlgButtons(mbYes | mbNo), mbNo) != mrYes)
        return;
    Genutil::ConvertMemberIDsToEncrypted(*AppDB, *service, Genutil::TConvertMemberIDsOptions());
}

void TCustomMainForm::DataSurgery1Click(TObject *)
{
    runModalByName(QStringLiteral("TDataSurgeryForm"), nullptr, [](TForm *form) {
        QMetaObject::invokeMethod(form, "InitDatabase", Q_ARG(QString, Genutil::MainDatabaseName),
                                  Q_ARG(QObject *, AppDB.data()));
    });
}

void TCustomMainForm::MenuDesigner1Click(TObject *)
{
    runModalByName(QStringLiteral("TMenuEditForm"), &MenuEditForm, [](TForm *form) {
        if (AppDB)
            form->setProperty("ApplicationType", int(AppDB->ApplicationType()));
    });
}

void TCustomMainForm::ImportTextFiles1Click(TObject *)
{
    QString answer = QStringLiteral(",");
    if (!InputQuery(framecmd::SDelimiterCaption, framecmd::SDelimiterPrompt, answer))
        return;
    const QChar delimiter = framecmd::DelimiterFromAnswer(answer);
    OpenDialog1->SetTitle(framecmd::SImportDialogTitle);
    OpenDialog1->SetDefaultExt(TextImportDefaultExt);
    OpenDialog1->SetFilter(TextImportFilter);
    if (!OpenDialog1->Execute())
        return;
    const QFileInfo file(OpenDialog1->FileName());
    // The table is the file's name; a name that is no identifier never reaches the import.
    const QString table = framecmd::ImportTableName(file.fileName());
    {
        TWaitCursor hourglass(crHourGlass);
        TDatabase *database = AppDB ? static_cast<TDatabase *>(AppDB)
                                    : Session.FindDatabase(Genutil::MainDatabaseName);
        ImportSampleFile(file.absolutePath(), file.fileName(), QString(), QString(), QString(),
                         QString(), database, false, false, delimiter, table, false, false);
    }
    ShowMessage(framecmd::SImportComplete);
}

void TCustomMainForm::FirebirdManager1Click(TObject *)
{
    if (!closeChildrenFirst(this, framecmd::SCloseFormsBeforeFBManager))
        return;
    runModalByName(QStringLiteral("TFBManagerForm"), &FBManagerForm,
                   [this](TForm *) { SetUserIDOnFBManagerForm(QString()); });
}

void TCustomMainForm::ConnectedUsers1Click(TObject *)
{
    FrameCommandServices()->ShowConnectedUsers();
}

void TCustomMainForm::PushNotificationsContactsSync1Click(TObject *)
{
    OpenFormByName(QStringLiteral("TMessageHubContactSyncForm"));
}

void TCustomMainForm::ApplicationUpdate1Click(TObject *)
{
    FrameCommandServices()->CheckUpdateYvqApp(CurrentUserName());
}

void TCustomMainForm::InboundTextMessages1Click(TObject *)
{
    const TFormType type = FindFormType(QStringLiteral("TCustMemberSmsInboundForm"));
    if (!type) {
        commandFeatureNotEnabled();
        return;
    }
    TForm *form = ShowForm(type);
    if (form && AppDB)
        form->setProperty("DatabaseName", AppDB->DatabaseName());
}

void TCustomMainForm::Tools1Click(TObject *)
{
    const bool connected = AppDB && AppDB->Connected();
    ConnectedUsers1->SetVisible(connected &&
                                framecmd::ConnectedUsersVisible(AppDB->GetFBVersion(), IsSysdba()));
}

// ---------------------------------------------------------------------------------------------
// Help

void TCustomMainForm::ProgramHelp1Click(TObject *)
{
    // The help pages carry their own contents; a second page for them would only cover the
    // topic.
    HTMLHelpViewer().DisplayHelpByContext(10000);
}

void TCustomMainForm::SearchforHelpOn1Click(TObject *)
{
    HTMLHelpViewer().DisplayIndex(QString());
}

void TCustomMainForm::UpdateTallyhall1Click(TObject *)
{
    if (MessageDlg(framecmd::SUpdateQuestion, mtConfirmation, mbYesNo) != mrYes)
        return;
    bool succeeded = false;
    QString message;
    try {
        TWaitCursor hourglass(crHourGlass);
        succeeded = FrameCommandServices()->RunTallyhallUpdate(message);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &E) {
        MessageDlg(framecmd::SUpdateFailed + E.Message(), mtError, TMsgDlgButtons(mbOK));
        return;
    }
    if (!succeeded) {
        MessageDlg(framecmd::SUpdateFailed + message, mtError, TMsgDlgButtons(mbOK));
        return;
    }
    MessageDlg(framecmd::UpdateSucceededMessage(message), mtInformation, TMsgDlgButtons(mbOK));
    FrameCommandServices()->RestartApplication();
}

void TCustomMainForm::DatabaseConnectionInfo1Click(TObject *)
{
    if (!AppDB)
        return;
    const QString version = Genutil::GetThisGenericSQLReturnValue(framecmd::SEngineVersionSQL);
    ShowMessage(framecmd::ConnectionInfoMessage(AppDB->AliasName(), AppDB->DatabaseName(),
                                                AppDB->Params().Values(QStringLiteral("DATABASE")),
                                                version));
}

void TCustomMainForm::VersionHistory1Click(TObject *)
{
    const QString file = programFolderFile(framecmd::SVersionHistoryFile);
    if (!QFileInfo::exists(file)) {
        ShowMessage(framecmd::SNoVersionHistory);
        return;
    }
    OpenOrPrintFile(file, QStringLiteral("open"), QString());
}

void TCustomMainForm::InstallPDFDriver1Click(TObject *)
{
    OpenOrPrintFile(programFolderFile(framecmd::SPdfDriverFile), QStringLiteral("Open"), QString());
}

void TCustomMainForm::Help1Click(TObject *)
{
    const bool driver = QFileInfo::exists(programFolderFile(framecmd::SPdfDriverFile));
    InstallPDFDriver1->SetVisible(driver);
    const int index = Help1->IndexOf(InstallPDFDriver1);
    if (index > 0 && Help1->Items(index - 1)->Caption() == QLatin1String("-"))
        Help1->Items(index - 1)->SetVisible(driver);
}

void TCustomMainForm::UseDefaultHeightandWidthProperties1Click(TObject *)
{
    if (!FormUtility)
        return;
    FormUtility->FSkipHeightWidthProperties = !FormUtility->FSkipHeightWidthProperties;
    ShowMessage(framecmd::SkipHeightWidthMessage(FormUtility->FSkipHeightWidthProperties));
}

void TCustomMainForm::ClearFormSettings1Click(TObject *)
{
    if (!FormUtility)
        return;
    FormUtility->FClearFormSettings = !FormUtility->FClearFormSettings;
    ShowMessage(framecmd::ClearFormSettingsMessage(FormUtility->FClearFormSettings));
}

void TCustomMainForm::ZWQRemoteAssistance1Click(TObject *)
{
    const QString url = GetGenericRegistryKey(framecmd::RemoteAssistanceUrlValue, QString());
    if (url.isEmpty())
        return;
    const QString email = GetGenericRegistryKey(framecmd::RemoteAssistanceEmailValue, QString());
    if (MessageDlg(framecmd::RemoteAssistanceMessage(email), mtInformation, mbOKCancel) != mrOk)
        return;
    QDesktopServices::openUrl(QUrl::fromUserInput(url));
}

// ---------------------------------------------------------------------------------------------
// Records, Window and the zoom toolbar

void TCustomMainForm::RefreshLookupTables1Click(TObject *)
{
    if (DMLookup)
        DMLookup->RefreshOpenTables();
}

void TCustomMainForm::CloseForm1Click(TObject *)
{
    if (TForm *child = ActiveMDIChild())
        child->Close();
}

void TCustomMainForm::CloseAll1Click(TObject *)
{
    TForm *main = Application->MainForm();
    auto *frame = qobject_cast<TCustomMainForm *>(main ? main : this);
    closeAllChildren(frame ? frame : this);
}

void TCustomMainForm::Window1Click(TObject *)
{
    TForm *active = Screen->ActiveForm();
    CloseForm1->SetEnabled(active && active != this);
}

void TCustomMainForm::ZoomApplyOneClick(TObject *)
{
    ResetOneZoom(qMax(96, ZoomToDPI(ZoomSpin->Value())));
    ZoomSpin->SetValue(AdditionalZoomPercent);
}

void TCustomMainForm::ZoomSaveClick(TObject *)
{
    UpdateAdminOption(QString::number(ZoomSpin->Value()), QStringLiteral("ZoomPercent"), true,
                      AppDB);
}

// ---------------------------------------------------------------------------------------------
// Services

void TCustomMainForm::SetHeaderTypes()
{
    HeaderTypes.clear();
    const std::pair<const char *, TzbvHeaderType> parts[] = {{"ShowMemberName", htName},
                                                             {"ShowMemberID", htID},
                                                             {"ShowMemberBook", htBook},
                                                             {"ShowMemberStatus", htStatus},
                                                             {"ShowMemberType", htType}};
    for (const auto &[option, part] : parts) {
        if (OptionOn(QString::fromLatin1(option)))
            HeaderTypes.append(part);
    }
}

void TCustomMainForm::GetCountyFromZip(const QString &ZipCode, QString &Result)
{
    Result.clear();
    if (ZipCode.isEmpty() || CountyLookupFailed)
        return;
    try {
        Result = Genutil::GetThisGenericSQLReturnValue(
            framecmd::SCountyFromZipSQL, {{QStringLiteral("ZIP"), framecmd::CountyZipKey(ZipCode)}},
            Genutil::MainDatabaseName);
    } catch (const Exception &) {
        // A database without the ZIP table answers no county for the rest of the run.
        CountyLookupFailed = true;
        Result.clear();
    }
}

void TCustomMainForm::GetCountyFromLookupTable(const QString &FIPSCode, const QString &StateCode,
                                               QString &Result)
{
    Result.clear();
    if (!CountyFIPSSDS) {
        CountyFIPSSDS = new TQuery(this);
        CountyFIPSSDS->setObjectName(QStringLiteral("CountyFIPSSDS"));
        CountyFIPSSDS->SetDatabaseName(Genutil::MainDatabaseName);
        CountyFIPSSDS->SQL().SetText(framecmd::SCountyFipsSQL);
    }
    if (!CountyFipsLookupFailed && !CountyFIPSSDS->Active()) {
        try {
            CountyFIPSSDS->Open();
        } catch (const Exception &) {
            CountyFipsLookupFailed = true;
        }
    }
    if (!CountyFIPSSDS->Active())
        return;
    if (CountyFIPSSDS->Locate(QStringLiteral("STATE;COUNTY_FIPS"), {StateCode, FIPSCode}))
        Result = CountyFIPSSDS->FieldByName(QStringLiteral("COUNTY_NAME"))->AsString().toUpper();
}

int TCustomMainForm::ExecuteFile(const QString &ProgramName, const QString &FileName,
                                 bool Administrator, int ShowCommand, const QString &WorkingFolder,
                                 const QString &Parameters)
{
    // Elevation has no counterpart here; the program runs with the user's own rights.
    Q_UNUSED(Administrator);
    Q_UNUSED(ShowCommand);
    if (!ProgramName.isEmpty()) {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window->windowTitle() != ProgramName)
                continue;
            if (window->isMinimized())
                window->showNormal();
            window->raise();
            window->activateWindow();
            return 0;
        }
    }
    int result = 0;
    const QFileInfo info(FileName);
    if (!info.dir().exists())
        result = framecmd::SePathNotFound;
    else if (!info.exists())
        result = framecmd::SeFileNotFound;
    else if (info.isExecutable() && !info.isDir() && !ShellOpenHandler)
        result = QProcess::startDetached(info.absoluteFilePath(),
                                         QProcess::splitCommand(Parameters), WorkingFolder)
                     ? framecmd::SeSuccess
                     : 0;
    else if (ShellOpenHandler)
        result = ShellOpenHandler(info.absoluteFilePath(), QStringLiteral("open"),
                                  QProcess::splitCommand(Parameters));
    else
        result = HandToDesktop(info.absoluteFilePath()) ? framecmd::SeSuccess : 0;
    if (const auto error = framecmd::ExecuteFileError(result, ProgramName, FileName))
        ShowMessage(*error);
    return result;
}
