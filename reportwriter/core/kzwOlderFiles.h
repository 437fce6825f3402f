#pragma once

#include "querytool/core/kqbUtil.h"
#include "reportwriter/core/kzwObjects.h"

#include <QString>
#include <array>

class TkzwReport;
class TkqbQueryValue;

// Report files of earlier versions of the report writer: the 2.x file of bracketed sections
// and "~" or "|" separated fields, and the 3.x file of BEGIN / END blocks of keyword lines.
// They rebuild the query's first step, the page and label settings, the sections and the
// objects through the operations the designer uses. Nothing writes these formats; a report read
// from them is saved in the current one. They are outside files: every failure is shown and
// answers false, keeping what was built so far.

inline constexpr int kzwFile3xMaxProperties = 25;

inline const QString SKzwOldNotReport =
    QStringLiteral("The file you have selected is not a valid report file.");
inline const QString SKzwOldSettings =
    QStringLiteral("The SETTINGS section is invalid or not found.");

/// Chooses the reader from the lines already in report.FileItems and reads the file.
bool OpenReport(TkzwReport &report, const QString &fileName);
/// Reads a 2.x file from disk.
bool OpenFile2x(TkzwReport &report, const QString &fileName);
/// Reads the 3.x text in report.FileItems (cleared afterwards).
bool OpenFile3x(TkzwReport &report);

/// Adds filter `position` (1 to 5) to a value from "|"-separated text: field 2 the operator,
/// fields 3 to 7 the values (blank ones dropped, each kept one followed by "|"). Blank text
/// adds nothing.
void ConvertFilter(TkqbQueryValue &value, int position, const QString &text);
/// Section codes of older files: 0 report header, 1 page header, 2 group header, 3 detail,
/// 4 group footer, 5 report footer, 6 page footer. False for any other code.
bool TranslateSectionType(int code, TkqbSectionType &type, TkqbSectionMode &mode);
/// `value` laid out at `fileDensity` pixels per inch, at the screen's (integer division).
int RescalePixels(int value, int fileDensity);
