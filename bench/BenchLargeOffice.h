#pragma once

// The million-member demo office of the benchmarks, made once and kept between runs.

#include "platform/fb/Attachment.h"
#include "schema/DatabaseBuilder.h"
#include "schema/SchemaMaintenance.h"
#include "schema/demo/DemoLargeOffice.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <functional>
#include <stdexcept>

#ifndef TH_DEMO_DIGEST
#error "the benchmark target needs TH_DEMO_DIGEST (th_bench_large_office in bench/CMakeLists.txt)"
#endif

namespace bench {

/// The demo office with `members` members (the small office, then members added in bulk), made
/// once per digest of the schema scripts, the demo generator's sources and the size, in
/// TH_BENCH_CACHE_DIR (else the temporary folder), and copied to `path` for this run, since an
/// embedded engine keeps a file to itself; the cache folder is made when missing. `soundCode`
/// codes the surnames. `madeMs` gets how long making it took, 0 when it was there. Raises
/// fb::Error or std::runtime_error.
inline void copyLargeDemoOffice(int members,
                                const std::function<QString(const QString &)> &soundCode,
                                const QString &path, qint64 *madeMs = nullptr)
{
    QCryptographicHash digest(QCryptographicHash::Sha1);
    digest.addData(QByteArray::number(members));
    digest.addData(QByteArrayLiteral(TH_DEMO_DIGEST));
    digest.addData(schema::schemaVersion().toUtf8());
    const QDir scripts(QStringLiteral(":/schema/sql"));
    for (const QString &name : scripts.entryList(QDir::Files, QDir::Name)) {
        QFile script(scripts.filePath(name));
        if (script.open(QIODevice::ReadOnly)) {
            digest.addData(name.toUtf8());
            digest.addData(script.readAll());
        }
    }
    const QString folder = qEnvironmentVariableIsEmpty("TH_BENCH_CACHE_DIR")
                               ? QDir::tempPath()
                               : qEnvironmentVariable("TH_BENCH_CACHE_DIR");
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot make the benchmark cache folder " +
                                 QDir::toNativeSeparators(folder).toStdString() +
                                 " (TH_BENCH_CACHE_DIR)");
    const QString cached =
        QDir(folder).filePath(QStringLiteral("th-bench-office-%1.fdb")
                                  .arg(QString::fromLatin1(digest.result().toHex().left(16))));
    if (madeMs)
        *madeMs = 0;
    if (!QFileInfo::exists(cached)) {
        QElapsedTimer timer;
        timer.start();
        // Made under a name of its own and renamed when complete, so that a run at the same
        // time never copies a half-made file.
        fb::ConnectionParams making;
        making.database =
            QDir(folder).filePath(QStringLiteral("th-bench-making-%1.fdb")
                                      .arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
        try {
            fb::Attachment attachment;
            schema::createDatabase(attachment, making);
            schema::DemoOptions options;
            options.soundCode = soundCode;
            schema::loadDemoData(attachment, options);
            schema::demo::addBulkMembers(attachment, options, members);
            attachment.detach();
        } catch (...) {
            QFile::remove(making.database);
            throw;
        }
        if (!QFile::rename(making.database, cached))
            QFile::remove(making.database);
        if (madeMs)
            *madeMs = timer.elapsed();
    }
    QFile::remove(path);
    if (!QFile::copy(cached, path))
        throw std::runtime_error("cannot copy " + cached.toStdString());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace bench
