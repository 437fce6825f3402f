// Gateways: the registry's lists and look-ups, the stored configuration format read back into a
// gateway, each gateway kind's stored settings, and the errors of a configuration that cannot
// make one.

#include "comms/core/ChannelConfiguration.h"
#include "comms/core/CommunicationsGateway.h"
#include "comms/core/PlivoGateway.h"
#include "comms/tests/FakeGateway.h"
#include "controls/core/zbvCryptoUtil.h"
#include "platform/core/NestingLimit.h"

#include <QtTest>

namespace tst_comms_gateway {

// Keeps the registry's order and any duplicates, so a comparison with a whole list also notices a
// gateway registered twice or in another place.
QStringList friendlyNames(const QList<TGatewayClass> &list)
{
    QStringList names;
    for (const TGatewayClass &c : list)
        names << c.FriendlyName;
    return names;
}

/// A registered SMS gateway whose friendly name holds blanks, registered after the fake one.
namespace {

/// The configuration with the text of `element` decrypted in place; empty when that text is no
/// cipher text.
QString decrypted(const QString &xml, const QString &element)
{
    // The opening tag and the start of the CDATA section are searched as one text, so an element
    // stored without such a section counts as not found.
    const QString open = QLatin1Char('<') + element + QStringLiteral("><![CDATA[");
    // A missing element makes indexOf return -1, which leaves start one short of open.size(). For
    // AuthKey, open has 18 characters and start becomes 17, which the check below turns into an
    // empty result.
    const qsizetype start = xml.indexOf(open) + open.size();
    // The search begins at start and includes the closing tag, so the section end of an earlier
    // element is not taken for this one.
    const qsizetype end = xml.indexOf(QStringLiteral("]]></") + element + u'>', start);
    if (start < open.size() || end < 0)
        return QString();
    try {
        // Everything around the secret is kept character for character, which lets callers compare
        // the complete stored text with a literal in clear.
        return xml.left(start) + Decrypt(xml.mid(start, end - start)) + xml.mid(end);
    } catch (const Exception &) {
        // An empty result makes the caller's QCOMPARE fail and show the expected text, where a
        // passing exception would leave the test function.
        return QString();
    }
}

} // namespace

class TSecondSmsGateway : public TFakeSmsGateway
{
    Q_OBJECT
public:
    // The two blanks between Push and Notification are intended: registryListsInOrder expects the
    // friendly name to keep both and the storable name to keep none.
    QString FriendlyName() const override { return QStringLiteral("Tallyhall Push  Notification"); }
};

} // namespace tst_comms_gateway

using namespace tst_comms_gateway;
using namespace comms_gateway_messages;

// Qt Test runs initTestCase first, and the gateways it registers stay known to the slots after it.
// A slot with a matching _data function runs once for each row, and its columns are fetched by
// name.
class CommsGatewayTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The order of the two SMS registrations matters, because registryListsInOrder compares
        // the list as a sequence. The mail gateway registered between them must not show up in
        // that list.
        RegisterGateway<TFakeSmsGateway>();
        RegisterGateway<TFakeMailGateway>();
        RegisterGateway<TSecondSmsGateway>();
    }

    void registryListsInOrder()
    {
        QCOMPARE(friendlyNames(RegisteredSMSGateways()),
                 (QStringList{"Fake SMS Relay", "Tallyhall Push  Notification"}));
        QCOMPARE(friendlyNames(RegisteredEmailGateways()), QStringList{"Fake Mail"});
        // No push gateway is registered in this program, so the list for that kind has to be empty
        // and must not fall back on another kind.
        QVERIFY(RegisteredPushGateways().isEmpty());
        // The registry holds the bare class name, the same text that stands in the class attribute
        // of a stored configuration.
        QCOMPARE(RegisteredSMSGateways().first().ClassName, QStringLiteral("TFakeSmsGateway"));

        const auto blank = FindGateway(QStringLiteral("Fake Mail"));
        // FindGateway takes the friendly name, blanks included. The meta-object is a virtual
        // look-up, so it tells the class of the object really made; QCOMPARE compares the
        // characters here, not the pointers.
        QCOMPARE(blank->metaObject()->className(), "TFakeMailGateway");
        const auto second = FindGateway(QStringLiteral("Tallyhall Push  Notification"));
        // The storable name can serve as an XML element name, which may not hold blanks.
        QCOMPARE(second->StorableFriendlyName(), QStringLiteral("TallyhallPushNotification"));
        // An unknown name is reported by an exception, so callers do not get a null gateway for
        // it.
        QVERIFY_THROWS_EXCEPTION(ECommunicationsException, FindGateway(QStringLiteral("Nope")));
    }

    void configurationRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "acct-1";
        // The same text goes into settings stored as CDATA and into DefaultFrom, stored as escaped
        // text, so both ways of writing must cope with these characters.
        QTest::newRow("markup characters") << "a<b>&c 'q' \"d\"";
        // The characters ]]> would end a CDATA section early, so the writer has to split or
        // otherwise guard them. The closing ]] also stands directly before the section's own end.
        QTest::newRow("section end inside") << "x]]>y]]";
        QTest::newRow("non-Latin") << "\u00e9\u4e2d\u0416";
        // An empty text must come back as an empty setting and not as an error, unlike an empty
        // Port, which cannot be converted.
        QTest::newRow("empty") << "";
    }
    void configurationRoundTrip()
    {
        QFETCH(QString, text);
        TFakeSmsGateway g;
        g.AuthId = text;
        g.Password = text;
        g.DefaultFrom = text;
        g.Port = 587;
        g.UseHTML = true;
        // The values checked below come from a second object, made from the text alone. The class
        // attribute in that text decides which registered class is created.
        const auto loaded = CreateGateway(g.AsXML());
        auto *fake = qobject_cast<TFakeSmsGateway *>(loaded.get());
        // qobject_cast gives null when another class was made; QVERIFY then leaves the function
        // before the pointer is used.
        QVERIFY(fake);
        QCOMPARE(fake->AuthId, text);
        QCOMPARE(fake->Password, text);
        QCOMPARE(fake->DefaultFrom, text);
        QCOMPARE(fake->Port, 587);
        QVERIFY(fake->UseHTML);
    }

    // Fixes the exact stored text, since configurations saved earlier have to stay readable. The
    // settings follow the order of PublishedPropertyNames, and the root is the friendly name
    // without its blanks.
    void storedFormat()
    {
        TFakeSmsGateway g;
        g.AuthId = QStringLiteral("id");
        g.Password = QStringLiteral("pw");
        g.DefaultFrom = QStringLiteral("a&b@x.org");
        g.Port = 25;
        // UseHTML is not set above, so its 0 is also a check of the default. DefaultFrom is
        // written with its & escaped as &amp;amp; in contrast to the two CDATA settings.
        QCOMPARE(
            g.ToXML(),
            QStringLiteral("<FakeSMSRelay type='SMS' class='TFakeSmsGateway'><AuthId><![CDATA[id]]>"
                           "</AuthId><Password><![CDATA[pw]]></Password><Port>25</Port><UseHTML>0"
                           "</UseHTML><DefaultFrom>a&amp;b@x.org</DefaultFrom></FakeSMSRelay>"));
        // A stored text as written elsewhere: settings read by name, missing ones empty.
        const auto loaded = CreateGateway(QStringLiteral(
            "<FakeSMSRelay type='SMS' class='TFakeSmsGateway'><Port>9</Port><UseHTML>true</UseHTML>"
            "<AuthId><![CDATA[a]]></AuthId></FakeSMSRelay>"));
        auto *fake = qobject_cast<TFakeSmsGateway *>(loaded.get());
        QCOMPARE(fake->AuthId, QStringLiteral("a"));
        QCOMPARE(fake->Password, QString());
        QCOMPARE(fake->Port, 9);
        // The word true does not switch the flag on. Stored flags are digits, as the 0 in the text
        // above shows.
        QVERIFY(!fake->UseHTML);
    }

    void badConfigurations_data()
    {
        QTest::addColumn<QString>("configuration");
        // The cause is the text expected after SGatewayProblem. An empty cause means that the
        // wording is left open, but some text must still follow.
        QTest::addColumn<QString>("cause");
        QTest::newRow("base class of mail gateways")
            << "<Smtp type='EMail' class='TSMTPGateway'></Smtp>"
            << SClassNotFound.arg(QStringLiteral("TSMTPGateway"));
        // QObject has a meta-object, yet it was not registered. The class is looked up among the
        // registered gateways, so a stored text cannot have just any existing class created.
        QTest::newRow("existing but unregistered class")
            << "<X type='SMS' class='QObject'></X>"
            << SClassNotFound.arg(QStringLiteral("QObject"));
        // A missing attribute reads as an empty class name, and the message is therefore built
        // with an empty argument.
        QTest::newRow("no class attribute")
            << "<X type='SMS'></X>" << SClassNotFound.arg(QString());
        // Port is present but empty, and an empty text is no number. The class itself is found, so
        // the failure arises while the settings are read.
        QTest::newRow("setting that does not convert")
            << "<FakeSMSRelay type='SMS' class='TFakeSmsGateway'><Port></Port></FakeSMSRelay>"
            << "";
        QTest::newRow("malformed") << "<FakeSMSRelay class='TFakeSmsGateway'><Port>"
                                   << "";
        // The first root alone names a registered class. XML allows one root element, so the text
        // has to be refused as a whole and not read up to the first end.
        QTest::newRow("two roots") << "<a class='TFakeSmsGateway'/><b/>"
                                   << "";
        // Each level is one more call deep in a recursive reading of element text.
        QTest::newRow("nested 10 000 levels")
            << "<FakeSMSRelay type='SMS' class='TFakeSmsGateway'><Port>" +
                   QString("<a>").repeated(9998) + "9" + QString("</a>").repeated(9998) +
                   "</Port></FakeSMSRelay>"
            << SNestedTooDeep.arg(1).arg(OutsideTextMaxNesting);
    }

    void nestingUpToTheLimit()
    {
        // The root, Port and 98 levels inside it: the text of the innermost element is Port's.
        const int inner = OutsideTextMaxNesting - 2;
        // The depth equals OutsideTextMaxNesting exactly, so this shows that the limit itself is
        // still accepted. A check that refused at the limit would fail here, while the row with 10
        // 000 levels would still pass.
        const auto loaded =
            CreateGateway("<FakeSMSRelay type='SMS' class='TFakeSmsGateway'><Port>" +
                          QString("<a>").repeated(inner) + "9" + QString("</a>").repeated(inner) +
                          "</Port></FakeSMSRelay>");
        QCOMPARE(qobject_cast<TFakeSmsGateway *>(loaded.get())->Port, 9);
    }
    void badConfigurations()
    {
        QFETCH(QString, configuration);
        QFETCH(QString, cause);
        try {
            // The returned gateway is not kept, since the call has to throw. If it does not, QFAIL
            // records the failure and leaves the function.
            CreateGateway(configuration);
            QFAIL("no error");
        } catch (const ECommunicationsException &e) {
            // Errors of different origin, such as parsing, class look-up and conversion, must all
            // arrive as ECommunicationsException with this common beginning. An exception of an
            // unrelated type would not be caught here.
            QVERIFY2(e.Message().startsWith(SGatewayProblem), qPrintable(e.Message()));
            // Makes sure that a cause follows the common beginning, also in the rows that leave
            // its wording open.
            QVERIFY(e.Message().length() > SGatewayProblem.length());
            if (!cause.isEmpty())
                QCOMPARE(e.Message(), SGatewayProblem + cause);
        }
    }

    void noConfiguration()
    {
        try {
            // A configuration that was not set is told apart from a broken one: it has a message
            // of its own, which is compared in full.
            CreateGateway(QString());
            QFAIL("no error");
        } catch (const ECommunicationsException &e) {
            QCOMPARE(e.Message(), SNoGatewayConfigured);
        }
    }

    void gatewayKindsStoredFormat()
    {
        const TPlivoChannelSettings plivo{"id", "key", "+15550001111"};
        // Only the key is decrypted for the comparison. AuthId and SourcePhone are compared as
        // stored, which shows that they are written in clear.
        QCOMPARE(decrypted(plivo.ToXML(), QStringLiteral("AuthKey")),
                 QStringLiteral("<PlivoSMS type='SMS' class='TPlivoGateway'><AuthId><![CDATA[id]]>"
                                "</AuthId><AuthKey><![CDATA[key]]></AuthKey><SourcePhone><![CDATA["
                                "+15550001111]]></SourcePhone></PlivoSMS>"));
        TExchangeChannelSettings exchange{"u", "p", "mail.local", 587, true};
        // This kind writes its flag as the word True, while the SMTP kinds below write 1 and 0.
        // The two forms cannot be exchanged, because the readers differ as well.
        QCOMPARE(decrypted(exchange.ToXML(), QStringLiteral("Password")),
                 QStringLiteral("<ExchangeServer type='EMail' class='TExchangeGateway'><UserId><!"
                                "[CDATA[u]]></UserId><Password><![CDATA[p]]></Password><Host><![CD"
                                "ATA[mail.local]]></Host><Port>587</Port><Encryption>True</Encrypt"
                                "ion></ExchangeServer>"));
        // One settings type serves two kinds. GMailXML and ZbvEmailXML choose the root, the class
        // attribute and the elements, so the same object can be written as either.
        TSmtpChannelSettings smtp;
        smtp.UserId = QStringLiteral("u");
        smtp.Password = QStringLiteral("p");
        smtp.DefaultFrom = QStringLiteral("office@local.org");
        smtp.UseHTML = true;
        // The flags left unset are still written, as 0. There is no host or port element, since
        // this kind's server is fixed.
        QCOMPARE(
            decrypted(smtp.GMailXML(), QStringLiteral("Password")),
            QStringLiteral("<GMail type='EMail' class='TGMailGateway'><UserId><![CDATA[u]]></"
                           "UserId><Password><![CDATA[p]]></Password><DefaultFrom>office@loca"
                           "l.org</DefaultFrom><UseHTML>1</UseHTML><ReadReceipt>0</ReadReceip"
                           "t><DeliveryReceipt>0</DeliveryReceipt><BCCMode>0</BCCMode></GMail>"));
        smtp.ReplyToName = QStringLiteral("Local 7 & Co");
        QVERIFY(smtp.ZbvEmailXML().startsWith(
            QStringLiteral("<ZbvEmail type='EMail' class='TAwsSmtpGateway'>")));
        // An empty reply address still gives an element, and the & in the name is stored escaped.
        // GMailXML above ends without these two elements.
        QVERIFY(smtp.ZbvEmailXML().endsWith(
            QStringLiteral("<ReplyToEMail></ReplyToEMail><ReplyToName>Local 7 &amp; "
                           "Co</ReplyToName></ZbvEmail>")));
        // Reads back what ZbvEmailXML wrote; the name must return with a plain & again, so
        // escaping and unescaping have to match.
        const TSmtpChannelSettings back =
            TSmtpChannelSettings::FromXML(CreateXmlDocument(smtp.ZbvEmailXML()));
        QCOMPARE(back.ReplyToName, smtp.ReplyToName);
        // One flag is on and two are off, so a reader that mixed up the elements would be noticed.
        QVERIFY(back.UseHTML && !back.ReadReceipt && !back.BCCMode);
        const TExchangeChannelSettings exchangeBack =
            TExchangeChannelSettings::FromXML(CreateXmlDocument(exchange.ToXML()));
        QCOMPARE(exchangeBack.Port, 587);
        QVERIFY(exchangeBack.Encryption);
    }

    void secretsAreStoredEncrypted()
    {
        // The blanks around the number are there to be trimmed. Both the id and the key of this
        // kind count as secrets, unlike the id of the Plivo kind.
        const TZbvSmsChannelSettings sms{"union-local-7", "s3cret-Key", "  5550001111 "};
        const QString smsXml = sms.ToXML();
        QVERIFY(
            smsXml.startsWith(QStringLiteral("<TallyhallSMS type='SMS' class='TZbvSmsGateway'>")));
        QVERIFY(!smsXml.contains(QStringLiteral("s3cret-Key")));
        QVERIFY(!smsXml.contains(QStringLiteral("union-local-7")));
        // The number is trimmed when it is written, not just when it is read, and it stays
        // readable in the stored text.
        QVERIFY(smsXml.contains(QStringLiteral("<NumberFrom><![CDATA[5550001111]]></NumberFrom>")));
        const TZbvSmsChannelSettings smsBack =
            TZbvSmsChannelSettings::FromXML(CreateXmlDocument(smsXml));
        // The stored text held neither value in clear, so FromXML must have decrypted both.
        QCOMPARE(smsBack.AuthId, sms.AuthId);
        QCOMPARE(smsBack.AuthKey, sms.AuthKey);
        QCOMPARE(smsBack.NumberFrom, QStringLiteral("5550001111"));

        const TPushChannelSettings push{"hub-user", "hub-Pass", " sender-1 ", " https://hub/ "};
        const QString pushXml = push.ToXML();
        QVERIFY(!pushXml.contains(QStringLiteral("hub-Pass")));
        // For the push kind the user name is stored in clear and the password is not.
        QVERIFY(pushXml.contains(QStringLiteral("<UserName><![CDATA[hub-user]]></UserName>")));
        const TPushChannelSettings pushBack =
            TPushChannelSettings::FromXML(CreateXmlDocument(pushXml));
        QCOMPARE(pushBack.Password, push.Password);
        // The blanks around the sender id and the address are gone after one save and one read.
        QCOMPARE(pushBack.MessageSenderId, QStringLiteral("sender-1"));
        QCOMPARE(pushBack.BaseUrl, QStringLiteral("https://hub/"));

        // An element without any settings is accepted: absent secrets are not handed on as broken
        // cipher text, and the number is empty.
        const TZbvSmsChannelSettings noNumber = TZbvSmsChannelSettings::FromXML(CreateXmlDocument(
            QStringLiteral("<TallyhallSMS type='SMS' class='TZbvSmsGateway'></TallyhallSMS>")));
        QCOMPARE(noNumber.NumberFrom, QString());
    }

    // Secrets stored in clear before they were encrypted: read as they stand, the gateway gets
    // them, and the next save writes them encrypted.
    void clearSecretsStoredBefore_data()
    {
        QTest::addColumn<QString>("configuration");
        QTest::addColumn<QString>("secret");
        QTest::newRow("Plivo key")
            << "<PlivoSMS type='SMS' class='TPlivoGateway'><AuthId><![CDATA[MA1]]></AuthId>"
               "<AuthKey><![CDATA[MjQ4NDc5ODc0NzgxNDg2]]></AuthKey><SourcePhone><![CDATA["
               "+15550001111]]></SourcePhone></PlivoSMS>"
            << "MjQ4NDc5ODc0NzgxNDg2";
        QTest::newRow("Exchange password")
            << "<ExchangeServer type='EMail' class='TExchangeGateway'><UserId><![CDATA[u]]>"
               "</UserId><Password><![CDATA[Clear Pass 2]]></Password><Host><![CDATA[mail.local]]>"
               "</Host><Port>587</Port><Encryption>True</Encryption></ExchangeServer>"
            << "Clear Pass 2";
        QTest::newRow("GMail password")
            << "<GMail type='EMail' class='TGMailGateway'><UserId><![CDATA[u]]></UserId>"
               "<Password><![CDATA[gm-pass&3]]></Password></GMail>"
            << "gm-pass&3";
        // This row takes a path of its own below: the settings carry cipher text for this class,
        // so a password stored in clear must still come out of FromXML in a form that Decrypt can
        // turn back.
        QTest::newRow("maker's e-mail password")
            << "<ZbvEmail type='EMail' class='TAwsSmtpGateway'><UserId><![CDATA[u]]></UserId>"
               "<Password><![CDATA[zbv-pass-4]]></Password></ZbvEmail>"
            << "zbv-pass-4";
    }

    void clearSecretsStoredBefore()
    {
        QFETCH(QString, configuration);
        QFETCH(QString, secret);
        const TCommunicationsXmlDocument document = CreateXmlDocument(configuration);
        // The class attribute picks the branch in both lambdas. They capture kind by reference, so
        // it has to outlive them.
        const QString kind = document.Attribute(QStringLiteral("class"));
        // The secret a gateway of the kind works with, and the kind's next save.
        const auto read = [&kind](const QString &xml) -> QString {
            const TCommunicationsXmlDocument d = CreateXmlDocument(xml);
            // Plivo is checked on the gateway itself, because AuthorizationKey is what it uses to
            // log in; the other kinds are checked on their settings.
            if (kind == QLatin1String("TPlivoGateway")) {
                TPlivoGateway gateway;
                gateway.SetFromXML(d);
                return gateway.AuthorizationKey();
            }
            if (kind == QLatin1String("TExchangeGateway"))
                return TExchangeChannelSettings::FromXML(d).Password;
            const QString password = TSmtpChannelSettings::FromXML(d).Password;
            // That gateway holds cipher text and decrypts it to log in.
            return kind == QLatin1String("TAwsSmtpGateway") ? Decrypt(password) : password;
        };
        // Takes the same branches as read, but returns the text that the next save would store.
        const auto save = [&kind](const QString &xml) -> QString {
            const TCommunicationsXmlDocument d = CreateXmlDocument(xml);
            if (kind == QLatin1String("TPlivoGateway")) {
                TPlivoGateway gateway;
                gateway.SetFromXML(d);
                return gateway.ToXML();
            }
            if (kind == QLatin1String("TExchangeGateway"))
                return TExchangeChannelSettings::FromXML(d).ToXML();
            const TSmtpChannelSettings s = TSmtpChannelSettings::FromXML(d);
            // Both mail kinds share the settings type, so the writer must be chosen by kind. The
            // wrong one would store another class attribute, and read would go on treating the
            // text as kind.
            return kind == QLatin1String("TAwsSmtpGateway") ? s.ZbvEmailXML() : s.GMailXML();
        };
        // First the secret stored in clear must be usable as it stands, then one save must remove
        // it from the text without changing what is read.
        QCOMPARE(read(configuration), secret);
        const QString saved = save(configuration);
        QVERIFY2(!saved.contains(secret), qPrintable(saved));
        QCOMPARE(read(saved), secret);
        // A second save starts from text already encrypted. If it encrypted the cipher text again,
        // the read in the next line would return cipher text in place of the secret.
        QVERIFY(!save(saved).contains(secret));
        QCOMPARE(read(save(saved)), secret);
    }

    void settingsThatDoNotConvert_data()
    {
        QTest::addColumn<QString>("configuration");
        QTest::newRow("empty port") << "<ExchangeServer><Port></Port><Encryption>True</Encryption>"
                                       "</ExchangeServer>";
        QTest::newRow("port words") << "<ExchangeServer><Port>smtp</Port><Encryption>False"
                                       "</Encryption></ExchangeServer>";
        QTest::newRow("encryption yes") << "<ExchangeServer><Port>25</Port><Encryption>yes"
                                           "</Encryption></ExchangeServer>";
        // A missing flag is an error for this kind, while the SMTP flags read a missing element as
        // off.
        QTest::newRow("encryption missing") << "<ExchangeServer><Port>25</Port></ExchangeServer>";
    }
    void settingsThatDoNotConvert()
    {
        QFETCH(QString, configuration);
        // FromXML is called directly, so the conversion error arrives under its own type. Through
        // CreateGateway a setting that does not convert is reported as ECommunicationsException.
        QVERIFY_THROWS_EXCEPTION(
            EConvertError, TExchangeChannelSettings::FromXML(CreateXmlDocument(configuration)));
    }

    void smtpFlagsReadOnlyOne()
    {
        // Only the text 1 switches a flag on. The words true and TRUE leave it off without an
        // error, and so does the absent DeliveryReceipt.
        const TSmtpChannelSettings s = TSmtpChannelSettings::FromXML(CreateXmlDocument(
            QStringLiteral("<GMail><UseHTML>true</UseHTML><ReadReceipt>1</ReadReceipt>"
                           "<BCCMode>TRUE</BCCMode></GMail>")));
        QVERIFY(!s.UseHTML);
        QVERIFY(s.ReadReceipt);
        QVERIFY(!s.DeliveryReceipt);
        QVERIFY(!s.BCCMode);
    }

    void publishedSettings()
    {
        TFakeSmsGateway g;
        // The order counts: it is the order of the elements in storedFormat, so moving a property
        // changes the stored text.
        QCOMPARE(g.PublishedPropertyNames(),
                 (QStringList{"AuthId", "Password", "Port", "UseHTML", "DefaultFrom"}));
        // setProperty returns true only for a property declared to the meta-object; for an unknown
        // name it would add a dynamic property and return false. The member is then read to show
        // that the value reached it.
        QVERIFY(g.setProperty("Port", 110));
        QCOMPARE(g.Port, 110);
        // Names are compared without regard to case.
        for (const char *masked : {"Password", "PASSWORD", "password", "AuthKey", "authkey"})
            QVERIFY2(g.IsMaskedProperty(QString::fromLatin1(masked)), masked);
        // The entire name has to match: Passwords contains a masked name but is shown in clear,
        // and an empty name is not masked.
        for (const char *plain : {"AuthorizationKey", "AuthId", "Passwords", ""})
            QVERIFY2(!g.IsMaskedProperty(QString::fromLatin1(plain)), plain);
        QCOMPARE(g.ConvertDestination(QStringLiteral("5551234567")), QStringLiteral("5551234567"));
    }
};

// Runs the slots under a QCoreApplication, without a display. The moc output is included below
// because classes with Q_OBJECT are declared in this source file itself.
QTEST_GUILESS_MAIN(CommsGatewayTest)
#include "tst_comms_gateway.moc"
