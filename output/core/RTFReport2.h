#pragma once

// The letter template engine: merges the rows of up to 26 datasets (A to Z) into an RTF letter
// whose merge instructions are typed into its text between backslashes (\A.LAST_NAME\,
// \scan(A)\ ... \endscan(A)\, \iif(...)\ ...). It works on the RTF text and never renders it;
// the markup passes through untouched except where an instruction stands.
//
// Templates come from outside: the engine refuses files over MaxTemplateSize, nests loops and
// conditions at most MaxNesting deep, works in time linear in the template per produced pass,
// and raises Exception (never crashes) for what it cannot read.

#include "platform/core/Component.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TField;
class TRTFReport2;

enum TActionAfter { aaNone, aaShow, aaPrint };
enum TMemoFormat { mfText, mfRTF, mfAutoDetect, mfRTFLine };

/// One running aggregate over an expression of one dataset.
struct TCalcField
{
    bool Init = false;
    int DSindex = 0;
    QString Name;
    QString Expression;
    double Max = 0, GrandMax = 0, Min = 0, GrandMin = 0, Sum = 0, GrandSum = 0;
    int Count = 0, GrandCount = 0;
    /// The group values start again at the next value (a loop over the dataset began anew).
    bool GroupInit = false;
};

/// One loop's options.
struct ScanInfo
{
    QChar DS;
    int DSindex = 0;
    QString WhileCond;
    QString SkipCond;
    bool NewCol = false;
    bool NewPage = false;
    bool NoIfEmpty = false;
    bool NoFirst = false;
};

/// What the engine hands to the parts of the program that can show, print and draw: the
/// output library fills these in at start-up. Without them "Show" and "Print" do nothing and
/// picture fields give "Bad picture format.".
struct TRTFReportServices
{
    /// Opens the merged file with the desktop's program for it.
    std::function<void(const QString &FileName)> ShowFile;
    /// Prints the merged file on the printer the report names (empty: the routed one).
    std::function<void(TRTFReport2 &Report, const QString &FileName)> PrintFile;
    /// The RTF of a picture field (ProcPic): saves the picture next to `OutputFile` and returns
    /// the field that includes it, or the error text.
    std::function<QString(TRTFReport2 &Report, TField *Field, const QString &Format, int DSindex)>
        PictureField;
};
void SetRTFReportServices(const TRTFReportServices &Services);
const TRTFReportServices &RTFReportServices();

namespace rtfreport_messages {
inline const QString SBadFormat = QStringLiteral("Bad format of RTF file.");
inline const QString SBracketError = QStringLiteral("Bracket error in function: \"%1\".");
inline const QString SCalcFieldError =
    QStringLiteral("Calculation error in database field \"%1\".");
inline const QString SIncorrectDataset = QStringLiteral("Incorrect dataset \"%1\", (A..Z allowed)");
inline const QString SNotFound = QStringLiteral("\"%1\" not found.");
inline const QString SCalcError = QStringLiteral("Calculation error in function \"%1\".");
inline const QString SIncorrectTag = QStringLiteral("Incorrect tag \"%1\".");
inline const QString SPrinterNotFound = QStringLiteral("Printer \"%1\" not found.");
inline const QString STooManyDatasets = QStringLiteral("Too many datasets.");
inline const QString SCannotOpenFile =
    QStringLiteral("Cannot open file \"%1\".\rFile not exist (probably).");
inline const QString SErrorSaving = QStringLiteral(
    "Error during saving file \"%1\".\rYou do not have access rights, target directory does not "
    "exist or target file is already opened in other application.");
inline const QString SActionAborted = QStringLiteral("Action aborted.");
inline const QString SBadPictureFormat = QStringLiteral("Bad picture format.");
inline const QString STemplateTooLarge =
    QStringLiteral("Cannot open file \"%1\".\rThe letter template is larger than 10 MB.");
inline const QString SNestedTooDeep =
    QStringLiteral("Loops, conditions or brackets are nested more than %1 deep.");
inline const QString SOutputTooLarge = QStringLiteral("The merged letter is larger than %1 MB.");
/// The numbered error texts, in their order (0 to 6).
QString EngineError(int Number, const QString &Text);
} // namespace rtfreport_messages

class TRTFReport2 : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString ReportFile READ ReportFile WRITE SetReportFile)
    Q_PROPERTY(QString OutputFile READ OutputFile WRITE SetOutputFile)
    Q_PROPERTY(int DefaultCharset READ DefaultCharset WRITE SetDefaultCharset)
    Q_PROPERTY(QString FieldNotFoundValue READ FieldNotFoundValue WRITE SetFieldNotFoundValue)

public:
    static constexpr qsizetype MaxTemplateSize = 10 * 1024 * 1024;
    static constexpr qsizetype MaxOutputSize = qsizetype(256) * 1024 * 1024;
    static constexpr int MaxNesting = 64;

    explicit TRTFReport2(QObject *AOwner = nullptr);
    ~TRTFReport2() override;

    QString ReportFile() const { return FReportFile; }
    void SetReportFile(const QString &Value) { FReportFile = Value; }
    QString OutputFile() const { return FOutputFile; }
    void SetOutputFile(const QString &Value) { FOutputFile = Value; }
    int DefaultCharset() const { return FDefaultCharset; }
    void SetDefaultCharset(int Value) { FDefaultCharset = Value; }
    TMemoFormat DefaultMemoFormat() const { return FDefaultMemoFormat; }
    void SetDefaultMemoFormat(TMemoFormat Value) { FDefaultMemoFormat = Value; }
    const QStringList &Variables() const { return FVariables; }
    void SetVariables(const QStringList &Value) { FVariables = Value; }
    QString FieldNotFoundValue() const { return FFieldNotFoundValue; }
    void SetFieldNotFoundValue(const QString &Value) { FFieldNotFoundValue = Value; }
    TActionAfter ActionAfter() const { return FActionAfter; }
    void SetActionAfter(TActionAfter Value) { FActionAfter = Value; }

    std::function<void(TRTFReport2 *Sender)> OnReadInfo;
    std::function<void(TRTFReport2 *Sender, QString &CalcStr, bool &Replace)> OnUserCalc;
    std::function<void(TRTFReport2 *Sender, int RecNbr, bool &Abort)> OnReportProcess;

    /// Merges the datasets (the first is A) into OutputFile and shows or prints it. Raises
    /// Exception with the engine's texts.
    void Execute(const QList<TDataSet *> &DataSets);
    /// The merge of an RTF text (one character per byte) without files: what Execute writes.
    QString Merge(const QString &Template);

    int RecNbr = 1;
    bool Aborted = false;
    QStringList ExtendedInfo;
    QString PrinterName;
    std::vector<std::unique_ptr<TCalcField>> LCalcField;
    std::array<TDataSet *, 26> DS{};
    std::array<bool, 26> DS_eof{};

private:
    struct TagValue
    {
        QString Text;
        bool IsRTF = false;
    };

    void checkAbort();
    /// Merge of a template whose lines are joined already.
    QString mergeJoined(QString text);
    // The merge appends to one output text, Out, as it goes.
    void ProcBlock(QStringView Text, int Depth, QString &Out);
    qsizetype ProcScan(QStringView Text, qsizetype At, QString &Out, int Depth);
    void ProcRTF(QStringView Text, QString &Out);
    void ProcIf(QStringView Text, bool PerPass, int Depth, QString &Out);
    /// The block of the condition that starts at At: the chosen part and where the block ends.
    QStringView decideIf(QStringView Text, qsizetype At, bool PerPass, qsizetype &End, int Depth);
    bool ProcTagStr(const QString &TagText, TagValue &Result);
    TagValue GetDBValue(int DSindex, const QString &FieldName, const QString &Format);
    QString GetVarUserValue(const QString &Name, bool &Found);
    void ProcDefVar(const QString &Bracket);
    QString ProcSepList(const QString &Bracket);
    QString ProcListAllFields() const;
    QString ProcPictureTag(const QString &Bracket);
    void moveDataset(const QString &Text);
    void InitCalcField(int DSindex, const QString &Definitions);
    void ProcCalcField(int DSindex);
    double GetCalcFieldValue(const QString &Kind, const QString &Name);
    double Calc(QStringView Expression, int Depth);
    double GetVal(const QString &Operand);
    QString GetCalcValue(const QString &Expression, const QString &Format);
    bool ProcCond(QString Condition, int Depth);
    int datasetIndex(QChar Letter) const;
    void appendChecked(QString &Out, QStringView Text);
    /// Notes where Text holds two backslashes in a row, for findTag; Text must outlive the
    /// index or be replaced by a new one.
    void indexTagMarks(QStringView Text);
    /// Where What stands in Text from From on, ignoring case; -1 when nowhere. Through the
    /// index when What starts with two backslashes and Text lies inside the indexed text.
    qsizetype findTag(QStringView Text, QStringView What, qsizetype From) const;

    QString FReportFile;
    QString FOutputFile;
    int FDefaultCharset = 0;
    TMemoFormat FDefaultMemoFormat = mfAutoDetect;
    QStringList FVariables;
    QString FFieldNotFoundValue;
    TActionAfter FActionAfter = aaShow;
    qsizetype FOutputSize = 0;
    QStringView FTagText;
    std::vector<qsizetype> FTagMarks;
};

namespace output {
/// A plain value written into RTF: "\", "{" and "}" escaped, characters past 127 as "\uN?",
/// line breaks as "\par ".
QString RtfEscape(const QString &Text);
/// The RTF escapes "\'hh" and "\uN" of a typed text turned back into characters.
QString RtfUnescape(const QString &Text);
} // namespace output
