#pragma once

// What the program's screens change in a loaded stored report's layout before it runs: the
// texts and pictures of its named objects. The report wizard's methods of the same names call
// these; its query's filters and sort are the query tool's ZorvReportChanges.

#include <QString>
#include <QStringList>

class TkzwReport;

/// The first label (memos are labels) named LabelName, ignoring case, gets the caption; false
/// when there is none.
bool EditReportLabel(TkzwReport &Report, const QString &LabelName, const QString &CaptionName);
/// The first memo of that name gets the lines, or the text; false when there is none.
bool EditReportMemo(TkzwReport &Report, const QString &MemoName, const QStringList &Lines);
bool EditReportMemo(TkzwReport &Report, const QString &MemoName, const QString &Text);
/// The first image of that name loads the picture file; false when the file does not exist,
/// is no picture, or there is no such image.
bool EditReportImage(TkzwReport &Report, const QString &ReportObjectName,
                     const QString &ImageFileName);
