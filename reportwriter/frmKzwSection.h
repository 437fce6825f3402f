#pragma once

#include "querytool/zbvKZWScaledForm.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class TKzwLayout;
class TkqbSpinEdit;

// The layout surface's two section dialogs: the wizard that adds report, page, group and detail
// sections in one pass, and the editor of one section's options.

/// "Sections Builder": four pages (sections, detail count, group fields, confirmation); Finish
/// adds the chosen sections to the surface.
class TfrmKzwAddSection : public TKzwScaledForm
{
    Q_OBJECT

public:
    enum { pageSections, pageDetail, pageFields, pageFinish };

    explicit TfrmKzwAddSection(TKzwLayout *layout, QWidget *AOwner = nullptr);

    /// What showing does: the first page, the counts taken from the surface, the boxes cleared
    /// and enabled by the free slots. The available fields are filled by the caller.
    void Prepare();
    /// Next (Finish on the last page) and Back, as their buttons.
    void NextClick();
    void BackClick();
    int PageIndex() const;
    /// ">", ">>", "<" and "<<".
    void MoveSelected(bool toSelected);
    void MoveAll(bool toSelected);
    /// The summary line and the message lines of the last page.
    QString SummaryText() const;
    QStringList MessageLines() const;

    QString IconCaption;
    int DetailCount = 0;
    int GroupCount = 0;

    QCheckBox *chkReportHeader, *chkPageHeader, *chkGroupHeader, *chkDetail, *chkGroupFooter,
        *chkPageFooter, *chkReportFooter;
    TkqbSpinEdit *spnDetail;
    QLabel *lblDetailCount, *lblGroupCount, *lblSummary;
    std::array<QLabel *, 4> lblMessages{};
    QListWidget *srcList, *dstList;
    QPushButton *cmdAdd, *cmdAddAll, *cmdRemove, *cmdRemoveAll;
    QPushButton *cmdHelp, *cmdBack, *cmdNext, *cmdCancel;

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setPage(int page);
    void step(int direction);
    void summarise();
    void updateMoveButtons();
    void finish();

    TKzwLayout *m_layout;
    QStackedWidget *m_pages;
    QWidget *m_strip;
};

/// "Edit Section": suppressed printing, whether a header has a footer, and a group header's
/// page break, page numbering, header repetition and group field.
class TfrmKzwEditSection : public TKzwScaledForm
{
    Q_OBJECT

public:
    explicit TfrmKzwEditSection(QWidget *AOwner = nullptr);

    /// Loads the options of the surface's slot.
    void LoadSection(TKzwLayout *layout, int slot);
    /// OK: asks before a footer is dropped; No keeps the box checked. Closes with OK.
    void OkClick();
    /// Writes the options back into the surface (after OK).
    void ApplySection(TKzwLayout *layout, int slot);

    QCheckBox *chkPrint, *chkFooter, *chkNewPage, *chkNewPageNo, *chkRepeatGroupHeader;
    QGroupBox *grpGroup;
    QComboBox *cmbValue;
    QPushButton *cmdOK, *cmdCancel, *cmdHelp;
    /// "Header has Footer" as it was when loaded.
    bool FooterAtStart = false;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TKzwLayout *m_layout = nullptr;
};
