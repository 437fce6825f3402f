/*
 * Builds three windows and the call that runs the attachment list. The preview form passes message
 * HTML to a browser that refuses each resource it is asked for. The query dialog lists bare file
 * names and joins the chosen one to its folder again. The attachment dialog keeps its state in the
 * grid cells alone: SetFiles fills them, the buttons change them, and Files reads them back.
 * ManageListOfFiles runs that cycle around a modal show, so the caller's list changes only on OK.
 */
#include "output/HTMLPreview.h"

#include "platform/core/PromptService.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace htmlpreview_messages;

namespace {

// True only for an existing regular file: a blank text, a folder or a missing name fails. Both
// filling the grid and reading it go through this test, so they agree on what counts.
bool attachableFile(const QString &Text)
{
    const QString name = Text.trimmed();
    return !name.isEmpty() && QFileInfo(name).isFile();
}

TButton *previewButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new TButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->SetCaption(caption);
    return b;
}

} // namespace

TPreviewBrowser::TPreviewBrowser(QWidget *parent) : QTextBrowser(parent)
{
    // With link opening off, a click only raises the browser's signal and the shown message stays
    // in place.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
}

QVariant TPreviewBrowser::loadResource(int, const QUrl &name)
{
    // An invalid QVariant means that no data came. The base version, which would read the named
    // file, is not called. Names add up over successive LoadHTML calls, and one asked for twice is
    // listed twice.
    m_refused.append(name);
    return QVariant();
}

THTMLPreviewForm::THTMLPreviewForm(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(SPreviewCaption);
    SetPosition(poScreenCenter);
    WebBrowser1 = new TPreviewBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WebBrowser1);
    SetClientWidth(635);
    SetClientHeight(336);
}

void THTMLPreviewForm::LoadHTML(const QString &HTML)
{
    // The source is kept apart because QTextBrowser gives back its own rewritten markup, not the
    // text it was handed.
    m_html = HTML;
    WebBrowser1->setHtml(HTML);
}

TSelectQueryFileDlg::TSelectQueryFileDlg(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(SSelectQueryFile);
    SetPosition(poMainFormCenter);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    CancelBtn = previewButton(this, "CancelBtn", QStringLiteral("Cancel"));
    OKBtn = previewButton(this, "OKBtn", QStringLiteral("OK"));
    CancelBtn->OnClick = [this](TObject *) { SetModalResult(mrCancel); };
    OKBtn->OnClick = [this](TObject *) { SetModalResult(mrOk); };
    // Looks up OK's handler at the moment of the double-click, so a handler assigned to the button
    // later serves both ways of accepting.
    connect(FileListBox1, &QListWidget::itemDoubleClicked, this, [this] { OKBtn->OnClick(OKBtn); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FileListBox1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelBtn);
    buttons->addWidget(OKBtn);
    layout->addLayout(buttons);
    SetClientWidth(320);
    SetClientHeight(300);
}

void TSelectQueryFileDlg::SetDirectory(const QString &Folder)
{
    // The list holds names without a path, so FileName needs this folder: "dues.kqb" in
    // "C:/queries" becomes "C:/queries/dues.kqb".
    m_folder = Folder;
    FileListBox1->clear();
    FileListBox1->addItems(
        QDir(Folder).entryList({SQueryFileMask}, QDir::Files, QDir::Name | QDir::IgnoreCase));
    // Selecting the first row lets OK give a file without a click; in a folder with no match
    // nothing is selected and FileName is empty.
    if (FileListBox1->count() > 0)
        FileListBox1->setCurrentRow(0);
}

QString TSelectQueryFileDlg::FileName() const
{
    const QListWidgetItem *item = FileListBox1->currentItem();
    return item ? QDir(m_folder).filePath(item->text()) : QString();
}

TGetMeOneOrMOreFilesDlg::TGetMeOneOrMOreFilesDlg(QWidget *AOwner) : TScaledForm(AOwner)
{
    SetCaption(SSelectRemoveFiles);
    SetPosition(poMainFormCenter);
    AttachStringGrid = new QTableWidget(MaxFiles, 1, this);
    AttachStringGrid->setObjectName(QStringLiteral("AttachStringGrid"));
    // Row 0 of the grid is its fixed heading.
    AttachStringGrid->setHorizontalHeaderLabels({SFilesToBeAttached});
    AttachStringGrid->horizontalHeader()->setStretchLastSection(true);
    AttachStringGrid->verticalHeader()->hide();
    AttachStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells can't be typed into, so texts change only through the buttons, a double-click or
    // SetFiles.
    AttachStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A new QTableWidget has no items, and item() would return null. The other methods use the
    // cell without a check, so every row needs its item here.
    for (int row = 0; row < MaxFiles; ++row)
        AttachStringGrid->setItem(row, 0, new QTableWidgetItem);
    // Gives Remove and Change a row to work on from the start.
    AttachStringGrid->setCurrentCell(0, 0);
    connect(AttachStringGrid, &QTableWidget::cellDoubleClicked, this, [this] { ChangeClick(); });
    AddBtn = previewButton(this, "AddBtn", QStringLiteral("Add"));
    RemoveBtn = previewButton(this, "RemoveBtn", QStringLiteral("Remove"));
    ChangeBtn = previewButton(this, "ChangeBtn", QStringLiteral("Change"));
    CancelBtn = previewButton(this, "CancelBtn", QStringLiteral("Cancel"));
    OKBtn = previewButton(this, "OKBtn", QStringLiteral("OK"));
    AddBtn->OnClick = [this](TObject *) { AddClick(); };
    RemoveBtn->OnClick = [this](TObject *) { RemoveClick(); };
    ChangeBtn->OnClick = [this](TObject *) { ChangeClick(); };
    CancelBtn->OnClick = [this](TObject *) { SetModalResult(mrCancel); };
    OKBtn->OnClick = [this](TObject *) { SetModalResult(mrOk); };
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(AttachStringGrid);
    auto *buttons = new QHBoxLayout;
    for (TButton *b : {AddBtn, RemoveBtn, ChangeBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(CancelBtn);
    buttons->addWidget(OKBtn);
    layout->addLayout(buttons);
    SetClientWidth(560);
    SetClientHeight(340);
}

void TGetMeOneOrMOreFilesDlg::SetFiles(const QStringList &Files)
{
    // Counts accepted files, not entries read, so a skipped entry leaves no gap: of three names
    // with the second missing, the first and third land in rows 0 and 1.
    int row = 0;
    for (const QString &file : Files) {
        if (row >= MaxFiles)
            break;
        if (attachableFile(file))
            AttachStringGrid->item(row++, 0)->setText(file.trimmed());
    }
    // Clears the remaining rows, or names from an earlier, longer list would stay behind.
    for (; row < MaxFiles; ++row)
        AttachStringGrid->item(row, 0)->setText(QString());
}

// Tests the disk again, so a file deleted while the dialog was open drops out, and rows emptied in
// the middle close up in the result.
QStringList TGetMeOneOrMOreFilesDlg::Files() const
{
    QStringList files;
    for (int row = 0; row < MaxFiles; ++row) {
        const QString text = AttachStringGrid->item(row, 0)->text();
        if (attachableFile(text))
            files << text.trimmed();
    }
    return files;
}

// Starts in the program's own folder. Both callers take an empty answer as no choice and leave the
// grid alone.
QString TGetMeOneOrMOreFilesDlg::chooseFile()
{
    return Prompts().chooseOpenFile(SSelectFileToBeAttached, QCoreApplication::applicationDirPath(),
                                    QStringLiteral("*.*"));
}

void TGetMeOneOrMOreFilesDlg::AddClick()
{
    const QString file = chooseFile();
    if (file.isEmpty())
        return;
    // Takes the first gap, not the end: with rows 0 and 2 filled, the file goes into row 1. A file
    // already listed is not looked for.
    for (int row = 0; row < MaxFiles; ++row)
        if (AttachStringGrid->item(row, 0)->text().trimmed().isEmpty()) {
            AttachStringGrid->item(row, 0)->setText(file);
            return;
        }
}

// Rows below don't move up; the gap is what the next Add fills.
void TGetMeOneOrMOreFilesDlg::RemoveClick()
{
    const int row = AttachStringGrid->currentRow();
    if (row >= 0)
        AttachStringGrid->item(row, 0)->setText(QString());
}

// Works on an empty row too, so a double-click there fills that very row.
void TGetMeOneOrMOreFilesDlg::ChangeClick()
{
    const int row = AttachStringGrid->currentRow();
    if (row < 0)
        return;
    const QString file = chooseFile();
    if (!file.isEmpty())
        AttachStringGrid->item(row, 0)->setText(file);
}

bool ManageListOfFiles(QStringList &List, const QString &Caption)
{
    auto *dialog = TForm::Create<TGetMeOneOrMOreFilesDlg>(nullptr);
    th::FormGuard guard(dialog);
    dialog->SetCaption(Caption);
    dialog->SetFiles(List);
    if (dialog->ShowModal() != mrOk)
        return false;
    // Replaces the list with the grid's content, so names SetFiles left out are gone even when the
    // user edited nothing.
    List = dialog->Files();
    return true;
}
