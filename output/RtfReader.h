#pragma once

// Lays a merged letter (RTF) into a QTextDocument for printing, PDF and e-mail text. It reads
// what letters use: fonts and colours, paragraphs with alignment, indents, spacing and tabs,
// bold, italic, underline, sizes, page breaks, simple tables and PNG or JPEG pictures (embedded,
// or included by file name next to the letter). Anything else is skipped. The input comes from
// outside: groups nest at most MaxDepth deep and a damaged file gives an Exception, never a
// crash; time is linear in the input.

#include <QString>
#include <memory>

class QPrintPreviewDialog;
class QTextDocument;
class TPrinter;

namespace output {

class TRtfReader
{
public:
    static constexpr int MaxDepth = 256;
    static constexpr qsizetype MaxSize = qsizetype(256) * 1024 * 1024;

    /// Reads RTF bytes into a new document; pictures included by file name are looked up in
    /// BaseFolder. Raises Exception when the bytes are no RTF or are damaged beyond reading.
    static std::unique_ptr<QTextDocument> Read(const QByteArray &Rtf,
                                               const QString &BaseFolder = QString());
    /// Reads a file (at most MaxSize bytes); raises Exception with the engine's open text.
    static std::unique_ptr<QTextDocument> ReadFile(const QString &FileName);
};

/// Paints the document on the program's printer (its current, routed printer: paper, bin and
/// duplex of the job type apply), one page after the other, titled `Title`.
void PrintTextDocument(QTextDocument &Document, TPrinter &Printer, const QString &Title);

/// Prints a merged RTF letter on the printer routed for "Form Letters", or on `PrinterName`
/// when one is given (an unknown name raises the engine's "Printer "%s" not found.").
void PrintRtfLetter(const QString &FileName, const QString &PrinterName);

/// Shows a merged RTF letter in the program's print preview (it deletes itself when closed).
/// Raises Exception when the letter cannot be read.
QPrintPreviewDialog *PreviewRtfLetter(const QString &FileName);

} // namespace output
