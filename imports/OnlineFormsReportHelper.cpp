/*
 * Prints one online form submission, either by filling a PDF form or by running a report template.
 * PrintOnlineFormReport makes a helper for each request, hands it all request values and then
 * picks the path by the template kind. Both paths take their instructions from the parameter JSON:
 * "fields" and "signatures" serve the PDF form, "params" the report. The answers come from the
 * database, looked up by the submission's id and the answer's name. A broken configuration or an
 * unset storage folder ends the print with EOnlineFormsException.
 */
#include "imports/OnlineFormsReportHelper.h"

#include "data/core/NoBDE.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/GlobalOptionsAdapter.h"
#include "framework/core/SearchTerms.h"
#include "imports/core/BaseFieldHandler.h"
#include "imports/core/ConfigurationSql.h"
#include "imports/core/ImportContracts.h"
#include "members/CustYvqMemberNew.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "framework/core/ReportServices.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

using namespace onlineformsreport_messages;
using namespace onlineformsreport_sql;

namespace onlineformsreport {

// Numbers are written with six significant digits, so 12 gives "12" and 1234567 gives
// "1.23457e+06". A missing key, null, true or an object gives empty text, so a caller cannot tell
// a missing key from an empty one.
QString jsonText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    return QString();
}

// Accepts a number or a number written as text. Missing or unreadable values count as 0; the text
// " 40 " gives 40, while "12.5" is no integer and gives 0.
int jsonInt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The range is checked before the cast, because converting a double that does not fit an
        // int is undefined. The cast drops the fraction: 12.9 becomes 12.
        return std::isfinite(d) && std::abs(d) < 1e6 ? int(d) : 0;
    }
    if (value.isString())
        return value.toString().trimmed().toInt();
    return 0;
}

/// An answer or file name part that names nothing outside its folder.
bool isPlainName(const QString &name)
{
    // Both kinds of slash are refused on every platform. Dots are refused only when they are the
    // whole name, so "a.b" passes.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && name != QLatin1String("..") &&
           name != QLatin1String(".");
}

// An empty part leaves no stray blank: "Ann" and "" give "Ann".
QString joinTrimmed(const QString &a, const QString &b)
{
    return (a + QLatin1Char(' ') + b).trimmed();
}

} // namespace onlineformsreport

using namespace onlineformsreport;

// The options may be null: option() then gives empty text and GetSavePath raises. The database is
// dereferenced by every answer lookup, so it must be valid by then.
TOnlineFormsReportHelper::TOnlineFormsReportHelper(TSQLConnection *database,
                                                   IOptionsAdapter *options)
    : m_database(database), m_options(options)
{
}

QString TOnlineFormsReportHelper::option(const QString &name) const
{
    return m_options ? m_options->ValueDef(name, QString()).toString().trimmed() : QString();
}

// Parses the JSON text afresh on each call and returns the array stored under the name. Every
// failure raises the same message; an empty array is valid and gives the caller nothing to do.
// Callers may use toObject on the elements without checking them.
QJsonArray TOnlineFormsReportHelper::paramsArray(const QString &name) const
{
    // The size limit and the plain text search come before parsing, so oversized text is never
    // parsed. Finding the name somewhere in the text proves little; the isArray test below
    // decides.
    if (FParamsJSON.size() > OnlineFormsMaxParamsJson || !FParamsJSON.contains(name))
        throw EOnlineFormsException(SInvalidJson);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(FParamsJSON.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw EOnlineFormsException(SInvalidJson);
    const QJsonValue array = document.object().value(name);
    if (!array.isArray())
        throw EOnlineFormsException(SInvalidJson);
    // Every element must be an object; anything else is a broken configuration.
    for (const QJsonValue &element : array.toArray())
        if (!element.isObject())
            throw EOnlineFormsException(SInvalidJson);
    return array.toArray();
}

// Keeps each entry as compact JSON text under its PDF field name, to be worked out only when that
// field is asked for. If two entries share a fieldName, the later one is found.
void TOnlineFormsReportHelper::LoadFieldDictionary()
{
    FieldDictionary.clear();
    for (const QJsonValue &element : paramsArray(QStringLiteral("fields"))) {
        const QJsonObject object = element.toObject();
        FieldDictionary.insert(
            jsonText(object, QStringLiteral("fieldName")),
            QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }
}

// The result tells whether an answer row exists, not whether it holds anything: a null answer
// returns true with empty text. Only the first row counts.
bool TOnlineFormsReportHelper::readAnswer(const QString &fieldName, QString &value)
{
    value.clear();
    std::unique_ptr<TClientDataSet> rows =
        importsql::Select(*m_database, SAnswer,
                          {{QStringLiteral("id"), Variant(FFormstackID)},
                           {QStringLiteral("name"), Variant(fieldName)}});
    if (rows->IsEmpty())
        return false;
    TField *field = rows->Fields()[0];
    value = field->IsNull() ? QString() : field->AsString();
    return true;
}

// Turns one dictionary entry into the text for its PDF field. An unknown or missing type gives
// empty text, whereas an unknown order for "name" or "address" raises in FormatSubValues.
QString TOnlineFormsReportHelper::GetFieldValueFromJSON(const QString &fieldJSON)
{
    const QJsonObject object = QJsonDocument::fromJson(fieldJSON.toUtf8()).object();
    const QString answerName = jsonText(object, QStringLiteral("onlineFormsFieldName"));
    const QString type = jsonText(object, QStringLiteral("onlineFormsFieldType"));
    const QString order = jsonText(object, QStringLiteral("order"));
    const QString fieldValue = jsonText(object, QStringLiteral("fieldValue"));
    const QJsonValue mapValues = object.value(QStringLiteral("mapValues"));
    QString answer;
    // Only "setIfExists" looks at this flag; the other types treat a missing answer as empty. With
    // a fieldValue of "X", a row holding null still gives "X", and no row gives empty text.
    const bool exists = readAnswer(answerName, answer);
    if (type == QLatin1String("name") || type == QLatin1String("address"))
        return FormatSubValues(answer, order);
    if (type == QLatin1String("field"))
        return answer;
    if (type == QLatin1String("setIfExists"))
        return exists ? fieldValue : QString();
    if (type == QLatin1String("mapValue"))
        return GetMapValue(answer, mapValues.isArray() ? mapValues.toArray() : QJsonArray());
    // The answer read above is not used here, because the stored text is encrypted and
    // GetDecryptedSSN does its own lookup.
    if (type == QLatin1String("ssn"))
        return GetDecryptedSSN(answerName);
    return QString();
}

// Takes the named parts out of a compound answer and arranges them as the order says. With first
// "Ann", initial "B" and last "Lee", "lastFirst" gives "Lee, Ann B" and "firstLast" gives "Ann B
// Lee".
QString TOnlineFormsReportHelper::FormatSubValues(const QString &fieldValue, const QString &order)
{
    auto part = [&](const char *name) {
        return GetSubPropertyValue(QLatin1String(name), fieldValue);
    };
    if (order == QLatin1String("lastFirst"))
        return (part("last") + QStringLiteral(", ") + part("first") + QLatin1Char(' ') +
                part("initial"))
            .trimmed();
    // Joining in two trimmed steps avoids a double blank when there is no initial: "Ann" and ""
    // give "Ann", then "Ann Lee".
    if (order == QLatin1String("firstLast"))
        return joinTrimmed(joinTrimmed(part("first"), part("initial")), part("last"));
    if (order == QLatin1String("lastOnly"))
        return part("last");
    if (order == QLatin1String("fullAddress")) {
        QString result = part("address");
        if (!part("address2").isEmpty())
            result += QLatin1Char(' ') + part("address2");
        return result + QStringLiteral(", ") + part("city") + QStringLiteral(", ") + part("state") +
               QLatin1Char(' ') + part("zip");
    }
    if (order == QLatin1String("addressOnly"))
        return part("address");
    if (order == QLatin1String("address2Only"))
        return part("address2");
    if (order == QLatin1String("cityOnly"))
        return part("city");
    if (order == QLatin1String("stateOnly"))
        return part("state");
    if (order == QLatin1String("zipOnly"))
        return part("zip");
    // A missing order also ends here, so a configuration error stops the print and does not leave
    // a blank field.
    throw EOnlineFormsException(SInvalidOrder);
}

// The loop does not stop at a match, so the last matching entry wins: "Y" mapped to "1" and later
// to "2" gives "2". The comparison is exact, including case, and no match gives empty text. A
// number 1 in the configuration matches the answer "1", because jsonText turns it into text.
QString TOnlineFormsReportHelper::GetMapValue(const QString &value, const QJsonArray &mapValues)
{
    QString result;
    for (const QJsonValue &element : mapValues) {
        const QJsonObject object = element.toObject();
        if (jsonText(object, QStringLiteral("onlineFormsValue")) == value)
            result = jsonText(object, QStringLiteral("pdfFieldValue"));
    }
    return result;
}

// Serves both the "ssn" PDF fields and the FULLSSN report parameters that name a field. The name
// is upper-cased for the any-case query.
QString TOnlineFormsReportHelper::GetDecryptedSSN(const QString &fieldName)
{
    const Variant stored =
        importsql::SelectValue(*m_database, SAnswerAnyCase,
                               {{QStringLiteral("id"), Variant(FFormstackID)},
                                {QStringLiteral("name"), Variant(fieldName.toUpper())}});
    const QString encrypted = stored.isNull() ? QString() : stored.toString().trimmed();
    // Blank answers return before the service is asked for, so a missing service raises only when
    // there is something to decrypt.
    if (encrypted.isEmpty())
        return QString();
    IGovIdService *coder = GovIdService();
    if (!coder)
        throw EOnlineFormsException(govid_messages::SNoGovIdService);
    const QString clear = coder->Decrypt(encrypted);
    // The whole number is returned only to an authorized user; everyone else gets the last-four
    // form, so the same report can print differently for two users.
    if (MainWindowFullSSNAuthorized())
        return clear;
    return Genutil::ConvertRealMemberIDToLast4(clear, false);
}

// A missing option and an empty one raise different messages. The result ends with a path
// delimiter, so callers append file names directly.
QString TOnlineFormsReportHelper::GetSavePath()
{
    if (!m_options || !m_options->HasOption(QStringLiteral("DocumentStorageDirectory")))
        throw EOnlineFormsException(SNoStorageOption);
    const QString folder = option(QStringLiteral("DocumentStorageDirectory"));
    if (folder.isEmpty())
        throw EOnlineFormsException(SStorageNotSet);
    return IncludeTrailingPathDelimiter(folder);
}

// For submission 42 and field "sig" the file is 42_sig.png in the Formstack folder under the
// storage directory. The name comes from the configuration and is checked before it becomes part
// of the path.
QString TOnlineFormsReportHelper::SignaturePath(const QString &fieldName)
{
    if (!isPlainName(fieldName))
        throw EOnlineFormsException(SInvalidJson);
    return GetSavePath() + QStringLiteral("Formstack") + PathDelim + QString::number(FFormstackID) +
           QLatin1Char('_') + fieldName + QStringLiteral(".png");
}

// Used by the report path, where a missing picture is a question to the user. Answering yes
// returns the path although the file is not there; any other answer raises EAbort before the
// report prints.
QString TOnlineFormsReportHelper::GetSignatureFile(const QString &fieldName)
{
    const QString path = SignaturePath(fieldName);
    if (QFileInfo::exists(path))
        return path;
    if (MessageDlg(SSignatureMissing.arg(FReportName, fieldName + QStringLiteral(".png"), path),
                   mtWarning, mbYesNo) != mrYes)
        throw EAbort(QString());
    return path;
}

void Resize(const QImage &inBitmap, QImage &outBitmap, double scale)
{
    // A smooth filter stands in for a windowed-sinc kernel: for signatures the difference does
    // not show.
    const QImage source = inBitmap.convertToFormat(QImage::Format_ARGB32);
    // Each side stays at least one pixel: at a scale of 0.4, a picture 1 wide and 300 high becomes
    // 1 by 120, where rounding alone would give a width of 0.
    const int width = qMax(1, int(std::lround(source.width() * scale)));
    const int height = qMax(1, int(std::lround(source.height() * scale)));
    outBitmap = source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Makes one stamp per "signatures" entry, in the order of the array. Unlike GetSignatureFile it
// does not ask: one picture that cannot be loaded raises, and no stamps are returned.
std::vector<TPdfImageStamp> TOnlineFormsReportHelper::signatureStamps()
{
    std::vector<TPdfImageStamp> stamps;
    for (const QJsonValue &element : paramsArray(QStringLiteral("signatures"))) {
        const QJsonObject object = element.toObject();
        const QString path =
            SignaturePath(jsonText(object, QStringLiteral("onlineFormsFieldName")));
        QImage image;
        if (!image.load(path) || image.isNull())
            throw EOnlineFormsException(SCannotLoadSignature.arg(path));
        // Transparent parts of the signature are drawn on white paper.
        QImage paper(image.size(), QImage::Format_RGB888);
        paper.fill(Qt::white);
        {
            QImage flat = image.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < flat.height(); ++y)
                for (int x = 0; x < flat.width(); ++x) {
                    const QRgb p = flat.pixel(x, y);
                    const int a = qAlpha(p);
                    // Blends a colour with white by its alpha. Alpha 0 gives 255, alpha 255 keeps
                    // the colour, and black at alpha 128 gives 255 * 127 / 255 = 127.
                    auto mix = [a](int c) { return (c * a + 255 * (255 - a)) / 255; };
                    paper.setPixel(x, y, qRgb(mix(qRed(p)), mix(qGreen(p)), mix(qBlue(p))));
                }
        }
        QImage scaled;
        Resize(paper, scaled, 0.4);
        // Resize works in a format with four bytes per pixel, so the result is brought back to the
        // three bytes that the copy below relies on.
        scaled = scaled.convertToFormat(QImage::Format_RGB888);
        TPdfImageStamp stamp;
        stamp.width = scaled.width();
        stamp.height = scaled.height();
        // A coordinate missing from the configuration becomes 0.
        stamp.x = jsonInt(object, QStringLiteral("x"));
        stamp.y = jsonInt(object, QStringLiteral("y"));
        // A stamp of 200 by 80 pixels needs 48000 bytes. The cast comes first so that the product
        // is not computed as an int.
        stamp.rgb.reserve(qsizetype(stamp.width) * stamp.height * 3);
        // Rows are copied one by one because QImage pads each scan line to a multiple of four
        // bytes: 5 pixels are 15 bytes of colour in a line of 16. The stamp holds the rows without
        // that padding.
        for (int y = 0; y < scaled.height(); ++y)
            stamp.rgb.append(reinterpret_cast<const char *>(scaled.constScanLine(y)),
                             qsizetype(stamp.width) * 3);
        stamps.push_back(std::move(stamp));
    }
    return stamps;
}

// Fills a copy of the template in the storage folder, then opens or prints that copy. The copy
// stays there in both cases.
void TOnlineFormsReportHelper::PrintPDFReport(bool Preview)
{
    FieldDictionary.clear();
    // Only the file name of the source is used; its folder is replaced by the configured template
    // directory.
    const QString fileName = QFileInfo(FSourceFile).fileName();
    const QString source =
        IncludeTrailingPathDelimiter(option(QStringLiteral("ReportDataTemplateDirectory"))) +
        fileName;
    // The time prefix keeps prints made at different seconds apart. In this format nn stands for
    // minutes, since mm is the month.
    const QString destination = GetSavePath() +
                                FormatDateTime(QStringLiteral("yyyymmddhhnnss"), Now()) +
                                QLatin1Char('_') + fileName;
    bool dictionaryLoaded = false;
    FillPdfForm(
        source, destination,
        [&](const QString &name) -> std::optional<QString> {
            // The dictionary is loaded at the first field asked for and then reused, so the JSON
            // is not parsed again for each field.
            if (!dictionaryLoaded) {
                LoadFieldDictionary();
                dictionaryLoaded = true;
            }
            auto it = FieldDictionary.constFind(name);
            // No value at all means that the configuration does not name this field, which differs
            // from a configured field whose text is empty.
            if (it == FieldDictionary.constEnd())
                return std::nullopt;
            return GetFieldValueFromJSON(it.value());
        },
        [&] {
            // Reached without a loaded dictionary when no field was asked for. The stamps do not
            // use it, but loading it still raises on a broken "fields" array.
            if (!dictionaryLoaded)
                LoadFieldDictionary();
            return signatureStamps();
        });
    // Set only once the filling has succeeded, so a failed print does not record a file.
    m_savedFile = destination;
    FieldDictionary.clear();
    OpenOrPrintFile(destination, Preview ? QStringLiteral("open") : QStringLiteral("print"),
                    QString());
}

// Works out a value for each "params" entry by its type, which is compared without regard to case.
// An unsupported type raises. The value is worked out before the report is asked, so a SIGFILE
// entry may question the user even if the template does not declare the parameter.
void TOnlineFormsReportHelper::SetReportParameters(IReportPackReport &report)
{
    for (const QJsonValue &element : paramsArray(QStringLiteral("params"))) {
        const QJsonObject object = element.toObject();
        const QString paramName = jsonText(object, QStringLiteral("paramName"));
        const QString type = jsonText(object, QStringLiteral("paramType")).toUpper();
        const QString fieldName = jsonText(object, QStringLiteral("fieldName"));
        QString value;
        if (type == QLatin1String("FORMSTACK_ID"))
            value = QString::number(FFormstackID);
        else if (type == QLatin1String("MTID"))
            value = QString::number(FMTID);
        else if (type == QLatin1String("FULLSSN"))
            value = fieldName.isEmpty() ? FFullSSN : GetDecryptedSSN(fieldName);
        else if (type == QLatin1String("SIGFILE")) {
            if (fieldName.isEmpty())
                throw EOnlineFormsException(SNoSigFieldName + paramName);
            value = GetSignatureFile(fieldName);
        } else
            throw EOnlineFormsException(SUnsupportedParamType + paramName);
        // Only a parameter the template declares is set.
        try {
            report.SetParameter(paramName, value);
        } catch (const Exception &e) {
            // An undeclared parameter is recognised by its exact message text alone, so the
            // report's message must keep matching this constant. Any other error is passed on.
            if (e.Message() != reportpack::messages::SUnknownParameter.arg(paramName))
                throw;
        }
    }
}

// Saving as PDF takes precedence over the preview flag. The pdfFile result stays empty unless a
// PDF was asked for and exists after printing.
void TOnlineFormsReportHelper::PrintRBReport(bool Preview, bool SaveAsPDF, QString &pdfFile)
{
    pdfFile.clear();
    const QString fileName = QFileInfo(FSourceFile).fileName();
    std::shared_ptr<IReportPackReport> report = ReportPackEngine().CreateReport();
    report->SetTemplateFileName(
        IncludeTrailingPathDelimiter(option(QStringLiteral("CustomReportDirectory"))) + fileName);
    report->LoadTemplate();
    report->SetPrinterName(ReportPrinting().CurrentPrinterName());
    QString output;
    if (SaveAsPDF) {
        report->SetShowPrintDialog(false);
        report->SetDeviceType(QStringLiteral("PDF"));
        // For submission 42, "My Form.rtm" becomes "42_My_Form.pdf".
        QString pdfName = ChangeFileExt(fileName, QStringLiteral(".pdf"));
        pdfName.replace(QLatin1Char(' '), QLatin1Char('_'));
        output = GetSavePath() + QString::number(FFormstackID) + QLatin1Char('_') + pdfName;
        // The name carries no time, so saving the same template for the same submission again
        // meets the earlier file, which is removed first.
        if (QFileInfo::exists(output))
            QFile::remove(output);
        report->SetTextFileName(output);
    } else if (Preview) {
        report->SetDeviceType(QStringLiteral("Screen"));
    } else {
        report->SetDeviceType(QStringLiteral("Printer"));
        report->SetShowPrintDialog(true);
    }
    report->SetDocumentName(FReportName);
    // Must follow LoadTemplate, since the template decides which parameters exist, and must
    // precede Print.
    SetReportParameters(*report);
    report->Print();
    if (SaveAsPDF && QFileInfo::exists(output))
        pdfFile = output;
}

// The options are declared before the helper that points to them, so they outlive it. All setters
// run before printing, because the print methods read those values without checking that they were
// set.
void PrintOnlineFormReport(const TOnlineFormPrintRequest &request)
{
    TGlobalOptionsAdapter options;
    TDatabase *database = Session.FindDatabase(Genutil::MainDatabaseName);
    TOnlineFormsReportHelper helper(database, &options);
    helper.SetFormstackID(request.FormStackID);
    helper.SetSourceFile(request.FileName);
    helper.SetParamsJSON(request.ParamsJson);
    helper.SetMTID(request.MemberTableID);
    helper.SetFullSSN(request.FullMemberID);
    helper.SetReportName(request.ReportName);
    if (request.Kind == TOnlineFormTemplateKind::PdfForm) {
        helper.PrintPDFReport(request.Preview);
    } else if (request.Kind == TOnlineFormTemplateKind::Report) {
        QString unused;
        // This route never saves as PDF, so the returned file name stays empty and is dropped.
        helper.PrintRBReport(request.Preview, false, unused);
    } else {
        throw Exception(custyvqmembernew_messages::SInvalidFileExtension);
    }
}
