#pragma once

#include "platform/core/Component.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSet.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TDataSet;
class TField;

/// Layouts of import and export files.
enum TImportExportFormat { iefFixed, iefDelimited, iefVariableFixed, iefVariableDelimited };

/// What AnalyzeFile found. It sets CarriageReturn, LineFeed, Delimiter, FormatOK and
/// FormatChanged; the other members keep what the caller put in.
struct TzbvIEFAnalysis
{
    TImportExportFormat ImportExportFormat = iefFixed;
    bool CarriageReturn = false;
    bool LineFeed = false;
    QChar Delimiter;
    QChar Separator;
    int RecordLength = 0;
    bool FormatOK = false;
    bool FormatChanged = false;
    bool FieldsOK = false;
    int RecordCount = 0;
    int FieldCount = 0;
    QString ResultsMessage;
};

/// Messages of the filer.
namespace filer_messages {
inline const QString SMustSetFilename = QStringLiteral("Must set Filename property first");
inline const QString SMustSetDataset = QStringLiteral("Must set Dataset property first");
inline const QString SDelimitedNeedsCR =
    QStringLiteral("Delimited format requires CarriageReturn property = True");
inline const QString SRecLenReadOnly = QStringLiteral(
    "Can't change RecLen.  It is Read-only, and useful only for Fixed Record Formats");
inline const QString SNeedTagForExport =
    QStringLiteral("Non-string type fields need Tag set for size");
inline const QString SNeedTagForFixedImport = QStringLiteral(
    "If non-string type fields are used, Tag property must be used to indicate text field size.");
inline const QString SNeedTagForVariableImport = QStringLiteral(
    "If non-string type fields, are used, Tag property must be used to indicate text field size.");
inline const QString STypeDatasetNotFound = QStringLiteral("Type Dataset not found");
inline const QString SAutoLayoutNeedsNames =
    QStringLiteral("AutoLayout requires a first record in the file that contains field names.");
inline const QString SNoExportFile = QStringLiteral("No export file available.");
inline const QString SImportingRecords = QStringLiteral("Importing records");
/// %1 the field name, %2 its text.
inline const QString SMultiByteFixed =
    QStringLiteral("Field %1 holds characters of more than one byte (%2); fixed-width files take "
                   "single-byte text only.");
inline const QString SInvalidDate = QStringLiteral("\"%1\" is not a valid date for field %2");
inline const QString SShortRecord =
    QStringLiteral("The record is shorter than its layout: %1 bytes expected, %2 found");
inline const QString SRecordEndMissing = QStringLiteral(
    "The record does not end where its layout ends (byte %1); check the record length");
/// Prefix of every import error: %1 the line (or fixed record) number, %2 the message.
inline const QString SLineError = QStringLiteral("Line %1: %2");
} // namespace filer_messages

/// A whole file held in memory as bytes, read and written through one text encoding
/// (Windows-1252 or UTF-8, no byte-order mark written).
class TCodedFileStream
{
public:
    explicit TCodedFileStream(TextEncoding encoding) : m_encoding(encoding) {}

    TextEncoding Encoding() const { return m_encoding; }
    QByteArray &Bytes() { return m_bytes; }
    const QByteArray &Bytes() const { return m_bytes; }
    int Size() const { return int(m_bytes.size()); }
    int Position() const { return m_position; }
    void SetPosition(int position) { m_position = position; }

    /// Loads the file; raises Exception when it cannot be read.
    void LoadFromFile(const QString &fileName);
    /// Writes the bytes to the file, replacing it; raises Exception when it cannot be written.
    void SaveToFile(const QString &fileName) const;

    /// One record up to the line end chosen by CR and LF (see the class's tests): NULs are
    /// dropped, line-end bytes are not part of the text; with neither set the rest is one record.
    QString ReadOneRecord(bool CR, bool LF);
    /// One record ended only by CR LF; a stray CR or LF stays (or becomes "; " when cleaning).
    QString ReadOneCRLFRecord(bool CleanRandomCRLF);
    /// Width bytes from byte Pos, decoded, trailing blanks and NULs removed.
    QString ReadPaddedString(int Pos, int Width);
    /// The raw bytes of a range (clipped to the stream).
    QByteArray ReadBytes(int Pos, int Width) const;

    /// S encoded, cut or padded with blanks to Width bytes. Raises Exception when S holds a
    /// character that takes more than one byte in the encoding (byte widths and character widths
    /// would disagree).
    void WritePaddedString(const QString &S, int Width);
    /// Sep + S + Sep, or S alone when Sep is NUL.
    void WriteSeparatedString(const QString &S, QChar Sep);
    /// One byte: the low byte of W.
    void WriteWord(quint16 W);
    /// S through the encoding, as it is.
    void WriteText(const QString &S);

private:
    TextEncoding m_encoding;
    QByteArray m_bytes;
    int m_position = 0;
};

using TzbvGetRecordDescriptionEvent = std::function<void(QString &RecordDescription)>;

/// One record type of the variable formats: the code that starts its lines and its dataset.
class TFormatListItem
{
public:
    QString FormatCode;
    /// Not owned; cleared when the dataset goes away.
    QPointer<TDataSet> Dataset;
    /// Kept for the owner's use; the filer never calls them.
    TNotifyEvent DefaultAction;
    TzbvGetRecordDescriptionEvent OnGetSourceRecordDescription;

    /// FormatCode + "(" + dataset name + ")" when both are set, else the class name.
    QString GetDisplayName() const;
};

class TzbvImportExportFiler;

/// The record types of a filer; owns its items and frees them from the last to the first.
class TFormatList
{
public:
    explicit TFormatList(TzbvImportExportFiler *owner) : m_owner(owner) {}
    ~TFormatList() { Clear(); }
    TFormatList(const TFormatList &) = delete;
    TFormatList &operator=(const TFormatList &) = delete;

    TFormatListItem *Add();
    TFormatListItem *Add(const QString &code, TDataSet *dataset);
    int Count() const { return int(m_items.size()); }
    TFormatListItem *Items(int index) const { return m_items.at(size_t(index)).get(); }
    void Clear();
    /// The dataset of the first item whose code equals Code (case-sensitive) after the owner's
    /// quote character is removed from Code; nullptr when none.
    TDataSet *GetDataset(QString Code) const;

private:
    TzbvImportExportFiler *m_owner;
    std::vector<std::unique_ptr<TFormatListItem>> m_items;
};

/// Where an import shows its progress: the embedding form's progress panel or the shared
/// progress dialog, adapted by the widget layer.
class TzbvFilerProgress
{
public:
    virtual ~TzbvFilerProgress() = default;
    virtual void SetMax(int value) = 0;
    virtual void SetCaption(const QString &caption) = 0;
    virtual void SetComment(const QString &comment) = 0;
    virtual void SetPosition(int value) = 0;
    /// Makes the progress visible (a dialog shows itself; a panel already is).
    virtual void Show() {}
    /// Lets pending window messages run.
    virtual void ProcessMessages() {}
};

/// Makes the shared progress dialog for an import that has no ProgressPanel. The widget layer
/// installs it (UseProgressDialogForFilers); without one the import shows no progress.
using TzbvFilerProgressFactory = std::function<std::unique_ptr<TzbvFilerProgress>(QObject *owner)>;
void SetFilerProgressDialogFactory(TzbvFilerProgressFactory factory);

/// Moves the records of datasets to and from fixed-width and delimited text files, with header
/// and footer lines, and reads files whose lines start with a record-type code into one dataset
/// per type. Fixed widths count bytes of the file's encoding; text that takes more than one
/// byte per character is refused in fixed-width fields.
///
/// An import that fails names the line, and takes back every record it appended, so a failed
/// file leaves nothing half-imported behind.
class TzbvImportExportFiler : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(bool CarriageReturn READ CarriageReturn WRITE SetCarriageReturn)
    Q_PROPERTY(bool LineFeed READ LineFeed WRITE SetLineFeed)
    Q_PROPERTY(int RecordLength READ RecordLength WRITE SetRecordLength)
    Q_PROPERTY(int FormatTypeFieldLength READ FormatTypeFieldLength WRITE SetFormatTypeFieldLength)
    Q_PROPERTY(QString DateFormat READ DateFormat WRITE SetDateFormat)
    Q_PROPERTY(bool IgnoreFirstRecord READ IgnoreFirstRecord WRITE SetIgnoreFirstRecord)
    Q_PROPERTY(bool IgnoreLastRecord READ IgnoreLastRecord WRITE SetIgnoreLastRecord)
    Q_PROPERTY(int IgnoreFirstCount READ IgnoreFirstCount WRITE SetIgnoreFirstCount)
    Q_PROPERTY(int IgnoreLastCount READ IgnoreLastCount WRITE SetIgnoreLastCount)
    Q_PROPERTY(bool AutoLayout READ AutoLayout WRITE SetAutoLayout)
    Q_PROPERTY(bool AutoFormat READ AutoFormat WRITE SetAutoFormat)
    Q_PROPERTY(int HeaderCharCount READ HeaderCharCount WRITE SetHeaderCharCount)
    Q_PROPERTY(bool CustomHeaderCharCount READ CustomHeaderCharCount WRITE SetCustomHeaderCharCount)
    Q_PROPERTY(bool Utf8 READ Utf8 WRITE SetUtf8)

public:
    explicit TzbvImportExportFiler(QObject *AOwner = nullptr);
    ~TzbvImportExportFiler() override;

    // Settings.
    const QString &FileName() const { return FFileName; }
    void SetFileName(const QString &v) { FFileName = v; }
    TImportExportFormat FileFormat() const { return FFileFormat; }
    void SetFileFormat(TImportExportFormat v) { FFileFormat = v; }
    TDataSet *Dataset() const { return FDataset; }
    void SetDataset(TDataSet *v);
    bool CarriageReturn() const { return FCR; }
    void SetCarriageReturn(bool v) { FCR = v; }
    bool LineFeed() const { return FLF; }
    void SetLineFeed(bool v) { FLF = v; }
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar v) { FDelimiter = v; }
    /// The quote character; NUL for none.
    QChar Separator() const { return FSeparator; }
    void SetSeparator(QChar v) { FSeparator = v; }
    /// The byte length of a fixed record: the fields' widths plus the line-end bytes.
    int RecordLength() const;
    /// Raises: the length always follows from the fields.
    [[noreturn]] void SetRecordLength(int value);
    int FormatTypeFieldLength() const { return FFormatTypeFieldLength; }
    void SetFormatTypeFieldLength(int v) { FFormatTypeFieldLength = quint16(v); }
    TFormatList *FormatList() { return &FFormatList; }
    const QString &DateFormat() const { return FDateFormat; }
    void SetDateFormat(const QString &v) { FDateFormat = v.toUpper(); }
    /// NUL for dates without separators.
    QChar DateSeparator() const { return FDateSeparator; }
    void SetDateSeparator(QChar v) { FDateSeparator = v; }
    bool IgnoreFirstRecord() const { return FIgnoreFirstRecord; }
    void SetIgnoreFirstRecord(bool v) { FIgnoreFirstRecord = v; }
    bool IgnoreLastRecord() const { return FIgnoreLastRecord; }
    void SetIgnoreLastRecord(bool v) { FIgnoreLastRecord = v; }
    int IgnoreFirstCount() const { return FIgnoreFirstCount; }
    void SetIgnoreFirstCount(int v) { FIgnoreFirstCount = quint16(v); }
    int IgnoreLastCount() const { return FIgnoreLastCount; }
    void SetIgnoreLastCount(int v) { FIgnoreLastCount = quint16(v); }
    bool AutoLayout() const { return FAutoLayout; }
    void SetAutoLayout(bool v) { FAutoLayout = v; }
    bool AutoFormat() const { return FAutoFormat; }
    void SetAutoFormat(bool v) { FAutoFormat = v; }
    /// Not owned; the embedding form keeps it alive while the filer uses it.
    TzbvFilerProgress *ProgressPanel() const { return FProgressPanel; }
    void SetProgressPanel(TzbvFilerProgress *v) { FProgressPanel = v; }
    int HeaderCharCount() const { return FHeaderCharCount; }
    void SetHeaderCharCount(int v) { FHeaderCharCount = v; }
    bool CustomHeaderCharCount() const { return FCustomHeaderCharCount; }
    void SetCustomHeaderCharCount(bool v) { FCustomHeaderCharCount = v; }
    bool Utf8() const { return FUtf8; }
    void SetUtf8(bool v) { FUtf8 = v; }

    // Export.
    void OpenExportFile();
    /// Writes a header or footer line in the file's encoding, then the record end.
    void WriteExportHeader(const QString &HeaderString);
    void WriteToExportFile();
    void CloseExportFile();
    void ExportData(const QString &HeaderString, const QString &FooterString);
    /// "Label1","Label2",... of the visible fields.
    QString FieldHeader() const;

    // Import.
    void ImportData(bool ImportDebugging = false);
    void OpenImportFile();
    bool ImportOneRecord();
    bool SkipOneRecord();
    bool EOFImportFile() const;
    int ImportFileSize() const;
    int ImportFilePosition() const;
    bool ReadAutoLayout();
    QString ReadEntireCRLFRecord(bool CleanRandomCRLF);
    void CloseImportFile();
    TzbvIEFAnalysis AnalyzeFile(bool ChangeIEFProperties);
    /// The number of the line (fixed format: record) read last, 1-based.
    int LineNumber() const { return FLineNumber; }

    /// Takes the next value from the front of Rest (quoted or not) and removes it and its
    /// delimiter from Rest.
    static QString GetNextDelimitedValue(QString &Rest, QChar Delimiter, QChar Quote);

protected:
    void Notification(TComponent *component, TOperation operation) override;

private:
    TextEncoding encoding() const { return FUtf8 ? TextEncoding::Utf8 : TextEncoding::Windows1252; }
    void writeRecordEnd();
    /// The current record in the file's format, over the visible fields given.
    void writeRecord(const std::vector<TField *> &visible);
    QString cleanExportText(const QString &text) const;
    int fieldWidth(TField *field, const QString &tagMessage) const;
    void computeDateOrder();
    void setDateField(TField *field, const QString &text);
    void appendStarted(TDataSet *dataset);
    void writeDelimitedRecord(TDataSet *dataset, const QString &line);
    void importFixed();
    void importVariableFixed(const QString &line);
    void applyAutoLayout(const QString &line);
    QString readLine();
    void openReceivingDataset(TDataSet *dataset);
    void takeBackAppended();

    QString FFileName;
    std::unique_ptr<TCodedFileStream> FFileStream;
    TImportExportFormat FFileFormat = iefFixed;
    QPointer<TDataSet> FDataset;
    bool FLF = true;
    bool FCR = true;
    int FRecStart = 0;
    int FRecEnd = 0;
    int FRecLen = 0;
    QChar FDelimiter = u',';
    QChar FSeparator = QChar(0);
    quint16 FFormatTypeFieldLength = 0;
    TFormatList FFormatList;
    QString FDateFormat;
    QChar FDateSeparator = u'/';
    bool FIgnoreFirstRecord = false;
    quint16 FIgnoreCtrFirst = 0;
    bool FIgnoreLastRecord = false;
    bool FAutoLayout = false;
    TzbvFilerProgress *FProgressPanel = nullptr;
    int mOrder = 1, dOrder = 2, yOrder = 3;
    quint16 FIgnoreLastCount = 1;
    quint16 FIgnoreFirstCount = 1;
    bool FAutoFormat = false;
    int FHeaderCharCount = 0;
    bool FCustomHeaderCharCount = false;
    bool FUtf8 = false;
    /// The text of the last line read (one per filer, so filers do not disturb each other).
    QString FEntireRecord;
    bool FFirstFixedRecord = true;
    int FLineNumber = 0;
    /// Records appended by the running import, taken back when it fails.
    std::vector<std::pair<QPointer<TDataSet>, QByteArray>> FAppended;
    bool FTrackAppends = false;
};
