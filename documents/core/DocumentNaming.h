#pragma once

// How the documents panel names what it files: cleaned file names, the prefix taken from the
// owning record, names made unique in the storage folder, and the checks that keep every name a
// plain file name inside its folder.

#include <QString>
#include <functional>
#include <optional>

/// Messages of the documents panel, byte for byte.
namespace documents_messages {
inline const QString SRecordRequiresValue = QStringLiteral("This record requres a value for %1.");
inline const QString SScanningNotEnabled =
    QStringLiteral("Document Scanning is not enabled.  Please call support.");
inline const QString SScanNeedsCentralStorage =
    QStringLiteral("Document Scanning requires centralized document storage.  Please call support "
                   "to configure this option.");
inline const QString SScanSnapConfigurationError = QStringLiteral("ScanSnap configuration error");
inline const QString SKeyFieldBlank =
    QStringLiteral("Document Manager KeyFieldName is blank or incorrect");
inline const QString SAllowScanSnapFirst =
    QStringLiteral("AllowScanSnap must be turned on before ScanSnap property can be set.");
inline const QString SNoDocuments =
    QStringLiteral("No documents exist for this record. Click Add (or drag and drop) to copy "
                   "documents to the correct folder.");
inline const QString SInvalidFilename = QStringLiteral("Invalid filename");
inline const QString SFileNameRequired = QStringLiteral("File Name is required.");
inline const QString SFileNameNotUnique =
    QStringLiteral("File Name is not unique, please try again.");
inline const QString SNoSourceFileName =
    QStringLiteral("Could not copy or rename file, no source file name provided.");
inline const QString SSourceFileMissing =
    QStringLiteral("Could not copy or rename file, source file does not exist: ");
inline const QString SNameConflicts =
    QStringLiteral("Could not copy or rename file, file name conflicts.");
inline const QString SNoAlternativeFolder =
    QStringLiteral("Alternative documents folder has not been set.");
inline const QString SNoFilePresent = QStringLiteral("No file present");
inline const QString SSourceNotStandard = QStringLiteral("Source file location is not standard.");
inline const QString SDestinationExists =
    QStringLiteral("A file with this name already exists in the destination folder.  The link "
                   "will be changed to this file");
inline const QString SFolderValueMissing =
    QStringLiteral("Error. Folder mode field value does not exist.");
inline const QString SCouldNotAddFile =
    QStringLiteral("Could not add file.  Please contact Support.");
inline const QString SCannotDeleteFile = QStringLiteral("cannot delete file named: ");
inline const QString SCannotCreateFolder = QStringLiteral("cannot create folder named: ");
inline const QString SErrorMessage = QStringLiteral("; Error message: ");
inline const QString SUnableToCreateFolder =
    QStringLiteral("Unable to create folder.  Check folder permissions");
inline const QString SRemoveActualFile =
    QStringLiteral("Remove the actual file from the document storage folder?");
inline const QString SCannotAttach = QStringLiteral("Cannot attach this document.  ");
inline const QString SCannotAttachOS =
    QStringLiteral("Cannot attach this document.  Error message from operating systems:  ");
inline const QString SNotImageFile =
    QStringLiteral("Only image files with .JPG or .BMP extensions are excepted as photos");
inline const QString SPhotoNameTaken =
    QStringLiteral("A file already exists in the photo directory with this name.  Please change "
                   "the name of the photo to something unique.");
inline const QString SPhotoRecorded =
    QStringLiteral("A photo file for this member has already been recorded in the member "
                   "documents (Type = \"Member Photo\").  Please review the documents tab, and "
                   "remove any existing photo document record(s) before continuing.");
inline const QString SSelectToEmail = QStringLiteral("Select one or more documents to email.");
inline const QString SNothingChecked =
    QStringLiteral("No documents were checked, so nothing will be emailed.");
inline const QString SNoneFound = QStringLiteral("None of the selected documents could be found:");
inline const QString SSomeMissing =
    QStringLiteral("These documents could not be found and will not be attached:");
inline const QString SContinueAnyway = QStringLiteral("Continue anyway?");
/// A folder name taken from a record that would not stay inside the storage folder.
inline const QString SBadFolderName = QStringLiteral("Not a valid document folder name: ");
/// A name the user or a drop gave that is no plain file name.
inline const QString SBadFileName = QStringLiteral("Not a valid document file name: ");

/// "File Name is limited to <n> characters."
QString FileNameLimited(int length);
/// "The file named <f> will be moved from <s> to <d>.  Proceed?"
QString MoveQuestion(const QString &file, const QString &source, const QString &destination);
/// The folder-mode text for a record without a key value.
QString MissingKeyText(const QString &keyFieldName);
/// The add command's message for skipped long names.
QString NamesTooLong(int length);
/// The file picker's message for a long name.
QString NameTooLong(int length);
/// "The file \"<name>\" does not exist."
QString FileDoesNotExist(const QString &fullName);
} // namespace documents_messages

namespace documents {

/// The name without the characters " * / : < > ? \ |, cut to `MaxAllowedChars`.
QString CleanFileName(const QString &InFileName, int MaxAllowedChars);

/// Reads a column of the owning record's current row: nullopt when there is no such column.
using TRecordField = std::function<std::optional<QString>(const QString &FieldName)>;

/// The built-in name prefix for a panel keyed on `KeyFieldName`, cleaned to `FileNameLength`
/// and trimmed on the left.
QString BuiltInNamePrefix(const QString &KeyFieldName, int Tag, bool SkipPrefix,
                          const TRecordField &Field, int FileNameLength);

/// A name (without folder or extension) that is free in `StoragePath` with `Extension`
/// (with its dot): the name itself, or the name with "_n" for the first free n, its base cut so
/// that the whole fits `FileNameLength`. A name ending in the extension loses it first. A
/// storage folder that does not exist leaves the name as it is.
QString UniqueDocumentName(const QString &InValue, const QString &StoragePath,
                           const QString &Extension, int FileNameLength);

/// The name under which a file of another subsystem is filed in `Folder`: `FileName` when free,
/// else "<base>_1<ext>" to "<base>_10<ext>"; raises the conflict error when all are taken.
QString FilingName(const QString &Folder, const QString &FileName);

/// True for a name that names a file directly inside a folder: not empty, not "." or "..",
/// without folder separators or NUL.
bool IsPlainFileName(const QString &Name);

/// `Folder` with a trailing separator (empty stays empty).
QString WithTrailingSeparator(const QString &Folder);

/// True when the text is a web address the way the panel tells web rows: it begins with "http"
/// (case-sensitive for view and edit; `AnyCase` for e-mail).
bool IsWebPath(const QString &Path, bool AnyCase = false);

} // namespace documents
