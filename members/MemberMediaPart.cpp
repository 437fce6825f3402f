/*
 * Ties the member window's widgets and datasets to services that other subsystems register as
 * function hooks. Print and preview share one routine that checks the chosen report, gathers a
 * request from the open datasets and hands it to the print hook; document e-mail is built and
 * handed over in the same way. Options decide whether the text-message and SharePoint pages show.
 * InitializeDocumentPhotos has to run before photos are loaded or dropped, since it records the
 * picture frames and installs the event filter. A dropped file then goes from that filter to the
 * documents panel, and the pictures are loaded again once it is filed.
 */
#include "members/MemberMediaPart.h"

#include "controls/CSPC.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/GenutilWidgets.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/GenutilPhoto.h"
#include "framework/core/MemberStyleServices.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "members/MemberExternalPanels.h"
#include "members/core/SSNUtils.h"
#include "platform/core/PromptService.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QVBoxLayout>

using namespace custyvqmembernew_messages;
using framework::memberstyle_messages::SFeatureNotEnabled;

namespace {

const QString SDatabase = QStringLiteral("Tallyhall32Q");
const QString SEncryptedIdField = QStringLiteral("E_MEMBER_ID");
const QString SMemberIdField = QStringLiteral("MEMBER_ID");

// An option that does not exist counts as off; the short circuit keeps GlobalOptionByName from
// being asked for an unknown name.
bool optionOn(const QString &name)
{
    return OptionExists(name) && GlobalOptionByName(name)->AsBoolean();
}

// A null or closed dataset and a missing field give the same empty string as an empty value, so
// callers cannot tell these cases apart.
QString fieldText(TDataSet *dataSet, const QString &name)
{
    TField *field = dataSet && dataSet->Active() ? dataSet->FindField(name) : nullptr;
    return field ? field->AsString() : QString();
}

// The loader is a local static, built on first use, so registering one does not depend on the
// order in which source files are initialised. The reference lets the setter and
// LoadSharePointDocuments share the one object.
TSharePointDocumentsLoader &sharePointLoader()
{
    static TSharePointDocumentsLoader loader;
    return loader;
}

/// The photo routines' view of the documents panel.
class PanelDocumentStore : public IzbvDocumentStore
{
public:
    // The panel is borrowed, not owned. LoadPhotoID makes the store on its stack for a single
    // call, and a null panel simply reads as inactive with no table.
    explicit PanelDocumentStore(TMemberDocumentsPanel *Panel) : m_panel(Panel) {}
    bool DocumentsActive() const override { return m_panel && m_panel->Active(); }
    TDataSet *DocumentTable() const override
    {
        return m_panel ? m_panel->DocumentTable() : nullptr;
    }

private:
    TMemberDocumentsPanel *m_panel;
};

/// Runs `work` each time the watched widget is shown.
class ShowWatcher : public QObject
{
public:
    // The watcher is a child of the widget it watches, so it goes when the widget goes and needs
    // no other owner.
    ShowWatcher(QWidget *watched, std::function<void()> work)
        : QObject(watched), m_work(std::move(work))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            RunGuarded(watched, m_work);
        // False lets the show event travel on to the widget; returning true would swallow it.
        return false;
    }

private:
    std::function<void()> m_work;
};

} // namespace

// Replaces the loader set before. An empty function is allowed and makes LoadSharePointDocuments
// do nothing.
void SetSharePointDocumentsLoader(TSharePointDocumentsLoader Loader)
{
    sharePointLoader() = std::move(Loader);
}

TMemberMediaPart::TMemberMediaPart(TCustomYvqMemberFormNew *Form) : QObject(Form), m_form(Form)
{
    setObjectName(QStringLiteral("MemberMediaPart"));
}

bool TMemberMediaPart::eventFilter(QObject *Watched, QEvent *Event)
{
    // With document photos switched off, the event falls through to the default handling and drops
    // are not taken.
    if (Watched == m_form->PhotoDropWinControl && m_form->DoDocumentPhotos) {
        if (Event->type() == QEvent::DragEnter) {
            auto *drag = static_cast<QDragEnterEvent *>(Event);
            // Qt delivers the later drop only if the drag was accepted on entry, so a drag without
            // URLs is turned away here already.
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (Event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(Event);
            QStringList files;
            // Only local files are kept. A drop of two files and one web address passes on two
            // paths; a web address alone gives an empty list and files nothing.
            for (const QUrl &url : drop->mimeData()->urls())
                if (url.isLocalFile())
                    files << url.toLocalFile();
            drop->acceptProposedAction();
            RunGuarded(m_form, [&] { PhotoDropFileTarget1Drop(files); });
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------- online forms

void TMemberMediaPart::OnlineFormsPrintClick(TObject *)
{
    runOnlineFormReport(false);
}

void TMemberMediaPart::OnlineFormsPreviewClick(TObject *)
{
    runOnlineFormReport(true);
}

// Each check throws or returns before the print hook is reached, so the hook gets only requests
// with a chosen report, an online-form row and a known template kind.
void TMemberMediaPart::runOnlineFormReport(bool Preview)
{
    TComboBox *reportCombo = m_form->OnlineFormsReportCombo;
    TzbvSQLDataSet *formStack = m_form->FormStackSDS;
    TzbvSQLDataSet *listing = m_form->OFReportListingSDS;
    const QString reportName = reportCombo->Text().trimmed();
    if (reportName.isEmpty()) {
        reportCombo->SetFocus();
        throw Exception(SSelectReport);
    }
    if (!formStack->Active() || formStack->IsEmpty())
        throw Exception(SNoOnlineFormsData);
    // Closing and reopening reads the report list afresh. Locate then also positions the row from
    // which the file name and parameters are taken below.
    listing->Close();
    listing->Open();
    if (!listing->Locate(QStringLiteral("REPORT_NAME"), Variant(reportName), {}))
        throw Exception(SSelectReport);
    TOnlineFormPrintRequest request;
    request.FileName = listing->FieldByName(QStringLiteral("FILE_NAME"))->AsString();
    request.Kind = custyvqmembernew::OnlineFormTemplateKind(request.FileName);
    if (request.Kind == TOnlineFormTemplateKind::Invalid)
        throw Exception(SInvalidFileExtension);
    request.FormStackID = formStack->FieldByName(QStringLiteral("FORMSTACK_ID"))->AsInteger();
    request.ParamsJson = listing->FieldByName(QStringLiteral("PARAMS_JSON"))->AsString();
    request.MemberTableID = m_form->MemberTableID();
    request.ReportName = reportName;
    TDataSet *member = m_form->PrimaryDataset();
    // With encrypted IDs the full number has to be decoded from E_MEMBER_ID; otherwise MEMBER_ID
    // is used as it stands.
    request.FullMemberID =
        MainForm && MainForm->EncryptedSSN
            ? SSNHelper.CoderGetSSN(fieldText(member, SEncryptedIdField).trimmed())
            : fieldText(member, SMemberIdField);
    // Only a user with the full-ID right gets the number in clear on a form.
    if (!m_form->FullSSNAllowed())
        request.FullMemberID = Genutil::ConvertRealMemberIDToLast4(request.FullMemberID, false);
    request.Preview = Preview;
    const TMemberFormBaseServices &services = MemberFormBaseServices();
    if (!services.PrintOnlineForm) {
        ShowMessage(SFeatureNotEnabled);
        return;
    }
    services.PrintOnlineForm(request);
}

// ---------------------------------------------------------------- optional pages and e-mail

void TMemberMediaPart::SetupNotificationsTab()
{
    // The text-message page's form belongs to the communications subsystem; without it the
    // page stays empty.
    const bool on = optionOn(QStringLiteral("ShowMemberSmsTab"));
    TcsTabSheet *sheet = m_form->NotificationsSheet;
    sheet->SetTabVisible(on);
    const TMemberFormBaseServices &services = MemberFormBaseServices();
    // The FSmsTab test lets the method run again: a second call only updates the tab's visibility
    // and adds no second form, layout or watcher.
    if (!on || m_form->FSmsTab || !services.CreateSmsTab)
        return;
    m_form->FSmsTab = services.CreateSmsTab(sheet, SDatabase);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_form->FSmsTab);
    // The page shows the member whenever it comes into view.
    TCustomYvqMemberFormNew *form = m_form;
    // A member key of zero or less skips the refresh. The hook is looked up at each showing, so
    // one registered or removed later is respected.
    new ShowWatcher(sheet, [form] {
        if (MemberFormBaseServices().RefreshSmsTab && form->MemberTableID() > 0)
            MemberFormBaseServices().RefreshSmsTab(form->FSmsTab, form->MemberTableID(),
                                                   SDatabase);
    });
}

void TMemberMediaPart::SetupSharePointTab()
{
    // The settings are read only when the option is on, and kept. A later change of the options
    // takes effect when this method runs again.
    const bool on = optionOn(QStringLiteral("SharePointEnabled"));
    m_form->SharePointTab->SetTabVisible(on);
    if (on)
        FSharePointSettings = custyvqmembernew::SharePointSettingsFromOptions();
}

void TMemberMediaPart::LoadSharePointDocuments(const QString &MatchValue)
{
    // Depends on SetupSharePointTab having run, which sets the visibility tested here and fills
    // the settings passed on.
    if (m_form->SharePointTab->TabVisible() && sharePointLoader())
        sharePointLoader()(m_form->SharePointTab, FSharePointSettings, MatchValue);
}

void TMemberMediaPart::HookDocumentManagerEmail() {}

void TMemberMediaPart::GetEmailSettings(TStringList &Settings)
{
    custyvqmembernew::EmailSettingsFromOptions(Settings);
}

void TMemberMediaPart::DocumentManagerEmailDocuments(const QString &, const QStringList &Files,
                                                     const QStringList &WebLinks)
{
    // Settings are read for each e-mail, so changed options apply to the next one without
    // reopening the window.
    TStringList settings;
    GetEmailSettings(settings);
    TMemberDocumentEmail email;
    for (int i = 0; i < settings.Count(); ++i)
        email.Settings << settings[i];
    email.Subject = (SDocumentsFor + m_form->GetMemberDisplayName()).trimmed();
    email.Recipient = m_form->GetMemberEmailAddress();
    email.Files = Files;
    email.WebLinks = WebLinks;
    const TMemberFormBaseServices &services = MemberFormBaseServices();
    if (!services.ReviewDocumentEmail) {
        ShowMessage(SFeatureNotEnabled);
        return;
    }
    services.ReviewDocumentEmail(email);
}

// ---------------------------------------------------------------- photos

void TMemberMediaPart::InitializeDocumentPhotos()
{
    if (!m_form->DoDocumentPhotos || !m_form->PhotoDropWinControl)
        return;
    // The frame sizes are noted once, before pictures are loaded, so later pictures are fitted to
    // these sizes and not to what the image widgets measure by then.
    if (m_form->DocPhotoImage1)
        FPhotoFrame1 = m_form->DocPhotoImage1->size();
    if (m_form->DocPhotoImage2)
        FPhotoFrame2 = m_form->DocPhotoImage2->size();
    m_form->PhotoDropWinControl->setAcceptDrops(true);
    m_form->PhotoDropWinControl->installEventFilter(this);
}

void TMemberMediaPart::PhotoDropFileTarget1Drop(const QStringList &Files)
{
    if (!m_form->PhotoDocumentManager)
        return;
    for (const QString &file : Files) {
        bool filed = false;
        // The panel is called by method name, so the signature has to match: two strings in, a
        // bool out. If the call cannot be made, `filed` stays false and the file counts as not
        // filed.
        QMetaObject::invokeMethod(m_form->PhotoDocumentManager, "AddMeAPhotoFile",
                                  Q_RETURN_ARG(bool, filed), Q_ARG(QString, file.toUpper()),
                                  Q_ARG(QString, m_form->PhotoPath));
        // Photos are loaded again after each filed file, not once at the end: three files of which
        // two are filed mean two reloads.
        if (filed)
            LoadPhotoID();
    }
}

void TMemberMediaPart::LoadPhotoID()
{
    if (!m_form->DoDocumentPhotos)
        return;
    const PanelDocumentStore store(m_form->PhotoDocumentManager);
    // A picture widget that was absent at set-up leaves its frame at the default QSize, so -1 by
    // -1 is passed for it.
    LoadPhotoFromDocManager(m_form->DocPhotoImage1, m_form->DocPhotoImage2,
                            m_form->PhotoErrorMessageLabel1, m_form->PhotoErrorMessageLabel2,
                            &store, FPhotoFrame1.width(), FPhotoFrame1.height(),
                            FPhotoFrame2.width(), FPhotoFrame2.height());
}
