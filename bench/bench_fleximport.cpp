// The flexible member import on an office of many members (TH_BENCH_FLEX_MEMBERS, 100 000 by
// default), on the program's update connection with the real hidden audit: the check pass over a
// file naming every member, and the update pass over a file changing one column of each of its
// members (TH_BENCH_FLEX_UPDATES lines, 20 000 by default). Beside each, its floor measured in the
// same run on a bare attachment of the same database: for the check, one prepared indexed look-up
// per line in one transaction; for the update, one transaction with a savepoint per line doing
// only the look-up and the write. Prints both rates, their goals and the ratios to the floors,
// and the update pass without the audit; exits 1 when a goal is missed or a ratio is below 0.8
// (then the floor does more than the pass). Making 100 000 members takes about half a minute.

#include "dues/data/MemberDuesInstall.h"
#include "dues/tests/TxSearchTestSupport.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "imports/core/FlexImportEngine.h"
#include "members/core/MemberDuesServices.h"
#include "members/core/MemberWrite.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

int setting(const char *name, int fallback)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : fallback;
}

const int MemberCount = setting("TH_BENCH_FLEX_MEMBERS", 100000);
const int UpdateCount = std::min(MemberCount, setting("TH_BENCH_FLEX_UPDATES", 20000));
constexpr int FirstMember = 100000;

QString memberId(int i)
{
    return QStringLiteral("5%1").arg(i, 8, 10, QLatin1Char('0')).insert(3, u'-').insert(6, u'-');
}

void makeOffice(txtest::Fixture &fx)
{
    fx.exec(QStringLiteral("INSERT INTO IMPORT_SPECIFICATION (IMPORT_NAME, DELIMITOR) VALUES "
                           "('BENCH', ',')"));
    for (const auto &[position, target] :
         {std::pair{0, "MEMBER_ID"}, std::pair{1, "NAME"}, std::pair{2, "HOME_PHONE"},
          std::pair{3, "CITY_MIXED"}})
        fx.exec(QStringLiteral("INSERT INTO IMPORT_SPECIFICATION_DETAIL (IMPORT_NAME, "
                               "FIELD_POSITION, TARGET_FIELD_NAME) VALUES ('BENCH', ?, ?)"),
                {position, QString::fromLatin1(target)});
    fb::Transaction t(fx.admin);
    fb::Statement member(fx.admin, t,
                         QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, "
                                        "LAST_NAME_MIXED, MEMBER_STATUS_CODE, LOCAL_CODE, "
                                        "HOME_PHONE, CITY_MIXED) VALUES (?, ?, 'Bench', 'I', '12', "
                                        "?, 'Oslo')"));
    for (int i = 0; i < MemberCount; ++i) {
        member.setValues({FirstMember + i, memberId(i), QStringLiteral("555-%1").arg(i % 10000)});
        member.execute();
    }
    t.commit();
}

/// Every member once, in an order that is not the key's; `pass` makes each phone new.
QStringList fileLines(int count, int pass)
{
    QStringList lines;
    lines.reserve(count);
    for (int n = 0; n < count; ++n) {
        const int i = int((qint64(n) * 7919) % count);
        lines << QStringLiteral("%1,\"Bench, Ann\",%2-%3,Oslo").arg(memberId(i)).arg(pass).arg(i);
    }
    return lines;
}

[[gnu::noinline]] qint64 bareCheck(txtest::Fixture &fx, const QStringList &lines)
{
    QElapsedTimer timer;
    timer.start();
    fb::Transaction t(fx.admin);
    fb::Statement find(fx.admin, t,
                       QStringLiteral("SELECT MEMBER_TABLE_ID, MEMBER_STATUS_CODE, LOCAL_CODE "
                                      "FROM MEMBER WHERE MEMBER_ID = ?"));
    int found = 0;
    for (const QString &line : lines) {
        find.setValues({line.section(QLatin1Char(','), 0, 0)});
        fb::ResultSet rows = find.openCursor();
        found += rows.fetchNext() ? 1 : 0;
        rows.close();
    }
    t.commit();
    if (found != lines.size())
        std::printf("bare check found %d of %lld\n", found, static_cast<long long>(lines.size()));
    return timer.elapsed();
}

[[gnu::noinline]] qint64 bareUpdate(txtest::Fixture &fx, const QStringList &lines)
{
    QElapsedTimer timer;
    timer.start();
    fb::Transaction t(fx.admin);
    fb::Statement find(fx.admin, t,
                       QStringLiteral("SELECT MEMBER_TABLE_ID, HOME_PHONE FROM MEMBER WHERE "
                                      "MEMBER_ID = ?"));
    fb::Statement update(fx.admin, t,
                         QStringLiteral("UPDATE MEMBER SET HOME_PHONE = ? WHERE "
                                        "MEMBER_TABLE_ID = ?"));
    for (const QString &line : lines) {
        fx.admin.executeImmediate(t, QStringLiteral("SAVEPOINT BENCH_LINE"));
        find.setValues({line.section(QLatin1Char(','), 0, 0)});
        fb::ResultSet rows = find.openCursor();
        rows.fetchNext();
        const int key = rows.asInt(0);
        rows.close();
        update.setValues({line.section(QLatin1Char(','), 3, 3), key});
        update.execute();
        fx.admin.executeImmediate(t, QStringLiteral("RELEASE SAVEPOINT BENCH_LINE ONLY"));
    }
    t.commit();
    return timer.elapsed();
}

double rate(qsizetype lines, qint64 ms)
{
    return ms > 0 ? double(lines) * 1000.0 / double(ms) : 0.0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    txtest::Fixture fx;
    fx.setUp();
    TzbvNoFormOptions options;
    options.setObjectName(QStringLiteral("Options"));
    options::CreateCatalogueOptions(options);
    SetMainOptions(&options);
    InstallMemberDuesServices();

    QElapsedTimer timer;
    timer.start();
    makeOffice(fx);
    std::printf("%d members made in %lld ms\n", MemberCount,
                static_cast<long long>(timer.elapsed()));

    TSQLConnection &connection = members::MemberUpdateDatabase();
    const members::MemberDuesServices &audit = members::GetMemberDuesServices();
    if (audit.SetupHiddenAudit)
        audit.SetupHiddenAudit();
    TFlexImportSite site;
    site.LocalNumber = QStringLiteral("77");
    site.UserName = QStringLiteral("BOB");

    const QStringList checkLines = fileLines(MemberCount, 1);
    // Both sides find the members' pages in memory: the first pass would pay for it otherwise.
    bareCheck(fx, checkLines);
    TFlexImportRun checkRun(connection, LoadFlexImportLayout(connection, QStringLiteral("BENCH")),
                            site, audit);
    timer.restart();
    const TFlexCheckResult check = checkRun.CheckPass(checkLines);
    const qint64 checkMs = timer.elapsed();
    const qint64 bareCheckMs = bareCheck(fx, checkLines);

    const QStringList updateLines = fileLines(UpdateCount, 2);
    TFlexImportRun updateRun(connection, LoadFlexImportLayout(connection, QStringLiteral("BENCH")),
                             site, audit);
    timer.restart();
    const TFlexUpdateResult updated = updateRun.UpdatePass(updateLines);
    const qint64 updateMs = timer.elapsed();
    const qint64 bareUpdateMs = bareUpdate(fx, fileLines(UpdateCount, 3));
    const int audited = fx.value(QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT")).toInt();
    // The same pass without the hidden audit: what the import's own work costs.
    TFlexImportRun plainRun(connection, LoadFlexImportLayout(connection, QStringLiteral("BENCH")),
                            site, {});
    const QStringList plainLines = fileLines(UpdateCount, 4);
    timer.restart();
    const TFlexUpdateResult plain = plainRun.UpdatePass(plainLines);
    const qint64 plainMs = timer.elapsed();

    std::printf("check pass: %lld lines, %d rejected, in %lld ms: %.0f lines/s (goal >= 20000); "
                "floor %lld ms: %.0f lines/s; check / floor = %.2f\n",
                static_cast<long long>(checkLines.size()), check.BadCount,
                static_cast<long long>(checkMs), rate(checkLines.size(), checkMs),
                static_cast<long long>(bareCheckMs), rate(checkLines.size(), bareCheckMs),
                bareCheckMs ? double(checkMs) / double(bareCheckMs) : 0.0);
    std::printf("update pass: %lld lines, %d processed, %lld errors, %d audit rows, in %lld ms: "
                "%.0f lines/s (goal >= 3000); floor %lld ms: %.0f lines/s; update / floor = %.2f\n",
                static_cast<long long>(updateLines.size()), updated.Processed,
                static_cast<long long>(updated.Errors.size()), audited,
                static_cast<long long>(updateMs), rate(updateLines.size(), updateMs),
                static_cast<long long>(bareUpdateMs), rate(updateLines.size(), bareUpdateMs),
                bareUpdateMs ? double(updateMs) / double(bareUpdateMs) : 0.0);
    std::printf("update pass without the audit: %d processed in %lld ms: %.0f lines/s; "
                "/ floor = %.2f\n",
                plain.Processed, static_cast<long long>(plainMs), rate(plainLines.size(), plainMs),
                bareUpdateMs ? double(plainMs) / double(bareUpdateMs) : 0.0);
    // A pass faster than its floor means the floor does more than the pass: a wrong floor.
    const auto floorHolds = [](qint64 ms, qint64 floorMs) {
        return floorMs > 0 && double(ms) / double(floorMs) >= 0.8;
    };
    if (!floorHolds(checkMs, bareCheckMs) || !floorHolds(updateMs, bareUpdateMs))
        std::printf("a ratio below 0.8: the floor is not a floor\n");
    const bool met = rate(checkLines.size(), checkMs) >= 20000 &&
                     rate(updateLines.size(), updateMs) >= 3000 && check.BadCount == 0 &&
                     updated.Processed == updateLines.size() && floorHolds(checkMs, bareCheckMs) &&
                     floorHolds(updateMs, bareUpdateMs);
    members::SetMemberDuesServices({});
    SetMainOptions(nullptr);
    fx.tearDown();
    return met ? 0 : 1;
}
