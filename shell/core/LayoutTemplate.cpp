/*
 * Turns the text of a layout template into a LayoutTemplate and later fills the field tokens in
 * its texts. parseLayoutTemplate walks the lines once, keeping track of whether it is inside the
 * query or the ROWS band, and hands each keyword line to a helper that checks it and builds one
 * item. Helpers report a bad line by throwing through badLine, so a template is returned complete
 * or not at all. Tokens are checked while parsing with the same pattern that fillLayoutText uses
 * to replace them.
 */
#include "shell/core/LayoutTemplate.h"

#include "platform/core/Exception.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace reportpack {

using namespace layout_messages;

namespace {

[[noreturn]] void badLine(int lineNo, const QString &reason)
{
    // The reason goes in last, so a "%1" in words quoted from the template is not taken for a
    // placeholder.
    throw Exception(SBadLine.arg(lineNo).arg(reason));
}

/// A number of a line between `lowest` and `highest`. The text's "nan" and "inf" are refused
/// with any other word: every size ends up in integer and painter arithmetic.
double number(const QString &text, int lineNo, double lowest = -LayoutMaxMillimetres,
              double highest = LayoutMaxMillimetres)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        badLine(lineNo, QStringLiteral("'%1' is not a number").arg(text));
    if (value < lowest || value > highest)
        badLine(
            lineNo,
            QStringLiteral("'%1' is out of range (%2 to %3)").arg(text).arg(lowest).arg(highest));
    return value;
}

/// The first `count` blank-separated words of a line and what follows them.
QStringList words(const QString &line, int count, QString *rest = nullptr)
{
    QStringList result;
    int at = 0;
    while (result.size() < count) {
        while (at < line.size() && line.at(at).isSpace())
            ++at;
        const int start = at;
        while (at < line.size() && !line.at(at).isSpace())
            ++at;
        if (start == at)
            break;
        result << line.mid(start, at - start);
    }
    if (rest) {
        // Further blanks belong to the text: after five words of "TEXT 20 30 14 plain  Paid" (two
        // blanks before Paid) the rest is " Paid".
        if (at < line.size())
            ++at; // the one blank that separates the text
        *rest = line.mid(at);
    }
    return result;
}

const QRegularExpression &tokenPattern()
{
    // Capture 1 is the field name, capture 2 the format, which is empty when there is no colon. A
    // format runs to the first closing brace and so cannot contain one. The pattern is built once,
    // on the first call.
    static const QRegularExpression pattern(QStringLiteral("\\{([A-Za-z0-9_$]+)(?::([^}]*))?\\}"));
    return pattern;
}

void checkTokens(const QString &text, int lineNo)
{
    QString rest = text;
    // Well-formed tokens are taken out in one pass, and a brace that remains means a broken one:
    // "{NAME" or "{LAST NAME}" is refused. A text therefore cannot show a literal brace outside a
    // token.
    rest.remove(tokenPattern());
    if (rest.contains(QLatin1Char('{')) || rest.contains(QLatin1Char('}')))
        badLine(lineNo, QStringLiteral("a field token is malformed"));
}

LayoutParameter parameterLine(const QString &line, int lineNo)
{
    const QStringList w = words(line, 3);
    if (w.size() != 3)
        badLine(lineNo, QStringLiteral("PARAM needs a name and a type"));
    LayoutParameter p;
    p.name = w.at(1).toUpper();
    const QString type = w.at(2).toLower();
    if (type == QLatin1String("integer"))
        p.type = LayoutParameterType::Integer;
    else if (type == QLatin1String("string"))
        p.type = LayoutParameterType::String;
    else if (type == QLatin1String("date"))
        p.type = LayoutParameterType::Date;
    else
        badLine(lineNo, QStringLiteral("unknown parameter type '%1'").arg(w.at(2)));
    return p;
}

LayoutItem textLine(const QString &line, int lineNo)
{
    QString text;
    const QStringList w = words(line, 5, &text);
    if (w.size() != 5)
        badLine(lineNo, QStringLiteral("TEXT needs x, y, size and style"));
    LayoutItem item;
    item.x = number(w.at(1), lineNo);
    item.y = number(w.at(2), lineNo);
    // The range admits negative sizes so that they reach the next check and get its clearer
    // message.
    item.pointSize = number(w.at(3), lineNo, -LayoutMaxPointSize, LayoutMaxPointSize);
    if (item.pointSize <= 0)
        badLine(lineNo, QStringLiteral("the size must be above 0"));
    // "bold+right" gives two flags that both apply, while "plain" changes nothing. An empty part,
    // as in "bold+", counts as an unknown style.
    for (const QString &flag : w.at(4).toLower().split(QLatin1Char('+'))) {
        if (flag == QLatin1String("bold"))
            item.bold = true;
        else if (flag == QLatin1String("right"))
            item.alignRight = true;
        else if (flag != QLatin1String("plain"))
            badLine(lineNo, QStringLiteral("unknown style '%1'").arg(flag));
    }
    checkTokens(text, lineNo);
    item.text = text;
    return item;
}

LayoutItem lineLine(const QString &line, int lineNo)
{
    // One word more than needed is asked for, so that a surplus word makes the count 6 and the
    // line is refused instead of being cut short. rowsLine does the same with 7.
    const QStringList w = words(line, 6);
    if (w.size() != 5)
        badLine(lineNo, QStringLiteral("LINE needs x1, y1, x2 and y2"));
    LayoutItem item;
    item.kind = LayoutItem::Line;
    item.x = number(w.at(1), lineNo);
    item.y = number(w.at(2), lineNo);
    item.x2 = number(w.at(3), lineNo);
    item.y2 = number(w.at(4), lineNo);
    return item;
}

LayoutRows rowsLine(const QString &line, int lineNo)
{
    const QStringList w = words(line, 7);
    if (w.size() != 4 && w.size() != 6)
        badLine(lineNo, QStringLiteral("ROWS needs top, height and bottom, and may add columns "
                                       "and column width"));
    LayoutRows rows;
    rows.present = true;
    rows.top = number(w.at(1), lineNo);
    rows.height = number(w.at(2), lineNo);
    rows.bottom = number(w.at(3), lineNo);
    if (w.size() == 6) {
        // A fraction is cut off after the range check, so 2.7 gives 2 columns, and the result
        // stays within 1 to LayoutMaxColumns.
        rows.columns = int(number(w.at(4), lineNo, 1, LayoutMaxColumns));
        rows.columnWidth = number(w.at(5), lineNo);
    }
    // The bands of a page are counted in an int: a band thinner than the smallest height could
    // make that count overflow.
    if (rows.height > 0 && rows.height < LayoutMinBandHeight)
        badLine(lineNo,
                QStringLiteral("the band height must be at least %1").arg(LayoutMinBandHeight));
    // At least one band must fit: "ROWS 40 6 260" passes as 46 is not beyond 260, while "ROWS 40 6
    // 45" is refused. Zero and negative heights skip the check above and are caught here.
    if (rows.height <= 0 || rows.top + rows.height > rows.bottom || rows.columns < 1)
        badLine(lineNo, QStringLiteral("a band must fit between top and bottom"));
    return rows;
}

} // namespace

const LayoutParameter *LayoutTemplate::parameter(const QString &name) const
{
    // The first match wins if a name is declared twice. The pointer refers into `parameters`, so
    // it must not be used after that list changes or the template is gone.
    for (const LayoutParameter &p : parameters) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

LayoutTemplate parseLayoutTemplate(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    LayoutTemplate result;
    bool sawMagic = false;
    bool inQuery = false;
    bool inRows = false;
    QStringList query;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        // This comes before the skipping of blank and '#' lines, so the query keeps them,
        // indentation included. A line holding just END, in any case, closes the query; an END
        // that belongs to the SQL, as in a CASE expression, must share its line with other text.
        if (inQuery) {
            if (trimmed.compare(QLatin1String("END"), Qt::CaseInsensitive) == 0)
                inQuery = false;
            else
                query << line;
            continue;
        }
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (!sawMagic) {
            // The first line that is neither blank nor a comment must be the magic, matched with
            // its exact case.
            if (trimmed != SLayoutMagic)
                throw Exception(SNotALayout);
            sawMagic = true;
            continue;
        }
        const QString keyword = words(trimmed, 1).value(0).toUpper();
        // Chosen anew for each line, so TEXT and LINE go to the band between ROWS and ENDROWS and
        // to the page elsewhere.
        QList<LayoutItem> &items = inRows ? result.rows.items : result.items;
        if (keyword == QLatin1String("ROWS")) {
            if (result.rows.present)
                badLine(lineNo, QStringLiteral("a template has one ROWS band"));
            result.rows = rowsLine(trimmed, lineNo);
            inRows = true;
        } else if (keyword == QLatin1String("ENDROWS")) {
            if (!inRows)
                badLine(lineNo, QStringLiteral("ENDROWS without ROWS"));
            inRows = false;
        } else if (keyword == QLatin1String("PARAM"))
            result.parameters << parameterLine(trimmed, lineNo);
        else if (keyword == QLatin1String("QUERY")) {
            if (!result.sql.isEmpty() || !query.isEmpty())
                badLine(lineNo, QStringLiteral("a template has one query"));
            inQuery = true;
        } else if (keyword == QLatin1String("PAGE")) {
            // A missing word yields an empty string here, which the check below refuses. If PAGE
            // is repeated, the last one counts.
            const QString orientation = words(trimmed, 2).value(1).toLower();
            if (orientation != QLatin1String("landscape") &&
                orientation != QLatin1String("portrait"))
                badLine(lineNo, QStringLiteral("PAGE needs landscape or portrait"));
            result.landscape = orientation == QLatin1String("landscape");
        } else if (keyword == QLatin1String("TEXT"))
            items << textLine(line.trimmed(), lineNo);
        else if (keyword == QLatin1String("LINE"))
            items << lineLine(trimmed, lineNo);
        else
            badLine(lineNo, QStringLiteral("unknown keyword '%1'").arg(keyword));
    }
    if (!sawMagic)
        throw Exception(SNotALayout);
    if (inQuery)
        throw Exception(QStringLiteral("the query has no END"));
    if (inRows)
        throw Exception(QStringLiteral("the ROWS band has no ENDROWS"));
    result.sql = query.join(QLatin1Char('\n')).trimmed();
    return result;
}

LayoutTemplate loadLayoutTemplate(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(SCannotLoad.arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    try {
        return parseLayoutTemplate(QString::fromUtf8(bytes));
    } catch (const Exception &e) {
        throw Exception(SCannotLoad.arg(fileName, e.Message()));
    }
}

QString fillLayoutText(const QString &text,
                       const std::function<QString(const QString &, const QString &)> &fieldText)
{
    QString result;
    int last = 0;
    auto it = tokenPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the plain text between the previous token and this one. For "Due {amt:0.00}!"
        // that is "Due ", then fieldText gets "AMT" and "0.00", and the tail "!" follows after the
        // loop. Answers are not scanned again, so braces in a field's value stay as they are.
        result += text.mid(last, m.capturedStart() - last);
        result += fieldText(m.captured(1).toUpper(), m.captured(2));
        last = m.capturedEnd();
    }
    result += text.mid(last);
    return result;
}

} // namespace reportpack
