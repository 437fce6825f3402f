#pragma once

// "Manage Course Requirements": the courses employers require per vessel, rating and list, and
// the courses they accept instead, filtered by employer, vessel, rating, list and course, with
// Add, Remove, Edit and the copy of one vessel's requirements to another ("Copy Ship").

#include "dispatch/core/CourseRequirements.h"
#include "framework/core/GenutilSql.h"
#include "framework/zbvScaledForm.h"

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TBitBtn;

namespace managecourse_messages {
inline const QString SCaption = QStringLiteral("Manage Course Requirements");
inline const QString SChooserCaption = QStringLiteral("Select Equivalent Course");
inline const QString SEditHint = QStringLiteral("Double-click to edit course");
} // namespace managecourse_messages

/// "Select Equivalent Course": every course of COURSE_CODE, positioned on a given course.
class TCourseChooserDlg : public TScaledForm
{
    Q_OBJECT

public:
    explicit TCourseChooserDlg(QWidget *AOwner = nullptr);

    void Load(const QString &DatabaseName, const QString &CurrentCourse);
    /// The course of the highlighted row; empty without one.
    QString ChosenCourse() const;

    QTableWidget *CourseGrid = nullptr;
    TBitBtn *OKBtn = nullptr;
    TBitBtn *CancelBtn = nullptr;
};

class TManageCourseRequirementsDlg : public TScaledForm
{
    Q_OBJECT

public:
    explicit TManageCourseRequirementsDlg(QWidget *AOwner = nullptr);

    QString DatabaseName = Genutil::MainDatabaseName;

    /// The filter choices as codes.
    dispatch::TCourseFilter Filter() const;
    /// Reloads both lists with the filter.
    void RefreshLists();
    bool EquivalentsPageShown() const;
    void AddBtnClick();
    void RemoveBtnClick();
    void EditBtnClick();
    void CopyShipBtnClick();
    /// Lets the user pick a course, starting at `Course`; false when cancelled. The course
    /// chooser unless replaced.
    std::function<bool(QString &Course)> ChooseCourse;

    const dispatch::TCourseRequirementRows &Requirements() const { return FRequirements; }
    const dispatch::TCourseRequirementRows &Equivalents() const { return FEquivalents; }

    QComboBox *EmployerCombo = nullptr;
    QComboBox *VesselCombo = nullptr;
    QComboBox *RatingCombo = nullptr;
    QComboBox *ListCombo = nullptr;
    QComboBox *CourseCombo = nullptr;
    QLabel *CourseLabel = nullptr;
    QTabWidget *PageControl = nullptr;
    QTableWidget *RequirementGrid = nullptr;
    QTableWidget *EquivalentGrid = nullptr;
    QPushButton *AddBtn = nullptr;
    QPushButton *RemoveBtn = nullptr;
    QPushButton *EditBtn = nullptr;
    QPushButton *CopyShipBtn = nullptr;
    TBitBtn *CloseBtn = nullptr;
    QAction *EmployerSortByCode = nullptr;
    QAction *EmployerSortByDescription = nullptr;
    QAction *VesselSortByCode = nullptr;
    QAction *VesselSortByDescription = nullptr;
    QAction *ShowAllRatings = nullptr;
    QAction *ShowCommonRatings = nullptr;

protected:
    void FormCreate() override;

private:
    void loadEmployers(QComboBox *combo) const;
    void loadVessels(QComboBox *combo, const QString &employer) const;
    void loadRatings();
    void loadCodeList(QComboBox *combo, const QString &sql) const;
    void fillGrid(QTableWidget *grid, const dispatch::TCourseRequirementRows &rows,
                  bool equivalents);
    void pageChanged();
    void employerChanged();
    /// The current row of the page shown; nullptr when its list is empty.
    const dispatch::TCourseRequirementRow *currentRow() const;
    void setSortByCode(const QString &value, bool byCode);

    dispatch::TCourseRequirementRows FRequirements;
    dispatch::TCourseRequirementRows FEquivalents;
    bool FLoading = false;
    bool FAllRatings = false;
};
