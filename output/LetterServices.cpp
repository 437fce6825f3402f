/*
 * Opens, previews and prints merged letters and turns picture fields into files beside the letter.
 * Opening tries the desktop first, and ShowLetter falls back to the built-in preview.
 * InstallLetterServices hands these functions to the RTF report and to the Word merge, which call
 * them back while they work.
 */
#include "output/LetterServices.h"

#include "framework/core/GenutilFiles.h"
#include "output/RtfReader.h"
#include "output/core/RTFReport2.h"
#include "output/core/msWordMerge.h"
#include "output/rpictool.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString SCannotOpen = QStringLiteral("Cannot open file \"%1\".");
const QString SCannotPrint = QStringLiteral("Cannot print file \"%1\".");
const QString SOpenFileQuestion = QStringLiteral("Open file \"%1\"?");
constexpr double kPixelsPerCm = 37.82;

// Cuts fractions off, so "120.9" gives 120; a text that is no number, zero or a negative value
// gives 0, the same as an option left out.
int optionNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && value > 0 ? int(value) : 0;
}

/// A picture field as a file next to the letter, included by name.
QString pictureField(TRTFReport2 &Report, TField *Field, const QString &Format, int DSindex)
{
    // A failure costs only this field: its message is returned as the field's text and the letter
    // goes on.
    try {
        QImage picture;
        const int kind = ReadFieldToPicture(Field->AsBytes(), picture);
        if (kind == 0)
            throw Exception(rtfreport_messages::SBadPictureFormat);
        int width = 0, height = 0;
        bool enlarge = false;
        QString nameExpression;
        // The kind read from the data sets the default file type; saveasbmp and saveasjpg override
        // it.
        bool asJpg = kind == 2;
        // Options may come in any order, unknown ones are ignored, and a repeated one overrides
        // the earlier.
        for (const QString &option : Format.split(u';')) {
            const QString lower = option.trimmed().toLower();
            if (lower.startsWith(u"w="))
                width = optionNumber(lower.mid(2));
            else if (lower.startsWith(u"h="))
                height = optionNumber(lower.mid(2));
            else if (lower.startsWith(u"wcm="))
                width = qRound(lower.mid(4).toDouble() * kPixelsPerCm);
            else if (lower.startsWith(u"hcm="))
                height = qRound(lower.mid(4).toDouble() * kPixelsPerCm);
            else if (lower == u"enlarge")
                enlarge = true;
            else if (lower.startsWith(u"namefield="))
                nameExpression = option.trimmed().mid(10);
            else if (lower == u"saveasbmp")
                asJpg = false;
            else if (lower == u"saveasjpg")
                asJpg = true;
        }
        QImage bitmap = picture.convertToFormat(QImage::Format_RGB888);
        SmoothResize(bitmap, width, height, enlarge);
        QString name;
        if (nameExpression == u"???" && Report.OnUserCalc) {
            bool replace = false;
            name = nameExpression;
            // The handler gets the name to rewrite; its replace flag is not read afterwards.
            Report.OnUserCalc(&Report, name, replace);
        } else if (!nameExpression.isEmpty()) {
            // Joins quoted text and field values: "Photo_"+LASTNAME with Smith gives Photo_Smith.
            // The split comes before the quotes are looked at, so quoted text can't hold a plus
            // sign. A part that is neither quoted nor a field adds nothing.
            for (const QString &part : nameExpression.split(u'+')) {
                const QString p = part.trimmed();
                if (p.size() >= 2 && p.startsWith(u'"') && p.endsWith(u'"'))
                    name += p.mid(1, p.size() - 2);
                else if (TField *f = Field->DataSet()->FindField(p))
                    name += f->AsString();
            }
        }
        // Data set index and record number make the fallback name: index 1 and record 12 give B12.
        if (name.isEmpty())
            name = QChar(u'A' + DSindex) + QString::number(Report.RecNbr);
        // A name from the data never leaves the letter's folder.
        name = QFileInfo(name).fileName();
        name += asJpg ? QStringLiteral(".jpg") : QStringLiteral(".bmp");
        const QString folder = QFileInfo(Report.OutputFile()).absolutePath();
        const QString file = QDir(folder).filePath(name);
        const bool saved = asJpg ? SaveBitmapToJPGFile(bitmap, file, 75) : bitmap.save(file, "BMP");
        if (!saved)
            throw Exception(SCannotOpen.arg(file));
        // Refers to the picture by bare name, so letter and pictures must stay in one folder. The
        // doubled backslashes are RTF's way to write one, which the field switches need.
        return QStringLiteral("{\\field{\\*\\fldinst { INCLUDEPICTURE \"") +
               output::RtfEscape(name) +
               QStringLiteral("\" \\\\* MERGEFORMAT \\\\d }}{\\fldrslt {}}}");
    } catch (const Exception &error) {
        return output::RtfEscape(error.Message());
    }
}

} // namespace

bool RunFile(const QString &FileName)
{
    if (QFileInfo::exists(FileName) && HandToDesktop(FileName))
        return true;
    MessageDlg(SCannotOpen.arg(FileName), mtError, mbOK);
    return false;
}

void ShowLetter(const QString &FileName)
{
    if (!QFileInfo::exists(FileName)) {
        MessageDlg(SCannotOpen.arg(FileName), mtError, mbOK);
        return;
    }
    // A desktop with no program for letters still lets the user see the merged letter.
    const auto inProgram = [FileName] {
        try {
            output::PreviewRtfLetter(FileName);
        } catch (const Exception &error) {
            MessageDlg(genutil_files_messages::SNoProgramOpened.arg(FileName) + u'\n' +
                           error.Message(),
                       mtError, mbOK);
        }
    };
    if (!HandToDesktop(FileName, inProgram))
        inProgram();
}

bool PrintFile(const QString &FileName)
{
    try {
        output::PrintRtfLetter(FileName, QString());
        return true;
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &) {
        if (MessageDlg(SCannotPrint.arg(FileName) + u'\n' + SOpenFileQuestion.arg(FileName),
                       mtError, mbYes | mbNo) == mrYes)
            RunFile(FileName);
        // Still false when the user opened the file, since nothing was printed here.
        return false;
    }
}

void output::InstallLetterServices()
{
    TRTFReportServices services;
    services.ShowFile = [](const QString &FileName) { ShowLetter(FileName); };
    services.PrintFile = [](TRTFReport2 &Report, const QString &FileName) {
        output::PrintRtfLetter(FileName, Report.PrinterName);
    };
    services.PictureField = pictureField;
    SetRTFReportServices(services);
    // The Word merge calls the print function directly, so a failed print reaches it as an
    // exception and not as PrintFile's question.
    TmsWordMerge::ShowDocument = [](const QString &FileName) { RunFile(FileName); };
    TmsWordMerge::PrintDocument = [](const QString &FileName) {
        output::PrintRtfLetter(FileName, QString());
    };
}
