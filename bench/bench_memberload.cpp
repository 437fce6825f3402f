// Loading a member on the demo office with 100 000 members, as the member window loads one after
// a search: the window is made and shown under the offscreen platform (nothing is painted or
// waited for), then GetMemberRecord runs every after-search step for random member keys. The late
// fee runs its stored procedure through the data layer, as the dues data module does.
// The floor runs the member statements the window runs, each once, on the client library:
// prepared once, executed per key with the values written into the message buffer, every row
// fetched into it, in one read-committed read-only transaction per load.
// Prints the floor's rate, the window's and their ratio (exits non-zero when it lies outside the
// rule of bench/RatioReporter.h), and each case's 95th percentile time per load.

#include "bench/BareAttachment.h"
#include "bench/PerCallTimes.h"
#include "bench/RatioReporter.h"
#include "controls/DPIUtil.h"
#include "controls/core/DpiScaling.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "members/Member.h"
#include "members/MemberWindowServices.h"
#include "members/core/MemberDuesServices.h"
#include "members/core/MemberFormRules.h"
#include "platform/core/PromptService.h"
#include "platform/core/Registry.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/DatabaseBuilder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// TH_BENCH_MEMBERLOAD_MEMBERS sets a smaller office for a quick look (a profiler run).
const int MemberCount = qEnvironmentVariableIsSet("TH_BENCH_MEMBERLOAD_MEMBERS")
                            ? qEnvironmentVariableIntValue("TH_BENCH_MEMBERLOAD_MEMBERS")
                            : 100000;
/// Keys loaded per case, drawn once so both cases load the same members in the same order.
constexpr int KeyCount = 4096;

/// The dues data module's late-fee look-up.
const QString SLateFeeOwed =
    QStringLiteral("Select * From GET_LATE_FEE_OWED(:MTID, :MDC, :DCO, :MSC)");

// These are the statements the member window runs for a member after a search, its first page
// shown (the payment history and the receipts, for two, are read when their page is shown), the
// member's row giving the values of the later ones. The floor runs each member statement once.
const QString SBareMember = QStringLiteral(
    "Select MEMBER.*, MEMBER_TYPE_CODE.DESCRIPTION AS MEMBER_TYPE_DESCRIPTION, "
    "MEMBER_DIVISION_CODE.DIVISION_DESCRIPTION, MEMBER_STATUS_CODE.DESCRIPTION AS "
    "STATUS_DESCRIPTION, COALESCE(WORK_DIVISION.DIVISION_DESCRIPTION, '') AS WORKING_DIVISION, "
    "INITIATION.IS_PAID AS INIT_PAID from MEMBER LEFT JOIN MEMBER_TYPE_CODE ON "
    "MEMBER_TYPE_CODE.MEMBER_TYPE_CODE = MEMBER.MEMBER_TYPE_CODE LEFT JOIN MEMBER_DIVISION_CODE ON "
    "MEMBER_DIVISION_CODE.MEMBER_DIVISION_CODE = MEMBER.MEMBER_DIVISION_CODE LEFT JOIN "
    "MEMBER_STATUS_CODE ON MEMBER_STATUS_CODE.MEMBER_STATUS_CODE = MEMBER.MEMBER_STATUS_CODE "
    "LEFT JOIN EMPLOYER WORK_EMPLOYER ON MEMBER.MEMBER_DIVISION_CODE = '9' AND "
    "WORK_EMPLOYER.EMPLOYER_CODE = MEMBER.EMPLOYER_CODE LEFT JOIN MEMBER_DIVISION_CODE "
    "WORK_DIVISION ON WORK_DIVISION.MEMBER_DIVISION_CODE = WORK_EMPLOYER.DIVISION_CODE LEFT JOIN "
    "IS_INTIATION_PAID(MEMBER.MEMBER_TABLE_ID) INITIATION ON 1 = 1 WHERE "
    "MEMBER.Member_Table_ID = ?");
/// Each takes the member key only.
const QString SBareByKey[] = {
    QStringLiteral("Select * from MEMBER_UNION where MEMBER_TABLE_ID = ?"),
    QStringLiteral("Select * from MEMBER_NOTE where MEMBER_TABLE_ID = ?"),
    QStringLiteral("Select MC.*, CC.DESCRIPTION from MEMBER_CODE MC LEFT JOIN CATEGORY_CODE CC ON "
                   "CC.CATEGORY_CODE = MC.CATEGORY_CODE where MC.MEMBER_TABLE_ID = ?"),
    QStringLiteral(
        "Select MCS.CHARGE_CODE, (MCS.CHARGE_BALANCE) as CHARGE_BALANCE, "
        "MCS.MEMBER_TABLE_ID, CT.DESCRIPTION AS CHARGE_DESCRIPTION, MCS.PAID_THRU_DATE , "
        "MCS.LAST_PAYMENT_WAIVER from MEMBER_CHARGE_STATUS MCS JOIN CHARGE_TYPE CT on "
        "MCS.CHARGE_CODE = CT.CHARGE_CODE WHERE (MCS.MEMBER_TABLE_ID = ?)"),
    QStringLiteral("SELECT * FROM GET_MEMBER_CHARGE_STATUS(?)"),
    QStringLiteral("select count(*) from web_user w where w.member_table_id = ?"),
    QStringLiteral("select * from member_letter where member_table_id = ? order by letter_Date "
                   "desc"),
    QStringLiteral("select sd.*, sdc.SORT_CODE, sdc.YEARS_VALID_FOR, sdc.SAILING_DOC_DESCRIPTION "
                   "from sailing_documents sd left outer join SAILING_DOC_CODE sdc on "
                   "sd.sailing_doc_code = sdc.sailing_doc_code where sd.member_table_id = ?"),
};
/// The key and the member's division.
const QString SBareStatusDate = QStringLiteral(
    "Select FIRST 1 MA.MEMBER_TABLE_ID, MA.MEMBER_DIVISION_CODE, MA.ACTIVITY_DATE, CASE WHEN "
    "ATY.INACTIVE_RECORD = 'T' THEN COALESCE(ATY.DESCRIPTION, MA.ACTIVITY_CODE) ELSE "
    "TRIM(SUBSTRING(MA.ACTIVITY_DETAIL FROM 14 FOR 50)) END AS ACTIVITY_CODE from MEMBER_ACTIVITY "
    "MA JOIN ACTIVITY_TYPE ATY ON ATY.ACTIVITY_CODE = MA.ACTIVITY_CODE where MA.MEMBER_TABLE_ID = "
    "? and MA.MEMBER_DIVISION_CODE = ? and ATY.ACTIVITY_TYPE = 'MEMBERSHIP' order by "
    "MA.ACTIVITY_DATE DESC");
/// The member's values of DuesAmountColumns.
const QString SBareDuesAmount =
    QStringLiteral("Select DUES_AMOUNT from GET_DUES_AMOUNT(?, ?, ?, ?, ?, ?)");
const char *const DuesAmountColumns[] = {"MEMBER_DIVISION_CODE", "MEMBER_TYPE_CODE",
                                         "EMPLOYER_CODE",        "WORKING_AS_POSITION",
                                         "DUES_TYPE_CODE",       "MEMBER_STATUS_CODE"};
/// The member's encrypted ID and key.
const QString SBareMultipleRecord = QStringLiteral(
    "Select M.MEMBER_TABLE_ID, M.MEMBER_DIVISION_CODE, D.DIVISION_DESCRIPTION from MEMBER M LEFT "
    "JOIN MEMBER_DIVISION_CODE D ON D.MEMBER_DIVISION_CODE = M.MEMBER_DIVISION_CODE where "
    "M.E_MEMBER_ID = ? and M.E_MEMBER_ID <> '' and M.MEMBER_TABLE_ID <> ? order by "
    "M.MEMBER_TABLE_ID");
/// Only when the late fee applies: the key, division, check-off and status.
const QString SBareLateFee = QStringLiteral("Select * From GET_LATE_FEE_OWED(?, ?, ?, ?)");
/// Only for members (not the non-member division): the key.
const QString SBareLicense = QStringLiteral(
    "Select LT.LICENSE_TYPE AS LICENSE_TYPE_CODE, LT.LICENSE_TYPE_DESCRIPTION, ML.*, "
    "R.RATING_DESCRIPTION from LICENSE_TYPE LT LEFT JOIN MEMBER_LICENSE ML ON ML.LICENSE_TYPE = "
    "LT.LICENSE_TYPE AND ML.MEMBER_TABLE_ID = ? LEFT JOIN OFFSHORE_RATINGS R ON R.LICENSE_TYPE = "
    "ML.LICENSE_TYPE AND R.RATING_CODE = ML.RATING_CODE where LT.LICENSE_TYPE IN ('DCK', 'ENG', "
    "'UNL', 'DCK LTD', 'ENG LTD')");
const QString SBareEndorsement =
    QStringLiteral("Select * from MEMBER_ENDORSEMENT where MEMBER_TABLE_ID = ? and DELETED = 'F'");

struct Fixture
{
    QTemporaryDir dir;
    fb::ConnectionParams params;
    std::vector<int> keys;
    qint64 generateMs = 0;

    Fixture()
    {
        params.database = dir.filePath(QStringLiteral("members.fdb"));
        QElapsedTimer timer;
        timer.start();
        fb::Attachment attachment;
        schema::createDatabase(attachment, params);
        schema::DemoOptions options;
        options.members = MemberCount;
        schema::loadDemoData(attachment, options);
        generateMs = timer.elapsed();
        fb::Transaction t(attachment);
        std::vector<fb::Value> all = attachment.queryColumn(
            t, QStringLiteral("select MEMBER_TABLE_ID from MEMBER order by MEMBER_TABLE_ID"));
        t.commit();
        QRandomGenerator random(20240115);
        for (int i = 0; i < KeyCount; ++i)
            keys.push_back(int(all[random.bounded(quint32(all.size()))].toInt64()));
        // The member window's connection must not share the file with this attachment.
        attachment.detach();
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

/// Answers every message box with its default button, silently: the notices a load pops up
/// must not wait for anyone nor fill the output.
class SilentPrompts : public NonInteractivePromptService
{
public:
    TModalResult messageDlg(const QString &, const QString &, TMsgDlgType, TMsgDlgButtons buttons,
                            TMsgDlgBtn defaultButton) override
    {
        ++messages;
        return ModalResultOf(DefaultButtonOf(buttons, defaultButton));
    }
    int messages = 0;
};

/// What the member window needs of the program: the main connection opened through the alias
/// file, an MDI main window, the form utility, the INI form, a registry folder and the main
/// window's and dues subsystem's services.
class Program
{
public:
    Program()
    {
        RegisterMemberForms();
        InitializeDPIUtil();
        SetDPIVariablesUpdater({});
        DPIMode = dmWindows;
        ActualWindowsDPI = 96;
        AdditionalZoomPercent = 100;
        TRegistry::SetStorageDirectory(m_registry.path());
        SetPromptService(&m_prompts);
        Application->OnException = [this](TObject *, Exception &E) {
            ++m_errors;
            std::fprintf(stderr, "error: %s\n", qPrintable(E.Message()));
        };

        const fb::ConnectionParams &params = fixture().params;
        m_environment.setProgramFile(m_folder.filePath(QStringLiteral("tallyhall")));
        QFile alias(m_folder.filePath(QStringLiteral("tallyhall_data.ini")));
        if (!alias.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Exception(QStringLiteral("cannot write the alias file"));
        alias.write(QStringLiteral("[Aliases]\nYvqKrq=%1\n[Dialect]\nYvqKrq=3\n")
                        .arg(params.database)
                        .toUtf8());
        alias.close();
        m_settings.TechnicalUser = QStringLiteral("SYSDBA");
        SetLoginSettingsOverride(&m_settings);
        m_connection = std::make_unique<TzbvDatabase>(&m_owner);
        SetupMainConnection(m_connection.get());
        m_connection->SetProgrammerDBAOverride(true);
        m_connection->Params().SetValues(QStringLiteral("User_Name"), params.user);
        m_connection->Params().SetValues(QStringLiteral("Password"), params.password);
        m_connection->Loaded();
        m_connection->Open();

        m_main = new TForm();
        m_main->setObjectName(QStringLiteral("MainFrame"));
        m_main->SetFormStyle(fsMDIForm);
        m_main->resize(1200, 900);
        m_main->DoCreate();
        Application->SetMainForm(m_main);
        m_main->Show();

        members::MemberFormEnvironment environment;
        environment.DebugModeOn = [] { return false; };
        environment.OffshoreUser = [] { return false; };
        environment.DatabaseRole = [] { return QStringLiteral("CLERK"); };
        environment.IsSysdba = [] { return false; };
        environment.HeaderParts = [] { return QStringList{QStringLiteral("Name")}; };
        environment.KeepMemberAndDuesReconciled = [](TForm *, bool, int, bool) {};
        members::SetMemberFormEnvironment(environment);

        m_lateFeeOwed = new TQuery(&m_owner);
        m_lateFeeOwed->SetDatabaseName(MainConnectionDatabaseName);
        m_lateFeeOwed->SQL().SetText(SLateFeeOwed);
        members::MemberDuesServices dues;
        dues.GetLateFeeOwed = [this](int MTID, const QString &MDC, const QString &DCO,
                                     const QString &MSC) {
            return lateFeeOwed(MTID, MDC, DCO, MSC);
        };
        members::SetMemberDuesServices(dues);

        INIForm = new TINIForm();
        FormUtility = new TFormUtility();
        m_form = TFormUtility::ShowForm<TMemberForm>();
    }

    ~Program()
    {
        delete m_form.data();
        delete FormUtility;
        delete INIForm;
        members::SetMemberDuesServices({});
        members::SetMemberFormEnvironment({});
        Application->SetMainForm(nullptr);
        delete m_main;
        m_connection->Close();
        m_connection.reset();
        SetLoginSettingsOverride(nullptr);
        SetPromptService(nullptr);
        TRegistry::SetStorageDirectory(QString());
    }

    /// Loads the member as the search does; false when an error was reported or the member was
    /// not loaded.
    bool load(int key)
    {
        const int errors = m_errors;
        m_form->GetMemberRecord(QString::number(key));
        return m_errors == errors && m_form->MemberSDS->RecordCount() == 1;
    }

private:
    Currency lateFeeOwed(int MTID, const QString &MDC, const QString &DCO, const QString &MSC)
    {
        m_lateFeeOwed->Close();
        m_lateFeeOwed->ParamByName(QStringLiteral("MTID")).SetAsInteger(MTID);
        m_lateFeeOwed->ParamByName(QStringLiteral("MDC")).SetAsString(MDC);
        m_lateFeeOwed->ParamByName(QStringLiteral("DCO")).SetAsString(DCO);
        m_lateFeeOwed->ParamByName(QStringLiteral("MSC")).SetAsString(MSC);
        m_lateFeeOwed->Open();
        Currency fee;
        if (!m_lateFeeOwed->IsEmpty())
            fee = m_lateFeeOwed->FieldByName(QStringLiteral("LATE_FEE_AMOUNT"))->AsCurrency();
        m_lateFeeOwed->Close();
        return fee > Decimal::fromString(QStringLiteral("0.001")) ? fee : Currency();
    }

    QTemporaryDir m_folder;
    QTemporaryDir m_registry;
    SettableEnvironment m_environment;
    EnvironmentScope m_scope{m_environment};
    TLoginSettings m_settings;
    SilentPrompts m_prompts;
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    TQuery *m_lateFeeOwed = nullptr;
    TForm *m_main = nullptr;
    QPointer<TMemberForm> m_form;
    int m_errors = 0;
};

/// Made and destroyed by main, inside the application's lifetime.
Program *g_program = nullptr;

Program &program()
{
    return *g_program;
}

/// The member statements prepared once on the client library, their rows fetched into their
/// message buffers.
class BareLoad
{
public:
    BareLoad() : m_bare(fixture().params.database)
    {
        Firebird::ITransaction *t = m_bare.start(true);
        const auto prepared = [&](const QString &sql) {
            return std::make_unique<bench::BareStatement>(m_bare, t, sql.toUtf8().constData());
        };
        m_member = prepared(SBareMember);
        for (const QString &sql : SBareByKey)
            m_byKey.push_back(prepared(sql));
        m_statusDate = prepared(SBareStatusDate);
        m_duesAmount = prepared(SBareDuesAmount);
        m_multipleRecord = prepared(SBareMultipleRecord);
        m_lateFee = prepared(SBareLateFee);
        m_license = prepared(SBareLicense);
        m_endorsement = prepared(SBareEndorsement);
        m_bare.commit(t);
        for (int i = 0; i < 6; ++i)
            m_duesColumns[i] = m_member->columnOf(DuesAmountColumns[i]);
    }

    /// One load in one read-committed read-only transaction; false when the member is missing.
    bool load(int key)
    {
        Firebird::ITransaction *t = m_bare.start(true);
        m_member->setInt(0, key);
        if (m_member->fetchAll(t) != 1) {
            m_bare.commit(t);
            return false;
        }
        bench::BareStatement &member = *m_member;
        const auto text = [&member](const char *name) {
            return QString::fromUtf8(member.textAt(member.columnOf(name))).trimmed();
        };
        const auto setText = [&member](bench::BareStatement &to, unsigned index,
                                       unsigned column) {
            if (member.isNull(column))
                to.setNull(index);
            else
                to.setText(index, member.textAt(column));
        };
        for (const auto &statement : m_byKey) {
            statement->setInt(0, key);
            statement->fetchAll(t);
        }
        m_statusDate->setInt(0, key);
        setText(*m_statusDate, 1, member.columnOf("MEMBER_DIVISION_CODE"));
        m_statusDate->fetchAll(t);
        for (unsigned i = 0; i < 6; ++i)
            setText(*m_duesAmount, i, m_duesColumns[i]);
        m_duesAmount->fetchAll(t);
        setText(*m_multipleRecord, 0, member.columnOf("E_MEMBER_ID"));
        m_multipleRecord->setInt(1, key);
        m_multipleRecord->fetchAll(t);

        members::TMemberNoticeInput input;
        input.Status = text("MEMBER_STATUS_CODE");
        input.Division = text("MEMBER_DIVISION_CODE");
        input.DuesCheckOff = text("DUES_CHECK_OFF");
        input.BadAddress = text("BAD_ADDRESS");
        if (members::LateFeeApplies(input)) {
            m_lateFee->setInt(0, key);
            m_lateFee->setText(1, input.Division.toUtf8());
            m_lateFee->setText(2, input.DuesCheckOff.toUtf8());
            m_lateFee->setText(3, input.Status.toUtf8());
            m_lateFee->fetchAll(t);
        }
        if (input.Division != members::DivisionNonMember) {
            for (bench::BareStatement *credentials : {m_license.get(), m_endorsement.get()}) {
                credentials->setInt(0, key);
                credentials->fetchAll(t);
            }
        }
        m_bare.commit(t);
        return true;
    }

private:
    bench::BareAttachment m_bare;
    std::unique_ptr<bench::BareStatement> m_member;
    std::vector<std::unique_ptr<bench::BareStatement>> m_byKey;
    std::unique_ptr<bench::BareStatement> m_statusDate;
    std::unique_ptr<bench::BareStatement> m_duesAmount;
    std::unique_ptr<bench::BareStatement> m_multipleRecord;
    std::unique_ptr<bench::BareStatement> m_lateFee;
    std::unique_ptr<bench::BareStatement> m_license;
    std::unique_ptr<bench::BareStatement> m_endorsement;
    unsigned m_duesColumns[6] = {};
};

void BM_BareMemberLoad(benchmark::State &state)
{
    BareLoad bare;
    const std::vector<int> &keys = fixture().keys;
    bench::PerCallTimes times(state, "BM_BareMemberLoad");
    std::size_t next = 0;
    for (auto _ : state) {
        const int key = keys[next++ % keys.size()];
        times.start();
        const bool loaded = bare.load(key);
        times.stop();
        if (!loaded) {
            state.SkipWithError("the member was not found");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_MemberLoad(benchmark::State &state)
{
    Program &p = program();
    const std::vector<int> &keys = fixture().keys;
    bench::PerCallTimes times(state, "BM_MemberLoad");
    std::size_t next = 0;
    for (auto _ : state) {
        const int key = keys[next++ % keys.size()];
        times.start();
        const bool loaded = p.load(key);
        times.stop();
        if (!loaded) {
            state.SkipWithError("the member was not loaded");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_BareMemberLoad)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_MemberLoad)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const Fixture &office = fixture();
    std::printf("demo office of %d members made in %lld ms; %d random member keys\n", MemberCount,
                static_cast<long long>(office.generateMs), KeyCount);
    auto made = std::make_unique<Program>();
    g_program = made.get();
    // The first load opens the look-ups the window keeps; later loads are what a user waits for.
    if (!program().load(office.keys.back())) {
        std::fprintf(stderr, "the member window did not load a member\n");
        return 1;
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.judge("member load through the member window", "BM_MemberLoad", "BM_BareMemberLoad",
                   2, 1, "loads");
    for (const auto &[name, p95] : bench::percentiles())
        std::printf("%s p95 = %.2f ms\n", name.c_str(), p95);
    benchmark::Shutdown();
    g_program = nullptr;
    made.reset();
    return bench::exitCode();
}
