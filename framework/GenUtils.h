#pragma once

// The general utility object: a form that is never shown, created once after the login, that
// holds the shared hint, dialogs, grid printer, delimited exporter and queries, and carries the
// methods many forms call. The global `GenUtils` points at it while it exists.

#include "data/core/zbvDefaults.h"
#include "framework/GenutilWidgets.h"
#include "platform/ui/Forms.h"

#include <QPointer>
#include <QTimer>

class QMetaObject;
class TCheckBox;
class TImageList;
class TPrintGrid;
class TQuery;
class TSaveDialog;
class TzbvCustomEdit;
class TzbvImportExportFiler;

namespace genutils_messages {
inline const QString SCaption = QStringLiteral("GenUtils");
inline const QString STextFileCaption = QStringLiteral("Edit Text File Name");
inline const QString STextFileQuestion = QStringLiteral("Text File Name:");
inline const QString SChooseTextFile = QStringLiteral("Choose Text File Name");
inline const QString STextFilter =
    QStringLiteral("Text Files (*.txt)|*.txt|CSV Files (*.csv)|*.csv|All Files (*.*)|*.*");
inline const QString SSaveTableCaption = QStringLiteral("Save table data to a file");
inline const QString STableFilter = QStringLiteral("All Files (*.*)|*.*");
/// "Export file "<file>" was created successfully."
QString ExportFileCreated(const QString &fileName);
} // namespace genutils_messages

enum TBalloonHintStyle { bhsStandard, bhsBalloon };

/// The shared hint that controls set up by SetupControlHints show instead of the plain tool tip.
/// A hint "title|description|image" shows its title above its description; it appears `Delay`
/// ms after the mouse enters the control and goes `HideAfter` ms later (0: when the mouse
/// leaves). A control uses it while its dynamic property "CustomHint" points at it.
class TBalloonHint : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(int Style READ StyleValue WRITE SetStyleValue)
    Q_PROPERTY(int Delay READ Delay WRITE SetDelay)
    Q_PROPERTY(int HideAfter READ HideAfter WRITE SetHideAfter)
    Q_PROPERTY(QObject *Images READ Images WRITE SetImages)

public:
    explicit TBalloonHint(QObject *AOwner = nullptr);

    TBalloonHintStyle Style() const { return m_style; }
    void SetStyle(TBalloonHintStyle style) { m_style = style; }
    int StyleValue() const { return m_style; }
    void SetStyleValue(int style) { m_style = TBalloonHintStyle(style); }
    int Delay() const { return m_delay; }
    void SetDelay(int ms) { m_delay = ms; }
    int HideAfter() const { return m_hideAfter; }
    void SetHideAfter(int ms) { m_hideAfter = ms; }
    QObject *Images() const { return m_images; }
    void SetImages(QObject *images) { m_images = images; }

    /// Makes the control show this hint (sets its "CustomHint").
    void Attach(QWidget *control);
    /// Gives the control its plain tool tip back.
    void Detach(QWidget *control);
    /// Whether the control shows this hint.
    bool IsAttached(const QWidget *control) const;
    /// The text shown for a control's hint.
    QString HintText(const QString &hint) const;
    /// Shows the control's hint at a global position now.
    void ShowHintFor(QWidget *control, const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TBalloonHintStyle m_style = bhsStandard;
    int m_delay = 1500;
    int m_hideAfter = 1500;
    QPointer<QObject> m_images;
    QTimer m_showTimer;
    QPointer<QWidget> m_pending;
};

/// The general utility object (caption "GenUtils"). Its components are named as the program's
/// forms expect; all of them stay hidden.
class TGenUtils : public TForm
{
    Q_OBJECT

public:
    explicit TGenUtils(QWidget *AOwner = nullptr);
    ~TGenUtils() override;

    // Published properties by name (true when the property exists and was read or set).
    bool PropertyAvailable(const QObject *Component, const QString &PropertyName) const;
    bool ChangeStringProperty(QObject *Component, const QString &PropertyName,
                              const QString &Value) const;
    bool ChangeOrdProperty(QObject *Component, const QString &PropertyName, int Value) const;
    bool GetStringProperty(const QObject *Component, const QString &PropertyName,
                           QString &Value) const;
    bool GetOrdProperty(const QObject *Component, const QString &PropertyName, int &Value) const;
    // Bits of a component's Tag.
    void SetTagBit(QObject *Component, int BitNumber) const;
    void ClearTagBit(QObject *Component, int BitNumber) const;
    bool IsTagBitSet(const QObject *Component, int BitNumber) const;
    int GetBitValue(int BitNumber) const;
    /// False when the component has no Tag property, else its class.
    bool GetComponentClass(const QObject *Component, const QMetaObject *&ClassType) const;
    /// False when the control has no Left property, else its class.
    bool GetControlClass(const QObject *Control, const QMetaObject *&ClassType) const;
    void ConformProperties(const QObject *Master, QObject *Slave,
                           const QString &PropertyName = QString()) const;

    /// Sets the shared hint's style, delay (1500 ms for 0) and hide time, then gives every
    /// control of the form the shared hint (htStandard, htBalloon) or its plain tool tip back
    /// (htDefault); with a styled type each non-empty hint becomes "|hint|image" (see
    /// StyledHintText).
    void SetupControlHints(TForm *Form, TzbvHintType HintType, TzbvHintImage HintImage, int Delay,
                           int HideAfter);
    QString GetHintImageStr(TzbvHintImage HintImage) const;
    void FancyEnabled(QWidget *Control, bool Enabled, bool DoReadOnly, TColor EnabledColor) const;
    TForm *GetMeAForm(const TFormClass &FormClass) const;
    TForm *GetMeAFormWithACaption(const TFormClass &FormClass, const QString &Caption) const;

    /// The contract check on `DatabaseName` through ValidContractQuery.
    bool IsValidContract(const QString &DatabaseName, const QString &EmployerCode,
                         const QString &ContractCode, bool ShowThisMessage, bool SkipBondStuff);

    /// Asks for a text file name (starting from the default) and whether to display it; Cancel
    /// raises the silent abort.
    QString GetTextFileName(const QString &DefaultFileName, bool &DisplayFile);
    /// The text file edit's button: chooses the file in TextSaveDialog.
    void TextFileEditButtonClick(TObject *Sender);

    /// The number dialog with the captions and choices given, the number limited to
    /// MinValue..MaxValue and starting at DefaultValue. OK gives the number (truncated), anything
    /// else -999.
    int GetMeANumber(const QString &FormCaption, const QString &LabelCaption,
                     const QString &SubsetRadioCaption, bool ShowAllRadio, bool ShowSubsetRadio,
                     bool ShowAllButton, int DefaultValue, int MaxValue, int MinValue);

    QDate GetLastWorkingDayOfMonth(const QDate &Date) const;

    // Folders, versions, hexadecimal text and the shell.
    QString GrabTempPath() const;
    QString GetWindowsSpecialFolders(int FolderID) const;
    QString GetUserApplicationFolder() const;
    QString GetUserMydocumentsFolder() const;
    QString GetFileVersion(const QString &FileName, int &Major, int &Minor, int &Release,
                           int &Build) const;
    int HexStrToInt(const QString &HexText) const;
    bool OpenOrPrintFile(const QString &FileName, const QString &Verb,
                         const QString &Parameters) const;

    /// Writes the dataset behind the control (a data grid) to a delimited file chosen in
    /// TableExportSaveDialog, starting in InitialDir, and tells where. Raises "This grid cannot
    /// be exported." without a dataset; Cancel ends quietly. Returns the file, or empty.
    QString ExportTable(QWidget *Control, const QString &InitialDir);

    TBalloonHint *BalloonHint;
    TImageList *HintImageList;
    TzbvCustomEdit *TextFileEdit;
    TCheckBox *DisplayCB;
    TSaveDialog *TextSaveDialog;
    TSaveDialog *TableExportSaveDialog;
    TPrintGrid *PrintGrid1;
    TzbvImportExportFiler *GridIEF;
    TQuery *ValidContractQuery;
    TQuery *MockSSNQuery;
    TQuery *CheckCountryQuery;

protected:
    void FormClose(TCloseAction &Action) override;
};

/// The utility object while it exists.
extern TGenUtils *GenUtils;

/// Installs what the widget-free utilities call of the widgets: the number dialog behind
/// GetMeANumber and the desktop notification (a tray message when the desktop has a tray).
/// The program calls it once at start-up.
void InstallGenUtilsServices();
/// The presenter InstallGenUtilsServices installs: a tray message, nothing without a tray.
void ShowTrayNotification(const QString &Name, const QString &Title, const QString &Message,
                          const QString &AppID);
