#pragma once

// Text builders over one row of a member-like dataset (members, applicants, contacts, grievants):
// full names, names with ID and book, the member header, addresses and normalised postal codes.
// Fields are found by name ignoring case, so any dataset with the same field names can use them.

#include "framework/core/GenutilSql.h"

#include <QString>
#include <initializer_list>

class TDataSet;
class TField;

/// The parts of a member header, in the order of the enumeration (the header itself puts the ID
/// before the book).
enum TzbvHeaderType { htName, htBook, htID, htStatus, htType };

/// A set of header parts.
class TzbvHeaderTypes
{
public:
    TzbvHeaderTypes() = default;
    TzbvHeaderTypes(std::initializer_list<TzbvHeaderType> types)
    {
        for (TzbvHeaderType t : types)
            m_bits |= 1u << unsigned(t);
    }
    bool contains(TzbvHeaderType t) const { return m_bits & (1u << unsigned(t)); }

private:
    unsigned m_bits = 0;
};

namespace Genutil {

/// The field's value as text; empty when the dataset has no such field.
QString GetFieldValue(const TDataSet &Dataset, const QString &FieldName);

/// "Doe Jr, John Q"; with MixedCase the _Mixed copies of last name, suffix and first name.
QString GetFullName(const TDataSet &Dataset, bool MixedCase);

/// Writers of the calculated fields FullName, FullNameAndID, FullNameAndBook,
/// FullNameAndIDandBook and IDandBook; each does nothing when its field is absent.
void CalcFullMemberName(TDataSet &Dataset);
void CalcFullMemberNameandID(TDataSet &Dataset);
void CalcFullMemberNameandBook(TDataSet &Dataset);
void CalcFullMemberNameandIDandBook(TDataSet &Dataset);
void CalcMemberIDAndBook(TDataSet &Dataset);

QString GetID(const TDataSet &Dataset);
/// BOOK_NUMBER, or CARD_NUMBER when that is empty.
QString GetBook(const TDataSet &Dataset);
/// "(123-45-6789 / 4521)"; empty when both are empty.
QString GetIDAndBook(const TDataSet &Dataset);
QString GetFullNameandID(const TDataSet &Dataset);
QString GetFullNameandBook(const TDataSet &Dataset);
QString GetFullNameAndIDandBook(const TDataSet &Dataset);
QString GetStatus(const TDataSet &Dataset);
QString GetType(const TDataSet &Dataset);

/// Name, ID, book, status and type (those in the set, in this order) joined by " / ", empty
/// parts included.
QString GetHeaderValue(const TDataSet &Dataset, const TzbvHeaderTypes &HeaderTypes);
/// Writes GetHeaderValue into Field; nothing when Field is null.
void CalcHeaderField(const TDataSet &Dataset, const TzbvHeaderTypes &HeaderTypes, TField *Field);

/// FullAddress with carriage returns between the lines, or with " / " (the Field variant).
void CalcFullMemberAddress(TDataSet &Dataset);
void CalcFullMemberAddressField(TDataSet &Dataset);
/// One-line street and mailing address. A missing address field raises the dataset's
/// field-not-found error.
QString GetFullAddressStr(const TDataSet &Dataset);
QString GetFullMailingAddressStr(const TDataSet &Dataset);

/// "Last Jr., First  M" into its parts. Suffixes leave the last name only as whole words.
void SplitNames(const QString &FullName, QString &LastName, QString &FirstName, QString &MI);

/// A valid US ZIP (with a valid plus four) or Canadian postal code; empty otherwise.
QString FormatZipCode(const QString &ZipCode, const QString &Plus4);

/// True when the site option "State" is exactly a Canadian province or territory code.
bool AreTheyInCanada();
bool AreTheyInCanada(const QString &StateOption);

/// STATE.COUNTRY_CODE of the state, "UNKNOWN" when there is none.
QString GetCountryCode(const QString &StateCode, const QString &DatabaseName = MainDatabaseName);

/// "Port Authority Board" with word size 1 gives "P. A. B. ".
QString AbbreviateString(const QString &Text, int WordSize, int SingleWordSize);

} // namespace Genutil
