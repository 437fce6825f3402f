#include "dispatch/CourseDataImport.h"

#include "dispatch/CourseRequirementCheck.h"
#include "framework/core/GenutilGovId.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/Registry.h"
#include "shell/core/EditionImports.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dispatch;
namespace cim = dispatch::course_import_messages;

namespace course_data_import {

const QString SImportSettingsKey = QStringLiteral("\\Software\\ZBV\\Tallyhall\\CourseDataImport");
const QString SFileFilter = QStringLiteral("CSV (*.CSV *.csv);;TXT (*.TXT *.txt);;ALL FILES (*)");

QPushButton *importButton(QWidget *parent, QBoxLayout *layout, const char *name,
                          const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    layout->addWidget(button);
    return button;
}

/// The government-ID service every member line needs; checked before anything is read.
IGovIdService &govIdService()
{
    IGovIdService *service = GovIdService();
    if (!service)
        throw Exception(govid_messages::SNoGovIdService);
    service->CheckInitialized();
    return *service;
}

} // namespace course_data_import

using namespace course_data_import;

TCourseDataImportForm::TCourseDataImportForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("CourseDataImportForm"));
    SetCaption(cim::SCaption);
    SetPosition(poScreenCenter);
    auto *layout = new QVBoxLayout(this);
    ImportMemberCoursesBtn = importButton(this, layout, "ImportMemberCoursesBtn",
                                          QStringLiteral("Import Member Courses"));
    ImportCourseDescriptionsBtn = importButton(this, layout, "ImportCourseDescriptionsBtn",
                                               QStringLiteral("Import Course Descriptions"));
    ClearMemberCoursesBtn =
        importButton(this, layout, "ClearMemberCoursesBtn", QStringLiteral("Clear Member Courses"));
    ClearCourseDescriptionsBtn = importButton(this, layout, "ClearCourseDescriptionsBtn",
                                              QStringLiteral("Clear Course Descriptions"));
    Gauge = new QProgressBar(this);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setRange(0, 100);
    Gauge->hide();
    layout->addWidget(Gauge);
    LineLabel = new QLabel(this);
    LineLabel->setObjectName(QStringLiteral("LineLabel"));
    layout->addWidget(LineLabel);
    layout->addStretch();

    auto guarded = [this](void (TCourseDataImportForm::*handler)()) {
        return [this, handler] { RunGuarded(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(ImportMemberCoursesBtn, &QPushButton::clicked, this,
            guarded(&TCourseDataImportForm::ImportMemberCoursesClick));
    connect(ImportCourseDescriptionsBtn, &QPushButton::clicked, this,
            guarded(&TCourseDataImportForm::ImportCourseDescriptionsClick));
    connect(ClearMemberCoursesBtn, &QPushButton::clicked, this,
            guarded(&TCourseDataImportForm::ClearMemberCoursesClick));
    connect(ClearCourseDescriptionsBtn, &QPushButton::clicked, this,
            guarded(&TCourseDataImportForm::ClearCourseDescriptionsClick));
    resize(380, 260);
}

QString TCourseDataImportForm::chooseFile(const QString &Which)
{
    TRegistry registry;
    QString last;
    if (registry.OpenKeyReadOnly(SImportSettingsKey))
        last = registry.ReadString(Which);
    const QString file = Prompts().chooseOpenFile(cim::SCaption, last, SFileFilter);
    if (!file.isEmpty() && registry.OpenKey(SImportSettingsKey, true))
        registry.WriteString(Which, QFileInfo(file).absoluteFilePath());
    return file;
}

TCourseImportProgress TCourseDataImportForm::progress()
{
    return [this](int Percent, const QString &ShownLine) {
        Gauge->setValue(Percent);
        LineLabel->setText(ShownLine);
        // The window stays responsive between lines.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

void TCourseDataImportForm::ImportMemberCoursesClick()
{
    const QString file = chooseFile(QStringLiteral("MemberCourseFile"));
    if (!file.isEmpty())
        ImportMemberCourses(file);
}

void TCourseDataImportForm::ImportCourseDescriptionsClick()
{
    const QString file = chooseFile(QStringLiteral("CourseDescriptionFile"));
    if (!file.isEmpty())
        ImportCourseDescriptions(file);
}

QString TCourseDataImportForm::ImportMemberCourses(const QString &FileName)
{
    IGovIdService &ids = govIdService();
    const QStringList lines = edition_imports::ReadImportFile(FileName);
    Gauge->setValue(0);
    Gauge->show();
    const TCourseImportResult result = ImportMemberCourseLines(
        CourseAttachment(DatabaseName), lines,
        [&ids](const QString &PlainId) { return ids.Encrypt(PlainId); }, progress());
    LineLabel->clear();
    const QString summary = CourseImportSummary(result);
    ShowMessage(summary);
    return summary;
}

QString TCourseDataImportForm::ImportCourseDescriptions(const QString &FileName)
{
    const QStringList lines = edition_imports::ReadImportFile(FileName);
    Gauge->setValue(0);
    Gauge->show();
    const TCourseImportResult result =
        ImportCourseDescriptionLines(CourseAttachment(DatabaseName), lines, progress());
    LineLabel->clear();
    const QString summary = CourseImportSummary(result);
    ShowMessage(summary);
    return summary;
}

void TCourseDataImportForm::ClearMemberCoursesClick()
{
    if (!ConfirmByTyping(cim::SCaption, cim::SClearMemberCourses + cim::STypeYes,
                         QStringLiteral("YES")))
        return;
    ClearMemberCourses(CourseAttachment(DatabaseName));
    ShowMessage(cim::SClearingComplete);
}

void TCourseDataImportForm::ClearCourseDescriptionsClick()
{
    if (!ConfirmByTyping(cim::SCaption, cim::SClearCourseDescriptions + cim::STypeYes,
                         QStringLiteral("YES")))
        return;
    ClearCourseDescriptions(CourseAttachment(DatabaseName));
    ShowMessage(cim::SClearingComplete);
}
