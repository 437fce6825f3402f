#pragma once

// What the PDF forms module offers. The module (tallyhall-pdfforms.so, built beside the program)
// links the PDF toolkit, which brings the image and XML libraries it reads with: loaded by the
// first form filled (th::ProgramModule), not mapped at every start. Header only, with no symbol
// of ours: the module links Qt and the toolkit alone.

#include "imports/core/OnlineFormsPdf.h"

#include <QString>
#include <QtPlugin>

#include <functional>
#include <optional>
#include <vector>

namespace imports {

/// The module's root object implements this.
class PdfFormModule
{
public:
    enum class Outcome {
        Written,
        /// The source could not be read.
        NotRead,
        /// Filling or writing failed; the reason says why.
        NotWritten,
    };

    virtual ~PdfFormModule() = default;
    /// Fills the form as FillPdfForm describes. What the callbacks raise passes through and
    /// nothing is written; the toolkit's own failures are answered, with the toolkit's reason.
    virtual Outcome fill(const QString &source, const QString &destination,
                         const std::function<std::optional<QString>(const QString &)> &valueFor,
                         const std::function<std::vector<TPdfImageStamp>()> &stampsFor,
                         QString &reason) = 0;
};

/// The module's name for th::ProgramModule.
inline const QString PdfFormModuleName = QStringLiteral("pdfforms");

} // namespace imports

#define TH_PDF_FORM_MODULE_IID "org.tallyhall.PdfFormModule/1"
Q_DECLARE_INTERFACE(imports::PdfFormModule, TH_PDF_FORM_MODULE_IID)
