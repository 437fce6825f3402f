// The demo office's employer records: each employer's main office and personnel, a few other
// offices, contracts with variants and bonds, flags, notes, alternative names and the job
// classes of two contracts.

#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/demo/DemoGroups.h"

#include <QDate>

namespace schema::demo {

namespace demoemployers {

struct Office
{
    const char *employer;
    const char *type;
    const char *address;
    const char *city;
    const char *state;
    const char *zip;
    const char *phone;
};
const Office offices[] = {
    {"PACTANK", "MAIN", "400 Harbor Way", "Long Beach", "CA", "90802", "562-555-0140"},
    {"PACTANK", "OTHER", "12 Pier Road", "Oakland", "CA", "94607", "510-555-0112"},
    {"NORSEALIFT", "MAIN", "1 Sealift Plaza", "Seattle", "WA", "98104", "206-555-0190"},
    {"GULFMAR", "MAIN", "88 Bayou Blvd", "Houston", "TX", "77002", "713-555-0133"},
    {"HARBORTUG", "MAIN", "5 Tugboat Ln", "Portland", "OR", "97209", "503-555-0177"},
    {"HARBORTUG", "OTHER", "70 River St", "Astoria", "OR", "97103", "503-555-0178"},
    {"BAYFERRY", "MAIN", "2 Ferry Bldg", "San Francisco", "CA", "94111", "415-555-0155"},
    {"ISLANDBARGE", "MAIN", "31 Wharf Ave", "Honolulu", "HI", "96813", "808-555-0121"},
    {"OLDLINE", "MAIN", "9 Old Dock Rd", "Tacoma", "WA", "98421", "253-555-0109"},
    {"RIVERTOW", "MAIN", "600 Levee St", "St. Louis", "MO", "63102", "314-555-0166"},
    {"LAKEFREIGHT", "MAIN", "14 Lakeshore Dr", "Duluth", "MN", "55802", "218-555-0144"},
};

struct Contact
{
    const char *employer;
    const char *first;
    const char *last;
    const char *phone;
    const char *email;
    const char *title;
};
const Contact contacts[] = {
    {"PACTANK", "Maria", "Alvarez", "562-555-0141", "malvarez@pactank.example", "HR MANAGER"},
    {"PACTANK", "Tom", "Reyes", "562-555-0142", "", "PORT CAPTAIN"},
    {"NORSEALIFT", "Erik", "Lund", "206-555-0191", "elund@norsealift.example", "HR MANAGER"},
    {"GULFMAR", "Dana", "Broussard", "713-555-0134", "dbroussard@gulfmar.example", "PAYROLL CLERK"},
    {"HARBORTUG", "Sam", "Okafor", "503-555-0179", "sokafor@harbortug.example", "PORT CAPTAIN"},
    {"HARBORTUG", "Lee", "Chan", "503-555-0180", "", "PAYROLL CLERK"},
    {"BAYFERRY", "Nina", "Castro", "415-555-0156", "ncastro@bayferry.example", "HR MANAGER"},
    {"ISLANDBARGE", "Kai", "Mahoe", "808-555-0122", "kmahoe@islandbarge.example", "PORT CAPTAIN"},
    {"RIVERTOW", "Jo", "Becker", "314-555-0167", "jbecker@rivertow.example", "PAYROLL CLERK"},
    {"LAKEFREIGHT", "Ann", "Nystrom", "218-555-0145", "", "HR MANAGER"},
};

struct Contract
{
    const char *employer;
    const char *contract;
    const char *variant;
    QDate expires;
    bool inactive;
    const char *bond;
};
const Contract contracts[] = {
    {"PACTANK", "MARITIME MASTER", "TANKER", QDate(2027, 6, 30), false, "B-1001"},
    {"NORSEALIFT", "MARITIME MASTER", "", QDate(2026, 9, 10), false, nullptr},
    {"GULFMAR", "MARITIME MASTER", "GULFMAR", QDate(2027, 1, 20), false, "B-1002"},
    {"HARBORTUG", "HARBOR AGREEMENT", "", QDate(2026, 12, 31), false, "B-2001"},
    {"BAYFERRY", "HARBOR AGREEMENT", "FERRY", QDate(2028, 3, 14), false, nullptr},
    {"ISLANDBARGE", "HARBOR AGREEMENT", "", QDate(2025, 5, 5), false, nullptr},
    {"OLDLINE", "MARITIME MASTER", "", QDate(2019, 4, 1), true, nullptr},
    {"RIVERTOW", "INLAND AGREEMENT", "", QDate(2027, 8, 16), false, nullptr},
    {"LAKEFREIGHT", "INLAND AGREEMENT", "", QDate(2026, 11, 2), false, nullptr},
};

const char *const rows[] = {
    "UPDATE OR INSERT INTO CONTRACT (CONTRACT_CODE, DESCRIPTION) VALUES ('MARITIME MASTER', "
    "'Maritime master agreement') MATCHING (CONTRACT_CODE)",
    "UPDATE OR INSERT INTO CONTRACT (CONTRACT_CODE, DESCRIPTION) VALUES ('HARBOR AGREEMENT', "
    "'Harbor tug, barge and ferry agreement') MATCHING (CONTRACT_CODE)",
    "UPDATE OR INSERT INTO CONTRACT (CONTRACT_CODE, DESCRIPTION) VALUES ('INLAND AGREEMENT', "
    "'Inland waterways agreement') MATCHING (CONTRACT_CODE)",
    "UPDATE OR INSERT INTO OFFICE_TITLE (TITLE_POSITION_CODE, DESCRIPTION) VALUES ('HR MANAGER', "
    "'Human resources manager') MATCHING (TITLE_POSITION_CODE)",
    "UPDATE OR INSERT INTO OFFICE_TITLE (TITLE_POSITION_CODE, DESCRIPTION) VALUES ('PORT "
    "CAPTAIN', 'Port captain') MATCHING (TITLE_POSITION_CODE)",
    "UPDATE OR INSERT INTO OFFICE_TITLE (TITLE_POSITION_CODE, DESCRIPTION) VALUES ('PAYROLL "
    "CLERK', 'Payroll clerk') MATCHING (TITLE_POSITION_CODE)",
    "INSERT INTO BOND_TYPE_CODE (BOND_TYPE_CODE, DESCRIPTION) VALUES ('SURETY', 'Surety bond')",
    "INSERT INTO BOND_TYPE_CODE (BOND_TYPE_CODE, DESCRIPTION) VALUES ('CASH', 'Cash deposit')",
    "INSERT INTO EMPLOYER_FLAG_CODE (EMPLOYER_FLAG, DESCRIPTION) VALUES ('SLOW PAY', "
    "'Remits dues late')",
    "INSERT INTO EMPLOYER_FLAG_CODE (EMPLOYER_FLAG, DESCRIPTION) VALUES ('AUDIT', 'Payroll "
    "audit due')",
    "INSERT INTO CONTRACT_VARIANT (CONTRACT_VARIANT_TABLE_ID, CONTRACT_CODE, VARIANT_CODE, "
    "DESCRIPTION, SINGLETON) VALUES (NEXT VALUE FOR CONTRACT_VARIANT_TABLE_ID, 'MARITIME "
    "MASTER', 'TANKER', 'Tanker rider', 'F')",
    "INSERT INTO CONTRACT_VARIANT (CONTRACT_VARIANT_TABLE_ID, CONTRACT_CODE, VARIANT_CODE, "
    "DESCRIPTION, SINGLETON) VALUES (NEXT VALUE FOR CONTRACT_VARIANT_TABLE_ID, 'MARITIME "
    "MASTER', 'GULFMAR', 'Gulf Marine Services only', 'T')",
    "INSERT INTO CONTRACT_VARIANT (CONTRACT_VARIANT_TABLE_ID, CONTRACT_CODE, VARIANT_CODE, "
    "DESCRIPTION, SINGLETON) VALUES (NEXT VALUE FOR CONTRACT_VARIANT_TABLE_ID, 'HARBOR "
    "AGREEMENT', 'FERRY', 'Ferry rider', 'F')",
    "INSERT INTO EMPLOYER_FLAG (EMPLOYER_FLAG_TABLE_ID, EMPLOYER_CODE, CONTRACT_CODE, "
    "EMPLOYER_FLAG) VALUES (NEXT VALUE FOR EMPLOYER_FLAG_TABLE_ID, 'GULFMAR', 'MARITIME "
    "MASTER', 'SLOW PAY')",
    "INSERT INTO EMPLOYER_FLAG (EMPLOYER_FLAG_TABLE_ID, EMPLOYER_CODE, CONTRACT_CODE, "
    "EMPLOYER_FLAG) VALUES (NEXT VALUE FOR EMPLOYER_FLAG_TABLE_ID, 'PACTANK', 'MARITIME "
    "MASTER', 'AUDIT')",
    "INSERT INTO EMPLOYER_ALIAS (EMPLOYER_CODE, EMPLOYER_NAME) VALUES ('PACTANK', 'Pac Tank')",
    "INSERT INTO EMPLOYER_ALIAS (EMPLOYER_CODE, EMPLOYER_NAME) VALUES ('HARBORTUG', 'Harbor "
    "Towing')",
    "INSERT INTO EMPLOYER_ALIAS (EMPLOYER_CODE, EMPLOYER_NAME) VALUES ('BAYFERRY', 'Bay "
    "Ferries')",
    "UPDATE OR INSERT INTO JOB_CLASS_CODE (JOB_CLASS_CODE, JOB_CLASS_DESCRIPTION, "
    "CONTRACT_CODE, WAGE_RATE_CODE) VALUES ('HARBOR DECKHAND', 'Harbor deckhand', 'HARBOR "
    "AGREEMENT', 'H-2') MATCHING (JOB_CLASS_CODE)",
    "UPDATE OR INSERT INTO JOB_CLASS_CODE (JOB_CLASS_CODE, JOB_CLASS_DESCRIPTION, "
    "CONTRACT_CODE, WAGE_RATE_CODE) VALUES ('HARBOR MATE', 'Harbor mate', 'HARBOR AGREEMENT', "
    "'H-4') MATCHING (JOB_CLASS_CODE)",
    "UPDATE OR INSERT INTO JOB_CLASS_CODE (JOB_CLASS_CODE, JOB_CLASS_DESCRIPTION, "
    "CONTRACT_CODE, WAGE_RATE_CODE) VALUES ('TANKERMAN', 'Tankerman', 'MARITIME MASTER', "
    "'M-3') MATCHING (JOB_CLASS_CODE)",
};

struct Note
{
    const char *employer;
    const char *contract;
    int daysAgo;
    const char *text;
    bool hot;
};
const Note notes[] = {
    {"PACTANK", "MARITIME MASTER", 40, "Reopener on tanker premiums requested", false},
    {"PACTANK", "MARITIME MASTER", 5, "Payroll audit scheduled for next quarter", true},
    {"GULFMAR", "MARITIME MASTER", 12, "Dues remittance 20 days late", true},
    {"HARBORTUG", "HARBOR AGREEMENT", 90, "Bond renewed for two years", false},
    {"BAYFERRY", "HARBOR AGREEMENT", 30, "Ferry rider meeting with port captain", false},
    {"RIVERTOW", "INLAND AGREEMENT", 3, "New towboat crew list received", false},
};

} // namespace demoemployers

void loadDemoEmployers(fb::Attachment &attachment, const DemoOptions &)
{
    using namespace demoemployers;
    fb::Transaction transaction(attachment);
    fb::Statement office(
        attachment, transaction,
        QStringLiteral("INSERT INTO EMPLOYER_OFFICE (EMPLOYER_OFFICE_TABLE_ID, EMPLOYER_CODE, "
                       "OFFICE_TYPE_CODE, ADDRESS_1, CITY, STATE_PROV, ZIP, PHONE) VALUES (NEXT "
                       "VALUE FOR EMPLOYER_OFFICE_TABLE_ID, ?, ?, ?, ?, ?, ?, ?)"));
    for (const Office &o : offices) {
        office.setValues({QString::fromLatin1(o.employer), QString::fromLatin1(o.type),
                          QString::fromLatin1(o.address), QString::fromLatin1(o.city),
                          QString::fromLatin1(o.state), QString::fromLatin1(o.zip),
                          QString::fromLatin1(o.phone)});
        office.execute();
    }
    fb::Statement contact(
        attachment, transaction,
        QStringLiteral("INSERT INTO EMPLOYER_CONTACT (EMPLOYER_CONTACT_TABLE_ID, EMPLOYER_CODE, "
                       "FIRST_NAME, LAST_NAME, CONTACT_NAME, CONTACT_PHONE, EMAIL, "
                       "TITLE_POSITION_CODE) VALUES (NEXT VALUE FOR EMPLOYER_CONTACT_TABLE_ID, ?, "
                       "?, ?, ?, ?, ?, ?)"));
    for (const Contact &c : contacts) {
        const QString first = QString::fromLatin1(c.first);
        const QString last = QString::fromLatin1(c.last);
        const QString email = QString::fromLatin1(c.email);
        contact.setValues({QString::fromLatin1(c.employer), first, last,
                           first + QLatin1Char(' ') + last, QString::fromLatin1(c.phone),
                           email.isEmpty() ? fb::Value() : fb::Value(email),
                           QString::fromLatin1(c.title)});
        contact.execute();
    }
    for (const char *sql : rows)
        attachment.execute(transaction, QString::fromUtf8(sql));
    fb::Statement contract(
        attachment, transaction,
        QStringLiteral("INSERT INTO EMPLOYER_CONTRACT (EMPLOYER_CODE, CONTRACT_CODE, "
                       "VARIANT_CODE, CONTRACT_EXPIRE_DATE, INACTIVE_CONTRACT, INACTIVE_DATE, "
                       "REP_NAME) VALUES (?, ?, ?, ?, ?, ?, 'Pat Quinn')"));
    fb::Statement bond(attachment, transaction,
                       QStringLiteral("INSERT INTO EMPLOYER_BOND (EMPLOYER_CODE, CONTRACT_CODE, "
                                      "BOND_NUMBER, BOND_START_DATE, BOND_EXPIRATION_DATE, "
                                      "BOND_TYPE_CODE) VALUES (?, ?, ?, ?, ?, 'SURETY')"));
    for (const Contract &c : contracts) {
        const QString variant = QString::fromLatin1(c.variant);
        contract.setValues({QString::fromLatin1(c.employer), QString::fromLatin1(c.contract),
                            variant.isEmpty() ? fb::Value() : fb::Value(variant), c.expires,
                            QString(c.inactive ? u'T' : u'F'),
                            c.inactive ? fb::Value(c.expires) : fb::Value()});
        contract.execute();
        if (!c.bond)
            continue;
        bond.setValues({QString::fromLatin1(c.employer), QString::fromLatin1(c.contract),
                        QString::fromLatin1(c.bond), c.expires.addYears(-2), c.expires});
        bond.execute();
    }
    const QDate today = QDate::currentDate();
    fb::Statement note(
        attachment, transaction,
        QStringLiteral("INSERT INTO EMPLOYER_NOTE (EMPLOYER_NOTE_TABLE_ID, EMPLOYER_CODE, "
                       "CONTRACT_CODE, NOTE_DATE, EMPLOYER_NOTE, HOT) VALUES (NEXT VALUE FOR "
                       "EMPLOYER_NOTE_TABLE_ID, ?, ?, ?, ?, ?)"));
    for (const Note &n : notes) {
        note.setValues({QString::fromLatin1(n.employer), QString::fromLatin1(n.contract),
                        QDateTime(today.addDays(-n.daysAgo), QTime(9, 0)),
                        QString::fromLatin1(n.text), QString(n.hot ? u'T' : u'F')});
        note.execute();
    }
    transaction.commit();
}

} // namespace schema::demo
