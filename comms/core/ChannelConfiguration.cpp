/*
 * Converts the settings of each gateway kind to and from its stored configuration XML. Writing
 * hands ConfigurationXml an ordered element list, in which free texts and secrets are marked for
 * CDATA sections and the rest for escaping. Reading looks elements up by name in a parsed
 * TCommunicationsXmlDocument, so their order is free and a missing one reads as empty text. The
 * type and class texts written on the root must match what the readers and the gateway registry
 * look for.
 */
#include "comms/core/ChannelConfiguration.h"

#include "controls/core/zbvCryptoUtil.h"
#include "framework/core/zbvOptionsRules.h"
#include "platform/core/SysUtils.h"

namespace {

// Account secrets are written with the program's credential cipher.
QString storedSecret(const QString &plain)
{
    // An empty secret stays empty text and does not go through the cipher.
    return plain.isEmpty() ? QString() : Encrypt(plain);
}

// A stored text that is no cipher text is a clear secret written before secrets were encrypted:
// it is taken as it stands, and the next save writes it encrypted.
QString readSecret(const QString &stored)
{
    // The decrypted text is used only when decryption succeeds; otherwise the stored text itself
    // is the result.
    QString plain;
    return zbvoptions::TryDecryptOptionValue(stored, plain) ? plain : stored;
}

// The maker's e-mail gateway holds its password as cipher text; a clear one (typed in, or
// stored before) is encrypted so that both read back the same.
QString heldCipherText(const QString &held)
{
    // The decrypted text is only a probe and is dropped. Text that already decrypts is returned
    // unchanged, so saving again does not put a second layer of cipher over it.
    QString plain;
    return zbvoptions::TryDecryptOptionValue(held, plain) ? held : Encrypt(held);
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Accepts True and False in any letter case, then any integer, where nonzero means true: "0" gives
// false and "2" gives true. Other text raises instead of falling back to a default.
bool strictBoolean(const QString &text)
{
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    int number = 0;
    if (TryStrToInt(text, number))
        return number != 0;
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

// For values written as escaped text: the false leaves CData off.
TConfigurationElement plain(const char *name, const QString &value)
{
    return {QString::fromLatin1(name), value, false};
}

// For values written in a CDATA section, where characters such as & and < need no escaping.
TConfigurationElement cdata(const char *name, const QString &value)
{
    return {QString::fromLatin1(name), value, true};
}

} // namespace

QString TPlivoChannelSettings::ToXML() const
{
    return ConfigurationXml(QStringLiteral("PlivoSMS"), QStringLiteral("SMS"),
                            QStringLiteral("TPlivoGateway"),
                            {cdata("AuthId", AuthId), cdata("AuthKey", storedSecret(AuthKey)),
                             cdata("SourcePhone", SourcePhone)});
}

TPlivoChannelSettings TPlivoChannelSettings::FromXML(const TCommunicationsXmlDocument &document)
{
    // The braces fill the fields in the order the struct declares them. All three are QString, so
    // a reordered declaration would still compile but mix up the values.
    return {document.ElementText(QStringLiteral("AuthId")),
            readSecret(document.ElementText(QStringLiteral("AuthKey"))),
            document.ElementText(QStringLiteral("SourcePhone"))};
}

QString TZbvSmsChannelSettings::ToXML() const
{
    // Both account fields go straight to Encrypt, without the empty-text branch of storedSecret,
    // and FromXML reads them with SafeDecrypt instead of readSecret. Change the two sides
    // together.
    return ConfigurationXml(QStringLiteral("TallyhallSMS"), QStringLiteral("SMS"),
                            QStringLiteral("TZbvSmsGateway"),
                            {cdata("AuthId", Encrypt(AuthId)), cdata("AuthKey", Encrypt(AuthKey)),
                             cdata("NumberFrom", NumberFrom.trimmed())});
}

TZbvSmsChannelSettings TZbvSmsChannelSettings::FromXML(const TCommunicationsXmlDocument &document)
{
    // The number is trimmed on reading as well as on writing, so blanks in an already stored text
    // are dropped too.
    return {SafeDecrypt(document.ElementText(QStringLiteral("AuthId"))),
            SafeDecrypt(document.ElementText(QStringLiteral("AuthKey"))),
            document.ElementText(QStringLiteral("NumberFrom")).trimmed()};
}

QString TExchangeChannelSettings::ToXML() const
{
    // Encryption is written as the word True or False, unlike the "1" and "0" of the mail flags
    // below; strictBoolean reads either form.
    return ConfigurationXml(
        QStringLiteral("ExchangeServer"), QStringLiteral("EMail"),
        QStringLiteral("TExchangeGateway"),
        {cdata("UserId", UserId), cdata("Password", storedSecret(Password)), cdata("Host", Host),
         plain("Port", QString::number(Port)),
         plain("Encryption", Encryption ? QStringLiteral("True") : QStringLiteral("False"))});
}

TExchangeChannelSettings
TExchangeChannelSettings::FromXML(const TCommunicationsXmlDocument &document)
{
    TExchangeChannelSettings s;
    s.UserId = document.ElementText(QStringLiteral("UserId"));
    s.Password = readSecret(document.ElementText(QStringLiteral("Password")));
    s.Host = document.ElementText(QStringLiteral("Host"));
    // Both conversions can raise, and the struct is returned only after they succeed, so a caller
    // gets no half-read settings.
    s.Port = StrToInt(document.ElementText(QStringLiteral("Port")));
    s.Encryption = strictBoolean(document.ElementText(QStringLiteral("Encryption")));
    return s;
}

QString TSmtpChannelSettings::GMailXML() const
{
    // The reply-to settings are not written here, so FromXML finds no such elements and leaves
    // both fields empty for this kind.
    return ConfigurationXml(
        QStringLiteral("GMail"), QStringLiteral("EMail"), QStringLiteral("TGMailGateway"),
        {cdata("UserId", UserId), cdata("Password", storedSecret(Password)),
         plain("DefaultFrom", DefaultFrom), plain("UseHTML", flag(UseHTML)),
         plain("ReadReceipt", flag(ReadReceipt)), plain("DeliveryReceipt", flag(DeliveryReceipt)),
         plain("BCCMode", flag(BCCMode))});
}

QString TSmtpChannelSettings::ZbvEmailXML() const
{
    // FromXML compares the class text written here to decide how to treat the password, so the two
    // literals must stay equal.
    return ConfigurationXml(
        QStringLiteral("ZbvEmail"), QStringLiteral("EMail"), QStringLiteral("TAwsSmtpGateway"),
        {cdata("UserId", UserId),
         cdata("Password", Password.isEmpty() ? QString() : heldCipherText(Password)),
         plain("DefaultFrom", DefaultFrom), plain("UseHTML", flag(UseHTML)),
         plain("ReadReceipt", flag(ReadReceipt)), plain("DeliveryReceipt", flag(DeliveryReceipt)),
         plain("BCCMode", flag(BCCMode)), plain("ReplyToEMail", ReplyToEMail),
         plain("ReplyToName", ReplyToName)});
}

TSmtpChannelSettings TSmtpChannelSettings::FromXML(const TCommunicationsXmlDocument &document)
{
    const auto text = [&](const char *name) {
        return document.ElementText(QString::fromLatin1(name));
    };
    TSmtpChannelSettings s;
    s.UserId = text("UserId");
    const QString password = text("Password");
    // The class attribute decides the form Password takes in memory. A clear stored password comes
    // out encrypted for TAwsSmtpGateway and as it stands for any other class; an empty one stays
    // empty in the first case.
    if (document.Attribute(QStringLiteral("class")) == QLatin1String("TAwsSmtpGateway"))
        s.Password = password.isEmpty() ? QString() : heldCipherText(password);
    else
        s.Password = readSecret(password);
    s.DefaultFrom = text("DefaultFrom");
    // Only the exact text "1" counts as true. A missing element, "0" or even "True" gives false
    // without raising, unlike strictBoolean.
    s.UseHTML = text("UseHTML") == QLatin1String("1");
    s.ReadReceipt = text("ReadReceipt") == QLatin1String("1");
    s.DeliveryReceipt = text("DeliveryReceipt") == QLatin1String("1");
    s.BCCMode = text("BCCMode") == QLatin1String("1");
    s.ReplyToEMail = text("ReplyToEMail");
    s.ReplyToName = text("ReplyToName");
    return s;
}

QString TPushChannelSettings::ToXML() const
{
    // Blanks around the sender id and base address are removed here, on writing; FromXML returns
    // these two as stored.
    return ConfigurationXml(QStringLiteral("TallyhallPushNotification"), QStringLiteral("PUSH"),
                            QStringLiteral("TZwqPushNotificationGateway"),
                            {cdata("UserName", UserName), cdata("Password", Encrypt(Password)),
                             cdata("MessageSenderId", MessageSenderId.trimmed()),
                             cdata("BaseUrl", BaseUrl.trimmed())});
}

TPushChannelSettings TPushChannelSettings::FromXML(const TCommunicationsXmlDocument &document)
{
    return {document.ElementText(QStringLiteral("UserName")),
            SafeDecrypt(document.ElementText(QStringLiteral("Password"))),
            document.ElementText(QStringLiteral("MessageSenderId")),
            document.ElementText(QStringLiteral("BaseUrl"))};
}
