// The demo office's documents: the document types, scanning and the SharePoint page switched
// on, and with a folder root a central storage folder holding a few small files filed for the
// first members, one web link, and an inbox folder to add from.

#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/demo/DemoGroups.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <stdexcept>

namespace schema::demo {

namespace {

// Replaces a file of the same name, since opening with WriteOnly empties it first. A short write
// counts as a failure just like a failed open, and the exception ends the load.
void writeDemoFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("cannot write the demo document " + path.toStdString());
}

} // namespace

// Works in two stages: types and options are written in any case, files and document rows only
// with a folder root. The files are not part of the transaction, so those already written stay on
// disk if a later step throws.
void loadDemoDocuments(fb::Attachment &attachment, const DemoOptions &options)
{
    fb::Transaction t(attachment);
    // These codes are the ones the document rows below use, so they are inserted first.
    for (const char *sql : {"INSERT INTO DOCUMENT_TYPE VALUES ('LETTER', 'Letter')",
                            "INSERT INTO DOCUMENT_TYPE VALUES ('GRIEVANCE', 'Grievance papers')",
                            "INSERT INTO DOCUMENT_TYPE VALUES ('CARD', 'Signed union card')",
                            "INSERT INTO DOCUMENT_TYPE VALUES ('WEB', 'Web page')",
                            "INSERT INTO DOCUMENT_TYPE VALUES ('MEMBER PHOTO', 'Member Photo')"})
        attachment.execute(t, QString::fromLatin1(sql), {});
    // Scanning files into central storage, and the member window's SharePoint page over a
    // library the office names (signing in needs the office's own tenant).
    fb::Statement option(attachment, t,
                         QStringLiteral("UPDATE OR INSERT INTO OPTION_VALUE (OPTION_CODE, "
                                        "OPTION_VALUE) VALUES (?, ?) MATCHING (OPTION_CODE)"));
    // Reuses the one prepared statement, and a second call with the same code replaces the earlier
    // value.
    const auto setOption = [&option](const char *code, const QString &value) {
        option.setValues({QString::fromLatin1(code), value});
        option.execute();
    };
    setOption("ScanningEnabled", QStringLiteral("True"));
    setOption("AllowColorScanning", QStringLiteral("True"));
    setOption("SharePointEnabled", QStringLiteral("True"));
    setOption("SharePointSiteURL", QStringLiteral("https://example.org/sites/members"));
    setOption("SharePointTenantID", QStringLiteral("example.org"));
    setOption("SharePointClientID", QStringLiteral("00000000-0000-0000-0000-000000000001"));
    setOption("SharePointRedirectURI", QStringLiteral("https://example.org/tallyhall-signed-in"));
    setOption("SharePointLibraryName", QStringLiteral("Member Documents"));
    setOption("SharePointFilterFieldName", QStringLiteral("CardNumber"));
    // Without a folder root there is nowhere to put files, so the types and options are committed
    // alone. The web link is left out as well, though it needs no file.
    if (options.folderRoot.isEmpty()) {
        t.commit();
        return;
    }
    // The closing slash matters: file names are appended directly to both paths, and the storage
    // path is stored with it in DOCUMENT_PATH.
    const QString storage = QDir(options.folderRoot).filePath(QStringLiteral("documents")) + '/';
    const QString inbox =
        QDir(options.folderRoot).filePath(QStringLiteral("documents-inbox")) + '/';
    // mkpath also makes missing parent folders and succeeds when the folder is already there, so a
    // second build into the same root passes this step.
    for (const QString &folder : {storage, inbox})
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot make the demo folder " + folder.toStdString());
    writeDemoFile(inbox + QStringLiteral("Meeting notes.txt"),
                  "Shop meeting: overtime rota and safety walk-through.\n");
    // Set only here, once both folders exist, so the options never name a folder that could not be
    // made.
    setOption("DocumentStorageDirectory", storage);
    setOption("DocumentSearchDirectory", inbox);
    setOption("CentralDocs", QStringLiteral("True"));

    std::vector<int> members;
    for (const fb::Value &v : attachment.queryColumn(
             t, QStringLiteral("SELECT FIRST 6 MEMBER_TABLE_ID FROM MEMBER WHERE "
                               "MEMBER_STATUS_CODE <> 'D' ORDER BY MEMBER_TABLE_ID")))
        members.push_back(v.toInt());
    struct Filed
    {
        const char *name;
        const char *type;
        const char *description;
        // Age of the document in days for the first member; each following member's copy is one
        // day older.
        int daysAgo;
    };
    const Filed filed[] = {{"Union card.txt", "CARD", "Signed card", 400},
                           {"Welcome letter.txt", "LETTER", "Welcome to the local", 380},
                           {"Overtime grievance.txt", "GRIEVANCE", "Step 1 filing", 40}};
    fb::Statement insert(
        attachment, t,
        QStringLiteral("INSERT INTO DOCUMENT (DOCUMENT_TABLE_ID, MEMBER_TABLE_ID, DOCUMENT_PATH, "
                       "FILE_NAME, DESCRIPTION, DOCUMENT_DATE, DOCUMENT_TYPE_CODE, USER_ID) "
                       "VALUES (NEXT VALUE FOR DOCUMENT_TABLE_ID, ?, ?, ?, ?, ?, ?, 'DEMO')"));
    const QDate today = QDate::currentDate();
    for (size_t m = 0; m < members.size(); ++m) {
        for (size_t f = 0; f < std::size(filed); ++f) {
            // Deals the files out like a chessboard: members 0, 2 and 4 get the card and the
            // grievance, members 1, 3 and 5 the welcome letter. Six members make nine files.
            if ((m + f) % 2 == 1)
                continue;
            // The member id in front keeps the names apart, as the files of different members
            // share one folder.
            const QString name =
                QStringLiteral("%1 %2").arg(members[m]).arg(QLatin1String(filed[f].name));
            // Written before its row is inserted, so a failed write throws before a row could
            // point to a missing file.
            writeDemoFile(storage + name,
                          QByteArray("Demo document: ") + filed[f].description + '\n');
            // For member 2 the grievance is dated 40 + 2 = 42 days ago. An empty QTime with a
            // valid date means midnight.
            insert.setValues({members[m], storage, name, QString::fromLatin1(filed[f].description),
                              QDateTime(today.addDays(-filed[f].daysAgo - int(m)), QTime()),
                              QString::fromLatin1(filed[f].type)});
            insert.execute();
        }
        // The link has no file in storage: its address stands in the path column and its title in
        // the file name column.
        if (m == 0) {
            insert.setValues({members[m], QStringLiteral("https://www.example.org/contract.pdf"),
                              QStringLiteral("Master agreement"),
                              QStringLiteral("Current contract"),
                              QDateTime(today.addDays(-10), QTime()), QStringLiteral("WEB")});
            insert.execute();
        }
    }
    // Most active members have their signed card on file, so the Documents page is rarely
    // empty.
    const int firstMembers = members.empty() ? 0 : members.back();
    // Starting above that id keeps this loop off the first members, whose cards use the same name
    // pattern. Ids divisible by 5 are skipped, so some members are left without a card.
    for (const fb::Value &v : attachment.queryColumn(
             t,
             QStringLiteral("SELECT MEMBER_TABLE_ID FROM MEMBER WHERE MEMBER_STATUS_CODE = 'A' "
                            "AND MOD(MEMBER_TABLE_ID, 5) <> 0 AND MEMBER_TABLE_ID > ? ORDER "
                            "BY MEMBER_TABLE_ID"),
             {firstMembers})) {
        const int member = v.toInt();
        const QString name = QStringLiteral("%1 Union card.txt").arg(member);
        writeDemoFile(storage + name, QByteArrayLiteral("Demo document: Signed card\n"));
        // The id spreads the dates over 400 to 1099 days ago: member 12 gets 412 days, member 701
        // gets 401.
        insert.setValues({member, storage, name, QStringLiteral("Signed card"),
                          QDateTime(today.addDays(-400 - member % 700), QTime()),
                          QStringLiteral("CARD")});
        insert.execute();
    }
    t.commit();
}

} // namespace schema::demo
