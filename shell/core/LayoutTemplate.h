#pragma once

// The project's report layout templates: a small text format that carries one query with named
// parameters and the text lines of one letter page, placed in millimetres from the top left of
// the printable area. A template reads like this:
//
//     TALLYHALL-LAYOUT 1
//     # a comment
//     PARAM TTID integer
//     QUERY
//     SELECT M.LAST_NAME, P.PAYMENT_AMOUNT FROM ... WHERE T.TRANSACTION_TABLE_ID = :TTID
//     END
//     TEXT 20 30 14 bold Payment receipt for {LAST_NAME}
//     TEXT 180 40 10 right {PAYMENT_AMOUNT:#,##0.00}
//     LINE 20 45 180 45
//
// TEXT takes x, y, the point size, the style (plain, bold, right or bold+right; with right, x is
// the right edge) and the rest of the line as the text. A token {FIELD} or {FIELD:format} stands
// for a column of the query's first row; dates take the class library's date formats, numbers
// its number formats.
//
// A list or a sheet of labels repeats one band per row of the query:
//
//     ROWS 40 6 260            (top, band height, bottom; optionally columns and column width)
//     TEXT 10 0 9 plain {TRANSACTION_NUMBER}
//     ENDROWS
//
// "PAGE landscape" turns the letter page; {PAGE_NUMBER} stands for the page's number.
//
// Inside ROWS, y is measured from the top of the band and tokens stand for the band's row.
// Bands fill the columns left to right, then go down; a band that would end below the bottom
// starts a new page, which repeats the items outside ROWS.

#include <QList>
#include <QString>
#include <functional>

namespace reportpack {

/// Messages of the layout templates, byte for byte.
namespace layout_messages {
inline const QString PageNumberField = QStringLiteral("PAGE_NUMBER");
inline const QString SLayoutMagic = QStringLiteral("TALLYHALL-LAYOUT 1");
inline const QString SCannotLoad = QStringLiteral("Cannot load report template %1: %2");
inline const QString SNotALayout = QStringLiteral("not a Tallyhall layout template");
inline const QString SBadLine = QStringLiteral("line %1: %2");
inline const QString SUnknownParameter = QStringLiteral("Unknown report parameter: %1");
inline const QString SUnknownField = QStringLiteral("Unknown report field: %1");
inline const QString SNoTemplate = QStringLiteral("No report template is loaded.");
} // namespace layout_messages

/// Limits of the numbers of a template, beyond which a line is refused: positions and sizes in
/// millimetres, point sizes, the band's columns and its smallest height in millimetres.
inline constexpr double LayoutMaxMillimetres = 10000;
inline constexpr double LayoutMaxPointSize = 1000;
inline constexpr int LayoutMaxColumns = 100;
inline constexpr double LayoutMinBandHeight = 0.1;

enum class LayoutParameterType { Integer, String, Date };

struct LayoutParameter
{
    QString name;
    LayoutParameterType type = LayoutParameterType::String;
};

struct LayoutItem
{
    enum Kind { Text, Line };
    Kind kind = Text;
    double x = 0, y = 0, x2 = 0, y2 = 0;
    double pointSize = 10;
    bool bold = false;
    bool alignRight = false;
    /// x is the middle of the text (items the program adds, such as the automatic header).
    bool alignCenter = false;
    QString text;
};

/// The band repeated for every row of the query.
struct LayoutRows
{
    bool present = false;
    double top = 0, height = 0, bottom = 0;
    int columns = 1;
    double columnWidth = 0;
    QList<LayoutItem> items;
};

struct LayoutTemplate
{
    QList<LayoutParameter> parameters;
    QString sql;
    QList<LayoutItem> items;
    LayoutRows rows;
    bool landscape = false;

    const LayoutParameter *parameter(const QString &name) const;
};

/// Reads a template's text; raises Exception with the reason (and line) when it is malformed.
LayoutTemplate parseLayoutTemplate(const QString &text);
/// Reads a template file; raises Exception layout_messages::SCannotLoad with the file and reason
/// when the file is missing, unreadable or malformed.
LayoutTemplate loadLayoutTemplate(const QString &fileName);

/// The text with each {FIELD} or {FIELD:format} token replaced by what fieldText answers for
/// that field and format.
QString fillLayoutText(
    const QString &text,
    const std::function<QString(const QString &field, const QString &format)> &fieldText);

} // namespace reportpack
