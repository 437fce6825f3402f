#pragma once

// The word-processor merge: the rows go to a delimited data file ("MergeData.txt"), the letter
// (.doc, .docx, .odt) is converted to RTF by the word processor started headless with a
// private profile folder, its «FIELD» marks are merged by the letter engine, and the result
// is converted back to the letter's format for showing and saving.

#include "platform/core/Component.h"
#include "shell/core/ReportServices.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class TDataSet;
class TDataSource;

enum tfmsDelimiters { fmsComma, fmsTab };

namespace wordmerge_messages {
inline const QString SConversionFailed =
    QStringLiteral("The word processor could not convert \"%1\".");
inline const QString SWordProcessorMissing =
    QStringLiteral("To use this feature, you must have Microsoft Word installed on your computer.");
inline const QString SDocumentMissing =
    QStringLiteral("Cannot find the word document \"%1\" to merge!");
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
    std::unique_ptr<QTemporaryDir> m_work;
};
