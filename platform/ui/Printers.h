#pragma once

#include <QPainter>
#include <QPrinter>
#include <QStringList>
#include <functional>
#include <memory>

enum TPrinterOrientation { poPortrait, poLandscape };

/// The class library's printer: choose a printer (or a PDF file), then BeginDoc, draw on
/// Canvas, NewPage, EndDoc. Coordinates are device pixels of the printer.
class TPrinter
{
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter &) = delete;
    TPrinter &operator=(const TPrinter &) = delete;

    /// Names of the printers the system knows.
    QStringList Printers() const;
    /// Index of the current printer in Printers(); -1 for the default (or a PDF file).
    int PrinterIndex() const;
    void SetPrinterIndex(int index);
    QString PrinterName() const;
    /// Chooses a printer by name; raises Exception when there is no such printer.
    void SetPrinterName(const QString &name);
    /// Output to a PDF file in place of a printer (empty: back to the printer).
    QString OutputFileName() const;
    void SetOutputFileName(const QString &fileName);

    TPrinterOrientation Orientation() const;
    void SetOrientation(TPrinterOrientation orientation);
    QString Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }
    int Copies() const;
    void SetCopies(int copies);

    /// Starts a print job; raises Exception when the printer cannot be opened or a job runs.
    void BeginDoc();
    void EndDoc();
    void NewPage();
    void Abort();
    bool Printing() const { return bool(m_painter); }
    bool Aborted() const { return m_aborted; }
    int PageNumber() const { return m_pageNumber; }
    /// The painter of the running job (nullptr outside BeginDoc/EndDoc).
    QPainter *Canvas() const { return m_painter.get(); }
    int PageWidth() const;
    int PageHeight() const;
    int PixelsPerInch() const;

    QPrinter *QtPrinter() const { return m_printer.get(); }
    /// The program's own PDF printer is the current printer.
    bool IsPdfPrinter() const { return m_pdfPrinter; }

private:
    std::unique_ptr<QPrinter> m_printer;
    bool m_pdfPrinter = false;
    std::unique_ptr<QPainter> m_painter;
    QString m_title;
    int m_pageNumber = 0;
    bool m_aborted = false;
};

/// A printer the program provides itself: listed after the system's printers, it writes each
/// job to a PDF file that OutputFile names when the job begins (an empty name cancels the job
/// silently).
struct TLogicalPdfPrinter
{
    QString Name;
    std::function<QString()> OutputFile;
};
/// Installs the program's PDF printer (an empty name: none).
void SetLogicalPdfPrinter(const TLogicalPdfPrinter &printer);
const TLogicalPdfPrinter &LogicalPdfPrinter();
/// The file the PDF printer writes the next job to; raises EAbort when the user chose none.
QString LogicalPdfOutputFile();

/// The program's printer (made on first use).
TPrinter *Printer();
/// Replaces the program's printer, taking ownership; returns the previous one.
std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer);

class QWidget;
/// Shows a preview window maximized, with a normal size of its own (three quarters of the screen,
/// centred) to restore to.
void ShowPrintPreview(QWidget *Preview);
