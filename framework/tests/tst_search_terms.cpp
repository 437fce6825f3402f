// How typed search fields and quick searches become search terms: the government-ID forms, the
// address and ZIP rules, the sort field, sound-alike substitution, extra terms; and how a field's
// match type is found and shown.

#include "framework/core/SearchTerms.h"

#include <QTest>

namespace {

// The prefix makes it visible in an expected term that a value passed through the encryption
// callback: 123-45-6789 comes out as ENC:123-45-6789.
const QString encryptedPrefix = QStringLiteral("ENC:");

QString encryptForTest(const QString &value)
{
    return encryptedPrefix + value;
}

} // namespace

// Qt Test runs each _data function first and then calls the matching test once per row. A new rule
// is therefore usually a new row, and its column types must match the types named in QFETCH.
class SearchTermsTest : public QObject
{
    Q_OBJECT

private slots:
    // The character after the field name in an expected term shows how the value is matched: +
    // comes from a beginning match, = from an exact one, | carries a pattern with % wildcards, and
    // ~ is the partial ID form.
    void terms_data()
    {
        QTest::addColumn<QStringList>("fields"); // "FIELD=value", in control order
        QTest::addColumn<int>("matchType");      // the dialog's type for every field
        QTest::addColumn<QStringList>("quick");  // quick-search texts
        QTest::addColumn<int>("ids");            // bit 0 encrypted, bit 1 partial anywhere
        QTest::addColumn<int>("sound");          // 0 none, 1 manual exact, 2 manual, 3 auto
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("callerOrderBy");
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<QString>("orderBy");

        const int begin = fmtBeginning;
        const QStringList none;
        // Covers the rows that need only typed fields. The defaults mean a plain ID and a
        // beginning match, and the lambda fixes the rest: no quick text, no sound search, no extra
        // terms and no caller's sort.
        auto row = [&](const char *name, const QStringList &fields, const QStringList &terms,
                       const QString &orderBy, int ids = 0, int matchType = fmtBeginning) {
            QTest::newRow(name) << fields << matchType << none << ids << 0 << none << QString()
                                << terms << orderBy;
        };
        row("full id", {"MEMBER_ID=123-45-6789"}, {"MEMBER_ID+123-45-6789"}, "MEMBER_ID");
        // The masked part is dropped and the rest becomes a suffix pattern, so %1234 finds any
        // stored ID that ends in 1234.
        row("id last four", {"MEMBER_ID=XXX-XX-1234"}, {"MEMBER_ID|%1234"}, "MEMBER_ID");
        row("id last four lower-case mask", {"MEMBER_ID=xxx-xx-1234"}, {"MEMBER_ID|%1234"},
            "MEMBER_ID");
        row("SSN field last four", {"SSN=XXX-XX-9876"}, {"SSN|%9876"}, "SSN");
        // GOV_NUMBER is passed with fmtSSN, and the mask is still understood. The match type can
        // thus bring in the ID handling, without the field being called MEMBER_ID or SSN.
        row("match type 4 last four", {"GOV_NUMBER=XXX-XX-5555"}, {"GOV_NUMBER|%5555"},
            "GOV_NUMBER", 0, fmtSSN);
        row("SIN last three", {"MEMBER_ID=XXX XXX 123"}, {"MEMBER_ID|%123"}, "MEMBER_ID");
        row("SIN last three dashed", {"MEMBER_ID=XXX-XXX-456"}, {"MEMBER_ID|%456"}, "MEMBER_ID");
        // The typed space survives in the pattern here, while the dashed form in the next row
        // loses its separator and goes to LAST4 as an exact match.
        row("XXX XX form", {"MEMBER_ID=XXX XX9 876"}, {"MEMBER_ID|%9 876"}, "MEMBER_ID");
        row("LAST4 form", {"MEMBER_ID=XXX-XX9-876"}, {"LAST4=9876"}, "MEMBER_ID");
        // Both halves of the term change: the field gets the E_ prefix and the value is encrypted.
        // The sort stays on the plain field name.
        row("encrypted full id", {"MEMBER_ID=123-45-6789"}, {"E_MEMBER_ID+ENC:123-45-6789"},
            "MEMBER_ID", 1);
        // Encryption is on, yet a masked ID still searches the plain field. The last four digits
        // are sought as a suffix, which the encrypted form of a whole ID would not provide.
        row("encrypted masked id", {"MEMBER_ID=XXX-XX-1234"}, {"MEMBER_ID|%1234"}, "MEMBER_ID", 1);
        // With the partial switch on, the field is qualified by its table. The next row sets both
        // bits (1 + 2 = 3), which moves the search to another table and leaves the digits
        // unencrypted.
        row("partial id plain", {"MEMBER_ID=4567"}, {"MEMBER.MEMBER_ID~4567"}, "MEMBER_ID", 2);
        row("partial id encrypted", {"MEMBER_ID=4567"}, {"MEMBER_GOV_ID.GOV_ID~4567"}, "MEMBER_ID",
            3);
        // The dialog asks for an exact match, but the fixed rule for addresses wins and puts % on
        // both sides. The ZIP row below likewise turns a containing match into a match from the
        // start.
        row("address anywhere", {"ADDRESS_1=MAIN ST"}, {"ADDRESS_1|%MAIN ST%"}, "ADDRESS_1", 0,
            fmtExact);
        row("zip from start", {"ZIP=981"}, {"ZIP|981%"}, "ZIP", 0, fmtContaining);
        row("exact name", {"LAST_NAME=O'BRIEN"}, {"LAST_NAME=O'BRIEN"}, "LAST_NAME", 0, fmtExact);
        // A lone field sorts by itself, as the rows above show. With two fields filled in, the
        // sort is dropped here because FIRST_NAME leads, and kept in the next row because
        // LAST_NAME does.
        row("first not LAST_NAME: no sort", {"FIRST_NAME=PAT", "LAST_NAME=SMITH"},
            {"FIRST_NAME+PAT", "LAST_NAME+SMITH"}, "");
        row("LAST_NAME first keeps sort", {"LAST_NAME=SMITH", "FIRST_NAME=PAT"},
            {"LAST_NAME+SMITH", "FIRST_NAME+PAT"}, "LAST_NAME");
        // An empty value adds no term, and without terms there is no sort field either.
        row("empty fields", {"LAST_NAME=", "FIRST_NAME="}, {}, "");

        // Fills only LAST_NAME and varies the sound mode. The expected sort is LAST_NAME in each
        // case, even when the term itself uses the metaphone field.
        auto sound = [&](const char *name, const QString &value, int mode,
                         const QStringList &terms) {
            QTest::newRow(name) << QStringList{"LAST_NAME=" + value} << begin << none << 0 << mode
                                << none << QString() << terms << "LAST_NAME";
        };
        sound("manual sound", "SMYTHE", 1, {"METAPHONE_LAST_NAME=SM0"});
        sound("manual sound not exact", "SMYTHE", 2, {"METAPHONE_LAST_NAME+SM0"});
        // Digits give an empty sound code, so the search falls back to the name as typed instead
        // of looking for an empty code.
        sound("manual sound without letters", "123", 1, {"LAST_NAME+123"});
        // In automatic mode the first pass keeps the typed name. The sound code comes in later
        // through SubstituteMetaphone, which automaticSoundPass exercises.
        sound("automatic sound waits", "SMYTHE", 3, {"LAST_NAME+SMYTHE"});

        const QStringList active{"INACTIVE_RECORD=F"};
        QTest::newRow("extra terms follow")
            << QStringList{"LAST_NAME=SMITH"} << begin << none << 0 << 0 << active << QString()
            << QStringList{"LAST_NAME+SMITH", "INACTIVE_RECORD=F"} << "LAST_NAME";
        // Extra terms only narrow a search. If they counted as criteria, an empty dialog would
        // search for every record with INACTIVE_RECORD=F.
        QTest::newRow("extra terms alone search nothing")
            << QStringList{"LAST_NAME="} << begin << none << 0 << 0 << active << QString()
            << QStringList{} << "";
        // The same two fields without a caller's sort give an empty sort field, so CITY can only
        // have come from the caller.
        QTest::newRow("caller's sort stays")
            << QStringList{"FIRST_NAME=PAT", "LAST_NAME=SMITH"} << begin << none << 0 << 0 << none
            << "CITY" << QStringList{"FIRST_NAME+PAT", "LAST_NAME+SMITH"} << "CITY";

        // Quick searches: MEMBER_ID with an ID mask, then LAST_NAME with none.
        auto quick = [&](const char *name, const QString &text, int ids, const QStringList &terms,
                         const QString &orderBy) {
            // FIRST_NAME is filled in on purpose: its absence from the expected terms proves that
            // a quick text replaces the typed fields.
            QTest::newRow(name) << QStringList{"FIRST_NAME=PAT"} << begin << QStringList{text}
                                << ids << 0 << none << QString() << terms << orderBy;
        };
        // Nine bare digits are fitted into ###-##-####, giving 123-45-6789, and a quick search
        // then matches exactly rather than from the beginning.
        quick("quick id filled in", "123456789", 0, {"MEMBER_ID=123-45-6789"}, "MEMBER_ID");
        quick("quick id encrypted", "123-45-6789", 1, {"E_MEMBER_ID=ENC:123-45-6789"}, "MEMBER_ID");
        // This text does not fit the ID mask of the first quick search, so the second one, which
        // has no mask, takes it.
        quick("quick name", "O'BRIEN", 0, {"LAST_NAME=O'BRIEN"}, "LAST_NAME");
        quick("quick empty uses fields", "", 0, {"FIRST_NAME+PAT"}, "FIRST_NAME");
    }

    void terms()
    {
        QFETCH(QStringList, fields);
        QFETCH(int, matchType);
        QFETCH(QStringList, quick);
        QFETCH(int, ids);
        QFETCH(int, sound);
        QFETCH(QStringList, extra);
        QFETCH(QString, callerOrderBy);

        TSearchRequest request;
        for (const QString &line : fields) {
            TSearchFieldInfo info;
            info.FieldName = line.section(u'=', 0, 0);
            // Everything after the first = is the value, so a value may itself contain that
            // character.
            info.SearchValue = line.section(u'=', 1);
            info.MatchType = TFieldMatchType(matchType);
            request.Ids.SearchPartialSSNAnywhere = ids & 2;
            // Must follow the assignment of MatchType, because the rules overwrite it for fields
            // such as ADDRESS_1 and ZIP. The partial ID switch is set beforehand for the same
            // reason: it is an input to the rules.
            ApplyFixedFieldRules(info, request.Ids.SearchPartialSSNAnywhere);
            request.Fields << info;
        }
        request.QuickTexts = quick;
        // The order matters: the masked entry comes before LAST_NAME, which has no mask to turn a
        // text away.
        request.QuickSearches = {{QStringLiteral("MEMBER_ID"), QStringLiteral("###-##-####")},
                                 {QStringLiteral("LAST_NAME"), QString()}};
        request.Ids.EncryptedSSN = ids & 1;
        request.Ids.SearchPartialSSNAnywhere = ids & 2;
        request.Ids.EncryptedValue = encryptForTest;
        request.NameDataField = QStringLiteral("LAST_NAME");
        request.MetaphoneDataField = QStringLiteral("METAPHONE_LAST_NAME");
        // Modes 1 and 2 are both manual and differ only in MetaphoneExact. Mode 3 sets the
        // automatic flag alone.
        request.MetaphoneManual = sound == 1 || sound == 2;
        request.MetaphoneExact = sound != 2;
        request.MetaphoneAuto = sound == 3;
        request.ExtraFieldValues = TStringList(extra);
        request.OrderBy.FieldName = callerOrderBy;

        const TSearchTerms result = BuildSearchTerms(request);
        QTEST(result.Terms, "terms");
        QTEST(result.OrderBy.FieldName, "orderBy");
    }

    void automaticSoundPass()
    {
        TSearchRequest request;
        request.Fields << TSearchFieldInfo{QStringLiteral("LAST_NAME"), fmtBeginning,
                                           QStringLiteral("SMITH"), true};
        request.ExtraFieldValues = TStringList(QStringList{QStringLiteral("INACTIVE_RECORD=F")});
        request.NameDataField = QStringLiteral("LAST_NAME");
        request.MetaphoneAuto = true;
        TSearchTerms terms = BuildSearchTerms(request);
        QVERIFY(!terms.SoundSearch);
        // The second pass rewrites the finished terms in place: LAST_NAME+SMITH becomes
        // METAPHONE_LAST_NAME=SM0, the extra term stays as it was, and SoundSearch turns true.
        QVERIFY(SubstituteMetaphone(terms, QStringLiteral("METAPHONE_LAST_NAME"), true));
        QCOMPARE(terms.Terms, QStringList({"METAPHONE_LAST_NAME=SM0", "INACTIVE_RECORD=F"}));
        QVERIFY(terms.SoundSearch);
        TSearchTerms noName;
        // Without a name term there is nothing to replace, and the false result tells the caller
        // so.
        QVERIFY(!SubstituteMetaphone(noName, QStringLiteral("METAPHONE_LAST_NAME"), true));
    }

    void matchTypes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("expected");
        QTest::newRow("own entry wins over exact list") << "last_name" << int(fmtLike);
        QTest::newRow("exact list") << "FIRST_NAME" << int(fmtExact);
        QTest::newRow("containing list") << "HOME_E_MAIL" << int(fmtContaining);
        // CITY is in the containing list, but with the value False, so being listed is not enough
        // and the default applies.
        QTest::newRow("list entry not True") << "CITY" << int(fmtStarting);
        QTest::newRow("default") << "MI" << int(fmtStarting);
    }

    void matchTypes()
    {
        QFETCH(QString, field);
        TMatchTypeLists lists;
        lists.DefaultMatchType = dmtStarting;
        // Field names are given in differing case throughout, because lookup, adding and removing
        // must all ignore case.
        SetMatchType(lists, QStringLiteral("Last_Name"), fmtLike);
        AddFieldFlag(lists.ExactSearchFieldList, QStringLiteral("last_name"));
        AddFieldFlag(lists.ExactSearchFieldList, QStringLiteral("first_name"));
        AddFieldFlag(lists.ExactSearchFieldList, QStringLiteral("FIRST_NAME"));
        AddFieldFlag(lists.ContainingSearchFieldList, QStringLiteral("HOME_E_MAIL"));
        lists.ContainingSearchFieldList.Add(QStringLiteral("CITY=False"));
        QCOMPARE(lists.ExactSearchFieldList.Count(), 2); // added only when absent
        QFETCH(int, expected);
        QCOMPARE(int(GetMatchType(lists, field)), expected);
        RemoveFieldFlag(lists.ExactSearchFieldList, QStringLiteral("First_Name"));
        // With its flag removed, FIRST_NAME falls back to the default type.
        QCOMPARE(GetMatchType(lists, QStringLiteral("FIRST_NAME")), fmtStarting);
    }

    void rowColors_data()
    {
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("inactive");
        QTest::addColumn<bool>("highlightOff");
        QTest::addColumn<int>("setBackground");
        QTest::addColumn<int>("background");
        QTest::addColumn<int>("font");
        QTest::newRow("plain row")
            << false << false << false << int(clNone) << int(clNone) << int(clBlack);
        QTest::newRow("current row")
            << true << false << false << int(clNone) << int(clHighlight) << int(clWhite);
        QTest::newRow("inactive default silver")
            << false << true << false << int(clNone) << int(clSilver) << int(clBlack);
        // For an inactive row that is also current, the inactive colour wins over the highlight
        // background, and the font becomes clHighlightText instead of clWhite.
        QTest::newRow("inactive current")
            << true << true << false << int(clYellow) << int(clYellow) << int(clHighlightText);
        // Switching the highlight off makes the inactive row look plain, even though a colour is
        // set.
        QTest::newRow("highlight off")
            << false << true << true << int(clYellow) << int(clNone) << int(clBlack);
    }

    void rowColors()
    {
        QFETCH(bool, current);
        QFETCH(bool, inactive);
        QFETCH(bool, highlightOff);
        QFETCH(int, setBackground);
        const TSearchRowColors colors =
            SearchRowColors(current, inactive, highlightOff, setBackground, clNone);
        QTEST(int(colors.Background), "background");
        QTEST(int(colors.Font), "font");
    }

    void texts_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hint keeps its start")
            << MatchTypeHint("Type the last name", "LAST_NAME", fmtExact)
            << "Type the last name. Search for matches with LAST_NAME -- Match exactly. ";
        // The old match text is cut off before the new one is added, so changing the type
        // repeatedly does not lengthen the hint.
        QTest::newRow("hint replaced, not repeated")
            << MatchTypeHint("Name. Search for matches with LAST_NAME -- Match exactly. ",
                             "LAST_NAME", fmtContaining)
            << "Name. Search for matches with LAST_NAME -- Match anywhere. ";
        QTest::newRow("title changeable")
            << MatchChoiceTitle("CITY", true) << "Match Type for Field CITY:";
        QTest::newRow("title fixed")
            << MatchChoiceTitle("ZIP", false) << "Match Type for Field ZIP (User cannot change)";
        QTest::newRow("none found") << SearchResultMessage(0, false, false) << "";
        QTest::newRow("several") << SearchResultMessage(3, false, false)
                                 << "More than one record matches criteria";
        QTest::newRow("several counted")
            << SearchResultMessage(7, true, false) << "7 Records match selection criteria";
        QTest::newRow("sound") << SearchResultMessage(1, false, true)
                               << "Sound Search in use. Records found: 1";
        QTest::newRow("member class") << SearchFormClassNameOf(sfMember) << "TzbvMemberSearchForm";
        QTest::newRow("generic class") << SearchFormClassNameOf(sfGeneric) << "";
    }

    void texts()
    {
        QFETCH(QString, actual);
        QTEST(actual, "expected");
    }
};

QTEST_GUILESS_MAIN(SearchTermsTest)
#include "tst_search_terms.moc"
