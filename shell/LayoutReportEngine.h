#pragma once

// The project's report pack: it loads layout templates (shell/core/LayoutTemplate.h), runs their
// query on the report database with the parameters set, and prints the first row's page to a
// PDF file (fonts embedded), to a printer, or to a preview on the screen; the query's rows also
// go to a text file (comma, tab or fixed columns) or a workbook, and an archive of the pages is
// a PDF file under the archive's name. The printer named
// "TallyhallPDF" stands for the PDF printer driver: it writes the file named under the settings
// group "Software\TallyhallPDF" while "ByPassSaveAs" is "1".

#include "shell/core/LayoutTemplate.h"
#include "shell/core/ReportServices.h"

#include <QHash>
#include <optional>

class QPagedPaintDevice;
class TDataSet;

namespace reportpack {

/// One element of the automatic page header, measured in inches from the top left of the
/// printable area.
struct AutoHeaderElement
{
    enum Kind { Label, Date, Time, PageOfPages };
    QString name;
    Kind kind = Label;
    QString text;
    double top = 0, left = 0, width = 0, height = 0;
    enum Align { Default, Centre, Right };
    Align align = Default;
    bool bold = false;
    int pointSize = 10;
};

/// The texts of the automatic header.
struct AutoHeaderText
{
    QString reportName, line1, line2, line3, userCode;
};

/// The elements of the automatic header on a page of that width and side margins (inches):
/// date and time at the left, the user beside them (only with a user code), the name and the
/// three heading lines centred (line 1 always, lines 2 and 3 only when not empty) and the page
/// count at the right.
QList<AutoHeaderElement> AutoHeaderElements(const AutoHeaderText &Text, double PaperWidth,
                                            double LeftMargin, double RightMargin);

/// The file an archive of a layout report is written to: the name with the extension ".pdf".
QString LayoutArchiveFileName(const QString &ArchiveFileName);

/// One report of the layout engine.
class LayoutReport : public IReportPackReport
{
public:
    QString TemplateFileName() const override { return m_templateFile; }
    void SetTemplateFileName(const QString &FileName) override { m_templateFile = FileName; }
    void NewTemplate() override;
    /// Raises layout_messages::SCannotLoad when the file cannot be read as a layout; the
    /// report then has no template.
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
    /// Puts the automatic header on every page (the options' "Line1Info" to "Line3Info"
    /// supply the heading lines).
    void CreateAutoHeader(const QString &ReportName, const QString &Line1,
                          const QString &UserCode) override;
    int RecordCount() const override { return m_recordCount; }
    /// The header elements added, for the page they are drawn on.
    const QList<AutoHeaderElement> &AutoHeader() const { return m_header; }
    /// Runs the query and prints on the device: "PDF" (the text file), "Printer", "Screen",
    /// "ArchiveFile" (a PDF under the archive's name), "TextFile" (the query's rows under their
    /// column names, as the text file type says: "Comma", "Tab" or "Fixed") or a spreadsheet
    /// device (a workbook of the rows); other devices raise "Feature not enabled".
    void Print() override;
    bool Modified() const override { return false; }
    void SetModified(bool) override {}
    void SaveToFile(const QString &FileName) override;
    /// The template's query as lines (the first line of its text is line 0), or nullptr when the
    /// template has none. Its lines can be replaced before Print.
    IRBSQL *FirstQueryViewSQL() override;
    /// Raises layout_messages::SUnknownParameter for a name the template does not declare.
    void SetParameter(const QString &Name, const QString &Value) override;

    /// Prints these rows in place of the template's query (the caller keeps them open).
    void SetDataSet(TDataSet *Rows) override { m_rows = Rows; }
    void SetDocumentName(const QString &Name) override { m_documentName = Name; }

    /// Draws the page of the query's current row on a device (in millimetres inside the
    /// margins).
    void renderPage(QPagedPaintDevice &device, TDataSet *row) const;

private:
    /// The query of the loaded template, line by line.
    class QuerySQL : public IRBSQL
    {
    public:
        explicit QuerySQL(LayoutReport &report) : m_report(report) {}
        QStringList SQLText() const override;
        void SetSQLText(const QStringList &Lines) override;

    private:
        LayoutReport &m_report;
    };

    void printToPdf(const QString &fileName, TDataSet *row) const;
    void printToText(const QString &fileName, TDataSet *rows) const;
    /// The pages with the header on each and the page numbers filled in.
    QList<QList<LayoutItem>> pages(TDataSet *query) const;
    void printToPrinter(TDataSet *row);
    void printToScreen(TDataSet *row) const;

    QString m_templateFile, m_printer, m_port, m_textFile;
    QString m_textFileType = QStringLiteral("Comma");
    QList<AutoHeaderElement> m_header;
    int m_recordCount = -1;
    QString m_device = QStringLiteral("Screen");
    bool m_showPrintDialog = false;
    std::optional<LayoutTemplate> m_template;
    QString m_templateText;
    QString m_documentName;
    TDataSet *m_rows = nullptr;
    QHash<QString, QString> m_parameters;
    QuerySQL m_querySQL{*this};
};

/// Makes layout reports; the designer and archives are not made.
class LayoutReportEngine : public IReportPackEngine
{
public:
    std::shared_ptr<IReportPackReport> CreateReport() override;
    void OpenDesigner(const TRBDesignRequest &Request) override;
    void PrintArchive(const QString &ArchiveFile, const QString &Device) override;
    IRBSQL *PipelineSQL(QObject *Owner, const QString &PipelineName) override;
};

} // namespace reportpack

/// Installs the layout engine as the program's report pack. Called once at start-up.
void InstallLayoutReportEngine();
