#pragma once

#include "members/CustzbvSearchMemberGeneric.h"

class TDBEdit;

/// "Search for Member": the member search a run-time question of the member kind opens, found
/// by the look-up dialog through its class name.
class TzbvZorvanMemberGenericSearchForm : public TTCustomzbvMemberGenericSearchForm
{
    Q_OBJECT

public:
    explicit TzbvZorvanMemberGenericSearchForm(QWidget *AOwner = nullptr);

    TDBEdit *SSNEdit;
    TDBEdit *LastNameEdit;
    TDBEdit *FirstNameEdit;
    TDBEdit *MIEdit;
    TDBEdit *SuffixEdit;

protected:
    void FormCreate() override;
    /// No search by a typed government ID here.
    QString GetEncryptedSSNValue(const QString &Value) override;
};

/// Registers the search form under its class name, by which the query tool's member question
/// opens it (safe to repeat).
void RegisterZorvanMemberSearchForm();
