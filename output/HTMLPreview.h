#pragma once

// Three small windows of the communication forms: the HTML preview of an e-mail message, the
// chooser of a stored query file, and the list of files to attach to an e-mail.

#include "framework/zbvScaledForm.h"
#include "platform/ui/Forms.h"

#include <QPointer>
#include <QStringList>
#include <QTextBrowser>

class QListWidget;
class QTableWidget;
class TButton;

namespace htmlpreview_messages {
inline const QString SPreviewCaption = QStringLiteral("HTMLPreviewForm");
inline const QString SSelectQueryFile = QStringLiteral("Select Query File");
inline const QString SQueryFileMask = QStringLiteral("*.kqb");
inline const QString SSelectRemoveFiles = QStringLiteral("Select / Remove Files");
inline const QString SFilesToBeAttached = QStringLiteral("Files to be attached:");
inline const QString SSelectFileToBeAttached = QStringLiteral("Select File to be attached");
} // namespace htmlpreview_messages

/// A browser for untrusted mail text: it shows HTML and runs nothing. Scripts are not run (the
/// widget has no script engine), links are not followed, and no resource is fetched: every
/// image or style sheet the message names is refused, so a message cannot call home.
class TPreviewBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    explicit TPreviewBrowser(QWidget *parent = nullptr);
    QVariant loadResource(int type, const QUrl &name) override;
    /// The resources the message asked for and did not get.
    const QList<QUrl> &RefusedResources() const { return m_refused; }

private:
    QList<QUrl> m_refused;
};

/// The HTML preview of a message, 635 by 336, centred on the screen.
class THTMLPreviewForm : public TForm
{
    Q_OBJECT

public:
    explicit THTMLPreviewForm(QWidget *AOwner = nullptr);
    /// Shows the HTML text; an empty text shows a blank page.
    void LoadHTML(const QString &HTML);
    QString HTML() const { return m_html; }

    TPreviewBrowser *WebBrowser1;

private:
    QString m_html;
};

/// The chooser of a query file in a folder; a double-click presses OK.
class TSelectQueryFileDlg : public TForm
{
    Q_OBJECT

public:
    explicit TSelectQueryFileDlg(QWidget *AOwner = nullptr);
    /// Lists the query files of the folder.
    void SetDirectory(const QString &Folder);
    QString Directory() const { return m_folder; }
    /// The selected file's full path (empty when none is selected).
    QString FileName() const;

    QListWidget *FileListBox1;
    TButton *CancelBtn;
    TButton *OKBtn;

private:
    QString m_folder;
};

/// The list of up to nine files to attach to an e-mail.
class TGetMeOneOrMOreFilesDlg : public TScaledForm
{
    Q_OBJECT

public:
    static constexpr int MaxFiles = 9;

    explicit TGetMeOneOrMOreFilesDlg(QWidget *AOwner = nullptr);
    /// Fills rows 1 to 9 with the entries that name existing files.
    void SetFiles(const QStringList &Files);
    /// The trimmed texts of rows 1 to 9 that name existing files, in row order.
    QStringList Files() const;
    /// The chosen file goes into the first empty row; with all rows full it is not kept.
    void AddClick();
    /// Empties the current row.
    void RemoveClick();
    /// The chosen file replaces the current row.
    void ChangeClick();

    QTableWidget *AttachStringGrid;
    TButton *AddBtn;
    TButton *RemoveBtn;
    TButton *ChangeBtn;
    TButton *CancelBtn;
    TButton *OKBtn;

private:
    QString chooseFile();
};

/// Lets the user edit the list of files; true (and the list replaced) when OK was pressed.
bool ManageListOfFiles(QStringList &List, const QString &Caption);
