#pragma once

// What the member windows say about their fields: a caption a clerk can read where a column has
// no caption of the window's own, and a word when a data edit's text meets its column's width
// (the edits stop typing there and cut pasted text to it, which must not pass unnoticed).

#include <QString>

class QWidget;
class TDataSet;
class TField;

namespace members {

/// The caption of a column that has none of its own, as every window shows it (ReadableCaption:
/// MEMBER_TABLE_ID: "Member No", LAST_NAME_MIXED: "Last Name").
QString ColumnCaption(const QString &FieldName);

/// The field's own caption when it has one, else ColumnCaption of its name.
QString FieldCaption(const TField &Field);

/// Gives every field of `DataSet` that has no caption of its own its ColumnCaption, and hides
/// the capitals copy of a column whose mixed-case copy is there too (both would read alike).
void CaptionFields(TDataSet &DataSet);

/// "Last Name holds at most 50 characters; the rest was not taken."
QString FieldLimitText(const QString &Caption, int Width);

/// Watches every data edit of `Form` bound to a text column: when an edit by the user brings the
/// text to the column's width, or a typed character is refused there, the user is told once
/// (until the text is shorter again). Call after the form's edits are made.
void TellFieldLimits(QWidget *Form);

} // namespace members
