#pragma once

#include "querytool/core/kqbBriskQuery.h"
#include "reportwriter/core/kzwObjects.h"
#include "reportwriter/core/kzwPageStore.h"

#include <QPoint>
#include <QVector>
#include <functional>

class TkzwReport;
using TkzwReportEvent = std::function<void(TkzwReport *report)>;
using TkzwSectionEvent = std::function<void(TkzwReport *report, int section)>;
/// Shows (true) or ends (false) the busy cursor while a report runs.
using TkzwBusyCursor = std::function<void(bool busy)>;
/// Rebuilds a report from a file of the older formats (its lines are in FileItems).
using TkzwOlderFileReader = std::function<bool(TkzwReport &report, const QString &fileName)>;

/// Shown once, before anything prints, when a section cannot fit on a page.
inline const QString SKzwSectionsTooTall =
    QStringLiteral("Error: The sections are too tall to fit on a page.");

/// The process-wide density of the report read last (the query designer rescales from it).
extern int StoredPixelsPerInch;

/// An entry of the function table: the word after "@", its length, whether it takes a column.
struct TKzwFunctionData
{
    QString Value;
    int Count = 0;
    bool IsField = false;
    TKzwParseToken Token = kzwTokenEmpty;
};

enum TKzwTotalKind { kzwTotalNone, kzwTotalString, kzwTotalInteger, kzwTotalFloat, kzwTotalDate };

/// The running totals of one column at one level. Integer sums are kept in 64 bits.
struct TKzwTotalEntry
{
    bool DoMin = false;
    bool DoMax = false;
    QString StringMin;
    QString StringMax;
    qint64 IntegerSum = 0;
    qint64 IntegerMin = 0;
    qint64 IntegerMax = 0;
    double FloatSum = 0;
    double FloatMin = 0;
    double FloatMax = 0;
    qint32 Count = 0;
};

/// The totals of one result column: which functions its texts use, its data type when the run
/// began, and 11 levels of entries (level 1 the report, level k the group in header slot k)
/// once any function asks for them.
struct TKzwTotalField
{
    bool IsSum = false;
    bool IsMin = false;
    bool IsMax = false;
    bool IsCount = false;
    TFieldType DataType = ftUnknown;
    TKzwTotalKind Kind = kzwTotalNone;
    QVector<TKzwTotalEntry> Values;
};

/// The stored report: a query component with a layout of 29 section slots and a list of
/// objects, read from and written to report files, and run into a preview's page store.
/// Failures are shown in message boxes and answered with false; nothing is raised to callers
/// except the name look-ups, which raise EkqbError while ShowError is on.
class TkzwReport : public TkqbBriskQuery
{
    Q_OBJECT
    Q_PROPERTY(int PixelsPerInch READ WrittenPixelsPerInch WRITE SetPixelsPerInch)
    // The data view of a report-pack report (".rtm"): its statement, the parameters the
    // statement names ("NAME=integer", "NAME=string" or "NAME=date") and the display formats of
    // its columns ("NAME=format"). Written only when set, so other reports are unchanged.
    Q_PROPERTY(QStringList DataViewSQL MEMBER DataViewSQL)
    Q_PROPERTY(QStringList DataViewParams MEMBER DataViewParams)
    Q_PROPERTY(QStringList DataViewFormats MEMBER DataViewFormats)
    // A report made on one of the program's ready-made data sets names it here instead of a
    // statement.
    Q_PROPERTY(QString DataViewTemplate MEMBER DataViewTemplate)

public:
    static constexpr int SectionSlots = 29;

    explicit TkzwReport(QObject *AOwner = nullptr);
    ~TkzwReport() override;

    /// Always the screen's density: a saved report is expressed in it.
    int WrittenPixelsPerInch() const;
    int PixelsPerInch() const { return fPixelsPerInch; }
    void SetPixelsPerInch(int value) { fPixelsPerInch = value; }

    /// The preview that receives runs; none once that preview has gone.
    TkzwPreviewBase *Preview() const;
    /// Not owned.
    void SetPreview(TkzwPreviewBase *preview);

    // ---- Objects and sections ----------------------------------------------------------------
    int ObjectCount() const { return int(fObjects.size()); }
    int SectionCount() const { return SectionSlots; }
    TkqbObject *GetObjects(int index) const;
    void SetObjects(int index, TkqbObject *object);
    TkqbSection *GetSections(int index) const;
    void SetSections(int index, TkqbSection *section);
    int GetObjectNameIndex(const QString &name) const;
    TkqbLabel *LabelByName(const QString &name) const;
    TkqbMemo *MemoByName(const QString &name) const;
    TkqbShape *ShapeByName(const QString &name) const;
    TkqbImage *ImageByName(const QString &name) const;
    int AddLabel(const QString &name, const QString &caption, int left, int top, int height,
                 int width);
    int AddMemo(const QString &name, const QStringList &lines, int left, int top, int height,
                int width);
    int AddRectangle(const QString &name, int left, int top, int height, int width);
    int AddCircle(const QString &name, int left, int top, int height, int width);
    /// Vertical when narrower than high, else horizontal.
    int AddLine(const QString &name, int left, int top, int height, int width);
    /// A blank file name asks for one; returns the new position or -1.
    int AddImage(const QString &name, const QString &fileName, int left, int top, int height,
                 int width);
    /// -1 when `picture` is empty; otherwise an image holding a copy of it.
    int AddImageFromStream(const QString &name, const QByteArray &picture, int left, int top,
                           int height, int width);
    int RemoveObject(const QString &name);
    int RemoveSection(TkqbSectionType type, TkqbSectionMode mode, const QString &groupField);
    void ClearObjects();
    /// Resets all slots; with defaults then adds report header, page header, detail, page
    /// footer and report footer.
    void ClearSections(bool withDefaults);
    /// Activates a slot for the section and returns it, or -1 after an error box.
    int AddSection(TkqbSectionType type, TkqbSectionMode mode, int height,
                   const QString &groupField);
    bool IsSection(int index, TkqbSectionType type, TkqbSectionMode mode,
                   const QString &groupField) const;

    /// Streaming: a section read takes its slot; an object read joins the list.
    void LoadSection(TkqbSection *section);
    void LoadObject(TkqbObject *object);

    // ---- Files -------------------------------------------------------------------------------
    void Assign(const QObject *source) override;
    void Loaded() override;
    bool LoadFromFile(const QString &fileName) override;
    /// Rebuilds the report from FileItems; false (after a message where there is one) when
    /// the text is empty or cannot be read.
    bool OpenFileItems(const QString &fileName);
    /// Installs the reader of the older file formats; until then such a file is refused with
    /// a message.
    static void SetOlderFileReader(TkzwOlderFileReader reader);
    bool FileOpen(const QString &) { return false; }
    bool FileSave() { return false; }
    bool ExportDocument() { return false; }
    bool PrintReport(bool showDialog, int firstPage, int lastPage, const QString &pdfFileName);
    bool ExportReport(const QString &fileName, const QString &password);
    QList<QObject *> StreamChildren() const override;
    QStringList AlwaysStored() const override;

    // ---- Engine ------------------------------------------------------------------------------
    /// Runs the report into the preview's page store; true when pages were made.
    bool Execute(const QString &fileName) override;
    /// Installs what shows the busy cursor during runs (nothing is shown until then).
    static void SetBusyCursor(TkzwBusyCursor cursor);
    /// Fills fList with the layout's errors; true when there are none.
    bool ValidateReport();

    // ---- Text and totals ---------------------------------------------------------------------
    void CompileStrings();
    int Tokenize(const QStringList &input, QList<TKzwTokenData> &tokens);
    /// Evaluates a compiled text for the current row into cOutput; true when wrapped.
    bool ReadTokens(const QList<TKzwTokenData> &tokens, int tokenCount, TkqbLabel *object);
    QString ReadValue(TKzwParseToken kind, int column);
    int FieldIndex(const QString &name) const;
    /// The text printed for an error token.
    QString ErrorText(const TKzwTokenData &token) const;
    void SetupTotalFields();
    void SetupTotalValues();
    void ResetTotalValues(bool setup, int firstLevel, int lastLevel);
    void UpdateTotalValues();

    // ---- Object output -----------------------------------------------------------------------
    void PrintObject(TkqbObject *object);
    void PrintPendingMemos();
    void PrintLabels();

    TkzwReportEvent OnBeforeReport;
    TkzwReportEvent OnAfterReport;
    TkzwReportEvent OnBeforePage;
    TkzwReportEvent OnAfterPage;
    TkzwSectionEvent OnBeforeSection;
    TkzwSectionEvent OnAfterSection;

    QList<TkqbObject *> fObjects;
    QVector<TkqbSection *> fSections;
    TkzwPreviewBase *fPreview = nullptr;
    std::weak_ptr<void> fPreviewLifetime;
    int fPixelsPerInch;
    int MaxGroupSection = 1;
    QStringList DataViewSQL;
    QStringList DataViewParams;
    QStringList DataViewFormats;
    QString DataViewTemplate;

    // Engine state of one run.
    TkzwFont fLastFont;
    int fItemCount = 0;
    int fDynamicHeight = 0;
    int fSectionHeight = 0;
    int fSectionPosition = 0;
    TKzwPageRecord rPage;
    QPoint DeltaPoint;
    bool IsNewPage = false;
    bool IsPageEnd = false;
    bool IsNewFont = false;
    bool IsPageCount = false;
    bool IsPageCounted = false;
    bool IsDrawNormal = true;
    int PageCount = 0;
    int PendingGroupFooter = -1;
    int ActualPageNo = 0;

    // Text compiling and totals.
    QVector<TKzwTotalField> Totals;
    int fTotalLevel = 1;
    int fDisplayLevel = 1;
    QStringList cInput{QString()};
    QStringList cOutput;
    QVector<TKzwFunctionData> aTokens;

private:
    int addObject(TkqbObject *object);
    int addShape(TkqbObjectType type, const QString &name, int left, int top, int height,
                 int width);
    template <class T> T *objectByName(const QString &name, const char *kind) const;
    void repairValueOrder(TkqbBriskQuery &query) const;
    void rescaleFonts(const QString &fileDensityLine);

    // Engine steps.
    int inchToPixels(double inches) const;
    bool compileSections();
    bool sectionsFitAPage() const;
    void resetSections();
    void makePage();
    void beginReport();
    void endReport();
    void beginPage();
    void endPage();
    void printSection(int slot, int recordNo);
    bool fits(const TkqbSection *section);
    void printObjects(int slot, bool movedBack);
    void showProgress();
    bool exhausted() const;
    QString groupText(int column) const;
    int firstDetailSlot() const;
    void markDeeperChanged(int slot);

    // Output steps.
    void printText(TkqbLabel *label, int startLine);
    void saveFont(const TkzwFont &font);
    void saveShape(TkqbShape *shape);
    void saveImage(TkqbImage *image);
    void saveDbImage(TkqbLabel *label, int column);
    /// An image item at the object's rectangle.
    void savePicture(const TkqbObject *object, const QByteArray &picture);
    void saveBoundary(int left, int top, int height, int width);
    QStringList inputOf(const TkqbLabel *label) const;

    QString totalText(TKzwParseToken kind, int column) const;

    int m_recordNo = 0;
    int m_recordCount = 0;
    bool m_labelMode = false;
    /// Something of the run, not only what every page repeats, went onto the current page.
    bool m_pageProgress = false;
    /// A page could take nothing more: the run stops there (the message is shown once).
    bool m_stuck = false;
    bool m_stuckShown = false;
    /// The slot whose objects are printing; -1 for continued text.
    int m_printingSlot = -1;
};
