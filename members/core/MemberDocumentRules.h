#pragma once

// The member's credential documents: single files whose path is kept in a column of the
// credential's own row, named by a fixed pattern from the credential and the member's alternate
// ID, and copied into the central storage folder. The names are built from database values, so
// every name is made safe and checked to stay inside the storage folder.

#include <QDateTime>
#include <QString>

class TDataSet;

namespace members {

/// Messages of the member documents, byte for byte.
namespace document_messages {
inline const QString SUnableToCreateFilename =
    QStringLiteral("Unable to create filename for file type ");
inline const QString SNoAlternateId =
    QStringLiteral("The member's Alternate Id is not specified, unable to scan.");
inline const QString SNoScanDataset =
    QStringLiteral("Unable to determine the proper dataset for the scan destination");
inline const QString SReplaceScanned = QStringLiteral("Replace %1 with a new scanned document?");
inline const QString SReplaceBrowsed = QStringLiteral("Replace %1 with a different document?");
inline const QString SScanningNotEnabled =
    QStringLiteral("Document Scanning is not enabled.  Please call support.");
inline const QString SScanNeedsCentral =
    QStringLiteral("Document Scanning requires centralized document storage.  Please call support "
                   "to configure this option.");
inline const QString SAttachNeedsCentral =
    QStringLiteral("Document attachment requires centralized document storage.  Please call "
                   "support to configure this option.");
inline const QString SBrowseCaption = QStringLiteral("Select Credential File");
inline const QString SNoScanFileName =
    QStringLiteral("Unable to determine a file name for the scanned document");
inline const QString SNoBrowseFileName =
    QStringLiteral("Unable to determine a file name for the selected document");
/// %1: the source, %2: the target.
inline const QString SUnableToMove = QStringLiteral("Unable to move %1 to %2");
inline const QString SRemoveElsewhere =
    QStringLiteral("You will need to remove the %1 Endorsement/License from the Basic tab "
                   "Endorsement/License area.");
inline const QString SRemoveConfirm = QStringLiteral("Remove %1 from this Endorsement/License?");
inline const QString SSaveCopyFirst =
    QStringLiteral("Do you want to make a save a copy of %1 before it is deleted?");
inline const QString SNoFileInClipboard = QStringLiteral("No file in clipboard");
inline const QString SFileNotCopied = QStringLiteral("File not copied");
inline const QString SErrorCopying = QStringLiteral("Error while copying file");
inline const QString SNoDocumentAvailable =
    QStringLiteral("No document available or document path is blank");
inline const QString SNoLicenseDocument = QStringLiteral("No License document available");
inline const QString SScannedDocumentFor = QStringLiteral("Scanned Document for ");
inline const QString SPleaseSeeAttached = QStringLiteral("Please see the attached document");
inline const QString SLicenseDocumentFor = QStringLiteral("License document for ");
inline const QString SPleaseSeeLicense = QStringLiteral("Please see the attached license document");
inline const QString SEmailThisDocument = QStringLiteral("Email this document");
inline const QString STransferDocument =
    QStringLiteral("Transfer this Document to a different member");
inline const QString SActionScan = QStringLiteral("Scan and Attach a Document");
inline const QString SActionScanReplace = QStringLiteral("Scan and Replace the Attached Document");
inline const QString SActionView = QStringLiteral("View the Attached Document");
inline const QString SActionRemove = QStringLiteral("Remove Attached Document");
inline const QString SActionEmail = QStringLiteral("E-Mail the Attached Document");
inline const QString SActionBrowse = QStringLiteral("Browse for Document");
inline const QString SActionBrowseAttach = QStringLiteral("Browse and Attach a Document");
inline const QString SActionBrowseReplace =
    QStringLiteral("Browse and Replace the Attached Document");
/// "The file "<path>" does not exist."
QString FileDoesNotExist(const QString &path);
/// "Document <full name> could not be found."
QString DocumentNotFound(const QString &fullName);
/// "Transfer Document to <name> Division: <division>"
QString TransferDocumentTo(const QString &name, const QString &division);
} // namespace document_messages

/// Which credential a document-path field belongs to.
enum class TDocumentTarget { None, License, Endorsement, Twic, Passport, Discharge, Sailing };

/// The document-path field an operation works on: its dataset and column, and whether it was
/// chosen through the credential list of the Sailing Documents page.
struct TScanField
{
    TDocumentTarget Kind = TDocumentTarget::None;
    TDataSet *DataSet = nullptr;
    QString FieldName;
    bool FromList = false;
    bool IsValid() const { return Kind != TDocumentTarget::None && DataSet; }
};

/// The values a document name is made of.
struct TDocumentNameValues
{
    QString AlternateID;
    QString RatingCode;
    QString EndorsementCode;
    QString TwicNumber;
    QString PassportNumber;
    QString EmployerName;
    /// The dispatch date as date-time text.
    QString DispatchDate;
    QString SailingDocCode;
    QString CourseName;
};

/// Every character below 32 and `"*/:<>?\|` becomes "_".
QString ReplaceUnsafeFileNameCharacters(QString name);

/// The stored name of a credential document (`Extension` with its dot), made safe. Raises
/// "Unable to create filename for file type "<ext>"" for TDocumentTarget::None.
QString DocumentFileName(TDocumentTarget target, const TDocumentNameValues &values,
                         const QString &extension);

/// The full path of `fileName` in `storageDirectory`; empty when the folder is not set, or the
/// name is empty, holds ".." or a separator, or would resolve outside the folder.
QString StoredDocumentPath(const QString &storageDirectory, const QString &fileName);

/// The extension of `path` with its dot ("" when it has none).
QString DocumentExtension(const QString &path);

} // namespace members
