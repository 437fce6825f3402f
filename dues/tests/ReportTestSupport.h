#pragma once

// What the tests of printed money output share: a layout report that only notes what it was
// asked to do, an engine that hands it out, and the text of a PDF file.

#include "reportwriter/kzwReportPack.h"

#include <QProcess>
#include <QStringList>
#include <memory>

namespace duesreporttest {

/// The text of a PDF file as pdftotext lays it out.
inline QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

/// A report that only notes what it was asked to do.
struct FakeLayoutReport : reportpack::TkzwPackReport
{
    QStringList log;
    bool dialog = false;
    void SetShowPrintDialog(bool Value) override { dialog = Value; }
    void LoadTemplate() override { log << QStringLiteral("load ") + TemplateFileName(); }
    void SetParameter(const QString &Name, const QString &Value) override
    {
        log << Name + u'=' + Value;
    }
    void Print() override { log << QStringLiteral("print ") + DeviceType(); }
};

struct FakeLayoutEngine : reportpack::TkzwReportPackEngine
{
    std::shared_ptr<FakeLayoutReport> report = std::make_shared<FakeLayoutReport>();
    std::shared_ptr<IReportPackReport> CreateReport() override { return report; }
};

} // namespace duesreporttest
