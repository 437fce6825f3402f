// The member window's credential documents: the document popup of the credential edits and
// grids (scan, browse, view, remove, e-mail), the clipboard attach of the credential grids, the
// list of attached documents with its "Email" ticks, and the e-mail of a general document, of a
// licence document and to the member.

#include "members/MemberDocumentsPage.h"
#include "members/MemberCredentialsPage.h"
#include "members/MemberDispatchPage.h"

#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/GenutilFiles.h"
#include "members/MemberExternalPanels.h"
#include "members/MemberWindowServices.h"
#include "members/SailingDocumentEntryDialog.h"
#include "members/core/ScannerServices.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/GridTitles.h"
#include "platform/ui/Menus.h"
#include "shell/core/ReportMail.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QStandardPaths>
#include <QTableWidget>
#include <QUrl>

using namespace members;
using namespace members::document_messages;

namespace {

// A null data set, a missing field and an empty value all come back as an empty string, so callers
// can ask for columns that a set may not have. Code that must tell these cases apart has to look
// the field up itself.
QString docText(TDataSet *dataSet, const QString &name)
{
    TField *field = dataSet ? dataSet->FindField(name) : nullptr;
    return field ? field->AsString() : QString();
}

// Needs a non-null data set, unlike docText and docHasRows, which accept null.
bool docEditing(TDataSet *dataSet)
{
    return dataSet->IsEditing();
}

// The order of the tests matters: null and closed sets are ruled out before IsEmpty is asked.
bool docHasRows(TDataSet *dataSet)
{
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

/// The first local file the clipboard holds, empty when none.
QString docClipboardFile()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasUrls())
        return QString();
    // A clipboard with several files yields just the first local one, and URLs that are not local
    // files are passed over.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return QString();
}

/// Copies `source` to `target`, replacing a file there; false when it could not.
bool docCopyReplacing(const QString &source, const QString &target)
{
    // Copying a file onto itself must stop here, because the removal below would delete the source
    // before it is copied. canonicalFilePath is empty for a missing file, so two missing paths
    // also compare equal; the existence test then makes the result false.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return QFileInfo::exists(target);
    // QFile::copy refuses to overwrite, so an existing target has to go first.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    return QFile::copy(source, target);
}

// The mails of this page end here, with the current user as the sender. Recipients, subject and
// body may be empty, since the user can fill them in before sending.
void docMail(const QString &recipients, const QString &subject, const QString &body,
             const QStringList &attachments)
{
    TReportMail mail;
    mail.Recipients = recipients;
    mail.Sender = MainUserEmailAddress();
    mail.Subject = subject;
    mail.Body = body;
    mail.Attachments = attachments;
    // The user completes the message in the e-mail form.
    mail.AllowUserEdit = true;
    MailReport(mail);
}

/// Ctrl on the list of attached documents, which is no control of the class library.
class DocCtrlKeyFilter : public QObject
{
public:
    // The form is the QObject parent, so the filter is destroyed with it and m_form stays valid
    // for the filter's lifetime.
    DocCtrlKeyFilter(TMemberForm *form) : QObject(form), m_form(form) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // The key handler takes the key by reference and sets it to 0 when it has attached a
            // file. A local copy carries that answer back, as the Qt event itself cannot be
            // changed this way.
            int code = key->key();
            RunGuarded(m_form, [&] {
                m_form->memberPage<TMemberDocumentsPage>()->MemberLicensesGridKeyDown(
                    watched, code, ShiftStateOf(key->modifiers()));
            });
            // Returning true swallows the key press, so the table does not also act on it. Other
            // keys, and a Ctrl press that attached nothing, go on to the normal handling.
            if (code == 0)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TMemberForm *m_form;
};

// The order must match the header labels set in wireDocumentHandlers, and the count must match the
// four columns the table is created with.
enum { DocColumnDocument, DocColumnExpiration, DocColumnPath, DocColumnEmail };

} // namespace

TMemberDocumentsPage::TMemberDocumentsPage(TMemberForm *Form) : QObject(Form), m_form(Form) {}

// Call this once, after the credential and dispatch pages have built their grids and data sets,
// because it dereferences them. A second call would chain the key and AfterPost handlers onto
// themselves and add the menu items again.
void TMemberDocumentsPage::wireDocumentHandlers()
{
    ScanPopupMenu = new TPopupMenu(m_form);
    ScanPopupMenu->setObjectName(QStringLiteral("ScanPopupMenu"));
    // Makes an action and its menu item together. The order of the calls below is the order in the
    // menu: scan, view, remove, e-mail, browse.
    auto action = [this](const char *name, const QString &caption, TNotifyEvent run) {
        auto *a = new TAction(m_form);
        a->SetName(QLatin1String(name));
        a->SetCaption(caption);
        a->OnExecute = [this, run = std::move(run)](TObject *Sender) {
            RunGuarded(m_form, [&] { run(Sender); });
        };
        auto *item = new TMenuItem(ScanPopupMenu);
        item->SetAction(a);
        ScanPopupMenu->Items()->Add(item);
        return a;
    };
    // Scan and browse share one handler, which tells them apart by comparing Sender with
    // ScanActionBrowse. The sender must therefore be passed through unchanged.
    auto scan = [this](TObject *Sender) { ScanActionScanExecute(Sender); };
    ScanActionScan = action("ScanActionScan", SActionScan, scan);
    ScanActionView = action("ScanActionView", SActionView,
                            [this](TObject *Sender) { ScanActionViewExecute(Sender); });
    ScanActionRemove = action("ScanActionRemove", SActionRemove,
                              [this](TObject *Sender) { ScanActionRemoveExecute(Sender); });
    ScanActionEmail = action("ScanActionEmail", SActionEmail,
                             [this](TObject *Sender) { ScanActionEmailExecute(Sender); });
    ScanActionBrowse = action("ScanActionBrowse", SActionBrowse, scan);
    ScanPopupMenu->OnPopup = [this](TObject *Sender) { ScanPopupMenuPopup(Sender); };

    // The document-path edits open the popup when clicked.
    for (TDBEdit *edit :
         {m_form->ScanLicenseEdit, m_form->ScanEndorsementEdit, m_form->TwicAttachmentEdit,
          m_form->PassportAttachmentEdit, m_form->SailingLicenseEdit})
        edit->OnClick = [this](TObject *Sender) {
            RunGuarded(m_form, [this, Sender] { ScanEditButtonClick(Sender); });
        };

    // Ctrl on a credential grid or attachment attaches the clipboard's file.
    auto ctrlKey = [this](TKeyEvent &slot) {
        // The handler already in the slot is captured before it is replaced, and it runs first. If
        // it sets Key to 0, the clipboard attach no longer sees a Ctrl press and does nothing.
        slot = [this, previous = slot](TObject *Sender, int &Key, TShiftState Shift) {
            if (previous)
                previous(Sender, Key, Shift);
            RunGuarded(m_form, [&] { MemberLicensesGridKeyDown(Sender, Key, Shift); });
        };
    };
    ctrlKey(m_form->memberPage<TMemberCredentialsPage>()->MemberLicensesGrid->OnKeyDown);
    ctrlKey(m_form->memberPage<TMemberCredentialsPage>()->MembEndorsementGrid->OnKeyDown);
    ctrlKey(m_form->PassportAttachmentEdit->OnKeyDown);
    ctrlKey(m_form->TwicAttachmentEdit->OnKeyDown);
    // On this grid the attached file goes to the discharge document of the current assignment row.
    ctrlKey(m_form->memberPage<TMemberDispatchPage>()->AssignmentGrid->OnKeyDown);

    // The list of attached documents above the sailing documents.
    LicenseDocumentsGrid =
        new QTableWidget(0, 4, static_cast<QWidget *>(m_form->SailingDocumentsSheet));
    LicenseDocumentsGrid->setObjectName(QStringLiteral("LicenseDocumentsGrid"));
    LicenseDocumentsGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Document"), QStringLiteral("Expiration Date"),
         QStringLiteral("Attachment"), QStringLiteral("Email")});
    LicenseDocumentsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    LicenseDocumentsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // This stops text editing only; the tick boxes of the Email column still respond, because they
    // depend on the item's checkable flag.
    LicenseDocumentsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LicenseDocumentsGrid->verticalHeader()->hide();
    FitSectionsToTitles(LicenseDocumentsGrid->horizontalHeader());
    // The list covers y 24 to 184 of the sheet, while the sailing documents grid is moved to the
    // bottom with a height of 120.
    LicenseDocumentsGrid->setGeometry(0, 24, 600, 160);
    m_form->memberPage<TMemberCredentialsPage>()->SailingDocumentsGrid->SetAlign(alBottom);
    m_form->memberPage<TMemberCredentialsPage>()->SailingDocumentsGrid->SetHeight(120);
    // The row number is used directly as the index into the credentials page's LicenseDocuments,
    // so the table must keep that list's order and must not be sorted on its own.
    // showLicenseDocuments blocks this signal while it fills the table.
    connect(LicenseDocumentsGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == DocColumnEmail)
            m_form->memberPage<TMemberCredentialsPage>()->SetLicenseDocumentIncluded(
                item->row(), item->checkState() == Qt::Checked);
    });
    LicenseDocumentsGrid->installEventFilter(new DocCtrlKeyFilter(m_form));
    LicenseDocumentsGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LicenseDocumentsGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) {
                // The list has to become the scan control before the menu state is worked out;
                // otherwise the commands would apply to whichever control was used last.
                SetScanControl(LicenseDocumentsGrid);
                ScanPopupMenuPopup(ScanPopupMenu);
                // A scroll area reports the menu position in viewport coordinates, so the viewport
                // does the mapping. Mapping from the table itself would shift the menu by the
                // height of the header.
                const QPoint global = LicenseDocumentsGrid->viewport()->mapToGlobal(at);
                ScanPopupMenu->Popup(global.x(), global.y());
            });

    // The button is looked up by name and may be absent, in which case nothing is wired.
    if (auto *remove = m_form->findChild<TBitBtn *>(QStringLiteral("RemoveSailingDocBtn")))
        remove->OnClick = [this](TObject *Sender) {
            RunGuarded(m_form, [this, Sender] { RemoveSailingDocumentButtonClick(Sender); });
        };
    m_form->EmailBitBtn->OnClick = [this](TObject *Sender) {
        RunGuarded(m_form, [this, Sender] { EmailBitBtnClick(Sender); });
    };

    // The e-mail items of the licence grid's and the documents panel's menus.
    auto emailItem = [this](TPopupMenu *menu, TNotifyEvent click) {
        auto *item = new TMenuItem(menu);
        item->SetCaption(SEmailThisDocument);
        item->OnClick = [this, click = std::move(click)](TObject *Sender) {
            RunGuarded(m_form, [&] { click(Sender); });
        };
        menu->Items()->Add(item);
        return item;
    };
    if (auto *licenseMenu = m_form->findChild<TPopupMenu *>(QStringLiteral("EmailDocPopup"))) {
        TMenuItem *email =
            emailItem(licenseMenu, [this](TObject *Sender) { EmailLicenseDocumentClick(Sender); });
        email->SetName(QStringLiteral("EmailLicenseDocument1"));
        // The state is worked out at each opening, since the current licence row changes in
        // between. Deleting is offered only when the row is not being edited and has a rating
        // code. The item is found by its text, so a new caption there must be repeated here.
        licenseMenu->OnPopup = [this, licenseMenu](TObject *) {
            if (TMenuItem *remove = licenseMenu->Items()->Find(QStringLiteral("Delete License")))
                remove->SetEnabled(
                    !docEditing(m_form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS) &&
                    !docText(m_form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS,
                             QStringLiteral("RATING_CODE"))
                         .isEmpty());
        };
    }
    emailItem(m_form->EmailDocPopup2, [this](TObject *Sender) {
        EmailThisDocumentClick(Sender);
    })->SetName(QStringLiteral("EmailThisDocument1"));
    m_form->DocumentManager->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_form->DocumentManager, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) {
                const QPoint global = m_form->DocumentManager->mapToGlobal(at);
                m_form->EmailDocPopup2->Popup(global.x(), global.y());
            });

    // A stored copy is saved once its credential row is written; only then does the scanned
    // or browsed source go.
    for (TDataSet *written : std::initializer_list<TDataSet *>{
             m_form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS,
             m_form->memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS,
             m_form->memberPage<TMemberCredentialsPage>()->SailingDocumentsSDS,
             m_form->memberPage<TMemberDispatchPage>()->EmploymentHistorySDS})
        written->AfterPost = [this, previous = written->AfterPost](TDataSet *DataSet) {
            if (previous)
                previous(DataSet);
            documentSourcesSaved(DataSet);
        };
}

// Gives the sailing document dialog the same popup and Ctrl attach as the window. ScanPopupMenu
// must exist by then, so wireDocumentHandlers comes first. While AddingSailing is set, the
// commands go to the new row whatever control they came from.
void TMemberDocumentsPage::attachDocumentOptions(TSailingDocumentEntryDlg *Dialog)
{
    Dialog->DocumentOptionsPopup = ScanPopupMenu;
    Dialog->AttachmentEdit->OnKeyDown = [this](TObject *Sender, int &Key, TShiftState Shift) {
        RunGuarded(m_form, [&] { MemberLicensesGridKeyDown(Sender, Key, Shift); });
    };
}

// ---------------------------------------------------------------------------------------------
// The target field

void TMemberDocumentsPage::SetScanControl(QWidget *Control)
{
    // The control stays remembered until the next call. Null makes CurrentScanField fall back to
    // the focused widget.
    FScanControl = Control;
}

void TMemberDocumentsPage::ScanEditButtonClick(TObject *Sender)
{
    auto *edit = qobject_cast<QWidget *>(Sender);
    if (!edit)
        return;
    // These two edits take the focus first, and the events this causes are handled before the
    // target field is worked out and the menu opens.
    if (edit == m_form->TwicAttachmentEdit || edit == m_form->PassportAttachmentEdit) {
        edit->setFocus();
        QApplication::processEvents();
    }
    SetScanControl(edit);
    ScanPopupMenuPopup(ScanPopupMenu);
    // The menu hangs below the edit with its right side on the edit's right side. With the edit's
    // lower right corner at x 500 and a menu 180 wide, it opens at x 320.
    const QPoint below = edit->mapToGlobal(QPoint(edit->width(), edit->height()));
    ScanPopupMenu->Popup(below.x() - ScanPopupMenu->Items()->SubMenu()->sizeHint().width(),
                         below.y());
}

// Turns the selected row of the attached documents into the field that holds its path. Locate does
// more than test: it moves the data set to the matching row, which the commands then read and
// write. The trailing true marks the field as coming from the list, which selects the shorter
// checks in CheckRequiredFields.
TScanField TMemberDocumentsPage::listScanField()
{
    const int row = LicenseDocumentsGrid->currentRow();
    // currentRow is -1 when nothing is selected, and the list can be shorter than the table until
    // the table is filled again.
    if (row < 0 || row >= m_form->memberPage<TMemberCredentialsPage>()->LicenseDocuments().size())
        return {};
    const QString document =
        m_form->memberPage<TMemberCredentialsPage>()->LicenseDocuments().at(row).Document;
    TScanField field;
    // TWIC and passport paths are columns of the member record, so there is no row to locate. The
    // other kinds are tried in a fixed order: a text that matches both a sailing document code and
    // a licence description resolves to the sailing document.
    if (document == QLatin1String("TWIC"))
        field = {TDocumentTarget::Twic, m_form->MemberUnionBDS,
                 QStringLiteral("TWIC_DOCUMENT_PATH"), true};
    else if (document == QLatin1String("PASSPORT"))
        field = {TDocumentTarget::Passport, m_form->MemberUnionBDS,
                 QStringLiteral("PASSPORT_DOCUMENT_PATH"), true};
    else if (m_form->memberPage<TMemberCredentialsPage>()->SailingDocumentsSDS->Active() &&
             m_form->memberPage<TMemberCredentialsPage>()->SailingDocumentsSDS->Locate(
                 QStringLiteral("SAILING_DOC_CODE"), Variant(document)))
        field = {TDocumentTarget::Sailing,
                 m_form->memberPage<TMemberCredentialsPage>()->SailingDocumentsSDS,
                 QStringLiteral("DOCUMENT_PATH"), true};
    else if (m_form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS->Active() &&
             m_form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS->Locate(
                 QStringLiteral("LICENSE_TYPE_DESCRIPTION"), Variant(document)))
        field = {TDocumentTarget::License,
                 m_form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS,
                 QStringLiteral("DOCUMENT_PATH"), true};
    else if (m_form->memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS->Active() &&
             m_form->memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS->Locate(
                 QStringLiteral("ENDORSEMENT_CODE"), Variant(document)))
        field = {TDocumentTarget::Endorsement,
                 m_form->memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS,
                 QStringLiteral("DOCUMENT_PATH"), true};
    else
        return {};
    return field;
}

// Decides which data set and column a document command works on. The control set by SetScanControl
// wins over the focus. The result is an empty field when the control stands for no document, so
// callers must test IsValid before using the data set. For the list it also moves the data set's
// current row.
TScanField TMemberDocumentsPage::CurrentScanField()
{
    QWidget *control = FScanControl;
    if (!control) {
        QWidget *focused = QApplication::focusWidget();
        // Focus in another window is ignored, so a command cannot pick up a control that is not
        // part of this member's window.
        if (focused && m_form->isAncestorOf(focused))
            control = focused;
    }
    if (control)
        qDebug().noquote() << QStringLiteral("activeControl: ") + control->objectName() +
                                  QStringLiteral(" class: ") +
                                  QLatin1String(control->metaObject()->className());
    // The focus may sit on a child widget inside an edit or the list, so descendants count as the
    // control itself.
    auto within = [control](QWidget *edit) {
        return control && (control == edit || edit->isAncestorOf(control));
    };
    const QString path = QStringLiteral("DOCUMENT_PATH");
    // The sailing document dialog is modal: its new row is the only target then.
    if (m_form->memberPage<TMemberCredentialsPage>()->AddingSailing)
        return {TDocumentTarget::Sailing,
                m_form->memberPage<TMemberCredentialsPage>()->SailingDocumentsSDS, path};
    if (control == m_form->ScanEndorsementEdit ||
        control == m_form->memberPage<TMemberCredentialsPage>()->MembEndorsementGrid)
        return {TDocumentTarget::Endorsement,
                m_form->memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS, path};
    if (control == m_form->ScanLicenseEdit ||
        control == m_form->memberPage<TMemberCredentialsPage>()->MemberLicensesGrid)
        return {TDocumentTarget::License,
                m_form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS, path};
    if (within(m_form->TwicAttachmentEdit))
        return {TDocumentTarget::Twic, m_form->MemberUnionBDS,
                QStringLiteral("TWIC_DOCUMENT_PATH")};
    if (within(m_form->PassportAttachmentEdit))
        return {TDocumentTarget::Passport, m_form->MemberUnionBDS,
                QStringLiteral("PASSPORT_DOCUMENT_PATH")};
    if (control == m_form->memberPage<TMemberDispatchPage>()->AssignmentGrid)
        return {TDocumentTarget::Discharge,
                m_form->memberPage<TMemberDispatchPage>()->EmploymentHistorySDS,
                QStringLiteral("DISCHARGE_DOCUMENT_PATH")};
    // The remove button stands for the selected row of the list, just as the list itself does.
    if (control == m_form->SailingLicenseEdit || within(LicenseDocumentsGrid) ||
        control == m_form->findChild<QWidget *>(QStringLiteral("RemoveSailingDocBtn")))
        return listScanField();
    return {};
}

// Collects the values a stored file name may be built from, out of the member record and the
// current row of the target set. Columns the set lacks come back empty, so the same collection
// serves each kind of document; DocumentFileName picks by kind.
QString TMemberDocumentsPage::GetMeANewFileName(const TScanField &Field, const QString &MyFileType)
{
    TDocumentNameValues values;
    values.AlternateID = m_form->memberValue(QStringLiteral("MEMBER_ALTERNATE_ID"));
    values.TwicNumber = m_form->memberValue(QStringLiteral("TWIC_NUMBER"));
    values.PassportNumber = m_form->memberValue(QStringLiteral("PASSPORT_NUMBER"));
    TDataSet *row = Field.DataSet;
    values.RatingCode = docText(row, QStringLiteral("RATING_CODE"));
    values.EndorsementCode = docText(row, QStringLiteral("ENDORSEMENT_CODE"));
    values.EmployerName = docText(row, QStringLiteral("EMPLOYER_NAME"));
    values.SailingDocCode = docText(row, QStringLiteral("SAILING_DOC_CODE"));
    values.CourseName = docText(row, QStringLiteral("COURSE_NAME"));
    // Only a discharge document needs the dispatch date. The row is dereferenced here, so the
    // field passed in must have a data set.
    if (Field.Kind == TDocumentTarget::Discharge)
        if (TField *dispatched = row->FindField(QStringLiteral("DISPATCH_DATE")))
            values.DispatchDate = DateTimeToStr(dispatched->AsDateTime());
    return DocumentFileName(Field.Kind, values, MyFileType);
}

// ---------------------------------------------------------------------------------------------
// Preconditions

bool TMemberDocumentsPage::CheckMemberID()
{
    // The message is shown here, so a caller that gets false has only to stop.
    if (!m_form->memberValue(QStringLiteral("MEMBER_ALTERNATE_ID")).isEmpty())
        return true;
    MessageDlg(SNoAlternateId, mtError, mbOK);
    return false;
}

// Works on CurrentField, which the caller must have set just before. A field from the list skips
// the alternate ID check that the credential edits and grids require.
bool TMemberDocumentsPage::CheckRequiredFields()
{
    if (CurrentField.FromList) {
        switch (CurrentField.Kind) {
        case TDocumentTarget::Twic:
            return m_form->memberPage<TMemberCredentialsPage>()->CheckTwic();
        case TDocumentTarget::Passport:
            return m_form->memberPage<TMemberCredentialsPage>()->CheckPassport();
        case TDocumentTarget::License:
            return m_form->memberPage<TMemberCredentialsPage>()->CheckRatingCode();
        case TDocumentTarget::Endorsement:
            return m_form->memberPage<TMemberCredentialsPage>()->CheckEndorseCode();
        case TDocumentTarget::Sailing:
            return true;
        // listScanField produces only the five kinds above, so this covers just the kinds that
        // cannot come from the list.
        default:
            return false;
        }
    }
    switch (CurrentField.Kind) {
    case TDocumentTarget::License:
        // The credential check comes first and stops the chain when it fails, so the alternate ID
        // message appears only once the credential itself is in order.
        return m_form->memberPage<TMemberCredentialsPage>()->CheckRatingCode() && CheckMemberID();
    case TDocumentTarget::Endorsement:
        return m_form->memberPage<TMemberCredentialsPage>()->CheckEndorseCode() && CheckMemberID();
    case TDocumentTarget::Passport:
        return m_form->memberPage<TMemberCredentialsPage>()->CheckPassport() && CheckMemberID();
    case TDocumentTarget::Twic:
        return m_form->memberPage<TMemberCredentialsPage>()->CheckTwic() && CheckMemberID();
    case TDocumentTarget::Sailing:
    case TDocumentTarget::Discharge:
        return true;
    case TDocumentTarget::None:
        break;
    }
    // Reached only for the kind None; the other kinds have returned above.
    throw Exception(SNoScanDataset);
}

// ---------------------------------------------------------------------------------------------
// The popup's commands

void TMemberDocumentsPage::ScanPopupMenuPopup(TObject *)
{
    // Uses the same lookup as the commands, so the menu shows the state of the very field they
    // will change.
    const TScanField field = CurrentScanField();
    const bool target = field.IsValid() && field.DataSet->Active();
    // A path of blanks counts as no attachment. Only the text is looked at: a path to a file that
    // has since vanished still enables the commands, which then report the missing file.
    const bool attached = target && !docText(field.DataSet, field.FieldName).trimmed().isEmpty();
    ScanActionScan->SetEnabled(target);
    ScanActionBrowse->SetEnabled(target);
    ScanActionScan->SetCaption(attached ? SActionScanReplace : SActionScan);
    ScanActionBrowse->SetCaption(attached ? SActionBrowseReplace : SActionBrowseAttach);
    for (TAction *onFile : {ScanActionView, ScanActionRemove, ScanActionEmail})
        onFile->SetEnabled(attached);
}

// Stores a scanned or browsed file under a generated name and puts its path in the target field.
// The steps go from harmless to lasting: settle the open row, check it, ask about replacing, get
// the file, copy it, then change the field. The row is left in edit mode, and the source file
// waits in FPendingSources until the row is posted.
void TMemberDocumentsPage::ScanActionScanExecute(TObject *Sender)
{
    const bool browsing = Sender == ScanActionBrowse;
    CurrentField = CurrentScanField();
    if (!CurrentField.IsValid())
        return;
    TDataSet *dataSet = CurrentField.DataSet;
    // The new sailing document row stays open for its dialog.
    if (docEditing(dataSet) &&
        !(m_form->memberPage<TMemberCredentialsPage>()->AddingSailing &&
          dataSet == m_form->memberPage<TMemberCredentialsPage>()->SailingDocumentsSDS))
        dataSet->Post();
    // Runs after the post above, so the checks see the saved row. They show their own messages
    // where one is needed.
    if (!CheckRequiredFields())
        return;
    const QString current = docText(dataSet, CurrentField.FieldName);
    if (!current.isEmpty() &&
        MessageDlg((browsing ? SReplaceBrowsed : SReplaceScanned).arg(current), mtConfirmation,
                   mbYesNo) != mrYes)
        return;

    // Both the setting and a search directory are needed before a document can be stored
    // centrally.
    const bool central = m_form->FCentralDocuments && !m_form->FDocumentSearchDirectory.isEmpty();
    QString source;
    if (browsing) {
        if (!central)
            throw Exception(SAttachNeedsCentral);
        // The first browse starts in the home folder, later ones in the folder of the last file
        // chosen.
        const QString folder = FBrowseFolder.isEmpty() ? QDir::homePath() : FBrowseFolder;
        source = Prompts().chooseOpenFile(SBrowseCaption, folder, QString());
        if (source.isEmpty())
            return;
        FBrowseFolder = QFileInfo(source).absolutePath();
    } else {
        if (!m_form->FScanningEnabled)
            throw Exception(SScanningNotEnabled);
        if (!central)
            throw Exception(SScanNeedsCentral);
        TScanRequest request;
        // The scanner request takes its database name from the endorsement set, whichever kind of
        // document is being scanned. If that set is not an SQL data set, the name keeps its
        // default.
        if (auto *sqlSet = qobject_cast<TzbvCustomSQLDataset *>(
                m_form->memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS))
            request.DatabaseName = sqlSet->DatabaseName();
        source = ScanDocument(request);
        // No file came back, so the field and any earlier attachment stay as they are.
        if (source.isEmpty())
            return;
    }

    const QString target =
        StoredDocumentPath(m_form->FDocumentStorageDirectory,
                           GetMeANewFileName(CurrentField, DocumentExtension(source)));
    if (target.isEmpty())
        throw Exception(browsing ? SNoBrowseFileName : SNoScanFileName);
    // The copy is made before the row is opened for editing, so a failed copy leaves the field
    // unchanged.
    if (!docCopyReplacing(source, target))
        throw Exception(SUnableToMove.arg(source, target));
    // The new sailing document row is already open at this point; other rows were posted above and
    // have to be opened again.
    if (!docEditing(dataSet))
        dataSet->Edit();
    dataSet->FieldByName(CurrentField.FieldName)->SetAsString(target);
    // The source goes only once the row holding the copy is saved.
    if (QFileInfo(source).canonicalFilePath() != QFileInfo(target).canonicalFilePath())
        FPendingSources.append({dataSet, CurrentField.FieldName, target, source});
}

// Called after a post. It deletes the source files whose stored copies the written row now refers
// to, and drops this data set's entries either way.
void TMemberDocumentsPage::documentSourcesSaved(TDataSet *DataSet)
{
    // Going backwards keeps the index right while entries are removed: taking out entry 1 of 0, 1,
    // 2 moves entry 2 down, and that one has been handled already.
    for (int i = FPendingSources.size() - 1; i >= 0; --i) {
        // The entry is copied, because a reference into the list would no longer hold after
        // removeAt.
        const TPendingSource pending = FPendingSources.at(i);
        if (pending.DataSet != DataSet)
            continue;
        FPendingSources.removeAt(i);
        // The source goes only if the posted row still holds the copy's path. If a first file was
        // stored as A and a second as B before the post, the row holds B: the source of B is
        // deleted and the source of A is kept.
        if (docText(DataSet, pending.FieldName) == pending.StoredPath)
            QFile::remove(pending.Source);
    }
}

void TMemberDocumentsPage::ScanActionViewExecute(TObject *)
{
    CurrentField = CurrentScanField();
    if (!CurrentField.IsValid())
        return;
    const QString path = docText(CurrentField.DataSet, CurrentField.FieldName);
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path))
        throw Exception(FileDoesNotExist(path));
    // An installed OpenDocument service takes precedence, and the desktop is used only without
    // one. The message below belongs to the desktop route.
    if (GetScannerServices().OpenDocument)
        GetScannerServices().OpenDocument(path);
    else if (!HandToDesktop(path))
        MessageDlg(genutil_files_messages::SNoProgramOpened.arg(path), mtError, mbOK);
}

void TMemberDocumentsPage::ScanActionEmailExecute(TObject *)
{
    CurrentField = CurrentScanField();
    if (!CurrentField.IsValid())
        return;
    const QString path = docText(CurrentField.DataSet, CurrentField.FieldName);
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path))
        throw Exception(FileDoesNotExist(path));
    // The recipient, subject and text are left for the user to enter.
    docMail(QString(), QString(), QString(), {path});
}

// Removes the attached file and its path, after offering to save a copy. Nothing is changed until
// both questions are answered and any copy has succeeded, so backing out at any prompt leaves the
// file and the row alone.
void TMemberDocumentsPage::ScanActionRemoveExecute(TObject *)
{
    CurrentField = CurrentScanField();
    if (!CurrentField.IsValid())
        return;
    TDataSet *dataSet = CurrentField.DataSet;
    // On the sailing documents sheet only sailing documents can be removed. Selecting TWIC in the
    // list, for example, ends in the message that names the document.
    if (m_form->MainPageControl->ActivePage() == m_form->SailingDocumentsSheet &&
        CurrentField.Kind != TDocumentTarget::Sailing) {
        const int row = LicenseDocumentsGrid->currentRow();
        const QString document =
            row >= 0 &&
                    row < m_form->memberPage<TMemberCredentialsPage>()->LicenseDocuments().size()
                ? m_form->memberPage<TMemberCredentialsPage>()->LicenseDocuments().at(row).Document
                : QString();
        throw Exception(SRemoveElsewhere.arg(document));
    }
    const QString path = docText(dataSet, CurrentField.FieldName);
    // From here on the list of attached documents is rebuilt on each way out, be it an early
    // return, an exception or the end of the method.
    const auto refresh =
        qScopeGuard([this] { m_form->memberPage<TMemberCredentialsPage>()->PopulateLicenseCDS(); });
    if (path.isEmpty() || MessageDlg(SRemoveConfirm.arg(path), mtConfirmation, mbYesNo) != mrYes)
        return;
    // Yes saves a copy first, No removes without one, and Cancel gives up the whole removal.
    const TModalResult copy = MessageDlg(SSaveCopyFirst.arg(path), mtConfirmation, mbYesNoCancel);
    if (copy == mrCancel)
        return;
    if (copy == mrYes) {
        // The suggestion keeps the stored file's name, so a path ending in card.pdf is offered as
        // card.pdf in the user's documents folder.
        const QString suggested =
            QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                .filePath(QFileInfo(path).fileName());
        const QString chosen = Prompts().chooseSaveFile(QString(), suggested, QString());
        if (chosen.isEmpty())
            return;
        // A failed copy stops the removal here, while the original is still in place.
        if (!docCopyReplacing(path, chosen))
            throw Exception(SFileNotCopied);
    }
    // For a saved sailing document the whole row is deleted. For the other kinds, and for a
    // sailing row still open in its dialog, only the path is cleared and the rest of the row is
    // kept.
    const bool deleteRow = CurrentField.Kind == TDocumentTarget::Sailing &&
                           !m_form->memberPage<TMemberCredentialsPage>()->AddingSailing;
    if (!deleteRow) {
        if (!docEditing(dataSet))
            dataSet->Edit();
        dataSet->FieldByName(CurrentField.FieldName)->Clear();
    }
    QFile::remove(path);
    if (deleteRow) {
        // An open edit is dropped first, so that the delete applies to the stored row and does not
        // meet half-made changes.
        if (docEditing(dataSet))
            dataSet->Cancel();
        dataSet->Delete();
    }
}

void TMemberDocumentsPage::RemoveSailingDocumentButtonClick(TObject *Sender)
{
    // With the button as the scan control, CurrentScanField resolves to the selected row of the
    // list.
    SetScanControl(qobject_cast<QWidget *>(Sender));
    ScanActionRemoveExecute(Sender);
}

// ---------------------------------------------------------------------------------------------
// The clipboard

bool TMemberDocumentsPage::ClipboardHasFile() const
{
    // Tells only that the clipboard names a local file. Whether the file still exists is checked
    // in GetClipBoardFile.
    return !docClipboardFile().isEmpty();
}

QString TMemberDocumentsPage::GetClipBoardFile(const TScanField &Field)
{
    // Files another program offers only as contents (virtual files) do not exist here: the
    // desktop hands over file URLs.
    const QString source = docClipboardFile();
    // An empty result means there was no file; the failures further down are raised as exceptions.
    if (source.isEmpty())
        return QString();
    const QString name = GetMeANewFileName(Field, DocumentExtension(source));
    // The clipboard keeps a file's URL even after the file has been moved or deleted.
    if (!QFileInfo::exists(source))
        throw Exception(SNoFileInClipboard);
    const QString target = StoredDocumentPath(m_form->FDocumentStorageDirectory, name);
    if (target.isEmpty() || !docCopyReplacing(source, target))
        throw Exception(SFileNotCopied);
    // Unlike a scanned or browsed file, the source is not entered in FPendingSources, so the
    // user's own file stays where it is.
    return target;
}

// Attaches the clipboard's file to the field the sender stands for, following the same order as
// ScanActionScanExecute: post, check, confirm, copy, edit.
void TMemberDocumentsPage::MemberLicensesGridKeyDown(TObject *Sender, int &Key, TShiftState Shift)
{
    // Without a file on the clipboard a Ctrl press is ignored silently, so ordinary Ctrl shortcuts
    // bring up no messages.
    if (Key != Qt::Key_Control || !Shift.testFlag(ssCtrl) || !ClipboardHasFile())
        return;
    SetScanControl(qobject_cast<QWidget *>(Sender));
    CurrentField = CurrentScanField();
    if (!CurrentField.IsValid())
        return;
    TDataSet *dataSet = CurrentField.DataSet;
    // Posting an open row also fires its AfterPost, which settles the sources of earlier
    // attachments in the sets wired for it. The new sailing document row is left open for its
    // dialog.
    if (docEditing(dataSet) &&
        !(m_form->memberPage<TMemberCredentialsPage>()->AddingSailing &&
          dataSet == m_form->memberPage<TMemberCredentialsPage>()->SailingDocumentsSDS))
        dataSet->Post();
    if (!CheckRequiredFields())
        return;
    TField *field = dataSet->FieldByName(CurrentField.FieldName);
    if (!field->AsString().isEmpty() &&
        MessageDlg(SReplaceBrowsed.arg(field->DisplayText()), mtConfirmation, mbYesNo) != mrYes)
        return;
    // As with scanning, the copy comes before the row is opened, so an exception from it leaves
    // the row unedited.
    const QString stored = GetClipBoardFile(CurrentField);
    if (!docEditing(dataSet))
        dataSet->Edit();
    // The clipboard held a file at the start, but it can change while the questions above are
    // open.
    if (stored.isEmpty())
        throw Exception(SErrorCopying);
    field->SetAsString(stored);
    // Marks the key as used, which makes DocCtrlKeyFilter swallow the event. The early returns
    // leave Key alone.
    Key = 0;
}

// ---------------------------------------------------------------------------------------------
// The list of attached documents

void TMemberDocumentsPage::showLicenseDocuments()
{
    // The list can be asked for before wireDocumentHandlers has created the table.
    if (!LicenseDocumentsGrid)
        return;
    // Filling cells and setting ticks would otherwise fire itemChanged and write the Include marks
    // back to the credentials page while its list is being read.
    const QSignalBlocker quiet(LicenseDocumentsGrid);
    const QVector<TLicenseDocument> &documents =
        m_form->memberPage<TMemberCredentialsPage>()->LicenseDocuments();
    LicenseDocumentsGrid->setRowCount(documents.size());
    for (int row = 0; row < documents.size(); ++row) {
        const TLicenseDocument &d = documents.at(row);
        auto cell = [this, row](int column, const QString &text) {
            auto *item = new QTableWidgetItem(text);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // The table takes ownership of the item and deletes the one it replaces, so refilling
            // does not pile up old cells.
            LicenseDocumentsGrid->setItem(row, column, item);
            return item;
        };
        cell(DocColumnDocument, d.Document);
        // A document without an expiration date gets an empty cell.
        cell(DocColumnExpiration, d.ExpirationDate.isValid()
                                      ? DateToStr(TDateTime::fromDate(d.ExpirationDate))
                                      : QString());
        cell(DocColumnPath, DocumentPathText(d.DocumentPath));
        QTableWidgetItem *email = cell(DocColumnEmail, QString());
        // The checkable flag is added to this column alone; without it the tick would show but
        // could not be changed.
        email->setFlags(email->flags() | Qt::ItemIsUserCheckable);
        email->setCheckState(d.Include ? Qt::Checked : Qt::Unchecked);
    }
}

// ---------------------------------------------------------------------------------------------
// E-mail of documents and to the member

void TMemberDocumentsPage::EmailThisDocumentClick(TObject *)
{
    TDataSet *documents = m_form->DocumentManager->DocumentTable();
    const QString folder = docText(documents, QStringLiteral("DOCUMENT_PATH"));
    // docText accepts a missing table, so reading the folder before this test does no harm. No
    // table, no rows and a blank folder all give the same message.
    if (!docHasRows(documents) || folder.trimmed().isEmpty())
        throw Exception(SNoDocumentAvailable);
    const QString fullName =
        IncludeTrailingPathDelimiter(folder) + docText(documents, QStringLiteral("FILE_NAME"));
    if (!QFileInfo::exists(fullName))
        throw Exception(DocumentNotFound(fullName));
    // Division "7" is identified by FVOX_MEMBER_ID, every other division by KRQ_ID.
    const QString number =
        m_form->memberValue(QStringLiteral("MEMBER_DIVISION_CODE")) == QLatin1String("7")
            ? m_form->memberValue(QStringLiteral("FVOX_MEMBER_ID"))
            : m_form->memberValue(QStringLiteral("KRQ_ID"));
    // After the fixed opening text the subject reads like "Doe, Ann B (1234)", with the number
    // chosen above in the brackets.
    const QString subject =
        SScannedDocumentFor + m_form->memberValue(QStringLiteral("LAST_NAME_MIXED")) +
        QStringLiteral(", ") + m_form->memberValue(QStringLiteral("FIRST_NAME_MIXED")) +
        QLatin1Char(' ') + m_form->memberValue(QStringLiteral("MI")) + QStringLiteral(" (") +
        number + QLatin1Char(')');
    docMail(m_form->memberValue(QStringLiteral("HOME_E_MAIL")), subject, SPleaseSeeAttached,
            {fullName});
}

void TMemberDocumentsPage::EmailLicenseDocumentClick(TObject *)
{
    // Works on the current row of the licence grid. No rows, no path and a missing file are
    // reported alike.
    const QString path =
        docHasRows(m_form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS)
            ? docText(m_form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS,
                      QStringLiteral("DOCUMENT_PATH"))
            : QString();
    if (path.isEmpty() || !QFileInfo::exists(path))
        throw Exception(SNoLicenseDocument);
    docMail(QString(), SLicenseDocumentFor + m_form->GetFullName(), SPleaseSeeLicense, {path});
}

void TMemberDocumentsPage::EmailBitBtnClick(TObject *)
{
    // Opens an empty message to the member's home address, with nothing attached.
    docMail(m_form->memberValue(QStringLiteral("HOME_E_MAIL")), QString(), QString(), {});
}

// Routes the credential mails through docMail, so they too open in the e-mail form before they are
// sent. The function captures nothing and therefore does not depend on an open member window.
void InstallCredentialDocumentMail()
{
    SetCredentialMailCreation([](const TCredentialMail &Mail) {
        docMail(QString(), Mail.Subject, Mail.Body, Mail.Attachments);
    });
}
