// The demo office's automatic letters: a welcome letter and a dues reminder for members, a
// grievance acknowledgement, an employer notice, the steward letter and a bulk e-mail, all merged
// by the program's own RTF method from stored queries. With a folder root the letter documents
// are written into a "letters" folder beside the other working folders.

#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/demo/DemoGroups.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace schema::demo {

namespace {

struct DemoLetter
{
    const char *code;
    const char *type;
    const char *description;
    const char *mergeType;
    const char *createNote;
    const char *noteText;
    const char *fileName;
    const char *query;
    const char *body;
};

// A letter greets the member by name as written (FIRST_NAME and LAST_NAME are kept in capitals
// for searching); where the written form is missing or no longer matches the capitals (a name
// changed by a tool that wrote only the capitals), the capitals.
#define MIXED_CASE_NAMES                                                                           \
    "CASE WHEN UPPER(Member.FIRST_NAME_MIXED) = Member.FIRST_NAME THEN Member.FIRST_NAME_MIXED "   \
    "ELSE Member.FIRST_NAME END AS FIRST_NAME, CASE WHEN UPPER(Member.LAST_NAME_MIXED) = "         \
    "Member.LAST_NAME THEN Member.LAST_NAME_MIXED ELSE Member.LAST_NAME END AS LAST_NAME"

// Letter bodies: the word processor's merge fields «NAME» in plain RTF.
const DemoLetter demoLetters[] = {
    {"WELCOME", "M", "Welcome letter", "B", "T", "Welcome pack sent.", "Member Welcome.rtf",
     "SELECT Member.MEMBER_TABLE_ID, " MIXED_CASE_NAMES ", Member.ADDRESS_1, Member.CITY, "
     "Member.STATE, Member.ZIP, Member.HOME_E_MAIL FROM MEMBER Member",
     "Dear \\'abFIRST_NAME\\'bb \\'abLAST_NAME\\'bb,\\par\\par Welcome to Local 101. Your card "
     "and the contract book are on their way to \\'abADDRESS_1\\'bb, \\'abCITY\\'bb.\\par"},
    {"DUES REMINDER", "M", "Dues reminder", "B", "T", "Second notice", "Dues Reminder.rtf",
     "SELECT Member.MEMBER_TABLE_ID, " MIXED_CASE_NAMES ", Member.HOME_E_MAIL FROM MEMBER Member "
     "WHERE Member.MEMBER_TABLE_ID <= 20",
     "Dear \\'abFIRST_NAME\\'bb,\\par\\par Our records show dues owing on your account. Please "
     "call the office.\\par"},
    {"GRIEVANCE ACK", "G", "Grievance acknowledgement", "I", "F", "", "Grievance Ack.rtf",
     "SELECT Grievance.GRIEVANCE_TABLE_ID, Grievance.GRIEVANCE_CODE, " MIXED_CASE_NAMES " FROM "
     "GRIEVANCE Grievance JOIN MEMBER Member ON Member.MEMBER_TABLE_ID = "
     "Grievance.MAIN_GRIEVANT_MEMBER_TABLE_ID",
     "Dear \\'abFIRST_NAME\\'bb \\'abLAST_NAME\\'bb,\\par\\par We have filed grievance "
     "\\'abGRIEVANCE_CODE\\'bb on your behalf.\\par"},
    {"EMPLOYER NOTICE", "E", "Notice to employer", "I", "F", "", "Employer Notice.rtf",
     "SELECT EMPLOYER.EMPLOYER_CODE, EMPLOYER.EMPLOYER_NAME FROM EMPLOYER EMPLOYER",
     "To \\'abEMPLOYER_NAME\\'bb (\\'abEMPLOYER_CODE\\'bb):\\par\\par Please note the new "
     "contract rates from next month.\\par"},
    {"STEW", "STEW", "Steward letter", "G", "F", "", "Steward Letter.rtf",
     "SELECT * FROM GET_ACTIVE_STEWARDS (CURRENT_DATE)",
     "Dear \\'abFIRST_NAME\\'bb \\'abLAST_NAME\\'bb,\\par\\par Thank you for serving as a "
     "steward at \\'abEMPLOYER_NAME\\'bb.\\par"},
};

#undef MIXED_CASE_NAMES

QByteArray letterDocument(const char *body)
{
    return QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\r\n"
                      "\\pard\\plain\\f0\\fs24 ") +
           body + "\r\n}";
}

} // namespace

void loadDemoLetters(fb::Attachment &attachment, const DemoOptions &options)
{
    QString folder;
    if (!options.folderRoot.isEmpty()) {
        folder = QDir(options.folderRoot).filePath(QStringLiteral("letters"));
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot make the demo folder " + folder.toStdString());
    }
    fb::Transaction t(attachment);
    // An office made on a schema older than the letter tables (as the schema maintenance tests
    // make one) has no letters.
    if (attachment
            .queryValue(t, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                          "RDB$RELATION_NAME = 'AUTO_LETTER'"))
            .toInt() == 0)
        return;
    fb::Statement letter(
        attachment, t,
        QStringLiteral("INSERT INTO AUTO_LETTER (AUTO_LETTER_CODE, AUTO_LETTER_TYPE_CODE, "
                       "DESCRIPTION, MERGE_TYPE, CREATE_NOTE, NOTE_TEXT, SOURCE_FILE, "
                       "SELECT_QUERY, EMAIL_ADDRESS_FIELDNAME, EMAIL_SUBJECT_LINE, "
                       "EMAIL_AS_ATTACHMENT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'HOME_E_MAIL', ?, "
                       "'T')"));
    for (const DemoLetter &l : demoLetters) {
        QString source = QString::fromLatin1(l.fileName);
        if (!folder.isEmpty()) {
            source = QDir(folder).filePath(source);
            QFile file(source);
            const QByteArray content = letterDocument(l.body);
            if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
                throw std::runtime_error("cannot write the demo letter " + source.toStdString());
        }
        letter.setValues({QString::fromLatin1(l.code), QString::fromLatin1(l.type),
                          QString::fromLatin1(l.description), QString::fromLatin1(l.mergeType),
                          QString::fromLatin1(l.createNote), QString::fromLatin1(l.noteText),
                          source, QString::fromLatin1(l.query),
                          QString::fromLatin1(l.description)});
        letter.execute();
    }
    // A bulk e-mail template of the communications wizard.
    attachment.execute(
        t,
        QStringLiteral("INSERT INTO AUTO_LETTER (AUTO_LETTER_CODE, AUTO_LETTER_TYPE_CODE, "
                       "DESCRIPTION, MERGE_TYPE, RECIPIENTS, SELECT_QUERY, "
                       "EMAIL_ADDRESS_FIELDNAME, EMAIL_SUBJECT_LINE, MESSAGE_TEXT) VALUES (?, "
                       "'EM', ?, 'G', 'M', ?, 'HOME_E_MAIL', ?, ?)"),
        {QStringLiteral("MEETING NOTICE"), QStringLiteral("General meeting notice"),
         QStringLiteral("SELECT Member.MEMBER_TABLE_ID, Member.HOME_E_MAIL FROM MEMBER Member "
                        "WHERE Member.HOME_E_MAIL IS NOT NULL"),
         QStringLiteral("General meeting"),
         QStringLiteral("The general meeting is on the first Tuesday at 7 pm in the hall.")});
    // The letters merge with the program's own engine, which needs no word processor.
    attachment.execute(t,
                       QStringLiteral("UPDATE OR INSERT INTO OPTION_VALUE (OPTION_CODE, "
                                      "OPTION_VALUE) VALUES ('MergeDocumentFormat', '1') "
                                      "MATCHING (OPTION_CODE)"),
                       {});
    t.commit();
}

} // namespace schema::demo
