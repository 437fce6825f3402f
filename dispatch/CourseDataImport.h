#pragma once

// "Import Course Data": members' completed courses and the course catalogue from comma-separated
// files, and the clearing of either table.

#include "dispatch/core/CourseImport.h"
#include "framework/core/GenutilSql.h"
#include "framework/zbvScaledForm.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TCourseDataImportForm : public TScaledForm
{
    Q_OBJECT

public:
    explicit TCourseDataImportForm(QWidget *AOwner = nullptr);

    QString DatabaseName = Genutil::MainDatabaseName;

    void ImportMemberCoursesClick();
    void ImportCourseDescriptionsClick();
    void ClearMemberCoursesClick();
    void ClearCourseDescriptionsClick();
    /// Imports a chosen file; the summary is shown and returned.
    QString ImportMemberCourses(const QString &FileName);
    QString ImportCourseDescriptions(const QString &FileName);

    QPushButton *ImportMemberCoursesBtn = nullptr;
    QPushButton *ImportCourseDescriptionsBtn = nullptr;
    QPushButton *ClearMemberCoursesBtn = nullptr;
    QPushButton *ClearCourseDescriptionsBtn = nullptr;
    QProgressBar *Gauge = nullptr;
    QLabel *LineLabel = nullptr;

private:
    /// The file dialog of one import; it starts in the folder of the file chosen last time.
    QString chooseFile(const QString &Which);
    dispatch::TCourseImportProgress progress();
};
