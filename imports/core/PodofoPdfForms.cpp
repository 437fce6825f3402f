// The PDF forms module: form fields filled and images placed with the PDF toolkit behind
// imports::PdfFormModule. Loaded by the first form filled (FillPdfForm), so that only a program
// that fills one maps the toolkit and the libraries it brings. It links Qt and the toolkit alone
// (the link refuses any symbol left for the program to give).

#include "imports/core/PdfFormModule.h"

#include <QObject>

#include <podofo.h>

#include <mutex>

namespace {

PoDoFo::PdfString pdfText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return PoDoFo::PdfString(reinterpret_cast<const PoDoFo::pdf_utf8 *>(utf8.constData()));
}

QString qtText(const PoDoFo::PdfString &text)
{
    return QString::fromStdString(text.GetStringUtf8());
}

/// The form fields of every page, in page order.
std::vector<PoDoFo::PdfField> formFields(PoDoFo::PdfMemDocument &document)
{
    std::vector<PoDoFo::PdfField> fields;
    for (int p = 0; p < document.GetPageCount(); ++p) {
        PoDoFo::PdfPage *page = document.GetPage(p);
        for (int f = 0; page && f < page->GetNumFields(); ++f)
            fields.push_back(page->GetField(f));
    }
    return fields;
}

void setFieldValue(PoDoFo::PdfField &field, const QString &value)
{
    switch (field.GetType()) {
    case PoDoFo::ePdfField_TextField:
        PoDoFo::PdfTextField(field).SetText(pdfText(value));
        break;
    case PoDoFo::ePdfField_CheckBox: {
        const bool on =
            !value.isEmpty() && value.compare(QLatin1String("Off"), Qt::CaseInsensitive) != 0;
        PoDoFo::PdfCheckBox(field).SetChecked(on);
        break;
    }
    default:
        // Other kinds hold their value in /V as well.
        field.GetFieldObject()->GetDictionary().AddKey(PoDoFo::PdfName("V"), pdfText(value));
        break;
    }
}

void placeImage(PoDoFo::PdfMemDocument &document, const TPdfImageStamp &stamp)
{
    if (stamp.width <= 0 || stamp.height <= 0 ||
        stamp.rgb.size() != qsizetype(stamp.width) * stamp.height * 3)
        return;
    PoDoFo::PdfPage *page = document.GetPage(0);
    PoDoFo::PdfImage image(&document);
    image.SetImageColorSpace(PoDoFo::ePdfColorSpace_DeviceRGB);
    PoDoFo::PdfMemoryInputStream data(stamp.rgb.constData(), PoDoFo::pdf_long(stamp.rgb.size()));
    image.SetImageData(unsigned(stamp.width), unsigned(stamp.height), 8, &data);
    const double pageHeight = page->GetPageSize().GetHeight();
    PoDoFo::PdfPainter painter;
    painter.SetPage(page);
    painter.DrawImage(stamp.x, pageHeight - stamp.y - stamp.height, &image);
    painter.FinishPage();
}

class PodofoPdfFormModule : public QObject, public imports::PdfFormModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TH_PDF_FORM_MODULE_IID)
    Q_INTERFACES(imports::PdfFormModule)

public:
    Outcome fill(const QString &source, const QString &destination,
                 const std::function<std::optional<QString>(const QString &)> &valueFor,
                 const std::function<std::vector<TPdfImageStamp>()> &stampsFor,
                 QString &reason) override
    {
        // The toolkit writes its trace to the standard output unless told not to.
        static std::once_flag quiet;
        std::call_once(quiet, [] {
            PoDoFo::PdfError::EnableDebug(false);
            PoDoFo::PdfError::EnableLogging(false);
        });
        PoDoFo::PdfMemDocument document;
        try {
            document.Load(source.toLocal8Bit().constData());
        } catch (const PoDoFo::PdfError &) {
            return Outcome::NotRead;
        }
        try {
            std::vector<PoDoFo::PdfField> fields = formFields(document);
            for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
                const std::optional<QString> value = valueFor(qtText(it->GetFieldName()));
                if (value)
                    setFieldValue(*it, *value);
            }
            // Viewers draw the filled values themselves.
            if (PoDoFo::PdfAcroForm *form = document.GetAcroForm(false))
                form->SetNeedAppearances(true);
            if (document.GetPageCount() > 0)
                for (const TPdfImageStamp &stamp : stampsFor())
                    placeImage(document, stamp);
            document.Write(destination.toLocal8Bit().constData());
        } catch (const PoDoFo::PdfError &e) {
            reason = QString::fromLatin1(PoDoFo::PdfError::ErrorMessage(e.GetError()));
            return Outcome::NotWritten;
        }
        return Outcome::Written;
    }
};

} // namespace

#include "PodofoPdfForms.moc"
