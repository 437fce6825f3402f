#pragma once

// The set-up windows of reminder types ("Reminder Setup", "Edit Reminder") and notice types
// ("Notice Types", "Edit Notice Type").

#include "framework/CustListChoiceEntry.h"
#include "framework/DetailEntry.h"

class TDBComboBox;
class TDBEdit;
class TDBMemo;
class TDataSource;
class TcsTabSheet;
class TzbvSQLDataSet;

/// The list of reminder types, ordered by code.
class TCustomReminderChoiceForm : public TListChoiceEntryForm
{
    Q_OBJECT
public:
    explicit TCustomReminderChoiceForm(QWidget *AOwner = nullptr);
    TzbvSQLDataSet *ViewDataSet;
    TzbvSQLDataSet *EditDataSet;
};

class TReminderChoiceForm : public TCustomReminderChoiceForm
{
    Q_OBJECT
public:
    using TCustomReminderChoiceForm::TCustomReminderChoiceForm;
};

/// One reminder type.
class TCustomReminderEditForm : public TDetailEntryForm
{
    Q_OBJECT
public:
    explicit TCustomReminderEditForm(QWidget *AOwner = nullptr);
    TDBEdit *CodeEdit;
    TDBComboBox *GroupCombo;
    TDBEdit *DescriptionEdit;
    TDBEdit *KeyFieldEdit;
    TDBEdit *DescriptionFieldEdit;
    TDBEdit *UserMatchFieldEdit;
    TDBComboBox *FormNameCombo;
    TDBEdit *SearchFieldsEdit;
    TDBComboBox *FormActionCombo;

protected:
    void FormShow(TObject *Sender) override;
};

class TReminderEditForm : public TCustomReminderEditForm
{
    Q_OBJECT
public:
    using TCustomReminderEditForm::TCustomReminderEditForm;
};

/// The list of notice types.
class TCustomNoticeChoiceForm : public TListChoiceEntryForm
{
    Q_OBJECT
public:
    explicit TCustomNoticeChoiceForm(QWidget *AOwner = nullptr);
    TzbvSQLDataSet *ViewDataSet;
    TzbvSQLDataSet *EditDataSet;
};

class TNoticeChoiceForm : public TCustomNoticeChoiceForm
{
    Q_OBJECT
public:
    using TCustomNoticeChoiceForm::TCustomNoticeChoiceForm;
};

/// One notice type, with the page of fields its type needs.
class TCustomNoticeEditForm : public TDetailEntryForm
{
    Q_OBJECT
public:
    explicit TCustomNoticeEditForm(QWidget *AOwner = nullptr);
    /// Shows the page of the current Type: E expression, L lookup, C contains, Q query.
    void TypeChange(TObject *Sender);
    /// The query group shows only while the query page is active.
    void PageChange(TObject *Sender);

    TDBEdit *CodeEdit;
    TDBEdit *DescriptionEdit;
    TDBComboBox *TypeCombo;
    TDBComboBox *NoticeGroupCombo;
    TDBMemo *MessageTextMemo;
    TDBComboBox *DisplayTypeCombo;
    TcsTabSheet *LookupSheet;
    TcsTabSheet *ExpressionSheet;
    TcsTabSheet *ContainsSheet;
    TcsTabSheet *QuerySheet;

protected:
    void FormShow(TObject *Sender) override;
};

class TNoticeEditForm : public TCustomNoticeEditForm
{
    Q_OBJECT
public:
    using TCustomNoticeEditForm::TCustomNoticeEditForm;
};

/// Registers the set-up windows by class name.
void InstallReminderSetupForms();
