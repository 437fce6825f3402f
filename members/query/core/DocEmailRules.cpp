/*
 * Holds the decisions behind a document e-mail: size labels, body text, attachment lines, the use
 * of stored settings, whether a review is shown, and the xdg-email command line. The functions
 * share no state and can be called in any order. ApplyEmailSettings is the one that changes the
 * message it is given; XdgEmailArguments only reads its message.
 */
#include "members/query/core/DocEmailRules.h"

#include <QFileInfo>

namespace members {

QString FileSizeText(const QString &fileName)
{
    const QFileInfo info(fileName);
    // A directory exists but is no file, so it gets no size either; AttachmentListLines then shows
    // the bare name.
    if (!info.exists() || !info.isFile())
        return QString();
    const qint64 size = info.size();
    if (size < 1024)
        return QStringLiteral("%1 bytes").arg(size);
    // Rounded to whole KB, so 1600 bytes read "2 KB" and 1048575 bytes still read "1024 KB";
    // 1572864 bytes fall through to "1.5 MB".
    if (size < 1048576)
        return QStringLiteral("%1 KB").arg(double(size) / 1024.0, 0, 'f', 0);
    return QStringLiteral("%1 MB").arg(double(size) / 1048576.0, 0, 'f', 1);
}

QString DocEmailBody(const QStringList &files, const QStringList &links)
{
    QStringList lines;
    if (!files.isEmpty()) {
        lines << (files.size() == 1 ? QStringLiteral("Please find the attached document:")
                                    : QStringLiteral("Please find the attached documents:"));
        lines << QString();
        for (const QString &file : files)
            lines << QStringLiteral("   ") + QFileInfo(file).fileName();
    }
    if (!links.isEmpty()) {
        // The separating blank line is added only below an attachment section, so a body with
        // links alone starts with its heading.
        if (!lines.isEmpty())
            lines << QString();
        lines << QStringLiteral("Web documents:") << QString();
        for (const QString &link : links)
            lines << QStringLiteral("   ") + link;
    }
    // With neither files nor links the list is empty and so is the body.
    return lines.join(QStringLiteral("\r\n"));
}

QStringList AttachmentListLines(const QStringList &files)
{
    if (files.isEmpty())
        return {docemail_messages::SNoAttachments};
    QStringList lines;
    for (const QString &file : files) {
        const QString size = FileSizeText(file);
        const QString name = QFileInfo(file).fileName();
        lines << (size.isEmpty() ? name : name + QStringLiteral("   (") + size + QLatin1Char(')'));
    }
    return lines;
}

bool ApplyEmailSettings(TMemberMail &mail, const QStringList &settings,
                        const std::function<QString(const QString &)> &decrypt,
                        const std::function<void(const QString &)> &warn)
{
    if (settings.isEmpty())
        return false;
    // The first line with the name wins, compared without regard to case. The split is at the
    // first "=", so a value may itself contain "=", and a line starting with "=" is skipped. A
    // missing name and an empty value both give an empty text, which the code below takes as "keep
    // what the message has".
    auto value = [&settings](const QString &name) {
        for (const QString &line : settings) {
            const int at = line.indexOf(QLatin1Char('='));
            if (at > 0 && line.left(at).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(at + 1).trimmed();
        }
        return QString();
    };
    QString password;
    // The password comes before the other settings, so a failed decryption returns with nothing
    // but MailMethod changed in the message.
    const QString encrypted = value(QStringLiteral("EncryptedPassword"));
    if (!encrypted.isEmpty()) {
        try {
            password = decrypt(encrypted);
        } catch (const std::exception &error) {
            warn(docemail_messages::SPasswordNotDecrypted + QString::fromUtf8(error.what()));
            mail.MailMethod = MailProgramMethod;
            return false;
        }
    }
    bool ok = false;
    // An empty or non-numeric value leaves `ok` false and the method as it was; the port below
    // follows the same rule.
    if (const int method = value(QStringLiteral("MailMethod")).toInt(&ok); ok)
        mail.MailMethod = method;
    if (const QString host = value(QStringLiteral("MailHost")); !host.isEmpty())
        mail.Host = host;
    if (const int port = value(QStringLiteral("Port")).toInt(&ok); ok)
        mail.Port = port;
    if (const QString user = value(QStringLiteral("UserName")); !user.isEmpty())
        mail.UserName = user;
    if (!password.isEmpty())
        mail.Password = password;
    if (const QString helo = value(QStringLiteral("HeloName")); !helo.isEmpty())
        mail.HeloName = helo;
    if (const QString from = value(QStringLiteral("From")); !from.isEmpty())
        mail.From = from;
    // Only the first letter counts: "True", "yes" and "1" switch encryption on, while "False",
    // "no" and "0" switch it off. A missing setting leaves the message's own choice.
    if (const QString encryption = value(QStringLiteral("UseEncryption")); !encryption.isEmpty())
        mail.UseEncryption = QStringLiteral("TY1").contains(encryption.at(0).toUpper());
    if (const QString name = value(QStringLiteral("ReplyToName")); !name.isEmpty())
        mail.ReplyToName = name;
    if (const QString address = value(QStringLiteral("ReplyToEmail")); !address.isEmpty())
        mail.ReplyToEmail = address;
    return true;
}

bool ReviewBeforeSending(int mailMethod)
{
    // The test lists the exceptions, so a method number not known here gets the review.
    return mailMethod != 1 && mailMethod != 4 && mailMethod != 6;
}

QStringList XdgEmailArguments(const TMemberMail &mail)
{
    QStringList arguments{QStringLiteral("--utf8")};
    // The option is repeated for each address: "a, b" under --cc becomes --cc a --cc b. Blank
    // entries between commas are dropped.
    auto addList = [&arguments](const QString &option, const QString &list) {
        for (const QString &address : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!address.trimmed().isEmpty())
                arguments << option << address.trimmed();
    };
    addList(QStringLiteral("--cc"), mail.CC);
    addList(QStringLiteral("--bcc"), mail.BCC);
    if (!mail.Subject.isEmpty())
        arguments << QStringLiteral("--subject") << mail.Subject;
    if (!mail.Body.isEmpty())
        arguments << QStringLiteral("--body") << mail.Body;
    for (const QString &file : mail.Attachments)
        arguments << QStringLiteral("--attach") << file;
    // The recipients come last. The program takes no "--", so an address that would read as
    // an option is left out.
    for (const QString &address : mail.To.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QString to = address.trimmed(); !to.isEmpty() && !to.startsWith(QLatin1Char('-')))
            arguments << to;
    return arguments;
}

} // namespace members
