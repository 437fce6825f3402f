#pragma once

// Filling the form fields of a PDF form and placing images on its first page, through the PDF
// forms module (imports/core/PdfFormModule.h), the one unit that talks to the PDF toolkit.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

/// An image to place on page 1: `rgb` holds width x height pixels of 3 bytes (red, green, blue),
/// row after row; `x`, `y` are points from the page's top left to the image's top left.
struct TPdfImageStamp
{
    int width = 0;
    int height = 0;
    QByteArray rgb;
    double x = 0;
    double y = 0;
};

/// Loads `source`, gives each form field (from the last to the first) the value `valueFor`
/// answers for its name (none: the field is left as it is), places the images `stampsFor`
/// answers, and writes the document to `destination`. A source that cannot be read raises
/// EOnlineFormsException "Error: Could not find PDF file at: " + source, and one with SPdfNotLoaded
/// when the toolkit cannot be loaded; what the callbacks raise passes through and nothing is
/// written.
void FillPdfForm(const QString &source, const QString &destination,
                 const std::function<std::optional<QString>(const QString &fieldName)> &valueFor,
                 const std::function<std::vector<TPdfImageStamp>()> &stampsFor);

namespace onlineformspdf_messages {
inline const QString SNoPdfFile = QStringLiteral("Error: Could not find PDF file at: ");
/// %1 the file, %2 the toolkit's reason.
inline const QString SCannotWrite = QStringLiteral("The PDF file %1 could not be written: %2");
/// %1 the loader's reason.
inline const QString SPdfNotLoaded =
    QStringLiteral("The PDF forms library could not be loaded: %1");
} // namespace onlineformspdf_messages
