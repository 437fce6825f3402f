#pragma once

// This edition's code-table editor: its table tree and its two exceptions (the employer table
// opens with six columns; the note-type flags stay plain text).

#include "framework/CustLookupEntry.h"

class TLookupEntryForm : public TCustomLookupEntryForm
{
    Q_OBJECT
public:
    explicit TLookupEntryForm(QWidget *AOwner = nullptr);

    /// The tree of this edition: categories under "General".
    static std::vector<TTreeEntry> EditionTree();

protected:
    bool UseCheckBoxControls(const QString &TableName, const QString &FieldName) override;
    void SetLookupSDSSQL(const QString &TableName) override;
};

/// Registers the form class the main window's "&Lookup Tables" command opens.
void RegisterLookupEntryForm();
