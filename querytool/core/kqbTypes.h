#pragma once

#include "platform/core/Exception.h"
#include "platform/dataset/Field.h"

#include <QString>
#include <QStringList>

/// The query tool's exception: every message it raises begins "Error: ".
class EkqbError : public Exception
{
public:
    using Exception::Exception;
};

// The tool's enumerations. Their ordinal values and names are written into query, report and
// data-model files, so the order must never change.

enum TkqbDatabase {
    kqbUnknown,
    kqbAccess,
    kqbAdvantage,
    kqbAnywhere,
    kqbApollo,
    kqbBtrieve,
    kqbDB2,
    kqbDbase,
    kqbDBISAM,
    kqbFlashFiler,
    kqbInformix,
    kqbInterBase,
    kqbMSSQL,
    kqbParadox,
    kqbOracle,
    kqbSybase,
    kqbTurboDB,
    kqbXQuery
};

enum TkqbQuoteType { kqbQuoteNone, kqbQuoteSingle, kqbQuoteDouble, kqbQuoteBracket };

enum TkqbJoinMethod { kqbJoinFrom, kqbJoinWhere, kqbJoinMixed };

enum TkqbJoinOper { kqbJoinEqual, kqbJoinGT, kqbJoinGE, kqbJoinLT, kqbJoinLE, kqbJoinNotEqual };

enum TkqbJoinType { kqbJoinInner, kqbJoinLeft, kqbJoinRight };

enum TkqbFilterOper {
    kqbFilterEqual,
    kqbFilterBetween,
    kqbFilterGT,
    kqbFilterGE,
    kqbFilterLT,
    kqbFilterLE,
    kqbFilterStartingWith,
    kqbFilterContaining,
    kqbFilterNotEqual,
    kqbFilterNotBetween,
    kqbFilterLike,
    kqbFilterSimilarTo,
    kqbFilterNotStartingWith,
    kqbFilterNotContaining,
    kqbFilterNotLike,
    kqbFilterNotSimilarTo,
    kqbFilterCustom,
    kqbFilterDistinctFrom,
    kqbFilterNotDistinctFrom
};

enum TkqbShow {
    kqbShow,
    kqbShowGroup,
    kqbShowSum,
    kqbShowCount,
    kqbShowMin,
    kqbShowMax,
    kqbShowAverage,
    kqbHide,
    kqbHideGroup,
    kqbHideSum,
    kqbHideCount,
    kqbHideMin,
    kqbHideMax,
    kqbHideAverage,
    kqbShowList
};

enum TkqbSort { kqbSortNone, kqbSortAscending, kqbSortDescending };

enum TkqbQueryType {
    kqbSelect,
    kqbInsert,
    kqbUpdate,
    kqbDelete,
    kqbCreate,
    kqbTabulate,
    kqbScript
};

enum TkqbHelpMode { kqbHelpQuery, kqbHelpReport };

enum TkqbExportType {
    kqbExportUnknown,
    kqbExportAdvantage,
    kqbExportClipper,
    kqbExportComma,
    kqbExportExcel,
    kqbExportDbase,
    kqbExportDbisam,
    kqbExportDIF,
    kqbExportHTML,
    kqbExportParadox,
    kqbExportRichText,
    kqbExportZorvan,
    kqbExportSYLK,
    kqbExportTab,
    kqbExportText,
    kqbExportWord,
    kqbExportPDF
};

/// A criteria row of a filter, 1..20.
using TkqbFilterPosition = int;
inline constexpr int kqbFilterPositionMin = 1;
inline constexpr int kqbFilterPositionMax = 20;

/// Registers the tool's enumerations, the field types and the alignments with the object-text
/// layer, so their values are written and read by name. Safe to call more than once.
void RegisterKqbEnums();
