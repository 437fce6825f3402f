#pragma once

// Printing an online-form submission on a site's own paper: a fillable PDF form whose fields the
// report entry's PARAMS_JSON maps to answers, with signature images on page 1, saved
// time-stamped in the document storage folder and opened or printed; or a report-pack template
// run with the submission's parameters to the screen, the printer or a PDF file.
//
// PARAMS_JSON and the answers are outside input: what cannot be read is refused with the
// configuration message and nothing is written.

#include "imports/core/OnlineFormsPdf.h"

#include <QJsonArray>
#include <QMap>
#include <QString>

class IOptionsAdapter;
class IReportPackReport;
class QImage;
class TSQLConnection;

/// Messages of the report output, byte for byte.
namespace onlineformsreport_messages {
inline const QString SInvalidJson = QStringLiteral("Invalid JSON in REPORT_LISTING.PARAMS_JSON");
inline const QString SInvalidOrder =
    QStringLiteral("Invalid order in REPORT_LISTING.PARAMS_JSON. Please contact ZWQ Support.");
inline const QString SNoStorageOption =
    QStringLiteral("Error in TOnlineFormsReportHelper.GetSavePath: Could not determine document "
                   "storage directory.");
inline const QString SStorageNotSet = QStringLiteral(
    "Error in TOnlineFormsReportHelper.GetSavePath: DocumentStorageDirectory is not set");
/// %1 report, %2 the image's file name, %3 its full path.
inline const QString SSignatureMissing = QStringLiteral(
    "Report %1 is configured to use signature file %2 but this signature is not found in the "
    "Online Forms data. It is possible that you selected the incorrect report.\n\rDo you want to "
    "continue?\n\r\n\rFull Signature File: %3");
inline const QString SNoSigFieldName =
    QStringLiteral("No field name in REPORT_LISTING.PARAMS_JSON for ");
inline const QString SUnsupportedParamType =
    QStringLiteral("Unsupported paramType in REPORT_LISTING.PARAMS_JSON for ");
/// %1 the image file.
inline const QString SCannotLoadSignature = QStringLiteral("Could not load the signature image %1");
} // namespace onlineformsreport_messages

/// Statement texts of the report output.
namespace onlineformsreport_sql {
inline const QString SAnswer = QStringLiteral(
    "select field_value from formstack_data where formstack_id = :id and field_name = :name");
inline const QString SAnswerAnyCase =
    QStringLiteral("select field_value from formstack_data where formstack_id = :id and "
                   "UPPER(field_name) = :name");
} // namespace onlineformsreport_sql

/// The largest PARAMS_JSON read; a longer one is refused as invalid.
inline constexpr int OnlineFormsMaxParamsJson = 1024 * 1024;

/// Produces the output of one report entry for one submission. Reads answers on `database`
/// and folders from `options` (neither owned).
class TOnlineFormsReportHelper
{
public:
    TOnlineFormsReportHelper(TSQLConnection *database, IOptionsAdapter *options);

    void SetFormstackID(int value) { FFormstackID = value; }
    void SetReportName(const QString &value) { FReportName = value; }
    /// The member's number as the caller may show it: in clear only for a user with the
    /// full-ID right.
    void SetFullSSN(const QString &value) { FFullSSN = value; }
    void SetMTID(int value) { FMTID = value; }
    void SetSourceFile(const QString &value) { FSourceFile = value; }
    void SetParamsJSON(const QString &value) { FParamsJSON = value; }

    /// Fills the PDF form, saves it as "<storage><yyyymmddhhnnss>_<file>" and opens it
    /// (Preview) or prints it. Raises EOnlineFormsException for the configuration errors.
    void PrintPDFReport(bool Preview);
    /// Runs the report template on the screen (Preview), the printer, or with SaveAsPDF into
    /// "<storage><id>_<file as .pdf, blanks as _>", whose name `pdfFile` receives when written.
    void PrintRBReport(bool Preview, bool SaveAsPDF, QString &pdfFile);

    /// Reads "fields" into FieldDictionary.
    void LoadFieldDictionary();
    /// The text for a PDF field from its "fields" element.
    QString GetFieldValueFromJSON(const QString &fieldJSON);
    /// A compound answer's parts in the order named.
    static QString FormatSubValues(const QString &fieldValue, const QString &order);
    /// The pdfFieldValue of the last element whose onlineFormsValue is the answer exactly.
    static QString GetMapValue(const QString &value, const QJsonArray &mapValues);
    /// The stored number of an answer, in clear for a user with the full-ID right, otherwise
    /// masked; never the encrypted text.
    QString GetDecryptedSSN(const QString &fieldName);
    QString GetSavePath();
    /// The signature image of the answer; a missing one is asked about (No: EAbort).
    QString GetSignatureFile(const QString &fieldName);
    void SetReportParameters(IReportPackReport &report);
    /// "<storage>Formstack/<id>_<answer>.png"; an answer name that is no plain name is refused.
    QString SignaturePath(const QString &fieldName);

    /// The file PrintPDFReport last wrote.
    QString SavedFile() const { return m_savedFile; }

    QMap<QString, QString> FieldDictionary;

private:
    /// The array `name` of PARAMS_JSON; raises SInvalidJson when the text does not mention it,
    /// does not parse or has no such array.
    QJsonArray paramsArray(const QString &name) const;
    /// The answer's row: whether it exists and its text.
    bool readAnswer(const QString &fieldName, QString &value);
    std::vector<TPdfImageStamp> signatureStamps();
    QString option(const QString &name) const;

    TSQLConnection *m_database = nullptr;
    IOptionsAdapter *m_options = nullptr;
    int FFormstackID = 0;
    QString FSourceFile;
    QString FParamsJSON;
    int FMTID = 0;
    QString FFullSSN;
    QString FReportName;
    QString m_savedFile;
};

/// Scales a bitmap smoothly by `scale` (rounded sizes, at least one pixel).
void Resize(const QImage &inBitmap, QImage &outBitmap, double scale);

/// Prints an online-form report entry for the member form: a PDF form or a report template.
struct TOnlineFormPrintRequest;
void PrintOnlineFormReport(const TOnlineFormPrintRequest &request);
