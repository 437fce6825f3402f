/*
 * Lets the user load members' courses or course descriptions from a text file, or empty either
 * table after a typed confirmation. A click handler asks chooseFile for a path and passes it to
 * the matching import method, which reads the lines, hands them with a progress callback to the
 * dispatch functions, then shows and returns the summary. Imports and clearings reach the database
 * through CourseAttachment(DatabaseName), so that public field must name a connection the session
 * knows before a button is used.
 */
#include "dispatch/CourseDataImport.h"

#include "dispatch/CourseRequirementCheck.h"
#include "framework/core/GenutilGovId.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/Registry.h"
#include "shell/core/EditionImportReaders.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace courseimport_cim = dispatch::course_import_messages;

namespace course_data_import {

// chooseFile reads and writes under this one key; each import keeps its last file in a value of
// its own, MemberCourseFile or CourseDescriptionFile.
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
    // A missing service ends in an exception, so callers receive a reference and need no null
    // test.
    IGovIdService *service = GovIdService();
    if (!service)
        throw Exception(govid_messages::SNoGovIdService);
    service->CheckInitialized();
    return *service;
}

} // namespace course_data_import

TCourseDataImportForm::TCourseDataImportForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("CourseDataImportForm"));
    SetCaption(courseimport_cim::SCaption);
    SetPosition(poScreenCenter);
    auto *layout = new QVBoxLayout(this);
    ImportMemberCoursesBtn = course_data_import::importButton(
        this, layout, "ImportMemberCoursesBtn", QStringLiteral("Import Member Courses"));
    ImportCourseDescriptionsBtn = course_data_import::importButton(
        this, layout, "ImportCourseDescriptionsBtn", QStringLiteral("Import Course Descriptions"));
    ClearMemberCoursesBtn = course_data_import::importButton(
        this, layout, "ClearMemberCoursesBtn", QStringLiteral("Clear Member Courses"));
    ClearCourseDescriptionsBtn = course_data_import::importButton(
        this, layout, "ClearCourseDescriptionsBtn", QStringLiteral("Clear Course Descriptions"));
    Gauge = new QProgressBar(this);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setRange(0, 100);
    Gauge->hide();
    layout->addWidget(Gauge);
    LineLabel = new QLabel(this);
    LineLabel->setObjectName(QStringLiteral("LineLabel"));
    layout->addWidget(LineLabel);
    layout->addStretch();

    connect(ImportMemberCoursesBtn, &QPushButton::clicked, this,
            GuardedSlot(this, &TCourseDataImportForm::ImportMemberCoursesClick));
    connect(ImportCourseDescriptionsBtn, &QPushButton::clicked, this,
            GuardedSlot(this, &TCourseDataImportForm::ImportCourseDescriptionsClick));
    connect(ClearMemberCoursesBtn, &QPushButton::clicked, this,
            GuardedSlot(this, &TCourseDataImportForm::ClearMemberCoursesClick));
    connect(ClearCourseDescriptionsBtn, &QPushButton::clicked, this,
            GuardedSlot(this, &TCourseDataImportForm::ClearCourseDescriptionsClick));
    resize(380, 260);
}

// Returns an empty string when the dialog is cancelled; the remembered path is then left as it
// was. Which serves as the registry value name, so the two imports don't overwrite each other's
// choice.
QString TCourseDataImportForm::chooseFile(const QString &Which)
{
    TRegistry registry;
    QString last;
    if (registry.OpenKeyReadOnly(course_data_import::SImportSettingsKey))
        last = registry.ReadString(Which);
    const QString file =
        Prompts().chooseOpenFile(courseimport_cim::SCaption, last, course_data_import::SFileFilter);
    // Opened again for writing, and created on first use, because the key was opened read-only
    // above. The path is stored before the import runs, so a file that fails to import is still
    // offered next time.
    if (!file.isEmpty() && registry.OpenKey(course_data_import::SImportSettingsKey, true))
        registry.WriteString(Which, QFileInfo(file).absoluteFilePath());
    return file;
}

// The returned callback captures this form, so it may be called only while the form exists.
dispatch::TCourseImportProgress TCourseDataImportForm::progress()
{
    // User input is held back while pending events run: repainting goes on, but a click can't
    // start a second import or a clearing in the middle of this one.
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
    // Fetched before the file is read and the gauge shown, so a missing service stops the import
    // with nothing changed. The description import encrypts no IDs and skips this step.
    IGovIdService &ids = course_data_import::govIdService();
    const QStringList lines = edition_imports::ReadImportFile(FileName);
    // The gauge isn't hidden after a run, so a second import would otherwise start out showing the
    // last one's final value.
    Gauge->setValue(0);
    Gauge->show();
    const dispatch::TCourseImportResult result = dispatch::ImportMemberCourseLines(
        dispatch::CourseAttachment(DatabaseName), lines,
        [&ids](const QString &PlainId) { return ids.Encrypt(PlainId); }, progress());
    LineLabel->clear();
    const QString summary = dispatch::CourseImportSummary(result);
    ShowMessage(summary);
    return summary;
}

QString TCourseDataImportForm::ImportCourseDescriptions(const QString &FileName)
{
    const QStringList lines = edition_imports::ReadImportFile(FileName);
    Gauge->setValue(0);
    Gauge->show();
    const dispatch::TCourseImportResult result = dispatch::ImportCourseDescriptionLines(
        dispatch::CourseAttachment(DatabaseName), lines, progress());
    LineLabel->clear();
    const QString summary = dispatch::CourseImportSummary(result);
    ShowMessage(summary);
    return summary;
}

void TCourseDataImportForm::ClearMemberCoursesClick()
{
    if (!ConfirmByTyping(courseimport_cim::SCaption,
                         courseimport_cim::SClearMemberCourses + courseimport_cim::STypeYes,
                         QStringLiteral("YES")))
        return;
    // Reached only after the typed confirmation; the completion message follows only if the
    // clearing didn't raise.
    dispatch::ClearMemberCourses(dispatch::CourseAttachment(DatabaseName));
    ShowMessage(courseimport_cim::SClearingComplete);
}

void TCourseDataImportForm::ClearCourseDescriptionsClick()
{
    if (!ConfirmByTyping(courseimport_cim::SCaption,
                         courseimport_cim::SClearCourseDescriptions + courseimport_cim::STypeYes,
                         QStringLiteral("YES")))
        return;
    dispatch::ClearCourseDescriptions(dispatch::CourseAttachment(DatabaseName));
    ShowMessage(courseimport_cim::SClearingComplete);
}
