#include "shell/Startup.h"

#include "controls/ImageMap.h"
#include "controls/zbvPasswordDlg.h"
#include "data/core/DBUtility.h"
#include "data/core/DMLookup.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvLoginSettings.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/GenUtils.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/Ini.h"
#include "framework/core/zbvFileLogger.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/PromptService.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/AttachmentHold.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/core/MemberSearchHooks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWindow>

#include <cstdio>
#include <thread>

using namespace startup_texts;

QPointer<TSplashForm> SplashForm;
QPointer<TForm> DataForm;

namespace {

QString g_databaseOverride;
std::function<void(TzbvDatabase *)> g_connectionPreparer;
bool g_createStepsDone = false;
// Set by the admin-folder check: the login then ends at once, as cancelled.
bool g_terminationRequested = false;
TEarlyAttachment *g_earlyAttachment = nullptr;

/// The desktop background colour of the class library's default scheme, which test and practice
/// databases paint their main window with.
const QColor DesktopBackgroundColour(0x3A, 0x6E, 0xA5);

constexpr int SplashLogoSize = 192;
/// How long the splash window waits for the window system to show it before painting anyway.
constexpr int SplashExposeWaitMs = 2000;

/// Stands in for the central data module until its subsystem registers "TDataForm": an
/// invisible form holding the main connection only.
class TStartupDataModule : public TForm
{
public:
    explicit TStartupDataModule(QWidget *owner) : TForm(owner)
    {
        setObjectName(QStringLiteral("DataForm"));
        DatabaseYvq = new TzbvDatabase(this);
        SetupMainConnection(DatabaseYvq);
        // As the real module does: the driver settings' preset administrator role would make
        // every user an administrator; the login settles the role.
        TStringList &params = DatabaseYvq->Params();
        if (params.Values(QStringLiteral("RoleName")).trimmed().compare(
                QStringLiteral("RDB$ADMIN"), Qt::CaseInsensitive) == 0)
            params.SetValues(QStringLiteral("RoleName"), QString());
        // As the real module does: member searches keep to the user's divisions from the
        // connect on.
        DatabaseYvq->AfterConnect = [this](TObject *) {
            LoadAuthorizedDivisionsFor(DatabaseYvq->GetCurrentUserID());
        };
        DatabaseYvq->Loaded();
    }
    TzbvDatabase *DatabaseYvq;
};

QLabel *makeSplashLabel(TLabel *label, int top, int pointSize)
{
    label->SetAlignment(taCenter);
    label->SetAutoSize(false);
    label->SetWordWrap(true);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(pointSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    label->setPalette(palette);
    label->setGeometry(16, top, 547 - 32, 60);
    return label;
}

template <class T> void deleteGlobal(T *&global)
{
    T *object = global;
    global = nullptr;
    delete object;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TSplashForm::TSplashForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("SplashForm"));
    SetCaption(SSplashCaption);
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    resize(547, 587);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    setAutoFillBackground(true);
    Image1 = new TImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry((547 - SplashLogoSize) / 2, 96, SplashLogoSize, SplashLogoSize);
    Image1->SetStretch(true);
    const qreal ratio = qApp->devicePixelRatio();
    Image1->SetPicture(images::NamedIcon(QStringLiteral("LOGO"))
                           .pixmap(QSize(SplashLogoSize, SplashLogoSize), ratio));
    Label1 = new TLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->SetCaption(SProgramTitle);
    makeSplashLabel(Label1, 380, 18);
    Label2 = new TLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    makeSplashLabel(Label2, 450, 10);
}

void TSplashForm::FormCreate()
{
    Label2->SetCaption(QStringLiteral("Starting, please wait..."));
}

void TSplashForm::ShowPainted()
{
    Show();
    // The window system maps a new window after a round trip; until it is exposed nothing can be
    // drawn, and the login dialog that follows would find a blank window behind it.
    QWindow *window = windowHandle();
    QElapsedTimer waited;
    waited.start();
    while (window && !window->isExposed() && waited.elapsed() < SplashExposeWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    repaint();
    Application->ProcessMessages();
}

void TSplashForm::paintEvent(QPaintEvent *event)
{
    TForm::paintEvent(event);
    // Borderless: a thin frame keeps the window apart from what lies behind it.
    QPainter painter(this);
    painter.setPen(QColor(0x00, 0x00, 0x80));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------------------------

TzbvDatabase *DataModuleDatabase()
{
    if (!DataForm)
        return nullptr;
    if (auto *stand = dynamic_cast<TStartupDataModule *>(DataForm.data()))
        return stand->DatabaseYvq;
    return DataForm->findChild<TzbvDatabase *>(QStringLiteral("DatabaseYvq"));
}

void SetMainDatabaseOverride(const QString &connectionString)
{
    g_databaseOverride = connectionString.trimmed();
}

QString MainDatabaseOverride()
{
    return g_databaseOverride;
}

void SetMainConnectionPreparer(std::function<void(TzbvDatabase *)> preparer)
{
    g_connectionPreparer = std::move(preparer);
}

void SecurityOK()
{
    const TFormType registered = FindFormType(CentralDataModuleClass);
    if (registered) {
        TFormUtility::CreateOrReadForm(registered, 0);
        DataForm = TFormUtility::GetForm(registered);
    } else {
        DataForm = TForm::Create<TStartupDataModule>(nullptr);
    }
    TzbvDatabase *database = DataModuleDatabase();
    if (!database)
        throw Exception(QStringLiteral("The central data module has no main connection."));
    if (!g_databaseOverride.isEmpty()) {
        // A connection string given on the command line replaces the alias file's entry.
        database->SetAliasName(QString());
        database->Params().SetValues(QStringLiteral("Database"), g_databaseOverride);
        database->Params().SetValues(QStringLiteral("SQLDialect"), QStringLiteral("3"));
    }
    if (g_connectionPreparer)
        g_connectionPreparer(database);
    if (g_terminationRequested || Application->Terminated())
        throw EAbort();
    {
        // The login's check connections close before the main connection opens: the database
        // stays open from one to the next instead of being opened again each time.
        TAttachmentHold keepOpen;
        if (TEarlyAttachment *early = TEarlyAttachment::Current())
            early->HandTo(keepOpen);
        database->Open();
    }
    if (INIForm)
        INIForm->UserName = database->GetCurrentUserID();
}

// ---------------------------------------------------------------------------------------------

namespace {

/// What the login and the main window's first show read before the first paint. The engine
/// loads a table's description into its caches the first time a statement names it; preparing a
/// statement over each here does that on the worker thread instead of the window's.
const char *const WarmedStatements[] = {
    "select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database",
    "select s.rdb$field_name from rdb$relation_constraints rc join rdb$index_segments s on "
    "s.rdb$index_name = rc.rdb$index_name",
    "select f.rdb$field_name from rdb$relation_fields f",
    "select p.rdb$parameter_name from rdb$procedure_parameters p join rdb$fields f on "
    "f.rdb$field_name = p.rdb$field_source",
    "select r.rdb$relation_name from rdb$user_privileges r",
    "select t.rdb$trigger_type from rdb$triggers t, mon$database d",
    "select * from OPTION_VALUE",
    "select * from ZBV_APP_ROLE",
    "select * from SUB_ROLE",
    "select * from ZBV_ROLE_DATA",
    "execute procedure REGISTER_CURRENT_USER(?)",
    "select * from USER_DIVISION_CODE",
    "select * from MEMBER_DIVISION_CODE",
    "select * from COMMUNICATION_SOURCE_CHANNEL",
    "select * from COMMUNICATION_CHANNEL",
    "select * from STAFF",
    "select * from PORT_CODE",
    "select * from TRANSACTION_BATCH_TYPE",
    "select * from TRANSACTION_BATCH",
};

void warmUp(fb::Attachment &attachment)
{
    try {
        fb::TransactionOptions options;
        options.readOnly = true;
        fb::Transaction transaction(attachment, options);
        for (const char *sql : WarmedStatements) {
            try {
                fb::Statement statement(attachment, transaction, QString::fromLatin1(sql));
            } catch (const fb::Error &) {
                // A database without that table or procedure: nothing to load.
            }
        }
        transaction.commit();
    } catch (...) {
        // Only a head start: the login reads what it needs all the same.
    }
}

} // namespace

struct TEarlyAttachment::Data
{
    fb::Attachment attachment;
    std::thread worker;
    bool handedOver = false;
    qint64 id = -1;

    void wait()
    {
        if (worker.joinable())
            worker.join();
    }
};

TEarlyAttachment::TEarlyAttachment(const fb::ConnectionParams &params)
    : d(std::make_unique<Data>()), m_outer(g_earlyAttachment)
{
    g_earlyAttachment = this;
    d->worker = std::thread([data = d.get(), params] {
        try {
            StartupTraceMark(QStringLiteral("worker: attaching"));
            data->attachment.attach(params);
            StartupTraceMark(QStringLiteral("worker: attached"));
        } catch (...) {
            // The login attaches again and reports what goes wrong then.
            data->attachment = fb::Attachment();
            return;
        }
        warmUp(data->attachment);
        StartupTraceMark(QStringLiteral("worker: warmed up"));
    });
}

TEarlyAttachment::~TEarlyAttachment()
{
    if (g_earlyAttachment == this)
        g_earlyAttachment = m_outer;
    d->wait();
}

std::optional<fb::ConnectionParams> TEarlyAttachment::LoginCheckParams()
{
    fb::ConnectionParams params;
    try {
        if (!g_databaseOverride.isEmpty()) {
            params.database = g_databaseOverride;
            params.dialect = 3;
        } else {
            bool devart = false;
            params.database = RunTimeConnectionString(MainConnectionAlias, devart).trimmed();
            params.dialect = getIniFileString(RunTimeIniFileName(), QStringLiteral("Dialect"),
                                              MainConnectionAlias, QStringLiteral("1"))
                                 .toInt();
        }
    } catch (const Exception &) {
        // No alias file names the database: the login says so.
        return std::nullopt;
    }
    if (params.database.isEmpty() || ParseConnectionString(params.database).Remote ||
        QFileInfo(params.database).isRelative())
        return std::nullopt;
    // As the login's options check signs in for anyone but the database administrator: the
    // technical account, under no role (the data module drops the driver settings' preset
    // administrator role).
    const TLoginSettings settings = TLoginSettings::Load();
    if (!settings.TechnicalUser.isEmpty())
        params.user = settings.TechnicalUser.toUpper();
    params.password = settings.TechnicalPassword.toLower();
    params.role.clear();
    return params;
}

std::unique_ptr<TEarlyAttachment> TEarlyAttachment::StartForLogin()
{
    const std::optional<fb::ConnectionParams> params = LoginCheckParams();
    if (!params)
        return nullptr;
    return std::make_unique<TEarlyAttachment>(*params);
}

TEarlyAttachment *TEarlyAttachment::Current()
{
    return g_earlyAttachment;
}

bool TEarlyAttachment::HandTo(TAttachmentHold &hold)
{
    StartupTraceMark(QStringLiteral("login: waiting for the early attachment"));
    d->wait();
    StartupTraceMark(QStringLiteral("login: early attachment ready"));
    if (d->handedOver)
        return false;
    d->handedOver = true;
    return hold.Take(d->attachment);
}

qint64 TEarlyAttachment::AttachmentId()
{
    d->wait();
    if (d->id < 0) {
        d->id = 0;
        if (d->attachment.isAttached()) {
            fb::Transaction transaction(d->attachment);
            d->id = d->attachment.attachmentId(transaction);
            transaction.commit();
        }
    }
    return d->id;
}

// ---------------------------------------------------------------------------------------------

QString ApplyMainWindowTitle(TForm *mainForm, const QString &applicationTitle,
                             const QStringList &arguments)
{
    TitleInputs inputs;
    inputs.applicationTitle = applicationTitle;
    inputs.arguments = arguments;
    if (TzbvDatabase *database = DataModuleDatabase()) {
        inputs.userName = database->GetCurrentUserID();
        inputs.role = database->GetCurrentRole();
        inputs.adminRole = database->IsAdminRole();
    }
    if (Session.DatabaseCount() > 0)
        inputs.firstAliasName = Session.Databases(0)->AliasName();
    const TitleResult result = ComputeTitle(inputs);
    Application->SetTitle(result.applicationTitle);
    if (mainForm) {
        mainForm->SetCaption(result.caption);
        if (result.warningColour) {
            QPalette palette = mainForm->palette();
            palette.setColor(QPalette::Window, DesktopBackgroundColour);
            mainForm->setPalette(palette);
            mainForm->setAutoFillBackground(true);
        }
    }
    return applicationTitle;
}

void FreeStartupObjects()
{
    deleteGlobal(DMLookup);
    if (GenUtils)
        delete GenUtils;
    deleteGlobal(FormUtility);
    deleteGlobal(DBUtility);
    deleteGlobal(INIForm);
    if (DataForm)
        delete DataForm.data();
    if (SplashForm)
        delete SplashForm.data();
}

void ApplySavedStyle()
{
    const QString name = GetGenericRegistryKey(SSavedStyleName, SDefaultStyleName).trimmed();
    // The class library's default style is the desktop's own look, which Qt already has.
    if (name.isEmpty() || name.compare(SDefaultStyleName, Qt::CaseInsensitive) == 0)
        return;
    for (const QString &key : QStyleFactory::keys()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            QApplication::setStyle(key);
            return;
        }
    }
}

bool RunStartupCreateSteps(const QStringList &params)
{
    if (g_createStepsDone)
        return !g_terminationRequested;
    g_createStepsDone = true;
    const EnvironmentService &environment = Environment();
    ExecutedAtZBV = EnvVarExists(DevelopmentWorkstationVariable);
    CreateDebugLogger(environment.programDirectory(), params);
    if (StartedFromAdminFolder(environment.programFile(), ExecutedAtZBV)) {
        VerifyNotAdminDirectory();
        g_terminationRequested = true;
    }
    RefreshVersionCheckProgram(environment.programDirectory());
    return !g_terminationRequested;
}

bool StartupCreateStepsDone()
{
    return g_createStepsDone;
}

void ResetStartupCreateSteps()
{
    g_createStepsDone = false;
    g_terminationRequested = false;
    ExecutedAtZBV = false;
}

// ---------------------------------------------------------------------------------------------

StartupSequence::StartupSequence(QStringList arguments) : m_arguments(std::move(arguments))
{
    m_elapsed.start();
    // The main connection asks for its login through the prompt service; this form answers.
    InstallLoginForm();
    m_steps.attachEarly = [] { return TEarlyAttachment::StartForLogin(); };
    m_steps.applyStyle = [] { ApplySavedStyle(); };
    m_steps.showSplash = [] {
        Screen->SetCursor(crHourGlass);
        SplashForm = TForm::Create<TSplashForm>(nullptr);
        SplashForm->ShowPainted();
    };
    m_steps.createSteps = [](const QStringList &params) { return RunStartupCreateSteps(params); };
    m_steps.createSettings = [] {
        if (!INIForm)
            INIForm = new TINIForm();
        // The schema maintenance window is made when the main window shows it, not here: a
        // spare hidden copy only cost start-up time.
    };
    m_steps.login = [] { SecurityOK(); };
    m_steps.setTitle = [this](TForm *mainForm) {
        ApplyMainWindowTitle(mainForm, SProgramTitle, m_arguments);
    };
    m_steps.createServices = [] {
        if (!DBUtility)
            DBUtility = new TDBUtility();
        if (!FormUtility)
            FormUtility = new TFormUtility();
        if (!GenUtils)
            new TGenUtils();
        if (!DMLookup)
            DMLookup = new TDMLookup(MainConnectionDatabaseName);
    };
    m_steps.applyRoleRights = [](TForm *mainForm) {
        if (TzbvDatabase *database = DataModuleDatabase())
            database->SetDataControls(mainForm, false, false);
    };
    m_steps.runMessageLoop = [] { return Application->Run(); };
    m_steps.showError = [](const QString &message) { ShowMessage(message); };
    m_steps.clock = [this] { return m_elapsed.elapsed(); };
}

void StartupTraceMark(const QString &what)
{
    static const bool tracing = qEnvironmentVariableIsSet("TH_STARTUP_TRACE");
    if (!tracing)
        return;
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    std::fprintf(stderr, "start-up %.1f ms: %s\n", double(clock.nsecsElapsed()) / 1e6,
                 qPrintable(what));
}

void StartupSequence::step(const QString &name)
{
    StartupTraceMark(name);
    m_log.append({name, m_steps.clock ? m_steps.clock() : 0});
}

QStringList StartupSequence::stepNames() const
{
    QStringList names;
    for (const LoggedStep &s : m_log)
        names << s.name;
    return names;
}

void StartupSequence::freeAfterFailure()
{
    deleteGlobal(INIForm);
    if (DataForm)
        delete DataForm.data();
    if (m_mainWindow) {
        if (Application->MainForm() == m_mainWindow)
            Application->SetMainForm(nullptr);
        delete m_mainWindow.data();
    }
    if (SplashForm)
        delete SplashForm.data();
    Screen->SetCursor(crDefault);
}

StartupSequence::~StartupSequence() = default;

int StartupSequence::Run()
{
    using namespace startup_steps;
    if (m_steps.attachEarly)
        m_earlyAttachment = m_steps.attachEarly();
    if (m_steps.applyStyle) {
        step(ApplyStyle);
        m_steps.applyStyle();
    }
    if (m_steps.showSplash) {
        step(ShowSplash);
        m_steps.showSplash();
    }
    step(AppTitle);
    Application->SetTitle(SProgramTitle);

    step(CreateMainWindow);
    m_mainWindow = m_steps.createMainWindow ? m_steps.createMainWindow() : nullptr;
    if (!m_mainWindow)
        throw Exception(QStringLiteral("No main window was made."));
    if (!Application->MainForm())
        Application->SetMainForm(m_mainWindow);
    if (m_steps.createSteps) {
        step(CreateSteps);
        m_steps.createSteps(m_arguments);
    }
    if (m_steps.createSettings) {
        step(CreateSettings);
        m_steps.createSettings();
    }

    try {
        step(Login);
        if (m_steps.login)
            m_steps.login();
        step(TitleWindow);
        if (m_steps.setTitle)
            m_steps.setTitle(m_mainWindow);
    } catch (const EAbort &) {
        m_earlyAttachment.reset();
        step(Stopped);
        freeAfterFailure();
        return 0;
    } catch (const Exception &error) {
        m_earlyAttachment.reset();
        step(Stopped);
        freeAfterFailure();
        if (m_steps.showError)
            m_steps.showError(error.Message());
        return 1;
    }
    // Taken over by the login, or not wanted by it: it has nothing left to do.
    m_earlyAttachment.reset();

    if (m_steps.createServices) {
        step(CreateServices);
        m_steps.createServices();
    }
    step(Icon);
    Application->SetIcon(m_mainWindow->windowIcon());
    if (m_steps.applyRoleRights) {
        step(RoleRights);
        m_steps.applyRoleRights(m_mainWindow);
    }
    step(MessageLoop);
    const int result = m_steps.runMessageLoop ? m_steps.runMessageLoop() : 0;
    FreeStartupObjects();
    return result;
}
