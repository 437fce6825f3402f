// The option catalogue: the declared options, their groups and kinds, the items made from it,
// and that every option name the program reads is declared.

#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace options;

namespace {
// Turns plain literals into a QStringList so that the long expected lists stay readable. Order and
// duplicates are kept, which matters where a result is compared as a whole list.
QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *n : list)
        out << QString::fromUtf8(n);
    return out;
}

// Names the program only probes for ("when the option exists") and never declares; a probe of
// any other undeclared name is a mistake.
const QSet<QString> ProbedOnly = {
    QStringLiteral("EnableWebJobBidding"),
    QStringLiteral("UseWebReferral"),
    QStringLiteral("TallyhallMainDir"),
    QStringLiteral("WEBDBMAINTENANCE_BASE_URL"),
    QStringLiteral("WebDBMaintenanceDesktopAppVersion"),
    QStringLiteral("WebDBMaintenanceDatabaseVersion"),
    QStringLiteral("WebTwoPhasePasswordRecovery"),
    QStringLiteral("WebAuthCheckInterval"),
    QStringLiteral("WebAuthCheckMaxWait"),
    QStringLiteral("WebMailDomain"),
};
} // namespace

// Checks the static catalogue through OptionCatalogue() and its lookup functions, and the items
// that CreateCatalogueOptions makes from it. Tests that need items build a TzbvNoFormOptions of
// their own, so a default or group changed in one cannot reach another. The expected totals are
// tied together: a new option changes the 317 in several tests and one row of countsPerGroup_data.
class TestCatalogueOptions : public QObject
{
    Q_OBJECT

private slots:
    void countsPerGroup_data();
    void countsPerGroup();
    void namesAreUnique();
    void folderValidation();
    void onlyOneOptionIsUnaudited();
    void credentialsAreEncrypted();
    void declaredItems_data();
    void declaredItems();
    void declaringTwiceRedeclares();
    void databaseVersionIsInvariantText();
    void groupsComeFirst();
    void namesOfOtherPartsAreDeclared();
    void everyNameTheProgramReadsIsDeclared();
};

// One row per group, with the empty name for options that have none. The sixteen counts add up to
// 317, the total that namesAreUnique expects: 240 in the fifteen named groups and 77 without a
// group. An option moved between groups therefore changes two rows and leaves the total alone.
void TestCatalogueOptions::countsPerGroup_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("count");
    const QList<QPair<const char *, int>> counts = {
        {"Startup", 24}, {"FileLocations", 28}, {"Financial", 56}, {"Receipt", 12},
        {"Reports", 2},  {"DataEntry", 39},     {"Verify", 9},     {"ID", 36},
        {"Format", 3},   {"Forms", 3},          {"Grievance", 4},  {"Import", 1},
        {"System", 10},  {"Standard", 1},       {"PROGRAM", 12},   {"", 77},
    };
    // The empty group still needs a readable row name in the test output, so only the tag becomes
    // "no group"; the value compared stays empty.
    for (const auto &[group, count] : counts)
        QTest::newRow(*group ? group : "no group") << QString::fromUtf8(group) << count;
}

// Counts entries by exact group text, so a group misspelt in the catalogue, even by case, leaves
// its row one short.
void TestCatalogueOptions::countsPerGroup()
{
    QFETCH(QString, group);
    QFETCH(int, count);
    int found = 0;
    for (const TzbvOptionCatalogueEntry &e : OptionCatalogue())
        found += QString::fromUtf8(e.Group) == group ? 1 : 0;
    QCOMPARE(found, count);
}

void TestCatalogueOptions::namesAreUnique()
{
    QCOMPARE(int(OptionCatalogue().size()), 317);
    QSet<QString> seen;
    for (const TzbvOptionCatalogueEntry &e : OptionCatalogue()) {
        // Items are looked up without regard to case, so two names that differ only in case would
        // be one option to a reader; comparing the upper-case form catches such a pair.
        const QString key = QString::fromUtf8(e.Name).toUpper();
        QVERIFY2(!seen.contains(key), e.Name);
        seen.insert(key);
    }
    // The named groups only: options without a group do not add an empty entry to this list.
    QCOMPARE(OptionCatalogueGroups().size(), 15);
}

// Collects the options that carry each folder check and compares them with complete lists, so an
// option that gains or loses a check fails as well as one with the wrong kind.
void TestCatalogueOptions::folderValidation()
{
    // Both expected lists are written in sorted order, because the collected names are sorted
    // before the comparison and comparing lists depends on order.
    const QStringList folders =
        names({"AddedReportDirectory", "CustomReportDirectory", "ExportFormatDirectory",
               "ImportExportDirectory", "LabelDirectory", "LabelTemplateDirectory",
               "QueryDirectory", "ReportDataTemplateDirectory", "StandardReportDirectory"});
    const QStringList blankAllowed =
        names({"BackupFolderLocalName", "DocumentSearchDirectory", "DocumentStorageDirectory",
               "OnlineFormsUploadDirectory", "PhotoStorageDirectory",
               "SharePointDownloadDirectory"});
    QStringList gotFolders, gotBlank;
    for (const TzbvOptionCatalogueEntry &e : OptionCatalogue()) {
        // The last branch lets no third kind pass unseen: an entry with another validation type
        // ends the test at once.
        if (e.ValidationType == ovtFolder)
            gotFolders << QString::fromUtf8(e.Name);
        else if (e.ValidationType == ovtFolderAllowBlank)
            gotBlank << QString::fromUtf8(e.Name);
        else
            QCOMPARE(e.ValidationType, ovtNone);
    }
    gotFolders.sort();
    gotBlank.sort();
    QCOMPARE(gotFolders, folders);
    QCOMPARE(gotBlank, blankAllowed);
    // The lookup by name ignores case, and a name outside the catalogue answers ovtNone, the same
    // answer as for an option without a check.
    QCOMPARE(CatalogueValidationType(QStringLiteral("querydirectory")), ovtFolder);
    QCOMPARE(CatalogueValidationType(QStringLiteral("NoSuchOption")), ovtNone);
}

// Compares the whole list of entries with Audit off, so switching off auditing for a second option
// fails here until this test is changed as well.
void TestCatalogueOptions::onlyOneOptionIsUnaudited()
{
    QStringList unaudited;
    for (const TzbvOptionCatalogueEntry &e : OptionCatalogue())
        if (!e.Audit)
            unaudited << QString::fromUtf8(e.Name);
    QCOMPARE(unaudited, QStringList{QStringLiteral("TrackNonUnionContractors")});
}

// Pins which options carry the Encrypted flag. For its sample rows, declaredItems then checks that
// the item takes the flag over from its entry, so the two tests follow it from catalogue to item.
void TestCatalogueOptions::credentialsAreEncrypted()
{
    const QStringList secrets =
        names({"AutoEmailPassword", "ConstantContactDefaultAccessToken",
               "ConstantContactDefaultAPIKey", "EmailPassword", "EndiciaPassphrase",
               "ExternalEmailAccessToken", "ExternalEmailAPIKey", "GoogleAPIKey",
               "WebDBMaintenanceActivationKey", "WebDBMaintenanceApiKey"});
    QStringList encrypted;
    for (const TzbvOptionCatalogueEntry &e : OptionCatalogue())
        if (e.Encrypted)
            encrypted << QString::fromUtf8(e.Name);
    // Catalogue names are unique, so equal sizes together with every expected name found mean
    // equal sets. The order of the catalogue does not matter this way, and an additional encrypted
    // option fails on the size.
    QCOMPARE(encrypted.size(), secrets.size());
    for (const QString &name : secrets)
        QVERIFY2(encrypted.contains(name), qPrintable(name));
}

// A sample of options with different data types, override rules and groups, each with its factory
// default exactly as declared.
void TestCatalogueOptions::declaredItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("dataType");
    QTest::addColumn<int>("optionType");
    QTest::addColumn<QString>("factoryDefault");
    QTest::addColumn<QString>("group");

    // The name serves as row tag too, so one option can be run alone. QTest checks each value
    // against its column type, which is why the two enums are cast to int.
    auto row = [](const char *n, TzbvOptionDataType t, TzbvOptionType k, const char *d,
                  const char *g) {
        QTest::newRow(n) << QString::fromUtf8(n) << int(t) << int(k) << QString::fromUtf8(d)
                         << QString::fromUtf8(g);
    };
    row("FirstOpenPeriod", odtDate, otAdminOnly, "2/28/2001", "Financial");
    row("WorkingPeriod", odtDate, otPersonalOverrideOK, "3/31/2001", "Financial");
    row("PeriodTypeStr", odtString, otAdminOnly, "M", "Financial");
    row("WarnIfPeriodChanged", odtBoolean, otAdminCanAllowOverride, "True", "Financial");
    row("UserIsNonOwnedBatch", odtString, otZBVOnly, "False", "Financial");
    row("UserIsMultiple", odtBoolean, otZBVOnly, "False", "Financial");
    row("UserWantsBatchDateStart", odtDate, otPersonalOverrideOK, "12/30/1899", "DataEntry");
    row("TransactionDisplayLimit", odtInteger, otPersonalOverrideOK, "200", "Financial");
    // An empty default is a legal declaration too, here for a time and further down for two
    // booleans.
    row("AutoShutdownStartTime", odtTime, otAdminOnly, "", "Startup");
    row("ShowMemberName", odtBoolean, otPersonalOverrideOK, "True", "Startup");
    row("MaximumMemoryLoad", odtString, otPersonalOverrideOK, "90", "System");
    row("DebugMode", odtBoolean, otPersonalOverrideOK, "", "PROGRAM");
    row("EmailPort", odtInteger, otPersonalOverrideOK, "25", "ID");
    row("AutoEmailMethod", odtInteger, otAdminOnly, "4", "ID");
    row("UseCommunicationsServiceForPush", odtBoolean, otZBVOnly, "False", "");
    row("CardMask", odtString, otAdminOnly, "{&,;0}&######", "Format");
    row("InteractiveDivisionMode", odtString, otAdminCanAllowOverride, "0", "Verify");
    row("InteractiveAddressMode", odtInteger, otAdminCanAllowOverride, "0", "Verify");
    // Defaults are compared as text and with case, so this row holds capitals where other booleans
    // have True or False.
    row("WebDuesEnabled", odtBoolean, otPersonalOverrideOK, "FALSE", "Startup");
    row("DBVersion", odtString, otAdminOnly, "1.0", "System");
    row("LocalTelephone", odtString, otAdminOnly, "Local Telephone (Set in Options)", "ID");
    row("HelpFilename", odtString, otPersonalOverrideOK, "Yvqhelp.chm", "");
    row("WebUserEditorAdminAccess", odtString, otPersonalOverrideOK, "Member,Staff", "");
    row("BarCodeEnabled", odtBoolean, otAdminCanAllowOverride, "False", "PROGRAM");
    row("SSNAuditDataConversionRequired", odtBoolean, otAdminOnly, "True", "");
    row("WebDBMaintenanceEnabled", odtBoolean, otZBVOnly, "", "");
}

// Builds the whole set of items anew for each row, then checks one item against the row.
void TestCatalogueOptions::declaredItems()
{
    QFETCH(QString, name);
    QFETCH(int, dataType);
    QFETCH(int, optionType);
    QFETCH(QString, factoryDefault);
    QFETCH(QString, group);

    TzbvNoFormOptions options;
    options.setObjectName(QStringLiteral("Options"));
    // CreateCatalogueOptions returns the number of options it declared; the item count checked
    // next shows that each became an item of its own.
    QCOMPARE(CreateCatalogueOptions(options), 317);
    QCOMPARE(options.Items().size(), 317);
    // Looked up the way every reader does: by name, ignoring case.
    TzbvNoFormOptionItem *item = options.OptionByName(name.toLower());
    // Stops the row on a missing item before the pointer is used below.
    QVERIFY(item);
    QCOMPARE(item->objectName(), name);
    QCOMPARE(int(item->DataType()), dataType);
    QCOMPARE(int(item->OptionType()), optionType);
    QCOMPARE(item->FactoryDefault(), factoryDefault);
    QCOMPARE(item->Group(), group);
    // The expected flag comes from the catalogue entry instead of a data column, so this checks
    // the hand-over only; credentialsAreEncrypted pins the values.
    QCOMPARE(item->Encrypted(), FindCatalogueEntry(name)->Encrypted);
}

void TestCatalogueOptions::databaseVersionIsInvariantText()
{
    // The schema maintenance writes "1.48"; the options window checks what it shows against the
    // declared kind, and a whole number would call every stored version wrong.
    TzbvNoFormOptions options;
    options.setObjectName(QStringLiteral("Options"));
    CreateCatalogueOptions(options);
    TzbvNoFormOptionItem *item = options.OptionByName(QStringLiteral("DBVersion"));
    QVERIFY(item);
    QCOMPARE(item->DataType(), odtString);
    // An empty text from OptionValueProblem means no objection, so both stored versions must be
    // accepted as they stand.
    for (const QString &stored : {QStringLiteral("1.47"), QStringLiteral("1.48")})
        QCOMPARE(OptionValueProblem(*item, stored), QString());
}

// Declaring again updates the existing items in place: ZoomPercent is set to 125 by hand and is
// back at its declared 100 after the second call, in the same object. A pointer that a reader
// holds to an item therefore stays valid, and no item appears twice.
void TestCatalogueOptions::declaringTwiceRedeclares()
{
    TzbvNoFormOptions options;
    options.setObjectName(QStringLiteral("Options"));
    CreateCatalogueOptions(options);
    TzbvNoFormOptionItem *zoom = options.OptionByName(QStringLiteral("ZoomPercent"));
    zoom->SetFactoryDefault(QStringLiteral("125"));
    QCOMPARE(CreateCatalogueOptions(options), 317);
    QCOMPARE(options.Items().size(), 317);
    QCOMPARE(options.OptionByName(QStringLiteral("ZoomPercent")), zoom);
    QCOMPARE(zoom->FactoryDefault(), QStringLiteral("100"));

    // Only option item classes can be declared.
    TzbvNoFormOptions other;
    // TzbvNoFormOptions is the container's class and not an option item, so it is refused. The
    // empty item list checked next shows that a refused call leaves nothing behind.
    QVERIFY_THROWS_EXCEPTION(Exception,
                             CreateCatalogueOptions(other, &TzbvNoFormOptions::staticMetaObject));
    QCOMPARE(other.Items().size(), 0);
}

// Groups set before the catalogue is declared keep their place at the front, and the catalogue's
// fifteen follow in their own order, which makes sixteen here.
void TestCatalogueOptions::groupsComeFirst()
{
    TzbvNoFormOptions options;
    options.setObjectName(QStringLiteral("Options"));
    options.SetOptionGroups({QStringLiteral("Dispatch")});
    CreateCatalogueOptions(options);
    QStringList expected{QStringLiteral("Dispatch")};
    expected += OptionCatalogueGroups();
    QCOMPARE(options.OptionGroups(), expected);
    // Groups keep the list's spelling; a group the list lacks is refused.
    TzbvNoFormOptionItem *item = options.OptionByName(QStringLiteral("WorkingPeriod"));
    item->SetGroup(QStringLiteral("financial"));
    // SetGroup finds the group without regard to case but stores the list's spelling, so
    // "financial" becomes "Financial" and exact comparisons of group names keep working.
    QCOMPARE(item->Group(), QStringLiteral("Financial"));
    QVERIFY_THROWS_EXCEPTION(Exception, item->SetGroup(QStringLiteral("Nowhere")));
}

// Complements the source scan below, which sees only literal names passed to a reader function.
// The names here are written out by hand, so renaming an option in the catalogue fails until these
// lists follow.
void TestCatalogueOptions::namesOfOtherPartsAreDeclared()
{
    // Options the options form shows but nothing reads by name, and options the option model,
    // the options form and the main window read: all spelt as declared.
    const QStringList unread = names({"Address1",
                                      "AddressSourceRequired",
                                      "AllowCardNumberEdit",
                                      "AllowColorScanning",
                                      "AllowIONSF",
                                      "AllowShortBalances",
                                      "AlwaysUpdateUserOnTransaction",
                                      "AnyPayAddsAmountReceived",
                                      "AutoCreateBatch",
                                      "AutoPayAmtReceived",
                                      "AutoSigFileName",
                                      "BackupsToKeep",
                                      "BasicDuesChargeCode",
                                      "ChargeToEndOfPeriod",
                                      "CheckForSkipReceiptPrinting",
                                      "CheckOffPaymentSource",
                                      "CombineIODuesItems",
                                      "CombineLocalDuesItems",
                                      "ConvenienceFeeChargeCode",
                                      "ConvenienceFeePaymentTypeCode",
                                      "DeathBenefitCount",
                                      "DeathBenefitFeeChargeCode",
                                      "DeathBenefitPrintStyle",
                                      "DefaultContactPosition",
                                      "DefaultNewMemberType",
                                      "DefaultOfficeType",
                                      "DefaultPaymentSource",
                                      "DefaultPaymentType",
                                      "DefaultStateCode",
                                      "DoConvenienceFee",
                                      "EnableEmlEditor",
                                      "EnableMemberListBuilder",
                                      "EnableSMS",
                                      "ExtraNightlyMaintenance",
                                      "FirstReportPeriodWithJobClassData",
                                      "ForceJournalBeforeClose",
                                      "ForceJournalBeforeReceipts",
                                      "ImplementWorkingFeeByHours",
                                      "IssueCardNumbersonPreInit",
                                      "JournalActivityCodeField",
                                      "JournalSortMemberTypeBatchID",
                                      "LastEmployerPaymentCreationDate",
                                      "LastEmployerPaymentFilePath",
                                      "LastImportedFileType",
                                      "LastPerCapitaFilePath",
                                      "LoadFormPosAndSize",
                                      "LocalTelephone",
                                      "MadExceptEnabled",
                                      "MailUseOpenSSL",
                                      "MergeDocTemplateDirectory",
                                      "NoteSecurity",
                                      "OldStyleReceipts",
                                      "Option1",
                                      "OptionalFieldName",
                                      "PaymentCommentsPersist",
                                      "Plus4",
                                      "PostINCutoffTime",
                                      "PreventDocumentDeleteOrChange",
                                      "PrintCashIfNotCheck",
                                      "PrintCheckOrCash",
                                      "PrintClassWPTD",
                                      "PrintOptionalField",
                                      "PrintYearonReceiptBasicMonthArray",
                                      "ProcessDataStorage",
                                      "ReceiptClassField",
                                      "ReceiptGeneratorCode",
                                      "ReportAllJobClassDataPeriod",
                                      "ReverseSignOnReceiptBalances",
                                      "SetPaidThruToHighestPaidThru",
                                      "ShowDisabledActivities",
                                      "StewardAreaMask",
                                      "StewardGeneratorCode",
                                      "TrackNonUnionContractors",
                                      "UseBatchCheckAmountOnCashJournal",
                                      "UseObjectAccessSecurity",
                                      "UseRequestIDGenerator",
                                      "VerifyPayAll",
                                      "ViewNonContractEmployers",
                                      "WebDBMaintenanceActivationKey",
                                      "WebEmployerAccountType",
                                      "WebPasswordEncryptionRequired",
                                      "WebPasswordEncryptionValidated",
                                      "WebUserPasswordMask",
                                      "WorkingDuesChargeCode",
                                      "WorkingDuesPercentage",
                                      "ZoomSave"});
    // Guards the list itself: a line lost while editing it would otherwise just check less.
    QCOMPARE(unread.size(), 86);
    const QStringList read = names({"FirstOpenPeriod",
                                    "LastOpenPeriod",
                                    "DefaultPeriod",
                                    "WorkingPeriod",
                                    "PeriodTypeStr",
                                    "AllowMultiplePeriods",
                                    "AllowNondefaultPeriod",
                                    "UserIsMultiple",
                                    "UserIsNonDefault",
                                    "UserIsClosedBatch",
                                    "UserIsNonOwnedBatch",
                                    "UserIsClosedPeriodBatch",
                                    "CurrentPeriodIsDefault",
                                    "WarnIfNotDefault",
                                    "WarnIfPeriodChanged",
                                    "WarnIfNotCurrent",
                                    "UserWantsOthersBatches",
                                    "UserWantsClosedBatches",
                                    "UserWantsBatchPeriod",
                                    "UserWantsBatchDates",
                                    "UserWantsBatchDateStart",
                                    "UserWantsBatchDateEnd",
                                    "AutoShutdownMinutes",
                                    "ZoomPercent",
                                    "ZoomSetByUser",
                                    "ZoomMode",
                                    "ImageMode",
                                    "VisualStyleName",
                                    "ShowMaximized",
                                    "MinimumResources",
                                    "AreaCodeMode",
                                    "DefaultAreaCode",
                                    "DialingEnabled",
                                    "PostalCodeMode",
                                    "PlusFourMode",
                                    "InteractiveAddressEnabled",
                                    "InteractiveAddressMode",
                                    "InteractiveDivisionEnabled",
                                    "InteractiveDivisionMode",
                                    "VerifyWithGoogleAPI",
                                    "GoogleAPIKey",
                                    "EndiciaPassphrase",
                                    "UseCommunicationsService",
                                    "HelpType",
                                    "HelpFilename",
                                    "HelpVersion",
                                    "HelpWebServer",
                                    "HelpFileDirectory",
                                    "DBVersion",
                                    "LocalNumber",
                                    "EncryptedSSN",
                                    "UseCountyLookupFromZip",
                                    "UseMicrosoftPrintToPDF",
                                    "WebDuesEnabled",
                                    "EnableExternalEmailMgmt",
                                    "AddedReportDirectory",
                                    "StandardReportDirectory",
                                    "CustomReportDirectory",
                                    "ImportExportDirectory",
                                    "LabelDirectory",
                                    "LabelTemplateDirectory",
                                    "QueryDirectory",
                                    "ReportDataTemplateDirectory",
                                    "DocumentStorageDirectory",
                                    "DocumentSearchDirectory",
                                    "PhotoStorageDirectory",
                                    "SharePointDownloadDirectory",
                                    "BackupFolderLocalName",
                                    "ExportFormatDirectory",
                                    "TrackDatabaseTransactionState",
                                    "HideDefaultPrinterOptionOnPrintSetup",
                                    "SpecialFormPrinting",
                                    "CreateMockSSNByGenerator",
                                    "MemberIDMask",
                                    "LastNewMemberDataSaved",
                                    "SaveCanceledNewMemberData"});
    // IsCatalogued comes first so that the entry is not dereferenced when the name is unknown. The
    // comparison of the spelling is exact, so a name that is found but differs in case still
    // fails.
    for (const QString &name : unread + read)
        QVERIFY2(IsCatalogued(name) && QString::fromUtf8(FindCatalogueEntry(name)->Name) == name,
                 qPrintable(name));
}

// Walks the source tree as text and looks up each literal option name passed to a reader function.
// Readers that need the option must find it in the catalogue, while probes may also name an entry
// of ProbedOnly. Names built at run time do not match the patterns and are not checked. Undeclared
// names are gathered first and reported together.
void TestCatalogueOptions::everyNameTheProgramReadsIsDeclared()
{
    // The tree to scan comes from the environment, since the test binary may run from another
    // folder; an unset variable fails the test instead of skipping it.
    const QString root = qEnvironmentVariable("TH_SOURCE_DIR");
    QVERIFY2(!root.isEmpty(), "TH_SOURCE_DIR is not set");

    // A literal name handed to one of the readers, bare or wrapped in a Qt string macro.
    const QString literal = QStringLiteral(
        "\\(\\s*(?:QStringLiteral\\s*\\(|QLatin1String\\s*\\(|u)?\\s*\"([^\"\\\\]+)\"");
    // Fits OptionByName("X"), OptionByName(u"X") and OptionByName(QStringLiteral("X")), also when
    // the line breaks after the parenthesis, and captures only X. The word boundary keeps out
    // longer names that merely end in OptionByName, which is why GlobalOptionByName is listed by
    // itself.
    const QRegularExpression mustExist(QStringLiteral("\\b(?:GlobalOptionByName|OptionByName)") +
                                       literal);
    // These functions may be asked about an option that does not exist, so an undeclared name is
    // accepted when ProbedOnly lists it.
    const QRegularExpression probe(QStringLiteral("\\b(?:OptionExists|HasOption|ValueDef)") +
                                   literal);

    int reads = 0;
    QStringList missing;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Relative to the root, so that a checkout that itself lies under a folder named build or
        // tests is not skipped as a whole.
        const QString rel = QDir(root).relativeFilePath(path);
        // Tests read made-up names on purpose; build folders hold generated copies.
        const QStringList parts = rel.split(QLatin1Char('/'));
        // Only the folder parts decide, without the file name: framework/tests/tst_x.cpp and
        // build-debug/moc_x.cpp are left out, while framework/tests.cpp would be scanned.
        bool skip = false;
        for (const QString &part : parts.mid(0, parts.size() - 1))
            skip = skip || part == QLatin1String("tests") ||
                   part.startsWith(QLatin1String("build")) || part.startsWith(QLatin1Char('.'));
        if (skip)
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(f.readAll());
        // Matches the raw text of the file, so a call inside a comment counts like any other, and
        // a wrong name used twice in a file is listed twice.
        for (auto m = mustExist.globalMatch(source); m.hasNext();) {
            const QString name = m.next().captured(1);
            ++reads;
            if (!IsCatalogued(name))
                missing << rel + QStringLiteral(": ") + name;
        }
        // The same walk for the probes, with ProbedOnly as a second source of permitted names. It
        // is a plain set of strings, so its names must match in case.
        for (auto m = probe.globalMatch(source); m.hasNext();) {
            const QString name = m.next().captured(1);
            ++reads;
            if (!IsCatalogued(name) && !ProbedOnly.contains(name))
                missing << rel + QStringLiteral(": ") + name;
        }
    }
    // The option model itself reads periods by name, so a scan that finds nothing is wrong.
    QVERIFY2(reads > 0, qPrintable(root));
    // One line per undeclared name, with the file's path, so that a single run shows all the
    // places.
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestCatalogueOptions)
#include "tst_catalogue_options.moc"
