#pragma once

// The report pack played by the report writer: a ".rtm" file is a report-writer report whose
// data view is a statement with named parameters (TkzwReport::DataViewSQL). The report runs the
// statement on the report database with the parameters set (or takes the rows a caller hands
// it), draws its pages with the report writer's engine and prints them to a PDF file, to a
// printer or to a preview on the screen, or writes them as the report writer's archive (".raf")
// or as an RTF or HTML document; the rows also go to a text file (comma, tab or fixed columns)
// or a workbook.
// The printer named "TallyhallPDF" stands for the PDF printer driver: it writes the file named
// under the settings group "Software\TallyhallPDF" while "ByPassSaveAs" is "1".

#include "framework/core/ReportServices.h"

#include <QHash>
#include <functional>
#include <memory>

class TDataSet;
class TkzwReport;
class TkzwPreview;

namespace reportpack {

/// One report of the report pack.
class TkzwPackReport : public IReportPackReport
{
public:
    TkzwPackReport();
    ~TkzwPackReport() override;

    QString TemplateFileName() const override { return m_templateFile; }
    void SetTemplateFileName(const QString &FileName) override { m_templateFile = FileName; }
    /// An empty report: letter paper, quarter-inch margins, no data view.
    void NewTemplate() override;
    /// Raises messages::SCannotLoad when the file cannot be read as a report of the report
    /// writer; the report then has no template.
    void LoadTemplate() override;
    void SetPrinterName(const QString &PrinterName) override { m_printer = PrinterName; }
    QString PrinterName() const override { return m_printer; }
    void SetPrinterPort(const QString &Port) override { m_port = Port; }
    void SetShowPrintDialog(bool Value) override { m_showPrintDialog = Value; }
    void SetDeviceType(const QString &Device) override { m_device = Device; }
    QString DeviceType() const override { return m_device; }
    void SetAllowPrintToFile(bool) override {}
    void SetAllowPrintToArchive(bool) override {}
    void SetTextFileName(const QString &FileName) override { m_textFile = FileName; }
    void SetTextFileType(const QString &Type) override { m_textFileType = Type; }
    void SetStandardPreview() override {}
    /// The automatic header with the template's file name and the options' heading lines.
    void CreateRBAutoHeader() override { CreateAutoHeader(QString(), QString(), QString()); }
    /// Puts the automatic header on every page (the options' "Line1Info" to "Line3Info" supply
    /// the heading lines): labels at the top of the page, in the band printed there.
    void CreateAutoHeader(const QString &ReportName, const QString &Line1,
                          const QString &UserCode) override;
    int RecordCount() const override { return m_recordCount; }
    /// Runs the data view and prints on the device: "PDF" (the text file), "Printer" (the
    /// copies), "Screen", "ArchiveFile" or "Archive" (the pages as the report writer's archive
    /// under the text file's name; a name ending ".pdf" gets a PDF), "RTF" and "HTML" (the
    /// pages' texts where they print, as a document), "TextFile" (the rows under their column
    /// names, as the text file type says: "Comma", "Tab" or "Fixed") or a spreadsheet device
    /// (a workbook of the rows); another device raises Exception.
    void Print() override;
    bool Modified() const override { return m_modified; }
    void SetModified(bool Value) override { m_modified = Value; }
    /// Writes the report (with its data view) as a report-writer file.
    void SaveToFile(const QString &FileName) override;
    /// The data view's statement as lines, or nullptr when the report has none. Its lines can
    /// be replaced before Print.
    IRBSQL *FirstQueryViewSQL() override;
    /// Raises messages::SUnknownParameter for a name the data view does not declare.
    void SetParameter(const QString &Name, const QString &Value) override;
    /// Prints these rows in place of the data view (the caller keeps them open).
    void SetDataSet(TDataSet *Rows) override { m_rows = Rows; }
    /// The rows set with SetDataSet, or nullptr.
    TDataSet *DataSet() const { return m_rows; }
    void SetDocumentName(const QString &Name) override { m_documentName = Name; }
    void SetCopies(int Copies) override { m_copies = qMax(1, Copies); }

    /// The report-writer report (nullptr before NewTemplate or LoadTemplate).
    TkzwReport *Report() const { return m_report.get(); }

private:
    class QuerySQL : public IRBSQL
    {
    public:
        explicit QuerySQL(TkzwPackReport &report) : m_owner(report) {}
        QStringList SQLText() const override;
        void SetSQLText(const QStringList &Lines) override;

    private:
        TkzwPackReport &m_owner;
    };

    /// Runs the report over the rows into the preview; false when it made no pages.
    bool run(TDataSet *rows, TkzwPreview &preview);
    void printToPdf(const QString &fileName, TDataSet *rows);
    void printToArchive(const QString &fileName, TDataSet *rows);
    /// The pages as an HTML document (html) or an RTF document.
    void printToDocument(const QString &fileName, TDataSet *rows, bool html);
    void printToText(const QString &fileName, TDataSet *rows) const;
    void printToPrinter(TDataSet *rows);
    void printToScreen(TDataSet *rows);

    std::unique_ptr<TkzwReport> m_report;
    QString m_templateFile, m_printer, m_port, m_textFile, m_documentName;
    QString m_textFileType = QStringLiteral("Comma");
    QString m_device = QStringLiteral("Screen");
    bool m_showPrintDialog = false;
    bool m_modified = false;
    int m_recordCount = -1;
    int m_copies = 1;
    TDataSet *m_rows = nullptr;
    QHash<QString, QString> m_parameters;
    QuerySQL m_querySQL{*this};
};

class TfrmKzwPackDesigner;

/// Makes report-pack reports on the report writer.
class TkzwReportPackEngine : public IReportPackEngine
{
public:
    std::shared_ptr<IReportPackReport> CreateReport() override;
    /// Opens the report writer's designer on the request's report: the caller's report (the
    /// window then modal) or the request's file loaded into a new report (a new one for the
    /// "new" actions), AfterLoad told and the automatic header added when asked. A report
    /// that cannot be loaded raises before any window opens.
    void OpenDesigner(const TRBDesignRequest &Request) override;
    /// Called with each designer window once it is set up, before it shows (tests drive it
    /// from here).
    static inline std::function<void(TfrmKzwPackDesigner *)> OnDesignerShown;
    /// Opens an archive of the report writer and shows it or prints it on the program's
    /// printer as the routing left it (a PDF printer writes the pages Copies times over).
    void PrintArchive(const QString &ArchiveFile, const QString &Device, int Copies) override;
    IRBSQL *PipelineSQL(QObject *Owner, const QString &PipelineName) override;
};

} // namespace reportpack

/// Installs the report writer as the program's report pack. Safe to repeat.
void InstallKzwReportPack();
