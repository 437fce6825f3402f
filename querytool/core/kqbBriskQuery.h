#pragma once

#include "platform/core/Component.h"
#include "querytool/core/ObjectText.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbQuery.h"
#include "querytool/core/kzwGraphics.h"
#include "querytool/core/kzwRows.h"

#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class TDataSet;

// The part of the query tool's query component that the report writer stands on: page and
// label-sheet settings, the query steps, the result rows and the print state. The query tool's
// SQL building and its run of the query reach it through the query runner.

enum TkqbPageSize {
    kqbPageCustom,
    kqbPageLetter,
    kqbPageLegal,
    kqbPageTabloid,
    kqbPageA3,
    kqbPageA4,
    kqbPageA5,
    kqbPageMini,
    kqbUSFanFold,
    kqbA10
};
enum TkqbPageOrientation { kqbPagePortrait, kqbPageLandscape };

/// Page settings of a query or report; sizes and margins in inches.
class TkqbPage : public QObject, public querytool::Streamed
{
    Q_OBJECT
    Q_PROPERTY(TkqbPageSize PageSize MEMBER PageSize)
    Q_PROPERTY(TkqbPageOrientation PageOrientation MEMBER PageOrientation)
    Q_PROPERTY(double PageHeight MEMBER PageHeight)
    Q_PROPERTY(double PageWidth MEMBER PageWidth)
    Q_PROPERTY(double MarginTop MEMBER MarginTop)
    Q_PROPERTY(double MarginBottom MEMBER MarginBottom)
    Q_PROPERTY(double MarginLeft MEMBER MarginLeft)
    Q_PROPERTY(double MarginRight MEMBER MarginRight)
    Q_PROPERTY(QString TitleCaption MEMBER TitleCaption)
    Q_PROPERTY(QString HeaderCaption MEMBER HeaderCaption)
    Q_PROPERTY(QString FooterCaption MEMBER FooterCaption)
    Q_PROPERTY(TkzwFont *TitleFont READ TitleFontObject)
    Q_PROPERTY(TkzwFont *HeaderFont READ HeaderFontObject)
    Q_PROPERTY(TkzwFont *FooterFont READ FooterFontObject)
    Q_PROPERTY(TkzwFont *RecordFont READ RecordFontObject)

public:
    explicit TkqbPage(QObject *parent = nullptr);

    /// Letter portrait 8.5 by 11 inches, 0.3-inch margins, no captions, the default fonts
    /// (SetDefaultFont: title 18, header 14, footer and records 10). ChangeTop and ChangeLeft
    /// are left alone.
    void SetDefaults();
    void Assign(const TkqbPage &source);
    QStringList AlwaysStored() const override;

    TkzwFont *TitleFontObject() const { return TitleFont; }
    TkzwFont *HeaderFontObject() const { return HeaderFont; }
    TkzwFont *FooterFontObject() const { return FooterFont; }
    TkzwFont *RecordFontObject() const { return RecordFont; }

    TkqbPageSize PageSize = kqbPageLetter;
    TkqbPageOrientation PageOrientation = kqbPagePortrait;
    double PageHeight = 11.0;
    double PageWidth = 8.5;
    double MarginTop = 0.3;
    double MarginBottom = 0.3;
    double MarginLeft = 0.3;
    double MarginRight = 0.3;
    QString TitleCaption;
    QString HeaderCaption;
    QString FooterCaption;
    TkzwFont *TitleFont;
    TkzwFont *HeaderFont;
    TkzwFont *FooterFont;
    TkzwFont *RecordFont;
    /// The change of the top and left margins the last page set-up made (new minus old), which
    /// the report writer shifts its layout by; not stored.
    double ChangeTop = 0;
    double ChangeLeft = 0;
};

/// Label-sheet layout of a report; sizes in inches. Values are written only when set.
class TkqbLabels : public QObject, public querytool::Streamed
{
    Q_OBJECT
    Q_PROPERTY(bool Active MEMBER Active)
    Q_PROPERTY(int NumberAcross MEMBER NumberAcross)
    Q_PROPERTY(int NumberDown MEMBER NumberDown)
    Q_PROPERTY(double GutterAcross MEMBER GutterAcross)
    Q_PROPERTY(double GutterDown MEMBER GutterDown)
    Q_PROPERTY(double LabelHeight MEMBER LabelHeight)
    Q_PROPERTY(double LabelWidth MEMBER LabelWidth)

public:
    using QObject::QObject;

    void SetDefaults();
    void Assign(const TkqbLabels &source);

    bool Active = false;
    int NumberAcross = 0;
    int NumberDown = 0;
    double GutterAcross = 0;
    double GutterDown = 0;
    double LabelHeight = 0;
    double LabelWidth = 0;
};

class TkqbBriskQuery;
/// Builds the query's SQL and opens its result into the query's DataQuery; false when that
/// failed (the runner has shown why).
using TkqbQueryRunner = std::function<bool(TkqbBriskQuery &query)>;

/// The query component: query steps, page and label settings, result rows, file text.
class TkqbBriskQuery : public TComponent, public querytool::Streamed, public querytool::QueryOwner
{
    Q_OBJECT
    Q_PROPERTY(TkqbPage *Page READ PageObject)
    Q_PROPERTY(QString Version MEMBER Version)
    // Written by reports only: a plain query keeps the label settings at their zero defaults.
    Q_PROPERTY(TkqbLabels *Labels READ LabelsObject)
    Q_PROPERTY(int DateOrder MEMBER DateOrder)
    Q_PROPERTY(QString DateSeparator MEMBER DateSeparator)
    Q_PROPERTY(QString DecimalSeparator MEMBER DecimalSeparator)

public:
    explicit TkqbBriskQuery(QObject *AOwner = nullptr);
    ~TkqbBriskQuery() override;

    TkqbPage *PageObject() const { return Page; }
    TkqbLabels *LabelsObject() const { return Labels; }

    int GetQueryCount() const { return int(fQueries.size()); }
    /// The query step at `index`, nullptr when out of range.
    TkqbQuery *GetQueries(int index) const { return fQueries.value(index); }
    /// Appends a new step named `name` and returns it.
    TkqbQuery *AddQuery(const QString &name);

    TkqbModel *DataModel() const { return fDataModel; }
    void SetDataModel(TkqbModel *model) { fDataModel = model; }
    reportwriter::ReportRows *DataQuery() const { return fDataQuery; }
    /// The rows the query's result is read from (not owned).
    void SetDataQuery(reportwriter::ReportRows *rows) { fDataQuery = rows; }
    /// Installs what builds and opens the query for every query component; without one a
    /// query runs over the rows already set with SetDataQuery.
    static void SetQueryRunner(TkqbQueryRunner runner);
    /// The program's runner (a query without a data model that was handed its rows runs over
    /// them, as before): the checks, the run-time questions and the statement of the
    /// first step (or the typed UserSQL), prepared on DatabaseName and opened only when the
    /// engine calls it a SELECT, read in a read-only transaction; the result's columns then
    /// take the values' labels, widths, alignments, formats and type codes.
    static bool RunQuery(TkqbBriskQuery &query);
    /// The statement RunQuery would run, built into fSQL without running it (the checks and
    /// the run-time questions as DisplayParams says); false after a message when it could not
    /// be built.
    static bool BuildSQL(TkqbBriskQuery &query);

    /// "Error 1" to "Error 4": the data model and its database type, the database to run on.
    /// The messages go to the tool's messages window; true when there was none.
    bool ValidateComponents();
    /// The result's columns from the first step's shown values in order: label, width,
    /// alignment, type code (Tag) and, when a value has none, the data model's format for its
    /// type. Hidden values take no column.
    void FormatResultColumns(TDataSet &result) const;
    /// Writes the last run's rows to a delimited file (ExportRecords of the tool's export).
    bool ExportRecords(const QString &fileName, TkqbExportType fileType, bool fieldNames,
                       bool showResult);
    /// The last run's rows to a table file through the data model's ExportQuery.
    bool ExportTable(QString &tableName, TkqbExportType tableType, bool showResult);
    /// The report archive; a query has none (false).
    virtual bool ExportReport(const QString &fileName, const QString &password);
    /// The "Setup" dialog for the page, captions, fonts, label sheet and duplicates; true when
    /// it ended with OK and its values were saved. False when no dialog is installed.
    bool ShowSetup();
    /// Installs what ShowSetup opens (the report writer's setup dialog).
    static void SetSetupDialog(std::function<bool(TkqbBriskQuery &query)> dialog);
    /// The export dialog for the last run's rows; false when cancelled.
    bool ShowExportDialog();
    /// The dataset of the last run (nullptr before one).
    TDataSet *ResultDataSet() const { return fResult.get(); }
    /// Takes `result`, a statement opened elsewhere (the query window runs its preview on a
    /// worker thread), as the last run's rows.
    void AdoptResult(std::unique_ptr<TDataSet> result);
    /// The name a query (or report) file is saved under: ".kqb" (".kzw") added when the file
    /// name itself, not its folder, has no ".".
    static QString QueryFileName(const QString &fileName, bool isReport);
    /// Reads the lines in FileItems: a query file must name TkqbBriskQuery on its first line.
    /// Step 0 is emptied first; errors are shown and give false.
    bool OpenFileItems(const QString &fileName);

    /// Page and label settings to their defaults; tables, joins and values of the first step
    /// cleared.
    virtual bool FileNew();
    /// Copies page settings, captions, fonts and the first step from another query component.
    virtual void Assign(const QObject *source);
    /// Loads `fileName` when it is not blank, then opens the result; false when loading or the
    /// query failed or the result has no columns.
    virtual bool Execute(const QString &fileName);
    virtual bool LoadFromFile(const QString &fileName);
    /// Adds ".kzw" (report) or ".kqb" (query) to a name without ".", writes the component as
    /// object text; a failure is shown in an information box and gives false.
    bool SaveToFile(const QString &fileName);
    /// The component's object text as SaveToFile writes it.
    QString SaveToText() const;

    void Loaded() override;
    QList<QObject *> StreamChildren() const override;
    QStringList AlwaysStored() const override;
    TkqbModel *QueryDataModel() const override { return fDataModel; }
    void LoadQuery(TkqbQuery *query) override;

    TkqbPage *Page;
    TkqbLabels *Labels;
    QString Version = QStringLiteral("4.0 rev E2");
    int DateOrder = 0;
    QString DateSeparator;
    QString DecimalSeparator;

    QList<TkqbQuery *> fQueries;
    QPointer<TkqbModel> fDataModel;
    reportwriter::ReportRows *fDataQuery = nullptr;
    /// Errors collected by checks; `ShowError` on makes failed look-ups raise EkqbError.
    QStringList fList;
    bool ShowError = true;
    /// One description per active filter, and per filter the user set at run time.
    QStringList fFilterDisplayList;
    QStringList fFilterDisplayUserList;
    int PageNo = 0;
    QPoint PagePoint;
    int FooterStart = 0;
    bool IsReport = false;
    QString FileName;
    QStringList FileItems;
    /// The database the query runs on (a name Session knows).
    QString DatabaseName;
    /// Ask the run-time questions before running.
    bool DisplayParams = true;
    /// fSQL was typed by the user: the next Execute runs it instead of building one.
    bool UserSQL = false;
    /// This query's own way of running, used in place of the installed runner (while one is
    /// installed): the report viewer opens its statements on a worker thread.
    TkqbQueryRunner Runner;
    /// The statement of the last build, one line per entry.
    QStringList fSQL;

private:
    /// Date filter values written under another date order or separator, in this machine's.
    void translateLoadedDates();
    bool readQueryText(const QString &text, const QString &fileName);

    std::unique_ptr<TDataSet> fResult;
    std::unique_ptr<reportwriter::ReportRows> fResultRows;
};

/// Registers the query component's page enumerations (safe to repeat).
void RegisterKqbPageEnums();
/// Registers what a query file holds for reading: the query steps' classes, the page
/// enumerations and the query component itself (safe to repeat).
void RegisterKqbBriskQueryClasses();

/// A pixel value laid out for 96 pixels per inch, scaled to the screen (integer division).
int CalcPixels(int value);

/// The tool's default font: black "Arial" of `size` points, bold above 13 points, otherwise
/// plain. Nothing for nullptr.
void SetDefaultFont(TkzwFont *font, int size);
