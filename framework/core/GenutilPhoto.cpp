/*
 * Finds the member's photo by walking the document table to the first row of the photo type and
 * checking that its file exists. Each failure returns an empty path and puts its reason in
 * ErrorMessage, which is cleared at the start.
 */
#include "framework/core/GenutilPhoto.h"

#include "controls/core/zbvLibUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

#include <QFileInfo>

using namespace genutil_photo_messages;

IzbvDocumentStore::~IzbvDocumentStore() = default;

QString genutil_photo_messages::FileNotFound(const QString &path)
{
    return QStringLiteral("File: ") + path + QStringLiteral(" could not be found");
}

QString GetPhotoPathFromDocManager(const IzbvDocumentStore *DocumentManager, QString &ErrorMessage)
{
    ErrorMessage.clear();
    TDataSet *table = DocumentManager ? DocumentManager->DocumentTable() : nullptr;
    if (!DocumentManager || !DocumentManager->DocumentsActive() || !table || !table->Active()) {
        ErrorMessage = SManagerNotActive;
        return QString();
    }
    QString folder;
    QString fileName;
    // Kept apart from the two strings so that a photo row with a blank folder or name gets a
    // different message from a table without a photo row.
    bool found = false;
    {
        // The walk moves the shared table's cursor, so the position is saved and the controls are
        // disabled until it is restored. Folder and name are copied into strings before the cursor
        // goes back, because the fields follow the current row.
        const TBookmark mark = table->GetBookmark();
        table->DisableControls();
        table->First();
        while (!table->Eof()) {
            if (table->FieldByName(QStringLiteral("DOCUMENT_TYPE_CODE"))
                    ->AsString()
                    .trimmed()
                    .compare(MemberPhotoTypeCode, Qt::CaseInsensitive) == 0) {
                found = true;
                folder = table->FieldByName(QStringLiteral("DOCUMENT_PATH"))->AsString();
                fileName = table->FieldByName(QStringLiteral("FILE_NAME"))->AsString();
                break;
            }
            table->Next();
        }
        if (table->BookmarkValid(mark))
            table->GotoBookmark(mark);
        table->EnableControls();
    }
    if (!found) {
        ErrorMessage = SNoPhoto;
        return QString();
    }
    if (folder.trimmed().isEmpty() || fileName.trimmed().isEmpty()) {
        ErrorMessage = SPhotoNameMissing;
        return QString();
    }
    QString path = AddTrailingSlashIfMissing(folder) + fileName;
    if (!QFileInfo::exists(path)) {
        // Stored folders may carry the other platform's separator.
        const QString local = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!QFileInfo::exists(local)) {
            // The message names the path as stored, not the variant with converted separators.
            ErrorMessage = FileNotFound(path);
            return QString();
        }
        path = local;
    }
    return path;
}
