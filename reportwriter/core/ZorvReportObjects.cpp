/*
 * Changes named objects of a loaded report in place. The edits share one search by type and name,
 * and return false with the report unchanged when a step fails.
 */
#include "reportwriter/core/ZorvReportObjects.h"

#include "reportwriter/core/kzwObjects.h"
#include "reportwriter/core/kzwReport.h"

#include <QFileInfo>

namespace {

template <class Object> Object *objectNamed(TkzwReport &Report, const QString &Name)
{
    for (TkqbObject *object : std::as_const(Report.fObjects)) {
        // The cast also accepts derived classes, and an object of another type with the same name
        // is passed over.
        auto *found = qobject_cast<Object *>(object);
        if (found && found->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return found;
    }
    return nullptr;
}

} // namespace

bool EditReportLabel(TkzwReport &Report, const QString &LabelName, const QString &CaptionName)
{
    TkqbLabel *label = objectNamed<TkqbLabel>(Report, LabelName);
    if (!label)
        return false;
    label->Caption = CaptionName;
    return true;
}

bool EditReportMemo(TkzwReport &Report, const QString &MemoName, const QStringList &Lines)
{
    TkqbMemo *memo = objectNamed<TkqbMemo>(Report, MemoName);
    if (!memo)
        return false;
    memo->SetMemo(Lines);
    return true;
}

bool EditReportMemo(TkzwReport &Report, const QString &MemoName, const QString &Text)
{
    // Empty parts are kept: "a\n\nb" gives three lines, and empty text gives one empty line.
    return EditReportMemo(Report, MemoName, Text.split(u'\n'));
}

bool EditReportImage(TkzwReport &Report, const QString &ReportObjectName,
                     const QString &ImageFileName)
{
    if (!QFileInfo(ImageFileName).isFile())
        return false;
    TkqbImage *image = objectNamed<TkqbImage>(Report, ReportObjectName);
    if (!image)
        return false;
    QByteArray bytes;
    QSize size;
    // A non-empty result means failure; leaving before SetImage keeps the old picture.
    if (!LoadBitmapFile(ImageFileName, bytes, size).isEmpty())
        return false;
    image->SetImage(bytes);
    return true;
}
