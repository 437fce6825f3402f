/*
 * Merges a letter with the rows of a dataset. Execute writes the rows to a delimited text file,
 * has a headless word processor turn the letter into RTF, lets the report engine fill it in, and
 * then shows, prints or mails the result. WriteWordFields builds the data file's text, Convert
 * runs the conversions and emailEachRow makes a letter for each row with an address. The dataset
 * must be set before Execute, and OnEmailMessage too for the e-mail options.
 */
#include "output/core/msWordMerge.h"

#include "framework/core/GenutilFiles.h"
#include "output/core/LetterMerge.h"
#include "output/core/RTFReport2.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

using namespace wordmerge_messages;

// Both hooks are shared by all instances and start out empty; Execute tests them before the call,
// so an unset hook just skips that step.
std::function<void(const QString &)> TmsWordMerge::ShowDocument;
std::function<void(const QString &)> TmsWordMerge::PrintDocument;

TmsWordMerge::TmsWordMerge(QObject *AOwner)
    : TComponent(AOwner), m_work(std::make_unique<QTemporaryDir>())
{
    fDataFile = m_work->filePath(QStringLiteral("MergeData.txt"));
}

// Destroying m_work deletes its folder, so merged letters kept there, including the one
// TempDocPath names, last only as long as this object.
TmsWordMerge::~TmsWordMerge() = default;

// Walks from the first row to the end and leaves the cursor there; a caller that needs its row
// must read it beforehand, as Execute does with the address.
QString TmsWordMerge::WriteWordFields(TDataSet &DataSet, tfmsDelimiters Delimiter)
{
    const QString separator = Delimiter == fmsTab ? QStringLiteral("\t") : QStringLiteral(",");
    // Doubles inner quotes and wraps the text, so 12" pipe becomes "12"" pipe" and a delimiter
    // inside a value does not split it.
    auto quoted = [](QString text) {
        text.replace(u'"', QStringLiteral("\"\""));
        return u'"' + text + u'"';
    };
    QList<TField *> fields;
    // Binary fields are left out; memos are text.
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        TField *field = DataSet.Fields()[i];
        const TFieldType type = field->DataType();
        if (!IsBlobType(type) || type == ftMemo || type == ftWideMemo || type == ftFmtMemo)
            fields << field;
    }
    QStringList header;
    for (TField *field : fields)
        header << quoted(field->FieldName());
    QString headerLine = header.join(separator);
    // The clean-up runs on the joined line, after quoting: a field named Cust. Name ends up as
    // "Cust_Name".
    headerLine.remove(u'.');
    headerLine.replace(u' ', u'_');
    QString out = headerLine + QStringLiteral("\r\n");
    DataSet.First();
    while (!DataSet.Eof()) {
        QStringList values;
        for (TField *field : fields) {
            const TFieldType type = field->DataType();
            if (type == ftDate || type == ftDateTime || type == ftTimeStamp) {
                // An empty date stays empty.
                if (field->IsNull()) {
                    values << QString();
                    continue;
                }
                const TDateTime value = field->AsDateTime();
                QString text = FormatDateTime(FormatSettings.ShortDateFormat, value);
                // A time of exactly midnight counts as no time: such a value gives the date alone,
                // while 09:30 adds a space and the short time.
                if (value.toDateTime().time() != QTime(0, 0))
                    text += u' ' + FormatDateTime(FormatSettings.ShortTimeFormat, value);
                values << text;
            } else {
                values << quoted(field->Text());
            }
        }
        out += values.join(separator) + QStringLiteral("\r\n");
        DataSet.Next();
    }
    return out;
}

// Blocks until the program ends, then works out the result's path from the source's name:
// letter.v2.docx converted to rtf is expected in Folder as letter.v2.rtf.
QString TmsWordMerge::Convert(const QString &Source, const QString &Format, const QString &Folder)
{
    const QString program = FindWordProcessor();
    if (program.isEmpty())
        throw Exception(SWordProcessorMissing);
    // A private profile: a word processor the user has open neither blocks nor sees the job.
    const QString profile =
        QUrl::fromLocalFile(m_work->filePath(QStringLiteral("profile"))).toString();
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("-env:UserInstallation=") + profile,
                          QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("--convert-to"), Format, QStringLiteral("--outdir"),
                          Folder, Source});
    process.start();
    // The limit is 120000 ms, two minutes. waitForFinished also returns false when the program
    // never started, so that case ends in the same exception.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        throw Exception(SConversionFailed.arg(Source));
    }
    const QString converted =
        QDir(Folder).filePath(QFileInfo(Source).completeBaseName() + u'.' + Format);
    if (!QFileInfo::exists(converted))
        throw Exception(SConversionFailed.arg(Source));
    return converted;
}

bool TmsWordMerge::Execute()
{
    if (!fDataSet)
        throw Exception(QStringLiteral("DataSource not specified!"));
    if (fDataFile.isEmpty())
        throw Exception(QStringLiteral("Merge data file not specified!"));
    const bool email = fMergeOption == fmsEmail || fMergeOption == fmsEmailPreview;
    TField *address = nullptr;
    QString currentAddress;
    if (email) {
        address = FEmailAddressFieldName.trimmed().isEmpty()
                      ? nullptr
                      : lettermerge::FindFieldAnyCase(*fDataSet, FEmailAddressFieldName.trimmed());
        if (!address)
            throw Exception(SAddressFieldRequired);
        if (!OnEmailMessage)
            throw Exception(SNoMailSender);
        // The preview goes to the row the caller stands on; writing the data file moves off it.
        currentAddress = address->AsString().trimmed();
    }
    {
        QFile data(fDataFile);
        if (!data.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // When the chosen path cannot be opened for writing, the data goes to the private
            // folder instead, and fDataFile keeps the new path for later runs.
            fDataFile = m_work->filePath(QStringLiteral("zbvMergeData.txt"));
            data.setFileName(fDataFile);
            if (!data.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw Exception(SConversionFailed.arg(fDataFile));
        }
        data.write(WriteWordFields(*fDataSet, fDelimiter).toUtf8());
    }
    if (fmsWordDoc.isEmpty())
        return true;
    if (!QFileInfo::exists(fmsWordDoc))
        throw Exception(SDocumentMissing.arg(fmsWordDoc));
    fTempDocPath.clear();
    // These two options open the letter itself, unmerged; no conversion takes place and
    // fTempDocPath stays empty.
    if (fMergeOption == fmsNoMerge || fMergeOption == fmsNew) {
        if (ShowDocument)
            ShowDocument(fmsWordDoc);
        return true;
    }
    const QString folder = m_work->filePath(QStringLiteral("merge"));
    QDir().mkpath(folder);
    const QString rtf = Convert(fmsWordDoc, QStringLiteral("rtf"), folder);
    if (fMergeOption == fmsEmail) {
        emailEachRow(rtf, address);
        return true;
    }
    TRTFReport2 engine;
    engine.SetReportFile(rtf);
    // The merged file needs its own name because the converted letter lies in the same folder:
    // letter.docx gives letter.rtf and letter-merged.rtf.
    const QString merged = QDir(folder).filePath(QFileInfo(fmsWordDoc).completeBaseName() +
                                                 QStringLiteral("-merged.rtf"));
    engine.SetOutputFile(merged);
    engine.SetActionAfter(aaNone);
    engine.Execute({fDataSet});
    if (fMergeOption == fmsPrint) {
        if (PrintDocument)
            PrintDocument(merged);
        fTempDocPath = merged;
        return true;
    }
    const QString suffix = QFileInfo(fmsWordDoc).suffix().toLower();
    const QString outFolder = m_work->filePath(QStringLiteral("out"));
    QDir().mkpath(outFolder);
    // An RTF letter needs no second conversion; others go back by their lower-cased suffix, so
    // Letter.DOCX ends as Letter-merged.docx in the out folder.
    fTempDocPath = suffix == u"rtf" ? merged : Convert(merged, suffix, outFolder);
    if (fMergeOption == fmsEmailPreview) {
        // The letter is the message's body, to the address of the row the caller stood on.
        if (!currentAddress.isEmpty())
            OnEmailMessage({currentAddress, FEmailSubjectLine, merged, false, true});
        return true;
    }
    if (ShowDocument && fMergeOption == fmsPreview)
        ShowDocument(fTempDocPath);
    return true;
}

// Expects OnEmailMessage to be set, which Execute has checked. Address belongs to fDataSet, so its
// text follows the cursor from row to row.
void TmsWordMerge::emailEachRow(const QString &Rtf, TField *Address)
{
    const QString suffix = QFileInfo(fmsWordDoc).suffix().toLower();
    const QString base = QFileInfo(fmsWordDoc).completeBaseName();
    // Each message's letter is made in a folder of its own, gone with the next merge.
    QDir mail(m_work->filePath(QStringLiteral("mail")));
    mail.removeRecursively();
    int counter = 0;
    for (fDataSet->First(); !fDataSet->Eof(); fDataSet->Next()) {
        const QString to = Address->AsString().trimmed();
        // A row without an address is skipped before the counter moves, so the folders are
        // numbered by message and not by row.
        if (to.isEmpty())
            continue;
        ++counter;
        const QString folder = mail.filePath(QString::number(counter));
        QDir().mkpath(folder);
        // The letter of this row alone: the engine merges a one-row copy of it.
        std::unique_ptr<TClientDataSet> row = lettermerge::CopyCurrentRow(*fDataSet);
        // Declared after row, so the engine is destroyed before the data it was given.
        TRTFReport2 engine;
        engine.SetReportFile(Rtf);
        const QString merged = QDir(folder).filePath(base + QStringLiteral(".rtf"));
        engine.SetOutputFile(merged);
        engine.SetActionAfter(aaNone);
        engine.Execute({row.get()});
        QString document = merged;
        if (FEMailAsAttachment && suffix != u"rtf") {
            const QString outFolder = QDir(folder).filePath(QStringLiteral("out"));
            QDir().mkpath(outFolder);
            document = Convert(merged, suffix, outFolder);
        }
        OnEmailMessage({to, FEmailSubjectLine, document, FEMailAsAttachment, false});
    }
}
