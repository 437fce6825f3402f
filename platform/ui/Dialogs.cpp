/*
 * Puts up the program's modal dialogs and hands the answers back as plain values. Questions, text
 * input and file choices go through the service returned by Prompts(), for which
 * WidgetPromptService supplies the Qt implementation. The print and page set-up dialogs do not use
 * that service: they work on the QPrinter behind Printer() and first look for a hook shared by
 * both. The file components read their own fields, ask, and store the choice only when the answer
 * is not empty, so a cancelled dialog leaves the previous FileName and Files in place.
 */
#include "platform/ui/Dialogs.h"

#include "platform/ui/Printers.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPushButton>

namespace {

// Hands out a reference to the one hook, so SetPrintDialogHook assigns through the same call that
// the print dialogs read with. Being a function-local static, it exists from first use and stays
// empty until one is set.
PrintDialogHook &printDialogHook()
{
    static PrintDialogHook hook;
    return hook;
}

// A modal dialog that is already open comes first, so a prompt raised from inside it belongs to it
// and not to a window it blocks. With no active window either, the result is nullptr and the
// prompt has no parent.
QWidget *dialogParent()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

} // namespace

// Builds the box from the flags in `buttons`, runs it modally and translates the clicked button
// back through a map from button to flag. `defaultButton` has an effect only when it is itself
// among `buttons`.
TModalResult WidgetPromptService::messageDlg(const QString &caption, const QString &text,
                                             TMsgDlgType type, TMsgDlgButtons buttons,
                                             TMsgDlgBtn defaultButton)
{
    QMessageBox box(dialogParent());
    box.setWindowTitle(caption);
    box.setText(text);
    switch (type) {
    case mtWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case mtError:
        box.setIcon(QMessageBox::Critical);
        break;
    case mtInformation:
        box.setIcon(QMessageBox::Information);
        break;
    case mtConfirmation:
        box.setIcon(QMessageBox::Question);
        break;
    case mtCustom:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    struct ButtonInfo
    {
        TMsgDlgBtn button;
        const char *caption;
        QMessageBox::ButtonRole role;
    };
    // Buttons are added in this order, whatever the flag values are. The role, not the position
    // here, tells Qt where the platform's button layout places each one. The ampersand marks the
    // shortcut letter.
    static const ButtonInfo order[] = {
        {mbYes, "&Yes", QMessageBox::YesRole},
        {mbNo, "&No", QMessageBox::NoRole},
        {mbOK, "OK", QMessageBox::AcceptRole},
        {mbCancel, "Cancel", QMessageBox::RejectRole},
        {mbAbort, "&Abort", QMessageBox::RejectRole},
        {mbRetry, "&Retry", QMessageBox::AcceptRole},
        {mbIgnore, "&Ignore", QMessageBox::AcceptRole},
        {mbAll, "&All", QMessageBox::YesRole},
        {mbNoToAll, "N&o to All", QMessageBox::NoRole},
        {mbYesToAll, "Yes to &All", QMessageBox::YesRole},
        {mbHelp, "&Help", QMessageBox::HelpRole},
        {mbClose, "&Close", QMessageBox::RejectRole},
    };
    // The keys are owned by `box`, so this map must not outlive it.
    QHash<QAbstractButton *, TMsgDlgBtn> made;
    QAbstractButton *escapeButton = nullptr;
    for (const ButtonInfo &info : order) {
        if (!buttons.testFlag(info.button))
            continue;
        QPushButton *button = box.addButton(QString::fromLatin1(info.caption), info.role);
        made.insert(button, info.button);
        if (info.button == defaultButton)
            box.setDefaultButton(button);
        // Picks the button that the Escape key stands for. Cancel takes the place of an earlier
        // choice, while No and Close count only if nothing has been chosen yet. With Yes, No and
        // Cancel, No is picked first and Cancel then replaces it; with No and Close, No stays.
        if (info.button == mbCancel ||
            (!escapeButton && (info.button == mbNo || info.button == mbClose)))
            escapeButton = button;
    }
    // With no known flag set, an OK button is added by hand, because a button that Qt supplied
    // itself would be absent from `made` and its click could not be translated.
    if (made.isEmpty())
        made.insert(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), mbOK);
    if (escapeButton)
        box.setEscapeButton(escapeButton);
    box.exec();
    const auto it = made.constFind(box.clickedButton());
    // Reached when the box ended without one of the mapped buttons. That counts as Cancel only if
    // the caller offered Cancel, otherwise as mrNone, so callers must be ready for mrNone.
    if (it == made.constEnd())
        return buttons.testFlag(mbCancel) ? mrCancel : mrNone;
    return ModalResultOf(it.value());
}

// `value` is both the text shown at first and the result. It is overwritten only on OK, and an
// empty text confirmed with OK is still a success.
bool WidgetPromptService::inputQuery(const QString &caption, const QString &prompt, QString &value,
                                     bool password)
{
    bool ok = false;
    const QString answer =
        QInputDialog::getText(dialogParent(), caption, prompt,
                              password ? QLineEdit::Password : QLineEdit::Normal, value, &ok);
    if (ok)
        value = answer;
    return ok;
}

// An empty string means cancelled. `filter` goes to Qt as it is, so callers convert a filter with
// bars through QtFilterOf first.
QString WidgetPromptService::chooseOpenFile(const QString &caption, const QString &directory,
                                            const QString &filter)
{
    return QFileDialog::getOpenFileName(dialogParent(), caption, directory, filter);
}

// An empty list means cancelled.
QStringList WidgetPromptService::chooseOpenFiles(const QString &caption, const QString &directory,
                                                 const QString &filter)
{
    return QFileDialog::getOpenFileNames(dialogParent(), caption, directory, filter);
}

// `fileName` sets both the starting folder and the proposed name. An empty result means cancelled.
QString WidgetPromptService::chooseSaveFile(const QString &caption, const QString &fileName,
                                            const QString &filter)
{
    return QFileDialog::getSaveFileName(dialogParent(), caption, fileName, filter);
}

QString WidgetPromptService::chooseDirectory(const QString &caption, const QString &directory)
{
    return QFileDialog::getExistingDirectory(dialogParent(), caption, directory);
}

// ---------------------------------------------------------------------------------------------

QString QtFilterOf(const QString &filter)
{
    // Text without a bar is taken to be in Qt's form already, or to be a bare pattern, and passes
    // through.
    if (filter.isEmpty() || !filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts are read in pairs of description and patterns. A last part without a partner is
    // dropped: "Text|*.txt|All" gives only "Text (*.txt)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        // Qt separates patterns with spaces, so "*.c;*.h" becomes "*.c *.h".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // As a wildcard, "*.*" demands a dot in the name and would leave out files without an
        // extension.
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        QString description = parts.at(i);
        // A description that already shows its patterns in brackets keeps only the text before.
        const int bracket = description.indexOf(QLatin1String(" ("));
        // Turns "Text files (*.txt)" into "Text files", as the patterns are added again below and
        // would otherwise show twice. A bracket at the very start is kept, so the description
        // cannot become empty here.
        if (bracket > 0 && description.endsWith(QLatin1Char(')')))
            description = description.left(bracket);
        // The two-argument arg() fills both places in one pass, so a "%2" inside a description is
        // not taken for a placeholder.
        entries.append(QStringLiteral("%1 (%2)").arg(description, patterns));
    }
    return entries.join(QStringLiteral(";;"));
}

TModalResult MessageDlgPos(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                           int helpContext, int X, int Y)
{
    Q_UNUSED(helpContext);
    Q_UNUSED(X);
    Q_UNUSED(Y);
    return MessageDlg(text, type, buttons);
}

// Cancelling and confirming the unchanged default give the same result; callers that must tell
// them apart need inputQuery.
QString InputBox(const QString &caption, const QString &prompt, const QString &defaultValue)
{
    QString value = defaultValue;
    if (!Prompts().inputQuery(caption, prompt, value, false))
        return defaultValue;
    return value;
}

// `directory` is the starting folder on entry and the choice on return, untouched when cancelled.
// `root` is only the starting point for an empty `directory`; it does not confine the choice.
bool SelectDirectory(const QString &caption, const QString &root, QString &directory)
{
    const QString chosen =
        Prompts().chooseDirectory(caption, directory.isEmpty() ? root : directory);
    if (chosen.isEmpty())
        return false;
    directory = chosen;
    return true;
}

// ---------------------------------------------------------------------------------------------

TOpenDialog::TOpenDialog(QObject *AOwner) : TComponent(AOwner) {}

// With the default "txt" or ".txt", "report" becomes "report.txt". A name with any suffix is left
// alone, so "report.v2" stays as it is.
QString TOpenDialog::withDefaultExt(const QString &fileName) const
{
    if (fileName.isEmpty() || m_defaultExt.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    QString ext = m_defaultExt;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    return fileName + QLatin1Char('.') + ext;
}

bool TOpenDialog::Execute()
{
    // Without an initial folder the dialog starts where the current file lies: "docs/a.txt" gives
    // "docs", and a bare name gives ".".
    const QString directory = m_initialDir.isEmpty() ? QFileInfo(m_fileName).path() : m_initialDir;
    const QString caption = m_title.isEmpty() ? QStringLiteral("Open") : m_title;
    if (m_options & ofAllowMultiSelect) {
        const QStringList files =
            Prompts().chooseOpenFiles(caption, directory, QtFilterOf(m_filter));
        if (files.isEmpty())
            return false;
        // FileName mirrors the first entry, so code that handles a single file also works after a
        // multiple choice.
        m_files = files;
        m_fileName = files.first();
        return true;
    }
    const QString file = Prompts().chooseOpenFile(caption, directory, QtFilterOf(m_filter));
    if (file.isEmpty())
        return false;
    m_fileName = withDefaultExt(file);
    m_files = QStringList{m_fileName};
    return true;
}

TSaveDialog::TSaveDialog(QObject *AOwner) : TOpenDialog(AOwner) {}

bool TSaveDialog::Execute()
{
    QString start = m_fileName;
    // A relative name is placed under the initial folder: "/data" and "a.txt" give "/data/a.txt",
    // and an empty name gives just the folder. An absolute name keeps its own path.
    if (!m_initialDir.isEmpty() && QFileInfo(start).isRelative())
        start = m_initialDir + QLatin1Char('/') + start;
    const QString caption = m_title.isEmpty() ? QStringLiteral("Save As") : m_title;
    const QString file = Prompts().chooseSaveFile(caption, start, QtFilterOf(m_filter));
    if (file.isEmpty())
        return false;
    m_fileName = withDefaultExt(file);
    m_files = QStringList{m_fileName};
    return true;
}

// ---------------------------------------------------------------------------------------------

void SetPrintDialogHook(PrintDialogHook hook)
{
    // Passing an empty hook brings the Qt dialogs back, since both Execute methods test it before
    // calling.
    printDialogHook() = std::move(hook);
}

TPrintDialog::TPrintDialog(QObject *AOwner) : TComponent(AOwner) {}

bool TPrintDialog::Execute()
{
    QPrinter *printer = Printer()->QtPrinter();
    // Set before the hook is looked up, so a hook finds the copy count on the printer too.
    printer->setCopyCount(m_copies);
    if (printDialogHook())
        return printDialogHook()(printer);
    QPrintDialog dialog(printer, dialogParent());
    // A range is preset only if it is a real one: 3 to 5 is passed on, while 0 to 0 (no range) and
    // 5 to 3 are not.
    if (m_fromPage > 0 && m_toPage >= m_fromPage)
        dialog.setFromTo(m_fromPage, m_toPage);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, m_currentPage);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The user's choices are read back from the printer, so the next Execute starts from them.
    // QPrinter reports page 0 when no range is set.
    m_copies = printer->copyCount();
    m_fromPage = printer->fromPage();
    m_toPage = printer->toPage();
    return true;
}

TPrinterSetupDialog::TPrinterSetupDialog(QObject *AOwner) : TComponent(AOwner) {}

// Uses the same hook as TPrintDialog and passes it only the printer, so a hook cannot tell from
// its argument which dialog asked. Accepted settings live in the shared printer; this component
// stores none.
bool TPrinterSetupDialog::Execute()
{
    QPrinter *printer = Printer()->QtPrinter();
    if (printDialogHook())
        return printDialogHook()(printer);
    QPageSetupDialog dialog(printer, dialogParent());
    return dialog.exec() == QDialog::Accepted;
}
