/*
 * Two dialogs that change the sections of a report layout. The wizard counts the occupied slots
 * when it is shown, gathers choices in its own widgets page by page, and adds sections to the
 * layout only once Finish is pressed. Pages that the check boxes make irrelevant are stepped over
 * in both directions. The editor handles one slot in three stages that must run in order: loading
 * copies the record into the widgets, OK settles whether an existing footer goes, and applying
 * writes the widgets back.
 */
#include "reportwriter/frmKzwSection.h"

#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "querytool/core/kqbBriskQuery.h"
#include "querytool/kqbCtrls.h"
#include "querytool/kqbUtilUI.h"
#include "reportwriter/kzwLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// These limits match the slot ranges counted in Prepare (12 to 16 for details, 2 to 11 for
// groups). The texts in setPage and the group error in NextClick spell the numbers out, so a new
// limit has to be changed there too.
constexpr int secMaxDetails = 5;
constexpr int secMaxGroups = 10;

void secErrorBox(const QString &text)
{
    MsgBox(text, mtError, TMsgDlgButtons(mbOK));
}

// The word brings its own leading space, since none is added here: 1 with " Group" gives "1
// Group", while 0 or 3 gives "0 Groups" or "3 Groups".
QString secPlural(int count, const QString &word)
{
    return QString::number(count) + word + (count == 1 ? QString() : QStringLiteral("s"));
}

QLabel *secWrapped(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QLabel *secHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 2);
    label->setFont(font);
    return label;
}

/// The strip at the left of the wizard: the page's title written upward.
class secCaptionStrip : public QWidget
{
public:
    // Keeps a pointer to the caption, not a copy, so the string must outlive every paint, and
    // whoever changes it has to call update() on the strip.
    secCaptionStrip(const QString *caption, QWidget *parent) : QWidget(parent), m_caption(caption)
    {
        setFixedWidth(40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 128));
        QFont font(QStringLiteral("Arial"), 16, QFont::Bold);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // After the move to the bottom edge and the quarter turn, x runs up the strip and y runs
        // to the right. The point (1, ascent) therefore puts the baseline one ascent to the right
        // of x = 8; in a strip 400 high the text starts at y = 397 and climbs.
        painter.translate(8, height() - 2);
        painter.rotate(-90);
        painter.drawText(QPoint(1, QFontMetrics(font).ascent()), *m_caption);
    }

private:
    const QString *m_caption;
};

/// One band of the sections diagram: a coloured block with its check box.
QCheckBox *secBand(QVBoxLayout *layout, const QString &caption, const QColor &color, int indent,
                   QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(indent, 1, 0, 1);
    auto *box = new QCheckBox(caption, row);
    box->setAutoFillBackground(true);
    box->setStyleSheet(QStringLiteral("QCheckBox { background: %1; color: white; padding: 2px; }"
                                      "QCheckBox:disabled { color: silver; }")
                           .arg(color.name()));
    rowLayout->addWidget(box);
    rowLayout->addStretch();
    layout->addWidget(row);
    return box;
}

} // namespace

// ---- The wizard ------------------------------------------------------------------------------

TfrmKzwAddSection::TfrmKzwAddSection(TKzwLayout *layout, QWidget *AOwner)
    : TKzwScaledForm(AOwner), m_layout(layout)
{
    setObjectName(QStringLiteral("frmKzwAddSection"));
    SetCaption(QStringLiteral("Sections Builder"));
    resize(560, 400);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    // IconCaption is a member of the form, so its address stays valid while the strip can paint.
    // The strip shows whatever setPage last stored there.
    m_strip = new secCaptionStrip(&IconCaption, this);
    outer->addWidget(m_strip);
    auto *right = new QVBoxLayout;
    outer->addLayout(right, 1);
    // The pages must be added in the order of the page enum, because setPage passes the enum value
    // straight to the stack as an index.
    m_pages = new QStackedWidget(this);
    right->addWidget(m_pages, 1);

    // Page 0: the sections.
    auto *sections = new QWidget(m_pages);
    auto *sectionsLayout = new QVBoxLayout(sections);
    sectionsLayout->addWidget(secHeading(QStringLiteral("Add Sections"), sections));
    sectionsLayout->addWidget(
        secWrapped(QStringLiteral("Reports are built from sections on a page.  "
                                  "Each section prints data in unique ways."),
                   sections));
    sectionsLayout->addWidget(secWrapped(
        QStringLiteral("Check one or more sections to add to the current report."), sections));
    sectionsLayout->addWidget(
        secWrapped(QStringLiteral("Gray sections are already active in the "
                                  "current report, and cannot be added again."),
                   sections));
    auto *diagram = new QVBoxLayout;
    diagram->setSpacing(0);
    sectionsLayout->addLayout(diagram);
    const QColor purple(128, 0, 128), teal(0, 128, 128), navy(0, 0, 128), maroon(128, 0, 0);
    // The indents of 0, 16, 32 and 48 show the nesting: each footer has the indent and colour of
    // its header, with the detail innermost.
    chkReportHeader = secBand(diagram, QStringLiteral("Report Header"), purple, 0, sections);
    chkPageHeader = secBand(diagram, QStringLiteral("Page Header"), teal, 16, sections);
    chkGroupHeader = secBand(diagram, QStringLiteral("Group Header"), navy, 32, sections);
    chkDetail = secBand(diagram, QStringLiteral("Detail Section"), maroon, 48, sections);
    chkGroupFooter = secBand(diagram, QStringLiteral("Group Footer"), navy, 32, sections);
    chkPageFooter = secBand(diagram, QStringLiteral("Page Footer"), teal, 16, sections);
    chkReportFooter = secBand(diagram, QStringLiteral("Report Footer"), purple, 0, sections);
    sectionsLayout->addStretch();
    m_pages->addWidget(sections);

    // Page 1: the number of details.
    auto *detail = new QWidget(m_pages);
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->addWidget(secHeading(QStringLiteral("Add Detail Sections"), detail));
    detailLayout->addWidget(secWrapped(QStringLiteral("Multiple detail sections are used to stack "
                                                      "variable length objects, such as memos and "
                                                      "vertical lines."),
                                       detail));
    lblDetailCount = secWrapped(QString(), detail);
    detailLayout->addWidget(lblDetailCount);
    auto *spinRow = new QHBoxLayout;
    spinRow->addWidget(
        new QLabel(QStringLiteral("Add the following number of detail sections:"), detail));
    spnDetail = new TkqbSpinEdit(detail);
    spnDetail->setObjectName(QStringLiteral("spnDetail"));
    spnDetail->SetMinValue(1);
    spnDetail->setFixedWidth(60);
    spinRow->addWidget(spnDetail);
    spinRow->addStretch();
    detailLayout->addLayout(spinRow);
    detailLayout->addStretch();
    m_pages->addWidget(detail);

    // Page 2: the fields to group on.
    auto *fields = new QWidget(m_pages);
    auto *fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->addWidget(secHeading(QStringLiteral("Select Fields to Group on"), fields));
    lblGroupCount = secWrapped(QString(), fields);
    fieldsLayout->addWidget(lblGroupCount);
    fieldsLayout->addWidget(
        secWrapped(QStringLiteral("Select fields below to add additional Groups."), fields));
    auto *lists = new QHBoxLayout;
    auto *srcColumn = new QVBoxLayout;
    srcColumn->addWidget(new QLabel(QStringLiteral("Available Fields"), fields));
    srcList = new QListWidget(fields);
    srcList->setObjectName(QStringLiteral("srcList"));
    srcList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    srcColumn->addWidget(srcList);
    lists->addLayout(srcColumn, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addStretch();
    // Adds each button to the column as it is created, so the order of the four calls below is the
    // order from top to bottom. The lambda captures locals by reference and is used only inside
    // the constructor.
    const auto moveButton = [&](const QString &caption) {
        auto *button = new QPushButton(caption, fields);
        button->setFixedWidth(32);
        buttons->addWidget(button);
        return button;
    };
    cmdAdd = moveButton(QStringLiteral(">"));
    cmdAddAll = moveButton(QStringLiteral(">>"));
    cmdRemove = moveButton(QStringLiteral("<"));
    cmdRemoveAll = moveButton(QStringLiteral("<<"));
    buttons->addStretch();
    lists->addLayout(buttons);
    auto *dstColumn = new QVBoxLayout;
    dstColumn->addWidget(new QLabel(QStringLiteral("Selected Fields"), fields));
    dstList = new QListWidget(fields);
    dstList->setObjectName(QStringLiteral("dstList"));
    dstList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dstColumn->addWidget(dstList);
    lists->addLayout(dstColumn, 1);
    fieldsLayout->addLayout(lists, 1);
    m_pages->addWidget(fields);
    connect(cmdAdd, &QPushButton::clicked, this, [this] { MoveSelected(true); });
    connect(cmdAddAll, &QPushButton::clicked, this, [this] { MoveAll(true); });
    connect(cmdRemove, &QPushButton::clicked, this, [this] { MoveSelected(false); });
    connect(cmdRemoveAll, &QPushButton::clicked, this, [this] { MoveAll(false); });

    // Page 3: the confirmation.
    auto *confirm = new QWidget(m_pages);
    auto *confirmLayout = new QVBoxLayout(confirm);
    confirmLayout->addWidget(secHeading(QStringLiteral("Confirm Choices"), confirm));
    lblSummary = secWrapped(QString(), confirm);
    confirmLayout->addWidget(lblSummary);
    // The labels are created empty and refilled by summarise each time the last page is entered.
    // The loop variable is a reference to the pointer so that the array itself is filled.
    for (QLabel *&line : lblMessages) {
        line = new QLabel(confirm);
        line->setIndent(20);
        confirmLayout->addWidget(line);
    }
    confirmLayout->addWidget(
        secWrapped(QStringLiteral("Press Finish to implement your requested changes."), confirm));
    confirmLayout->addWidget(
        secWrapped(QStringLiteral("Press Back to modify your requested changes."), confirm));
    confirmLayout->addWidget(
        secWrapped(QStringLiteral("Press Cancel to abort all requested changes."), confirm));
    confirmLayout->addStretch();
    m_pages->addWidget(confirm);

    auto *bar = new QHBoxLayout;
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdBack = new QPushButton(QStringLiteral("< &Back"), this);
    cmdNext = new QPushButton(QStringLiteral("&Next >"), this);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    bar->addWidget(cmdHelp);
    bar->addStretch();
    bar->addWidget(cmdBack);
    bar->addWidget(cmdNext);
    bar->addWidget(cmdCancel);
    right->addLayout(bar);
    connect(cmdNext, &QPushButton::clicked, this, [this] { NextClick(); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { BackClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] {
        if (m_layout)
            m_layout->RequestHelp(74);
    });
    SetPosition(poOwnerFormCenter);
}

// Every showing starts over through Prepare, so choices from an earlier run are not carried into
// the next one.
void TfrmKzwAddSection::FormShow()
{
    Prepare();
}

void TfrmKzwAddSection::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1 && m_layout) {
        m_layout->RequestHelp(74);
        return;
    }
    TKzwScaledForm::keyPressEvent(event);
}

// Reads the layout's slots, so the layout must not be null. The source list is not touched, but
// its count decides whether the add buttons are enabled at the end; it should be filled before
// this runs.
void TfrmKzwAddSection::Prepare()
{
    // The maximum is put back first because an earlier run may have narrowed it in NextClick to
    // the detail slots that were still free.
    spnDetail->SetMaxValue(secMaxDetails);
    spnDetail->SetValue(1);
    GroupCount = DetailCount = 0;
    // A slot counts as used when its Section is set. The ten slots 2 to 11 give the group count,
    // and the five slots 12 to 16 give the detail count.
    for (int slot = 2; slot <= 11; ++slot)
        GroupCount += m_layout->Sections[std::size_t(slot)].Section ? 1 : 0;
    for (int slot = 12; slot <= 16; ++slot)
        DetailCount += m_layout->Sections[std::size_t(slot)].Section ? 1 : 0;
    dstList->clear();
    const auto slotFree = [this](int slot) {
        return !m_layout->Sections[std::size_t(slot)].Section;
    };
    for (QCheckBox *box : {chkReportHeader, chkPageHeader, chkGroupHeader, chkDetail,
                           chkGroupFooter, chkPageFooter, chkReportFooter})
        box->setChecked(false);
    chkReportHeader->setEnabled(slotFree(0));
    chkReportFooter->setEnabled(slotFree(27));
    chkPageHeader->setEnabled(slotFree(1));
    chkPageFooter->setEnabled(slotFree(28));
    // The count covers exactly ten slots, so it cannot pass the limit and a test for inequality is
    // enough. The footer box follows the same count because the wizard adds group footers only
    // along with new group headers.
    chkGroupHeader->setEnabled(GroupCount != secMaxGroups);
    chkGroupFooter->setEnabled(GroupCount != secMaxGroups);
    chkDetail->setEnabled(DetailCount < secMaxDetails);
    setPage(pageSections);
    updateMoveButtons();
}

int TfrmKzwAddSection::PageIndex() const
{
    return m_pages->currentIndex();
}

// The single place where the page changes, which keeps the caption, the count texts, the summary
// and the Next button in step with it. The page must be 0 to 3, as it also indexes the titles.
void TfrmKzwAddSection::setPage(int page)
{
    m_pages->setCurrentIndex(page);
    static const char *const titles[] = {"Add Sections", "Add Detail", "Add Groups", "Finish"};
    IconCaption = QString::fromLatin1(titles[page]);
    if (page == pageDetail)
        lblDetailCount->setText(
            QStringLiteral("A report can have up to 5 Detail sections. The current report has ") +
            secPlural(DetailCount, QStringLiteral(" Detail section")) + u'.');
    else if (page == pageFields)
        lblGroupCount->setText(
            QStringLiteral("A report can have up to 10 Groups. The current report has ") +
            secPlural(GroupCount, QStringLiteral(" Group")) + u'.');
    else if (page == pageFinish)
        summarise();
    cmdNext->setText(page == pageFinish ? QStringLiteral("&Finish") : QStringLiteral("&Next >"));
    // The strip only holds a pointer to the caption and cannot notice the new text, so it has to
    // be told to repaint.
    m_strip->update();
}

// Moves one page forward (1) or back (-1), then passes over the detail and field pages whose boxes
// are not checked.
void TfrmKzwAddSection::step(int direction)
{
    const bool groups = chkGroupHeader->isChecked() || chkGroupFooter->isChecked();
    int page = PageIndex() + direction;
    const auto skipDetail = [&] {
        if (page == pageDetail && !chkDetail->isChecked())
            page += direction;
    };
    const auto skipFields = [&] {
        if (page == pageFields && !groups)
            page += direction;
    };
    // The skips run in the order in which the pages are met. With neither details nor groups
    // checked, going forward from page 0 gives 1, then 2, then 3; going back from 3 gives 2, then
    // 1, then 0. In the wrong order the first skip would test a page not yet reached, and the move
    // would stop on an unwanted page.
    if (direction > 0) {
        skipDetail();
        skipFields();
    } else {
        skipFields();
        skipDetail();
    }
    setPage(qBound(0, page, int(pageFinish)));
}

// Checks the current page before leaving it; a failed check shows a message and stays put. The
// detail page has no check of its own, as the spin edit's limits bound the number.
void TfrmKzwAddSection::NextClick()
{
    const int page = PageIndex();
    if (page == pageSections) {
        bool any = false;
        for (const QCheckBox *box : {chkReportHeader, chkPageHeader, chkGroupHeader, chkDetail,
                                     chkGroupFooter, chkPageFooter, chkReportFooter})
            any = any || box->isChecked();
        if (!any) {
            secErrorBox(QStringLiteral("Error: Check one or more sections before pressing Next."));
            return;
        }
        // finish adds group footers inside its loop over group headers, so a footer checked alone
        // would add nothing.
        if (chkGroupFooter->isChecked() && !chkGroupHeader->isChecked()) {
            secErrorBox(QStringLiteral("Error: Cannot add Group Footers without Group Headers."));
            return;
        }
        // Limits the spin edit to the free detail slots: with 3 details present the maximum
        // becomes 2. The box can only be checked while fewer than five exist, so the maximum is at
        // least 1.
        if (chkDetail->isChecked())
            spnDetail->SetMaxValue(secMaxDetails - DetailCount);
    } else if (page == pageFields && (chkGroupHeader->isChecked() || chkGroupFooter->isChecked())) {
        if (dstList->count() == 0) {
            secErrorBox(QStringLiteral("Error: Select one or more fields before pressing Next."));
            return;
        }
        // Each selected field becomes one new group. With 8 groups present, 2 fields make 10 and
        // pass, while 3 make 11 and are refused.
        if (dstList->count() + GroupCount > secMaxGroups) {
            secErrorBox(QStringLiteral("Error: Cannot exceed 10 Groups."));
            return;
        }
    } else if (page == pageFinish) {
        finish();
        return;
    }
    step(1);
}

void TfrmKzwAddSection::BackClick()
{
    if (PageIndex() == pageSections)
        return;
    step(-1);
}

// Moves the selected rows to the end of the other list, keeping their relative order. The order of
// the selected list matters, since finish adds the groups in that order.
void TfrmKzwAddSection::MoveSelected(bool toSelected)
{
    QListWidget *from = toSelected ? srcList : dstList;
    QListWidget *to = toSelected ? dstList : srcList;
    int first = -1;
    QStringList moved;
    // Runs from the bottom up so that removing a row does not shift the rows still to be visited.
    // Prepending restores the original order of the texts, and first ends as the topmost row
    // moved.
    for (int row = from->count() - 1; row >= 0; --row) {
        if (!from->item(row)->isSelected())
            continue;
        first = row;
        moved.prepend(from->item(row)->text());
        // takeItem hands ownership to the caller. Only the text travels to the other list, so the
        // item must be deleted here.
        delete from->takeItem(row);
    }
    to->addItems(moved);
    from->clearSelection();
    if (from->count() > 0) {
        // Selects the row that slid into the topmost gap, so repeated clicks walk down the list.
        // With B and C taken from A, B, C, D, first is 1 and D is selected; if only D was taken, 3
        // is cut to 2 and C is selected. If nothing was selected, row 0 is.
        const int row = first < 0 ? 0 : qMin(first, from->count() - 1);
        from->setCurrentRow(row);
        from->item(row)->setSelected(true);
    }
    from->setFocus();
    updateMoveButtons();
}

void TfrmKzwAddSection::MoveAll(bool toSelected)
{
    QListWidget *from = toSelected ? srcList : dstList;
    QListWidget *to = toSelected ? dstList : srcList;
    // Here the items themselves change lists: takeItem releases each one and addItem takes
    // ownership, so nothing is deleted. Taking row 0 each time keeps the order.
    while (from->count() > 0)
        to->addItem(from->takeItem(0));
    from->setFocus();
    updateMoveButtons();
}

// Enabling depends on whether a list has rows, not on whether any are selected. It must be called
// after every change to either list, because no list signal is connected to it.
void TfrmKzwAddSection::updateMoveButtons()
{
    cmdAdd->setEnabled(srcList->count() > 0);
    cmdAddAll->setEnabled(srcList->count() > 0);
    cmdRemove->setEnabled(dstList->count() > 0);
    cmdRemoveAll->setEnabled(dstList->count() > 0);
}

// Rebuilds the confirmation texts from the widgets. With report header and footer, 3 fields with
// group headers and footers, and 2 details, the total is 2 + 6 + 2 = 10 and three lines are
// produced.
void TfrmKzwAddSection::summarise()
{
    QStringList lines;
    int total = 0;
    // Joins a header and its footer into one line with " and ", counts each checked box once in
    // the total, and adds no line when neither is checked.
    const auto pair = [&](QCheckBox *header, QCheckBox *footer, const QString &head,
                          const QString &foot) {
        QString line;
        if (header->isChecked()) {
            line = head;
            ++total;
        }
        if (footer->isChecked()) {
            line += (line.isEmpty() ? QString() : QStringLiteral(" and ")) + foot;
            ++total;
        }
        if (!line.isEmpty())
            lines << line;
    };
    pair(chkReportHeader, chkReportFooter, QStringLiteral("1 Report Header"),
         QStringLiteral("1 Report Footer"));
    pair(chkPageHeader, chkPageFooter, QStringLiteral("1 Page Header"),
         QStringLiteral("1 Page Footer"));
    // Fields can remain in the list after the user goes back and clears the group boxes, so the
    // count is used only under those boxes.
    const int fields = dstList->count();
    QString groups;
    if (chkGroupHeader->isChecked()) {
        groups = secPlural(fields, QStringLiteral(" Group Header"));
        total += fields;
    }
    if (chkGroupFooter->isChecked()) {
        groups += (groups.isEmpty() ? QString() : QStringLiteral(" and ")) +
                  secPlural(fields, QStringLiteral(" Group Footer"));
        total += fields;
    }
    if (!groups.isEmpty())
        lines << groups;
    if (chkDetail->isChecked()) {
        const int details = int(spnDetail->GetValue());
        lines << secPlural(details, QStringLiteral(" Detail Section"));
        total += details;
    }
    lblSummary->setText(QStringLiteral("You have requested to add ") +
                        secPlural(total, QStringLiteral(" section")) +
                        QStringLiteral(", as follows:"));
    // At most four lines arise (report, page, groups, details), one for each label. Labels left
    // over are emptied, which clears text from an earlier visit and lets MessageLines skip them.
    for (std::size_t i = 0; i < lblMessages.size(); ++i)
        lblMessages[i]->setText(i < std::size_t(lines.size()) ? lines.at(qsizetype(i)) : QString());
}

QString TfrmKzwAddSection::SummaryText() const
{
    return lblSummary->text();
}

QStringList TfrmKzwAddSection::MessageLines() const
{
    QStringList lines;
    for (const QLabel *line : lblMessages) {
        if (!line->text().isEmpty())
            lines << line->text();
    }
    return lines;
}

void TfrmKzwAddSection::finish()
{
    // Refusals show their own boxes; the remaining additions still go ahead.
    if (chkReportHeader->isChecked())
        m_layout->AddSection(kzwReport, kzwHeader, CalcPixels(100), QString());
    if (chkReportFooter->isChecked())
        m_layout->AddSection(kzwReport, kzwFooter, CalcPixels(50), QString());
    if (chkPageHeader->isChecked())
        m_layout->AddSection(kzwPage, kzwHeader, CalcPixels(100), QString());
    if (chkPageFooter->isChecked())
        m_layout->AddSection(kzwPage, kzwFooter, CalcPixels(50), QString());
    if (chkGroupHeader->isChecked()) {
        // A footer is requested right after its header and with the same field, so the two belong
        // to one group value.
        for (int row = 0; row < dstList->count(); ++row) {
            const QString field = dstList->item(row)->text();
            m_layout->AddSection(kzwGroup, kzwHeader, CalcPixels(100), field);
            if (chkGroupFooter->isChecked())
                m_layout->AddSection(kzwGroup, kzwFooter, CalcPixels(50), field);
        }
    }
    if (chkDetail->isChecked()) {
        // Details are added with the header mode although they have no footer; LoadSection tests
        // the detail type separately for that reason.
        for (int i = 0; i < int(spnDetail->GetValue()); ++i)
            m_layout->AddSection(kzwDetail, kzwHeader, CalcPixels(100), QString());
    }
    // The dialog closes with OK even if the layout refused some of the additions.
    SetModalResult(mrOk);
}

// ---- The editor ------------------------------------------------------------------------------

TfrmKzwEditSection::TfrmKzwEditSection(QWidget *AOwner) : TKzwScaledForm(AOwner)
{
    setObjectName(QStringLiteral("frmKzwEditSection"));
    SetCaption(QStringLiteral("Edit Section"));
    auto *layout = new QVBoxLayout(this);
    auto *section = new QGroupBox(QStringLiteral("Customize Section"), this);
    auto *sectionLayout = new QVBoxLayout(section);
    chkPrint = new QCheckBox(QStringLiteral("Suppress Printing"), section);
    chkFooter = new QCheckBox(QStringLiteral("Header has Footer"), section);
    sectionLayout->addWidget(chkPrint);
    sectionLayout->addWidget(chkFooter);
    layout->addWidget(section);
    grpGroup = new QGroupBox(QStringLiteral("Customize Group"), this);
    auto *groupLayout = new QVBoxLayout(grpGroup);
    chkNewPage = new QCheckBox(QStringLiteral("Start new page on change"), grpGroup);
    chkNewPage->setToolTip(
        QStringLiteral("When group value changes, start new group on a new page."));
    chkNewPageNo = new QCheckBox(QStringLiteral("Start new page number"), grpGroup);
    chkNewPageNo->setToolTip(
        QStringLiteral("When group changes and starts a new page, start page numbers at 1."));
    chkRepeatGroupHeader =
        new QCheckBox(QStringLiteral("Repeat group header on continued pages"), grpGroup);
    chkRepeatGroupHeader->setToolTip(
        QStringLiteral("Check to repeat group header if group continues on multiple pages"));
    groupLayout->addWidget(chkNewPage);
    groupLayout->addWidget(chkNewPageNo);
    groupLayout->addWidget(chkRepeatGroupHeader);
    auto *valueRow = new QHBoxLayout;
    auto *valueLabel = new QLabel(QStringLiteral("Group &Value"), grpGroup);
    cmbValue = new QComboBox(grpGroup);
    cmbValue->setObjectName(QStringLiteral("cmbValue"));
    valueLabel->setBuddy(cmbValue);
    valueRow->addWidget(valueLabel);
    valueRow->addWidget(cmbValue, 1);
    groupLayout->addLayout(valueRow);
    layout->addWidget(grpGroup);
    auto *bar = new QHBoxLayout;
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    bar->addStretch();
    bar->addWidget(cmdOK);
    bar->addWidget(cmdCancel);
    bar->addWidget(cmdHelp);
    layout->addLayout(bar);
    // clicked fires for user actions but not for setChecked, so LoadSection has to set the state
    // of the page number box itself. Clearing the new page box also clears and disables the page
    // number box that depends on it.
    connect(chkNewPage, &QCheckBox::clicked, this, [this] {
        chkNewPageNo->setEnabled(chkNewPage->isChecked());
        if (!chkNewPage->isChecked())
            chkNewPageNo->setChecked(false);
    });
    connect(cmdOK, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] {
        if (m_layout)
            m_layout->RequestHelp(73);
    });
    SetPosition(poOwnerFormCenter);
}

void TfrmKzwEditSection::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1 && m_layout) {
        m_layout->RequestHelp(73);
        return;
    }
    TKzwScaledForm::keyPressEvent(event);
}

// Must run before OkClick and ApplySection, which rely on FooterAtStart and on which controls are
// hidden here. It also supplies the layout that the help handlers use; until then they do nothing.
void TfrmKzwEditSection::LoadSection(TKzwLayout *layout, int slot)
{
    m_layout = layout;
    const TKzwSectionRecord &record = layout->Sections[std::size_t(slot)];
    // The box says "Suppress", the record says "Print", so the value is inverted here and again in
    // ApplySection.
    chkPrint->setChecked(!record.PrintSection);
    const bool header = record.ModeCode == kzwHeader && record.TypeCode != kzwDetail;
    chkFooter->setVisible(header);
    const int opposite = GetSectionOpposite(slot);
    // Remembers whether the matching footer exists, so that later steps can tell a change from an
    // unchanged box. A negative opposite means there is no slot to look at and must be ruled out
    // before indexing.
    FooterAtStart =
        header && opposite >= 0 && layout->Sections[std::size_t(opposite)].Section != nullptr;
    chkFooter->setChecked(FooterAtStart);
    chkNewPage->setChecked(record.NewPage);
    chkNewPageNo->setChecked(record.NewPage && record.NewPageNo);
    chkNewPageNo->setEnabled(record.NewPage);
    chkRepeatGroupHeader->setChecked(record.RepeatGroupHeader);
    const bool group = record.TypeCode == kzwGroup && record.ModeCode == kzwHeader;
    grpGroup->setVisible(group);
    cmbValue->clear();
    if (group) {
        QStringList fields;
        layout->LoadFields(71, fields);
        cmbValue->addItems(fields);
        // Looks for the first field equal to the record's, ignoring case. If there is none the
        // index stays -1 and the combo shows no choice, which ApplySection takes as leaving the
        // field alone.
        int index = -1;
        for (int i = 0; i < fields.size() && index < 0; ++i) {
            if (CompareText(fields.at(i), record.GroupField) == 0)
                index = i;
        }
        cmbValue->setCurrentIndex(index);
    }
}

void TfrmKzwEditSection::OkClick()
{
    // Asks only when a footer that existed at loading has been unchecked. Any answer but Yes
    // checks the box again, and the dialog still closes with OK, so the other edits are kept.
    if (!chkFooter->isHidden() && FooterAtStart && !chkFooter->isChecked() &&
        MsgBox(QStringLiteral("Delete section footer and all its objects?"), mtConfirmation,
               TMsgDlgButtons(mbYes) | mbNo) != mrYes)
        chkFooter->setChecked(true);
    SetModalResult(mrOk);
}

// Expects the same layout and slot as the preceding LoadSection, since FooterAtStart describes
// that slot.
void TfrmKzwEditSection::ApplySection(TKzwLayout *layout, int slot)
{
    TKzwSectionRecord &record = layout->Sections[std::size_t(slot)];
    record.PrintSection = !chkPrint->isChecked();
    record.NewPage = chkNewPage->isChecked();
    record.NewPageNo = chkNewPageNo->isChecked();
    record.RepeatGroupHeader = chkRepeatGroupHeader->isChecked();
    const int opposite = GetSectionOpposite(slot);
    // isHidden reports the explicit setVisible from LoadSection. isVisible would not do, because
    // it is false for every control once the dialog itself has closed.
    if (!chkFooter->isHidden()) {
        // Acts only on a difference from the loaded state. A new footer gets the group field the
        // header still has at this point; the block below then changes both together if another
        // field was chosen.
        if (chkFooter->isChecked() && !FooterAtStart)
            layout->AddSection(record.TypeCode, kzwFooter, CalcPixels(50), record.GroupField);
        else if (!chkFooter->isChecked() && FooterAtStart)
            layout->DeleteSection(opposite, false);
    }
    if (!grpGroup->isHidden() && cmbValue->currentIndex() >= 0 &&
        CompareText(cmbValue->currentText(), record.GroupField) != 0) {
        record.GroupField = cmbValue->currentText();
        // Header and footer of a group must name the same field, so the change is copied to the
        // footer. The box is unchecked when the footer has just been deleted, which keeps its slot
        // untouched.
        if (chkFooter->isChecked() && opposite >= 0)
            layout->Sections[std::size_t(opposite)].GroupField = record.GroupField;
    }
    layout->ModifyReport();
}
