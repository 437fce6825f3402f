// Every seed of the fuzz corpus through its target's body, in the ordinary build: each must
// return (a reader refusing it is fine) within its target's time, and the process stay within
// the target's memory. The limits are those scripts/fuzz.sh gives libFuzzer (fuzz/targets.txt).

#include "fuzz/FuzzSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <sys/resource.h>

namespace {

/// One fuzz target: its name (the corpus folder fuzz/corpus/<name>) and its body.
struct Target
{
    const char *Name;
    fuzz::FuzzFunction Run;
};

#define FUZZ_TARGET(name) {#name, &fuzz::name::fuzzOne}

const std::vector<Target> &targets()
{
    static const std::vector<Target> targets = {
        FUZZ_TARGET(payment_import), FUZZ_TARGET(yearend_import), FUZZ_TARGET(edition_import),
        FUZZ_TARGET(flex_import),    FUZZ_TARGET(course_import),  FUZZ_TARGET(amount),
        FUZZ_TARGET(date),           FUZZ_TARGET(text_decoder),   FUZZ_TARGET(dbase),
        FUZZ_TARGET(district),       FUZZ_TARGET(ini),            FUZZ_TARGET(json_gateway),
        FUZZ_TARGET(json_lists),     FUZZ_TARGET(json_portal),    FUZZ_TARGET(xml_channel),
        FUZZ_TARGET(query_file),     FUZZ_TARGET(data_model),     FUZZ_TARGET(report_file),
        FUZZ_TARGET(report_older),   FUZZ_TARGET(report_archive), FUZZ_TARGET(rtf_merge),
        FUZZ_TARGET(rtf_letter),     FUZZ_TARGET(object_text),    FUZZ_TARGET(online_forms),
    };
    return targets;
}

#undef FUZZ_TARGET

struct Limit
{
    double seconds = 0;
    int megabytes = 0;
};

QString fuzzFolder()
{
    return qEnvironmentVariable("TH_SOURCE_DIR") + QStringLiteral("/fuzz");
}

QStringList dataLines(const QString &name)
{
    QFile file(fuzzFolder() + u'/' + name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(u'#'))
            lines << trimmed;
    }
    return lines;
}

QMap<QString, Limit> limits()
{
    QMap<QString, Limit> result;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString &line : dataLines(QStringLiteral("targets.txt"))) {
        const QStringList columns = line.split(blanks);
        if (columns.size() == 3)
            result.insert(columns[0], {columns[1].toDouble(), columns[2].toInt()});
    }
    return result;
}

/// "<target>/<file>" of each known finding.
QSet<QString> knownFindings()
{
    QSet<QString> result;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString &line : dataLines(QStringLiteral("known-findings.txt")))
        result.insert(line.section(blanks, 0, 0));
    return result;
}

fuzz::FuzzFunction body(const QString &name)
{
    for (const Target &target : targets())
        if (name == QLatin1String(target.Name))
            return target.Run;
    return nullptr;
}

/// Sanitized code runs several times slower; the limits are for the plain build.
double timeScale()
{
#if defined(__SANITIZE_ADDRESS__)
    return 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return 4;
#else
    return 1;
#endif
#else
    return 1;
#endif
}

long maxResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

class FuzzCorpusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QDir(fuzzFolder()).exists(), "TH_SOURCE_DIR must name the source folder");
        fuzz::Init();
    }

    /// targets.txt, the targets built in and the corpus folders name the same targets, each
    /// with seeds and a limit; every known finding is a seed that exists.
    void targetsMatch()
    {
        const QMap<QString, Limit> listed = limits();
        QStringList built;
        for (const Target &target : targets())
            built << QLatin1String(target.Name);
        built.sort();
        QCOMPARE(listed.keys(), built);
        const QDir corpus(fuzzFolder() + QStringLiteral("/corpus"));
        QCOMPARE(corpus.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                 built);
        for (auto it = listed.begin(); it != listed.end(); ++it) {
            QVERIFY2(it->seconds > 0 && it->megabytes > 0, qPrintable(it.key()));
            QVERIFY2(!QDir(corpus.filePath(it.key())).isEmpty(QDir::Files), qPrintable(it.key()));
        }
        for (const QString &finding : knownFindings())
            QVERIFY2(QFile::exists(corpus.filePath(finding)), qPrintable(finding));
    }

    void seeds_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        const QDir corpus(fuzzFolder() + QStringLiteral("/corpus"));
        const QSet<QString> skipped = knownFindings();
        for (const QString &target : limits().keys()) {
            const QDir folder(corpus.filePath(target));
            for (const QString &file : folder.entryList(QDir::Files, QDir::Name)) {
                const QString seed = target + u'/' + file;
                if (!skipped.contains(seed))
                    QTest::newRow(qPrintable(seed)) << target << folder.filePath(file);
            }
        }
    }

    void seeds()
    {
        QFETCH(QString, target);
        QFETCH(QString, path);
        const Limit limit = limits().value(target);
        const fuzz::FuzzFunction run = body(target);
        QVERIFY(run);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(run(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())),
                 0);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        QVERIFY2(seconds <= limit.seconds * timeScale(),
                 qPrintable(QStringLiteral("%1 s, limit %2 s").arg(seconds).arg(limit.seconds)));
        // Loose: the whole process's peak, which the reader's share can only be part of.
        QVERIFY2(maxResidentMegabytes() <= limit.megabytes,
                 qPrintable(QStringLiteral("%1 MB, limit %2 MB")
                                .arg(maxResidentMegabytes())
                                .arg(limit.megabytes)));
    }
};

QTEST_MAIN(FuzzCorpusTest)
#include "tst_fuzz_corpus.moc"
