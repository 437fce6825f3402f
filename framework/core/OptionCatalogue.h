#pragma once

// The options the program declares, kept as data: one row per option with everything the
// options component and the options forms need to make and show its item. The values are those
// in force on the concrete options form (a later layer's redeclaration replaces an earlier one).

#include "framework/core/zbvOptionsNoForm.h"

#include <QString>
#include <QStringList>
#include <span>

#include "framework/core/zbvOptionsRules.h"

/// One declared option. Texts are UTF-8 literals; an empty group means the option never has a
/// personal value; `PickList` holds its choices separated by '\n'.
struct TzbvOptionCatalogueEntry
{
    const char *Name;
    TzbvOptionDataType DataType;
    TzbvOptionType OptionType;
    const char *FactoryDefault;
    const char *Group;
    TzbvOptionValidationType ValidationType = ovtNone;
    bool Audit = true;
    bool Encrypted = false;
    const char *DisplayName = "";
    const char *ShortDescription = "";
    const char *PickList = "";
    TzbvOptionItemReadOnly WhenReadOnly = roDisabled;
    TzbvOptionShareType ShareType = ostShared;
    const char *Parent = "";
};

namespace options {

/// Every declared option, grouped as the options form groups them.
std::span<const TzbvOptionCatalogueEntry> OptionCatalogue();
/// The option groups (the registry sections of personal values), in catalogue order.
QStringList OptionCatalogueGroups();
/// The row of that option name (ignoring case), or nullptr.
const TzbvOptionCatalogueEntry *FindCatalogueEntry(const QString &name);
/// Whether the catalogue declares that option name (ignoring case).
bool IsCatalogued(const QString &name);
/// The validation type of the option, `ovtNone` for an unknown name.
TzbvOptionValidationType CatalogueValidationType(const QString &name);

/// Copies one row's declaration onto an item (not its value). An item class with a
/// `ValidationType` property (the options form's items) gets that too.
void ApplyCatalogueEntry(const TzbvOptionCatalogueEntry &entry, TzbvNoFormOptionItem &item);

/// Declares every catalogued option on `options`: sets `OptionGroups` first, then makes one
/// item per row, of `itemClass` (a TzbvNoFormOptionItem class; the plain item when null) owned
/// by `itemOwner` (the options component when null), and finally sets the parents. An item of
/// the same name that already exists is redeclared from its row instead of made again.
/// Returns the number of rows declared.
int CreateCatalogueOptions(TzbvNoFormOptions &options, const QMetaObject *itemClass = nullptr,
                           QObject *itemOwner = nullptr);

} // namespace options
