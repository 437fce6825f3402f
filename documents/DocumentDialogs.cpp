/*
 * Builds three dialogs for filing documents and provides the functions that fill and read their
 * document type lists. A type list shows a caption and keeps the code as item data, so callers go
 * through FillTypeCombo, ChooseTypeCode and ChosenTypeCode and never parse the caption. The file
 * name dialog also proposes a name when a type is chosen and checks the name on OK; its length
 * limit, extension and storage settings must be in place before it is shown. The folder and web
 * record dialogs just lay out their controls here.
 */
#include "documents/DocumentDialogs.h"

#include "documents/core/DocumentNaming.h"
#include "platform/core/Exception.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/StdCtrls.h"

#include <QFileInfo>

namespace msg = documents_messages;

namespace documents {

// Takes the code from the table's first field, whatever its name, and the text from DESCRIPTION if
// there is such a field. Code "ID" with description "Identity card" is shown as "ID  -  Identity
// card" and stored as "ID".
void FillTypeCombo(TComboBox *Combo, TDataSet *TypeTable)
{
    Combo->clear();
    // The blank first entry stands for "no type". It is there even when the table is missing or
    // closed, and ChooseTypeCode falls back on it.
    Combo->addItem(QString(), QString());
    if (!TypeTable || !TypeTable->Active() || TypeTable->Fields().Count() == 0)
        return;
    // The loop moves the table's cursor, so the caller's row is remembered and restored at the
    // end.
    const TBookmark at = TypeTable->GetBookmark();
    TField *description = TypeTable->FindField(QStringLiteral("DESCRIPTION"));
    for (TypeTable->First(); !TypeTable->Eof(); TypeTable->Next()) {
        const QString code = TypeTable->Fields()[0]->AsString().trimmed();
        const QString caption =
            description ? code + QStringLiteral("  -  ") + description->AsString().trimmed() : code;
        Combo->addItem(caption, code);
    }
    if (!at.isEmpty())
        TypeTable->GotoBookmark(at);
}

// Returns an empty string both for the blank entry and when nothing is selected.
QString ChosenTypeCode(const TComboBox *Combo)
{
    return Combo->currentData().toString().trimmed();
}

void ChooseTypeCode(TComboBox *Combo, const QString &Code)
{
    // The search is exact and respects case. A code that is not in the list selects the blank
    // entry, so reading the choice back then gives an empty string, not the code passed in.
    const int at = Combo->findData(Code.trimmed());
    Combo->setCurrentIndex(at < 0 ? 0 : at);
}

} // namespace documents

namespace {

TLabel *dialogLabel(QWidget *parent, const QString &caption, int left, int top, int width = 0)
{
    auto *label = new TLabel(parent);
    label->SetCaption(caption);
    // A width of 0, the default, means the standard 130 pixels.
    label->SetBounds(left, top, width > 0 ? width : 130, 17);
    return label;
}

TEdit *dialogEdit(QWidget *parent, const char *name, int left, int top, int width)
{
    auto *edit = new TEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->SetBounds(left, top, width, 23);
    return edit;
}

TComboBox *typeCombo(QWidget *parent, int left, int top, int width)
{
    auto *combo = new TComboBox(parent);
    combo->setObjectName(QStringLiteral("DocTypeLookupCombo"));
    combo->SetStyle(csDropDownList);
    combo->SetBounds(left, top, width, 23);
    combo->SetDropDownCount(8);
    return combo;
}

TButton *dialogButton(QWidget *parent, const char *name, const QString &caption,
                      TModalResult result, int left, int top)
{
    auto *button = new TButton(parent);
    button->setObjectName(QLatin1String(name));
    button->SetCaption(caption);
    // A click ends the modal dialog with this result unless a handler sets it back to mrNone.
    button->SetModalResult(result);
    button->SetBounds(left, top, 80, 27);
    return button;
}

} // namespace

TDocumentFileNameDlg::TDocumentFileNameDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("DocumentFileNameDlg"));
    SetCaption(QStringLiteral("Document Details"));
    SetBorderStyle(bsDialog);
    // No title bar buttons, so the dialog is left through OK or Cancel.
    SetBorderIcons({});
    SetPosition(poMainFormCenter);
    SetClientWidth(470);
    SetClientHeight(250);

    DocTypeLabel = dialogLabel(this, QStringLiteral("Document Type:"), 16, 18);
    DocTypeLookupCombo = typeCombo(this, 150, 14, 300);
    OriginalFileNameCaption = dialogLabel(this, QStringLiteral("Original Name:"), 16, 52);
    OriginalFileNameLabel = dialogLabel(this, QString(), 150, 52, 300);
    OriginalFileNameLabel->setObjectName(QStringLiteral("OriginalFileNameLabel"));
    dialogLabel(this, QStringLiteral("Document Name:"), 16, 86);
    DocNameEdit = dialogEdit(this, "DocNameEdit", 150, 82, 300);
    dialogLabel(this, QStringLiteral("(Must be unique; Do not include path or extension)"), 150,
                108, 300);
    dialogLabel(this, QStringLiteral("Document Description:"), 16, 142);
    DocDescriptionEdit = dialogEdit(this, "DocDescriptionEdit", 150, 138, 300);
    DocDescriptionEdit->SetMaxLength(50);
    dialogLabel(this, QStringLiteral("(Optional)"), 150, 164);
    CancelButton = dialogButton(this, "CancelButton", QStringLiteral("Cancel"), mrCancel, 280, 205);
    CancelButton->SetCancel(true);
    OKButton = dialogButton(this, "OKButton", QStringLiteral("OK"), mrOk, 370, 205);
    OKButton->SetDefault(true);
    // Runs in addition to the button's mrOk, so the handler has to withdraw that result when it
    // refuses a name.
    OKButton->OnClick = [this](TObject *) { OKButtonClick(); };
    // activated is raised by the user's choice, not by setCurrentIndex, so preselecting a type
    // with ChooseTypeCode does not overwrite the name.
    connect(DocTypeLookupCombo, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { RunGuarded(this, [this] { TypeChosen(); }); });
}

void TDocumentFileNameDlg::FormShow()
{
    TScaledLibraryForm::FormShow();
    // A first limit while typing: a FileNameLength of 64 allows 60 characters, and the minimum of
    // 1 matters because a MaxLength of 0 would mean no limit. OK checks again with the real
    // extension, which can be stricter: ".docx" leaves 59.
    DocNameEdit->SetMaxLength(qMax(1, FileNameLength - 4));
    DocNameEdit->SetWidth(DocTypeLookupCombo->Width());
}

QString TDocumentFileNameDlg::GetMeUniqueFileName(const QString &InValue) const
{
    // Without a directory there is nothing to compare with, so the name comes back unchanged and
    // the uniqueness check on OK passes.
    if (!DirectoryPresent)
        return InValue;
    return documents::UniqueDocumentName(InValue, DocumentStoragePath, DocExtension,
                                         FileNameLength);
}

void TDocumentFileNameDlg::TypeChosen()
{
    const QString code = documents::ChosenTypeCode(DocTypeLookupCombo);
    if (!ProposeNameFromType || code.isEmpty())
        return;
    // Prefix "M12" and code "ID" give "M12 ID"; with an empty prefix, trimming removes the leading
    // space and leaves "ID". The proposal replaces whatever the name box held.
    const QString proposal = (DocNamePrefix + QLatin1Char(' ') + code).trimmed();
    DocNameEdit->SetText(GetMeUniqueFileName(proposal));
}

// Checks run from the simplest to the one that looks at the storage folder, and the first failure
// ends the method, because refuse throws.
void TDocumentFileNameDlg::OKButtonClick()
{
    const int room = FileNameLength - int(DocExtension.size());
    const auto refuse = [this](const QString &message) {
        // Withdraws the mrOk that the button has given, so the dialog stays open with the focus on
        // the name.
        SetModalResult(mrNone);
        DocNameEdit->SetFocus();
        throw Exception(message);
    };
    const QString typed = DocNameEdit->Text();
    if (typed.trimmed().isEmpty())
        refuse(msg::SFileNameRequired);
    // Measured before trimming, so spaces at the ends count towards the limit.
    if (typed.size() > room)
        refuse(msg::FileNameLimited(room));
    const QString cleaned = documents::CleanFileName(typed, room).trimmed();
    // Puts the cleaned name in the box, so the user sees what is being checked, even if a later
    // check refuses it.
    if (cleaned != typed)
        DocNameEdit->SetText(cleaned);
    // A name typed with the document's own extension is the same name, not a new one.
    QString base = cleaned;
    // With extension ".pdf", "Letter.PDF" becomes "Letter", so the extension is not doubled when
    // it is added for the next check.
    if (!DocExtension.isEmpty() && base.endsWith(DocExtension, Qt::CaseInsensitive))
        base.chop(DocExtension.size());
    if (!documents::IsPlainFileName(base + DocExtension))
        refuse(msg::SBadFileName + cleaned);
    // A different name coming back means the wanted one is taken. The user is told instead of
    // having the name changed silently.
    if (GetMeUniqueFileName(base) != base)
        refuse(msg::SFileNameNotUnique);
}

TDocumentFolderSelectionDlg::TDocumentFolderSelectionDlg(QWidget *AOwner)
    : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("DocumentFolderSelectionDlg"));
    SetCaption(QStringLiteral("Select Document Folder"));
    SetBorderStyle(bsDialog);
    SetBorderIcons({});
    SetPosition(poMainFormCenter);
    SetClientWidth(480);
    SetClientHeight(150);
    PromptLabel = dialogLabel(
        this, QStringLiteral("Please confirm/select the directory to store this document:"), 16, 12,
        440);
    // Both choices get neither a caption nor a check mark here, so the caller has to set them
    // before showing the dialog.
    rbTargetDirectory = new TRadioButton(this);
    rbTargetDirectory->setObjectName(QStringLiteral("rbTargetDirectory"));
    rbTargetDirectory->SetBounds(24, 40, 440, 21);
    rbAlternate = new TRadioButton(this);
    rbAlternate->setObjectName(QStringLiteral("rbAlternate"));
    rbAlternate->SetBounds(24, 70, 440, 21);
    OKButton = dialogButton(this, "OKButton", QStringLiteral("OK"), mrOk, 384, 110);
    OKButton->SetDefault(true);
}

TzbvAddWebRecordForm::TzbvAddWebRecordForm(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("zbvAddWebRecordForm"));
    SetCaption(QStringLiteral("Add New Web Record"));
    SetBorderStyle(bsSingle);
    SetBorderIcons({biSystemMenu});
    SetPosition(poMainFormCenter);
    SetClientWidth(470);
    SetClientHeight(250);
    dialogLabel(this, QStringLiteral("Document Name:"), 16, 18);
    DocumentNameEdit = dialogEdit(this, "DocumentNameEdit", 150, 14, 300);
    // The length limits of 64, 50 and 255 characters are the input rules set here. OK has no
    // handler in this constructor, so the caller judges the contents after mrOk.
    DocumentNameEdit->SetMaxLength(64);
    DocTypeLabel = dialogLabel(this, QStringLiteral("Document Type:"), 16, 52);
    // Starts out empty; FillTypeCombo has to be called before the dialog can offer types.
    DocTypeLookupCombo = typeCombo(this, 150, 48, 300);
    dialogLabel(this, QStringLiteral("Document Description:"), 16, 86);
    DocumentDescriptionEdit = dialogEdit(this, "DocumentDescriptionEdit", 150, 82, 300);
    DocumentDescriptionEdit->SetMaxLength(50);
    dialogLabel(this, QStringLiteral("(Optional)"), 150, 108);
    dialogLabel(this, QStringLiteral("Web Address:"), 16, 142);
    WebAddressEdit = dialogEdit(this, "WebAddressEdit", 150, 138, 300);
    WebAddressEdit->SetMaxLength(255);
    dialogLabel(this, QStringLiteral("(https://www.example.org/documents/letter.pdf)"), 150, 164,
                300);
    OkButton = dialogButton(this, "OkButton", QStringLiteral("Ok"), mrOk, 280, 205);
    OkButton->SetDefault(true);
    CancelButton = dialogButton(this, "CancelButton", QStringLiteral("Cancel"), mrCancel, 370, 205);
    CancelButton->SetCancel(true);
}
