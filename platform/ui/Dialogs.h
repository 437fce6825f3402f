#pragma once

#include "platform/core/Component.h"
#include "platform/core/PromptService.h"

#include <QStringList>

class QPrinter;
class QWidget;

/// The prompt service the program installs: message boxes, input queries and file dialogs as
/// Qt dialogs, parented to the active window. Tests install ScriptedPromptService instead.
class WidgetPromptService : public PromptService
{
public:
    TModalResult messageDlg(const QString &caption, const QString &text, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) override;
    bool inputQuery(const QString &caption, const QString &prompt, QString &value,
                    bool password = false) override;
    QString chooseOpenFile(const QString &caption, const QString &directory,
                           const QString &filter) override;
    QStringList chooseOpenFiles(const QString &caption, const QString &directory,
                                const QString &filter) override;
    QString chooseSaveFile(const QString &caption, const QString &fileName,
                           const QString &filter) override;
    QString chooseDirectory(const QString &caption, const QString &directory) override;
};

/// The class library's filter "Text files|*.txt|All files|*.*" as Qt's
/// "Text files (*.txt);;All files (*)". A filter already in Qt's form comes back unchanged.
QString QtFilterOf(const QString &filter);

/// MessageDlg at a screen position; the position is left to the window system.
TModalResult MessageDlgPos(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                           int helpContext, int X, int Y);

/// The input box: the answer, or `defaultValue` when cancelled.
QString InputBox(const QString &caption, const QString &prompt, const QString &defaultValue);
/// Asks for a folder; false when cancelled.
bool SelectDirectory(const QString &caption, const QString &root, QString &directory);

enum TOpenOptionFlag {
    ofReadOnly = 0x1,
    ofOverwritePrompt = 0x2,
    ofHideReadOnly = 0x4,
    ofAllowMultiSelect = 0x200,
    ofPathMustExist = 0x800,
    ofFileMustExist = 0x1000,
};

/// The open-file dialog component, answered through the prompt service.
class TOpenDialog : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(int FilterIndex READ FilterIndex WRITE SetFilterIndex)
    Q_PROPERTY(QString DefaultExt READ DefaultExt WRITE SetDefaultExt)
    Q_PROPERTY(QString InitialDir READ InitialDir WRITE SetInitialDir)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(int Options READ Options WRITE SetOptions)

public:
    explicit TOpenDialog(QObject *AOwner = nullptr);

    /// Shows the dialog; true when the user chose a file (FileName, Files hold the choice).
    virtual bool Execute();

    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &name) { m_fileName = name; }
    QStringList Files() const { return m_files; }
    QString Filter() const { return m_filter; }
    void SetFilter(const QString &filter) { m_filter = filter; }
    int FilterIndex() const { return m_filterIndex; }
    void SetFilterIndex(int index) { m_filterIndex = index; }
    QString DefaultExt() const { return m_defaultExt; }
    void SetDefaultExt(const QString &ext) { m_defaultExt = ext; }
    QString InitialDir() const { return m_initialDir; }
    void SetInitialDir(const QString &dir) { m_initialDir = dir; }
    QString Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }
    int Options() const { return m_options; }
    void SetOptions(int options) { m_options = options; }

protected:
    /// FileName with DefaultExt added when it has no extension.
    QString withDefaultExt(const QString &fileName) const;

    QString m_fileName;
    QStringList m_files;
    QString m_filter;
    int m_filterIndex = 1;
    QString m_defaultExt;
    QString m_initialDir;
    QString m_title;
    int m_options = ofHideReadOnly;
};

/// The save-file dialog component, answered through the prompt service.
class TSaveDialog : public TOpenDialog
{
    Q_OBJECT

public:
    explicit TSaveDialog(QObject *AOwner = nullptr);
    bool Execute() override;
};

/// The print dialog: chooses the printer of Printer() and the pages.
class TPrintDialog : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(int Copies READ Copies WRITE SetCopies)
    Q_PROPERTY(int FromPage READ FromPage WRITE SetFromPage)
    Q_PROPERTY(int ToPage READ ToPage WRITE SetToPage)

public:
    explicit TPrintDialog(QObject *AOwner = nullptr);
    /// Shows Qt's print dialog for the program's printer; true when accepted.
    bool Execute();
    int Copies() const { return m_copies; }
    void SetCopies(int copies) { m_copies = copies; }
    int FromPage() const { return m_fromPage; }
    void SetFromPage(int page) { m_fromPage = page; }
    int ToPage() const { return m_toPage; }
    void SetToPage(int page) { m_toPage = page; }
    /// Offers "Current Page" beside all pages and a range.
    bool PrintCurrentPage() const { return m_currentPage; }
    void SetPrintCurrentPage(bool offer) { m_currentPage = offer; }

private:
    int m_copies = 1;
    int m_fromPage = 0;
    int m_toPage = 0;
    bool m_currentPage = false;
};

/// The printer set-up dialog: page set-up of the program's printer.
class TPrinterSetupDialog : public TComponent
{
    Q_OBJECT

public:
    explicit TPrinterSetupDialog(QObject *AOwner = nullptr);
    bool Execute();
};

/// A hook through which tests answer the print dialogs (which the prompt service does not
/// cover): when set, it is called in place of the Qt dialog and its result returned.
using PrintDialogHook = std::function<bool(QPrinter *printer)>;
void SetPrintDialogHook(PrintDialogHook hook);
