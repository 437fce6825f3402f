#pragma once

#include "querytool/zbvKZWScaledForm.h"
#include "reportwriter/core/kqbLabelFormat.h"

#include <QPointer>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class TkqbBriskQuery;
class TkqbModel;
class TkzwFont;

/// The "Setup" dialog of a query or report: paper size and orientation, margins, captions and
/// fonts, the label-sheet layout of a report and the query's suppress-duplicates switch. The
/// query component loads it, shows it and saves it on OK (ShowKqbSetup).
class TfrmKqbSetup : public TKzwScaledForm
{
    Q_OBJECT

public:
    explicit TfrmKqbSetup(QWidget *AOwner = nullptr);
    ~TfrmKqbSetup() override;

    /// Takes the values of `BriskQuery` into the dialog.
    void LoadValues();
    /// Writes the dialog's values back, with ChangeTop and ChangeLeft.
    void SaveValues();
    /// Puts the chosen size into the boxes (exchanged in landscape) and shows its picture.
    void SyncPageSize();
    /// Checks the label grid and makes the page's printable area one label; false after an
    /// error box.
    bool CopyLabels();
    /// The two radio buttons' click handlers.
    void StandardReportClick();
    void LabelReportClick();
    /// "Choose Label Format".
    void ChooseLabelFormat();
    /// OK: the checks and questions a change of report kind needs, then the dialog ends.
    void OkClick();

    TkqbBriskQuery *BriskQuery = nullptr;
    bool IsLabel = false;
    const QString Format = QStringLiteral("#0.0##");
    bool HasBeenScaled = false;
    std::unique_ptr<TkzwFont> TitleFont;
    std::unique_ptr<TkzwFont> HeaderFont;
    std::unique_ptr<TkzwFont> FooterFont;
    std::unique_ptr<TkzwFont> RecordFont;
    /// Opens the label chooser; tests replace it. Answers false when cancelled.
    std::function<bool(QStringList &row, int &category)> ChooseLabel;

    QTabWidget *tabMain;
    QWidget *tabPage;
    QWidget *tabTitles;
    QWidget *tabLabels;
    QWidget *tabOptions;
    QGroupBox *grpPageSize;
    QComboBox *cmbPageSize;
    QDoubleSpinBox *spnWidth;
    QDoubleSpinBox *spnHeight;
    QComboBox *cmbOrientation;
    QLabel *imgOrientation;
    QGroupBox *grpMargins;
    QDoubleSpinBox *spnTop;
    QDoubleSpinBox *spnBottom;
    QDoubleSpinBox *spnLeft;
    QDoubleSpinBox *spnRight;
    QLineEdit *txtTitle;
    QLineEdit *txtHeader;
    QLineEdit *txtFooter;
    QPushButton *cmdTitleFont;
    QPushButton *cmdHeaderFont;
    QPushButton *cmdFooterFont;
    QPushButton *cmdRecordFont;
    QRadioButton *optStandard;
    QRadioButton *optLabel;
    QPushButton *cmdLabelFormat;
    QTableWidget *grdLabels;
    QCheckBox *chkDistinct;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
    QPushButton *cmdHelp;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void chooseFont(TkzwFont &font);
    void setLabelValues(const QStringList &values);
    void help();

    int m_lastTab = 0;
};

/// "Choose Label Format": the label stock of one category from "KzwLabel.zlq", found in the
/// program's folder or else in the tool's help folder.
class TfrmKzwLabel : public TKzwScaledForm
{
    Q_OBJECT

public:
    explicit TfrmKzwLabel(QWidget *AOwner = nullptr);

    /// Fills the grid with the labels of the chosen category; errors are shown.
    void LoadCategory();
    /// The cells of the current row (ten columns).
    QStringList CurrentRow() const;

    QPointer<TkqbModel> DataModel;
    /// The stock file read (found when the dialog is made).
    QString LabelFile;

    QLabel *lblCategory;
    QComboBox *cmbCategory;
    QTableWidget *grdLabels;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
    QPushButton *cmdHelp;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

/// Installs the setup dialog as the query component's ShowSetup.
void InstallKqbSetup();
