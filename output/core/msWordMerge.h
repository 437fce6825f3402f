#pragma once

// The word-processor merge: the rows go to a delimited data file ("MergeData.txt"), the letter
// (.doc, .docx, .odt) is converted to RTF by the word processor started headless with a
// private profile folder, its «FIELD» marks are merged by the letter engine, and the result
// is converted back to the letter's format for showing and saving.

#include "platform/core/Component.h"
#include "framework/core/ReportServices.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class TDataSet;
class TDataSource;
class TField;

enum tfmsDelimiters { fmsComma, fmsTab };

/// One message of the merge's e-mail options: the letter merged for one row, to that row's
/// address(es).
struct TWordMergeMessage
{
    QString Address;      ///< the address column's text of the row
    QString Subject;      ///< EmailSubjectLine
    QString DocumentFile; ///< the merged letter: in the letter's format as an attachment,
                          ///< else RTF for the message body
    bool AsAttachment = false;
    /// fmsEmailPreview: one message for the user to look at and send.
    bool Preview = false;
};

namespace wordmerge_messages {
inline const QString SConversionFailed =
    QStringLiteral("The word processor could not convert \"%1\".");
inline const QString SWordProcessorMissing =
    QStringLiteral("To use this feature, you must have Microsoft Word installed on your computer.");
inline const QString SDocumentMissing =
    QStringLiteral("Cannot find the word document \"%1\" to merge!");
inline const QString SAddressFieldRequired =
    QStringLiteral("Email address field name is required.");
inline const QString SNoMailSender = QStringLiteral("The merged letters have no e-mail to go by.");
} // namespace wordmerge_messages

class TmsWordMerge : public TComponent
{
    Q_OBJECT

public:
    explicit TmsWordMerge(QObject *AOwner = nullptr);
    ~TmsWordMerge() override;

    TDataSet *DataSet() const { return fDataSet; }
    void SetDataSet(TDataSet *Value) { fDataSet = Value; }
    QString WordMergeDocument() const { return fmsWordDoc; }
    void SetWordMergeDocument(const QString &Value) { fmsWordDoc = Value; }
    /// The data file; by default "MergeData.txt" in a private temporary folder.
    QString OutputFile() const { return fDataFile; }
    void SetOutputFile(const QString &Value) { fDataFile = Value; }
    TfmsMergeOptions MergeOption() const { return fMergeOption; }
    void SetMergeOption(TfmsMergeOptions Value) { fMergeOption = Value; }
    tfmsDelimiters Delimiter() const { return fDelimiter; }
    void SetDelimiter(tfmsDelimiters Value) { fDelimiter = Value; }
    /// Where the merged document was written.
    QString TempDocPath() const { return fTempDocPath; }
    // The e-mail options (fmsEmail, fmsEmailPreview).
    QString EmailAddressFieldName() const { return FEmailAddressFieldName; }
    void SetEmailAddressFieldName(const QString &Value) { FEmailAddressFieldName = Value; }
    QString EmailSubjectLine() const { return FEmailSubjectLine; }
    void SetEmailSubjectLine(const QString &Value) { FEmailSubjectLine = Value; }
    bool EMailAsAttachment() const { return FEMailAsAttachment; }
    void SetEMailAsAttachment(bool Value) { FEMailAsAttachment = Value; }
    /// Sends (or, for the preview, shows) a message of the e-mail options; the merge form sets
    /// it. fmsEmail gives one message per row with an address, each holding that row's letter
    /// alone; fmsEmailPreview one message to the current row's address with the letter as its
    /// body, never as an attachment.
    std::function<void(const TWordMergeMessage &Message)> OnEmailMessage;

    /// Writes the data file and merges the document; raises Exception with what went wrong.
    bool Execute();
    /// The data file's text for the dataset's rows (header line first).
    static QString WriteWordFields(TDataSet &DataSet, tfmsDelimiters Delimiter);
    /// Runs the word processor headless to convert `Source` to `Format` ("rtf", "docx", "odt")
    /// into `Folder`; returns the converted file.
    QString Convert(const QString &Source, const QString &Format, const QString &Folder);

    /// Opens a merged document with the desktop (preview) or prints it (print); the output
    /// library fills these in.
    static std::function<void(const QString &FileName)> ShowDocument;
    static std::function<void(const QString &RtfFileName)> PrintDocument;

private:
    TDataSet *fDataSet = nullptr;
    QString fmsWordDoc;
    QString fDataFile;
    TfmsMergeOptions fMergeOption = fmsPreview;
    tfmsDelimiters fDelimiter = fmsComma;
    QString fTempDocPath;
    QString FEmailAddressFieldName;
    QString FEmailSubjectLine;
    bool FEMailAsAttachment = false;
    std::unique_ptr<QTemporaryDir> m_work;

    void emailEachRow(const QString &Rtf, TField *Address);
};
