#pragma once

// Adds one sailing document to the member: a document type (or, for "COURSE", a course the
// member has not got yet), the attached file and its expiry. The controls edit the member
// window's new sailing-document row; the window posts it after OK.

#include "framework/zbvScaledForm.h"

class TButton;
class TDataSource;
class TDateTimePicker;
class TDBEdit;
class TDBLookupComboBox;
class TDataSet;
class TMemberForm;
class TPopupMenu;
class TQuery;

namespace sailingdocentry_messages {
inline const QString SCaption = QStringLiteral("Sailing Document Entry");
inline const QString STypeAndFileNeeded = QStringLiteral(
    "You must select a document type and a file in order to add the sailing document");
inline const QString SCourse = QStringLiteral("COURSE");
} // namespace sailingdocentry_messages

class TSailingDocumentEntryDlg : public TScaledForm
{
    Q_OBJECT

public:
    /// `AMemberForm` owns the sailing-document row the controls edit.
    explicit TSailingDocumentEntryDlg(TMemberForm *AMemberForm, QWidget *AOwner = nullptr);

    /// Opens the document types and courses the member can still add; returns the number of
    /// types.
    int OpenChoices(int MemberTableID);
    /// A first typed character: the type becomes the first code at or after it.
    void TypeKeyPress(QChar Key);
    /// Enables the course, attachment and "Add Document" as the row's values allow.
    void SetControls();
    /// "Add Document": refused without a type and a file, OK otherwise.
    void AddButtonClick(TObject *Sender);
    /// The course choice goes to the row first, then the document options pop up.
    void AttachmentButtonClick(TObject *Sender);

    QString ChosenCode() const;
    QDate ExpiryDate() const;

    TMemberForm *FMemberForm;
    TDataSet *SailingDocuments;
    TDataSource *SailingDS, *TypeDS, *CourseDS;
    TQuery *TypeQuery, *CourseQuery;
    TDBLookupComboBox *SailingDocTypeCombo, *CourseNameCombo;
    TDBEdit *AttachmentEdit;
    TButton *AttachmentButton;
    TDateTimePicker *ExpiresPicker;
    TButton *AddButton, *CancelButton;
    /// The member window's scan and browse commands, when it offers them.
    TPopupMenu *DocumentOptionsPopup = nullptr;

private:
    QString rowText(const char *name) const;
    bool m_settingControls = false;
};
