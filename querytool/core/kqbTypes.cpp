/*
 * Gives the object-text layer the names of the tool's enumerations, the alignments and the field
 * types, so that stored values can be written and read by name. Each list is positional: a name's
 * place must equal its value's ordinal, so a new value goes into the enum and its list at the same
 * place.
 */
#include "querytool/core/kqbTypes.h"

#include "querytool/core/ObjectText.h"

void RegisterKqbEnums()
{
    using querytool::ObjectTextEnums::Register;
    // Counted from 0, "kqbInterBase" stands at place 11, the ordinal of kqbInterBase.
    Register<TkqbDatabase>({"kqbUnknown", "kqbAccess", "kqbAdvantage", "kqbAnywhere", "kqbApollo",
                            "kqbBtrieve", "kqbDB2", "kqbDbase", "kqbDBISAM", "kqbFlashFiler",
                            "kqbInformix", "kqbInterBase", "kqbMSSQL", "kqbParadox", "kqbOracle",
                            "kqbSybase", "kqbTurboDB", "kqbXQuery"});
    Register<TkqbQuoteType>(
        {"kqbQuoteNone", "kqbQuoteSingle", "kqbQuoteDouble", "kqbQuoteBracket"});
    Register<TkqbJoinMethod>({"kqbJoinFrom", "kqbJoinWhere", "kqbJoinMixed"});
    Register<TkqbJoinOper>(
        {"kqbJoinEqual", "kqbJoinGT", "kqbJoinGE", "kqbJoinLT", "kqbJoinLE", "kqbJoinNotEqual"});
    Register<TkqbJoinType>({"kqbJoinInner", "kqbJoinLeft", "kqbJoinRight"});
    Register<TkqbFilterOper>(
        {"kqbFilterEqual", "kqbFilterBetween", "kqbFilterGT", "kqbFilterGE", "kqbFilterLT",
         "kqbFilterLE", "kqbFilterStartingWith", "kqbFilterContaining", "kqbFilterNotEqual",
         "kqbFilterNotBetween", "kqbFilterLike", "kqbFilterSimilarTo", "kqbFilterNotStartingWith",
         "kqbFilterNotContaining", "kqbFilterNotLike", "kqbFilterNotSimilarTo", "kqbFilterCustom",
         "kqbFilterDistinctFrom", "kqbFilterNotDistinctFrom"});
    // The shown list aggregate stands last, at 14, behind the hidden ones. GetShow and GetShowSQL
    // rely on this order as well.
    Register<TkqbShow>({"kqbShow", "kqbShowGroup", "kqbShowSum", "kqbShowCount", "kqbShowMin",
                        "kqbShowMax", "kqbShowAverage", "kqbHide", "kqbHideGroup", "kqbHideSum",
                        "kqbHideCount", "kqbHideMin", "kqbHideMax", "kqbHideAverage",
                        "kqbShowList"});
    Register<TkqbSort>({"kqbSortNone", "kqbSortAscending", "kqbSortDescending"});
    Register<TkqbQueryType>({"kqbSelect", "kqbInsert", "kqbUpdate", "kqbDelete", "kqbCreate",
                             "kqbTabulate", "kqbScript"});
    Register<TAlignment>({"taLeftJustify", "taRightJustify", "taCenter"});
    QStringList fieldTypes;
    // The names are asked for in ordinal order from 0, so this list follows the field type
    // enumeration without a second copy to maintain.
    for (int type = 0; type < FieldTypeCount; ++type)
        fieldTypes << FieldTypeName(TFieldType(type));
    Register<TFieldType>(fieldTypes);
}
