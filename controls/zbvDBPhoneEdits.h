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
