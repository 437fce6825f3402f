#pragma once

// A member's photo as the documents store keeps it: the first document of type "MEMBER PHOTO".

#include <QString>

class TDataSet;

/// Messages of this unit, byte for byte.
namespace genutil_photo_messages {
inline const QString SManagerNotActive = QStringLiteral("Document Manager is not active");
inline const QString SNoPhoto = QStringLiteral("No photo file on file");
inline const QString SPhotoNameMissing = QStringLiteral("Photo file name and/or path is missing");
/// "File: <path> could not be found"
QString FileNotFound(const QString &path);
} // namespace genutil_photo_messages

/// What the photo routines need of the documents panel: whether it is active, and its document
/// table (fields DOCUMENT_TYPE_CODE, DOCUMENT_PATH, FILE_NAME). The documents subsystem's panel
/// implements it.
class IzbvDocumentStore
{
public:
    virtual ~IzbvDocumentStore();
    virtual bool DocumentsActive() const = 0;
    virtual TDataSet *DocumentTable() const = 0;
};

/// The document type code of member photos.
inline const QString MemberPhotoTypeCode = QStringLiteral("MEMBER PHOTO");

/// The full path of the member's photo: the folder of the first "MEMBER PHOTO" document (any
/// case) with a trailing separator added, and its file name. Empty with the reason in
/// ErrorMessage when the store is missing or inactive, no photo is listed, its folder or name is
/// blank, or the file does not exist. The table's position is kept.
QString GetPhotoPathFromDocManager(const IzbvDocumentStore *DocumentManager, QString &ErrorMessage);
