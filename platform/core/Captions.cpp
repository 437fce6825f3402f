#include "platform/core/Captions.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

/// Words of database names that read as abbreviations.
bool isAbbreviation(const QString &word)
{
    static const QStringList words = {
        QStringLiteral("ID"),   QStringLiteral("SSN"), QStringLiteral("SIN"),
        QStringLiteral("MI"),   QStringLiteral("ZIP"), QStringLiteral("PCF"),
        QStringLiteral("EIN"),  QStringLiteral("DOB"), QStringLiteral("URL"),
        QStringLiteral("FIPS"), QStringLiteral("PDF"), QStringLiteral("SMS"),
        QStringLiteral("COPE"), QStringLiteral("YTD"), QStringLiteral("W2"),
        QStringLiteral("RTF"),  QStringLiteral("OFC"), QStringLiteral("DL"),
        QStringLiteral("FVOX"), QStringLiteral("TWIC"), QStringLiteral("KRQ"),
        QStringLiteral("W4"),   QStringLiteral("PIN")};
    return words.contains(word);
}

/// Columns whose caption the program's windows give otherwise than their words.
const QHash<QString, QString> &ownCaptions()
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("MEMBER_ID"), QStringLiteral("SSN")},
        {QStringLiteral("MEMBER_TABLE_ID"), QStringLiteral("Member No")},
        {QStringLiteral("MI"), QStringLiteral("MI")},
        {QStringLiteral("E_MAIL"), QStringLiteral("E-mail")},
        {QStringLiteral("HOME_E_MAIL"), QStringLiteral("Home E-mail")},
        {QStringLiteral("WORK_E_MAIL"), QStringLiteral("Work E-mail")},
        {QStringLiteral("PLUS_4"), QStringLiteral("ZIP+4")},
        {QStringLiteral("ADDRESS_1"), QStringLiteral("Address")},
        {QStringLiteral("ADDRESS_2"), QStringLiteral("Address (2nd line)")},
        {QStringLiteral("BIRTHDATE"), QStringLiteral("Birth Date")},
        {QStringLiteral("GRIEV_NUMBER"), QStringLiteral("Griev #")},
    };
    return captions;
}

QString words(const QStringList &parts)
{
    QStringList out;
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        if (isAbbreviation(part))
            out << part;
        else
            out << part.left(1) + part.mid(1).toLower();
    }
    return out.join(u' ');
}

} // namespace

QString ReadableCaption(const QString &name)
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!plainName.match(name).hasMatch())
        return name;
    const QString rest = name.mid(1);
    const bool allUpper = name == name.toUpper();
    // The tool's own form of a name: its first letter upper case, the rest lower case.
    const bool toolForm = rest == rest.toLower() && name.at(0).isUpper();
    if (!allUpper && !toolForm)
        return name;
    // A single word the tool made is already a caption ("Member", "City").
    if (toolForm && !name.contains(u'_'))
        return name;
    if (const auto whole = ownCaptions().constFind(name.toUpper()); whole != ownCaptions().cend())
        return whole.value();
    QStringList parts = name.toUpper().split(u'_');
    // A numbered copy the tool made of a header ("Employer_code_2") keeps its number at the end.
    QString number;
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (parts.size() > 1 && digits.match(parts.last()).hasMatch())
        number = parts.takeLast();
    QString suffix;
    if (parts.size() > 1 && parts.last() == QLatin1String("MIXED")) {
        // The name as typed is the one a clerk knows; its upper-case copy is for searching.
        parts.removeLast();
    } else if (parts.size() > 1 && parts.last() == QLatin1String("UPPER")) {
        parts.removeLast();
        suffix = QStringLiteral(" (upper case)");
    } else if (allUpper && parts.size() > 1 && (parts.last() == QLatin1String("NAME")) &&
               (parts.first() == QLatin1String("LAST") ||
                parts.first() == QLatin1String("FIRST")) &&
               parts.size() == 2) {
        suffix = QStringLiteral(" (upper case)");
    } else if (parts.size() > 2 && parts.at(parts.size() - 2) == QLatin1String("TABLE") &&
               parts.last() == QLatin1String("ID")) {
        // The record key of a table ("MEMBER_TABLE_ID").
        parts.removeLast();
        parts.removeLast();
        suffix = QStringLiteral(" Record ID");
    }
    const auto own = ownCaptions().constFind(parts.join(u'_'));
    QString caption = (own != ownCaptions().cend() ? own.value() : words(parts)) + suffix;
    if (!number.isEmpty())
        caption += u' ' + number;
    return caption.isEmpty() ? name : caption;
}
