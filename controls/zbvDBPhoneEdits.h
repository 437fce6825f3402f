#pragma once

// Data-aware edits for North American phone numbers and postal codes.

#include "controls/Dialer.h"
#include "controls/core/zbvPhoneRules.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Menus.h"

/// The phone edit bound to one text field holding "(###) ###-####", optionally led by "1 " and
/// followed by an extension. The area-code behaviour comes from the site options.
class TzbvDBPhoneMaskEdit : public TDBEdit
{
    Q_OBJECT

public:
    explicit TzbvDBPhoneMaskEdit(QWidget *parent = nullptr);

    TzbvAreaCodeMode AreaCodeMode() const { return FAreaCodeMode; }
    void SetAreaCodeMode(TzbvAreaCodeMode mode);
    QString DefaultAreaCode() const { return FDefaultAreaCode; }
    void SetDefaultAreaCode(const QString &code);
    bool UseExtension() const { return FUseExtension; }
    void SetUseExtension(bool use);
    bool DialingEnabled() const { return FDialingEnabled; }
    void SetDialingEnabled(bool enabled);
    bool AutoMaskEnabled() const { return FAutoMaskEnabled; }
    void SetAutoMaskEnabled(bool enabled) { FAutoMaskEnabled = enabled; }

    void Loaded();
    TDialer *Dialer() const { return FDialer; }
    TPopupMenu *DialMenu() const { return FPopupMenu; }
    /// Dials the field's current text.
    void Dial();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuildMask();

    int FExtLength = 0;
    TDialer *FDialer = nullptr;
    TPopupMenu *FPopupMenu = nullptr;
    TMenuItem *FDialItem = nullptr;
    bool FDialingEnabled = false;
    bool FUseExtension = false;
    QString FDefaultAreaCode;
    TzbvAreaCodeMode FAreaCodeMode = amManualRequired;
    QString FMask;
    bool FAutoMaskEnabled = true;
    bool fLoadEventCompleted = false;
};

/// The older phone edit: one number shown from up to four fields (area code, prefix, body and
/// extension) in the layout "aaa-ppp-bbbbxe...", with a formatted copy written to a fifth field.
/// An insert mask serves typing a new number, the edit mask changing a complete one.
class TzbvDBPhoneEdit : public TMaskEdit
{
    Q_OBJECT

public:
    explicit TzbvDBPhoneEdit(QWidget *parent = nullptr);
    ~TzbvDBPhoneEdit() override;

    TzbvAreaCodeMode AreaCodeMode() const { return FAreaCodeMode; }
    void SetAreaCodeMode(TzbvAreaCodeMode mode);
    QString DefaultAreaCode() const { return FDefaultAreaCode; }
    /// Keeps the first 3 characters.
    void SetDefaultAreaCode(const QString &code) { FDefaultAreaCode = code.left(3); }
    bool UseExtension() const { return FUseExtension; }
    void SetUseExtension(bool use);
    bool DialingEnabled() const { return FDialingEnabled; }
    void SetDialingEnabled(bool enabled);

    QString DataFieldAreaCode() const { return FDataLinkAreaCode.FieldName(); }
    void SetDataFieldAreaCode(const QString &name) { FDataLinkAreaCode.SetFieldName(name); }
    QString DataFieldPrefix() const { return FDataLinkPrefix.FieldName(); }
    void SetDataFieldPrefix(const QString &name) { FDataLinkPrefix.SetFieldName(name); }
    QString DataFieldBody() const { return FDataLinkBody.FieldName(); }
    void SetDataFieldBody(const QString &name) { FDataLinkBody.SetFieldName(name); }
    QString DataFieldExtension() const { return FDataLinkExtension.FieldName(); }
    void SetDataFieldExtension(const QString &name);
    QString DataFieldDisplay() const { return FDataFieldDisplay; }
    void SetDataFieldDisplay(const QString &name);
    /// The same stored name as DataFieldDisplay; setting it binds nothing.
    QString DataField() const { return FDataFieldDisplay; }
    void SetDataField(const QString &name) { FDataFieldDisplay = name; }
    ::TDataSource *DataSource() const { return FDataSource; }
    /// Feeds the four part links.
    void SetDataSource(::TDataSource *source);
    ::TDataSource *DisplayDataSource() const { return FDisplayDataSource; }
    void SetDisplayDataSource(::TDataSource *source);

    void Loaded();
    bool EditMaskActive() const { return m_editMaskActive; }
    QString InsertMask() const { return FInsertMask; }
    QString EditMaskText() const { return FEditMask; }
    /// The formatted number; kept only while a display field is bound.
    QString Display() const { return FDisplay; }
    /// Writes the parts of the text (and the display value) into their fields.
    void WriteData();
    TDialer *Dialer() const { return FDialer; }
    TPopupMenu *DialMenu() const { return FPopupMenu; }
    /// Dials the formatted number.
    void Dial();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void rebuildMasks();
    void rebuildHint();
    void useMask(bool editMask);
    void partChanged(TFieldDataLink &link, QString &part);
    int extensionDigits() const;

    QString FAreaCode;
    QString FPrefix;
    QString FBody;
    QString FExtension;
    QString FDisplay;
    TFieldDataLink FDataLinkAreaCode;
    TFieldDataLink FDataLinkPrefix;
    TFieldDataLink FDataLinkBody;
    TFieldDataLink FDataLinkExtension;
    TFieldDataLink FDataLinkDisplay;
    TzbvAreaCodeMode FAreaCodeMode = amManualRequired;
    bool FUseExtension = false;
    QString FDataFieldDisplay;
    QString FInsertMask;
    QString FEditMask;
    QPointer<::TDataSource> FDataSource;
    QString FDefaultAreaCode;
    bool FUpdating = false;
    QString FHint;
    bool m_hintTaken = false;
    bool FDialingEnabled = false;
    TDialer *FDialer = nullptr;
    TPopupMenu *FPopupMenu = nullptr;
    TMenuItem *FDialItem = nullptr;
    QPointer<::TDataSource> FDisplayDataSource;
    bool m_editMaskActive = true;
    bool m_loaded = false;
};

/// The postal edit: a ZIP code with its plus-four part in two fields, a Canadian postal code, or
/// either. It chains the dataset's BeforePost so typed text reaches the fields before the post.
class TzbvDBPostalEdit : public TMaskEdit
{
    Q_OBJECT

public:
    explicit TzbvDBPostalEdit(QWidget *parent = nullptr);
    ~TzbvDBPostalEdit() override;

    TzbvPostalCodeMode PostalCodeMode() const { return FPostalCodeMode; }
    void SetPostalCodeMode(TzbvPostalCodeMode mode);
    TzbvPlusFourMode PlusFourMode() const { return FPlusFourMode; }
    void SetPlusFourMode(TzbvPlusFourMode mode);
    ::TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(::TDataSource *source);
    QString DataFieldPostalCode() const { return FDataLinkPostalCode.FieldName(); }
    void SetDataFieldPostalCode(const QString &name) { FDataLinkPostalCode.SetFieldName(name); }
    QString DataFieldPlusFour() const { return FDataLinkPlusFour.FieldName(); }
    void SetDataFieldPlusFour(const QString &name) { FDataLinkPlusFour.SetFieldName(name); }

    /// Writes the parts of the text into the fields (on exit, key release and before a post).
    void WriteData();

    /// The chained handler of the dataset's BeforePost.
    TDataSetNotifyEvent InternalBeforePost;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void rebuildMask();
    void showData();
    void hookBeforePost();
    void unhookBeforePost();

    QString FPostalCode;
    QString FPlusFour;
    TFieldDataLink FDataLinkPostalCode;
    TFieldDataLink FDataLinkPlusFour;
    TzbvPostalCodeMode FPostalCodeMode = pmUSA;
    TzbvPlusFourMode FPlusFourMode = pfOptional;
    QPointer<::TDataSource> FDataSource;
    bool FUpdating = false;
    QPointer<TDataSet> m_hookedDataSet;
};
