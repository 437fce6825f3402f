#pragma once

// The demo office's rows of the later subsystems, one loader per group, each run by loadDemoData
// after the members, money and processes are in place (in its own transaction).

#include "schema/DatabaseBuilder.h"

#include <QRandomGenerator>
#include <QString>

namespace schema::demo {

/// One of `items`, drawn from the demo's seeded generator.
template <typename T, std::size_t N> const T &pick(QRandomGenerator &random, const T (&items)[N])
{
    return items[random.bounded(quint32(N))];
}

/// "O'NEIL-SMITH" as "O'Neil-Smith": a capital after anything that is not a letter.
inline QString mixedCase(const QString &upper)
{
    QString result = upper.toLower();
    bool start = true;
    for (QChar &c : result) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = !c.isLetter();
    }
    return result;
}

/// Dispatch lists, trade routes and the employers' open job requests.
void loadDemoJobs(fb::Attachment &attachment, const DemoOptions &options);
void loadDemoCourses(fb::Attachment &attachment, const DemoOptions &options);

/// Employer offices, personnel, contracts with bonds and variants, flags, notes and aliases.
void loadDemoEmployers(fb::Attachment &attachment, const DemoOptions &options);
void loadDemoCodeGroups(fb::Attachment &attachment, const DemoOptions &options);
void loadDemoEducation(fb::Attachment &attachment, const DemoOptions &options);
void loadDemoGrievances(fb::Attachment &attachment, const DemoOptions &options);
/// Stewards with months owed, division representatives and the gift catalogue with its stock.
void loadDemoStewards(fb::Attachment &attachment, const DemoOptions &options);
/// Political divisions and officials, events, offices, skills and an organising drive.
void loadDemoOrganising(fb::Attachment &attachment, const DemoOptions &options);
void loadDemoClassResults(fb::Attachment &attachment, const DemoOptions &options);
/// Document types; with a folder root, filed demo documents in a central storage folder.
void loadDemoDocuments(fb::Attachment &attachment, const DemoOptions &options);
/// District table rows for the members' ZIP codes.
void loadDemoOnline(fb::Attachment &attachment, const DemoOptions &options);
/// Stored layouts of the flexible member-file import and one configured online form.
void loadDemoImports(fb::Attachment &attachment, const DemoOptions &options);
void loadDemoCommunications(fb::Attachment &attachment, const DemoOptions &options);
/// The report catalogue of "Standard Reports", naming the dues layouts.
void loadDemoReports(fb::Attachment &attachment, const DemoOptions &options);
/// Automatic letters with their documents (under the folder root), merged by the RTF method.
void loadDemoLetters(fb::Attachment &attachment, const DemoOptions &options);

} // namespace schema::demo
