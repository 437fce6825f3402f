// Every registered window opened on the demo office on a 1280x800 screen, as a laptop shows it at
// 96 and at 144 dots per inch: labels, buttons, check boxes, group-box titles and grid column
// headers whose text does not fit or that lie over another control, grids that show a raw column
// name, and windows that leave the screen or the main window's client area. Each tab page is
// looked at in turn.
//
// A screen is fixed when the application starts, so each density runs in a child process of this
// executable with an offscreen screen of its own; the parent reports what the child found.

#include "app/ProgramInstall.h"
#include "controls/CSPC.h"
#include "controls/zbvPasswordDlg.h"
#include "data/core/zbvLoginSettings.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "members/Member.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/fb/Attachment.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "schema/DatabaseBuilder.h"
#include "shell/MAIN.h"
#include "shell/Startup.h"
#include "testsupport/TestDatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using testsupport::TestDatabase;

namespace {

const QString ChildVariable = QStringLiteral("TH_WINDOWFIT_CHILD");

/// Windows that are not windows of their own: the main window (it holds the others), the
/// invisible form utility and the main window's edition layers.
const QStringList NotChecked = {QStringLiteral("TMainForm"), QStringLiteral("TFormUtility")};

QString shownText(const QString &text)
{
    QString plain = text;
    plain.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    plain.remove(QLatin1Char('&'));
    plain.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return plain;
}

int textWidth(const QFontMetrics &fm, const QString &text)
{
    int width = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        width = std::max(width, fm.horizontalAdvance(line));
    return width;
}

QString describe(const QWidget *w)
{
    QString name = w->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(w->metaObject()->className());
    return name;
}

/// Windows that show one record: how the record is loaded and which demo record (the member
/// with the most payments, so that every page has rows).
struct RecordLoader
{
    std::function<void(TForm *, const QString &key)> load;
    QString keySql;
};
const QString BusiestMember =
    QStringLiteral("SELECT FIRST 1 MEMBER_TABLE_ID FROM MEMBER_TRANSACTION GROUP BY "
                   "MEMBER_TABLE_ID ORDER BY COUNT(*) DESC, MEMBER_TABLE_ID");
void loadMember(TForm *form, const QString &key)
{
    static_cast<TMemberForm *>(form)->GetMemberRecord(key);
}
const QHash<QString, RecordLoader> RecordLoaders = {
    {QStringLiteral("TMemberForm"), {loadMember, BusiestMember}},
    {QStringLiteral("TMemberForm2"), {loadMember, BusiestMember}},
};

/// What one window shows that does not fit; each finding once.
class Inspector
{
public:
    Inspector(QWidget *window, QStringList &findings) : m_window(window), m_findings(findings) {}

    void inspect()
    {
        const auto widgets = m_window->findChildren<QWidget *>();
        for (QWidget *w : widgets) {
            if (!w->isVisibleTo(m_window) || w->width() <= 0 || w->height() <= 0)
                continue;
            if (auto *label = qobject_cast<QLabel *>(w))
                label_(label);
            else if (auto *box = qobject_cast<QGroupBox *>(w))
                groupBox(box);
            else if (auto *view = qobject_cast<QTableView *>(w))
                header(view, view->horizontalHeader());
            else if (auto *tree = qobject_cast<QTreeView *>(w))
                header(tree, tree->header());
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                button_(button);
        }
    }

private:
    void report(const QWidget *w, const QString &what)
    {
        const QString line = QStringLiteral("%1.%2: %3").arg(describe(m_window), describe(w), what);
        if (!m_seen.contains(line)) {
            m_seen.insert(line);
            m_findings << line;
        }
    }

    /// The width the widget really shows: its parents clip it. A scroll area's view does not:
    /// the rest of what it holds is shown by scrolling.
    int shownWidth(const QWidget *w) const
    {
        QRect r = w->rect();
        const QWidget *child = w;
        for (const QWidget *p = w->parentWidget(); p && child != m_window;
             child = p, p = p->parentWidget()) {
            const auto *scroll = qobject_cast<const QScrollArea *>(p->parentWidget());
            if (scroll && scroll->viewport() == p && scroll->widget() == child)
                return r.width();
            r.translate(child->pos());
            r &= p->rect();
            if (r.isEmpty())
                return 0;
        }
        return r.width();
    }

    void needs(const QWidget *w, const QString &text, int needed, int has)
    {
        // One pixel of rounding is not a cut letter.
        if (needed > has + 1)
            report(w,
                   QStringLiteral("\"%1\" needs %2 px, shows %3").arg(text).arg(needed).arg(has));
    }

    /// Where a label draws its text, in its own coordinates.
    static QRect labelTextRect(const QLabel *label)
    {
        const QString text = shownText(label->text());
        const QFontMetrics fm(label->font());
        const int lines = int(text.count(QLatin1Char('\n'))) + 1;
        const QSize size(textWidth(fm, text), lines * fm.height());
        return QStyle::alignedRect(label->layoutDirection(), label->alignment(), size,
                                   label->contentsRect()) &
               label->rect();
    }

    /// What of a control can be covered: a label's text, a check box's box and text, the whole
    /// of anything else.
    static QRect drawnRect(const QWidget *w)
    {
        if (const auto *label = qobject_cast<const QLabel *>(w))
            return labelTextRect(label).translated(w->pos());
        if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w))
            return QRect(w->pos(), w->sizeHint().boundedTo(w->size()));
        return w->geometry();
    }

    /// A text control lying over a sibling input, button, grid or another text.
    void overlap(const QWidget *w, const QString &text)
    {
        const QWidget *parent = w->parentWidget();
        if (!parent)
            return;
        const QRect mine = drawnRect(w);
        for (const QObject *o : parent->children()) {
            const auto *other = qobject_cast<const QWidget *>(o);
            if (!other || other == w || !other->isVisibleTo(m_window) || other->isWindow())
                continue;
            const bool control =
                qobject_cast<const QLabel *>(other) ||
                qobject_cast<const QAbstractButton *>(other) || other->inherits("QLineEdit") ||
                other->inherits("QComboBox") || other->inherits("QAbstractSpinBox") ||
                other->inherits("QAbstractItemView") || other->inherits("QDateTimeEdit") ||
                !other->findChildren<QAbstractButton *>().isEmpty();
            if (!control || qobject_cast<const QGroupBox *>(other))
                continue;
            if (const auto *label = qobject_cast<const QLabel *>(other);
                label && shownText(label->text()).trimmed().isEmpty())
                continue;
            const QRect common = mine & drawnRect(other);
            if (common.width() > 2 && common.height() > 2)
                report(w, QStringLiteral("\"%1\" lies over %2").arg(text, describe(other)));
        }
    }

    void label_(QLabel *label)
    {
        const QString text = shownText(label->text());
        if (text.trimmed().isEmpty() || Qt::mightBeRichText(text) ||
            label->textFormat() == Qt::RichText)
            return;
        const QFontMetrics fm(label->font());
        const int margins = 2 * label->margin() + std::max(label->indent(), 0);
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height() + 1)
                report(label, QStringLiteral("\"%1\" needs %2 px of height, shows %3")
                                  .arg(text)
                                  .arg(needed)
                                  .arg(label->height()));
            return;
        }
        const int needed = textWidth(fm, text) + margins;
        needs(label, text, needed, shownWidth(label));
        const int lines = int(text.count(QLatin1Char('\n'))) + 1;
        const int height = lines * fm.height();
        if (height > label->height() + 3)
            report(label, QStringLiteral("\"%1\" needs %2 px of height, shows %3")
                              .arg(text)
                              .arg(height)
                              .arg(label->height()));
        overlap(label, text);
    }

    void button_(QAbstractButton *button)
    {
        const QString text = shownText(button->text());
        if (text.trimmed().isEmpty())
            return;
        if (qobject_cast<QToolButton *>(button) &&
            static_cast<QToolButton *>(button)->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return;
        // The style's own size for the text and any icon.
        const int needed = button->sizeHint().width();
        const int has = shownWidth(button);
        if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button)) {
            needs(button, text, needed, has);
            overlap(button, text);
            return;
        }
        // A push button's size hint keeps a generous minimum width; what must fit is the text
        // with its icon inside the frame.
        const QFontMetrics fm(button->font());
        int content = fm.horizontalAdvance(text) + 6;
        if (!button->icon().isNull())
            content += button->iconSize().width() + 4;
        needs(button, text, std::min(needed, content), has);
    }

    void groupBox(QGroupBox *box)
    {
        const QString text = shownText(box->title());
        if (text.trimmed().isEmpty())
            return;
        const QFontMetrics fm(box->font());
        int needed = fm.horizontalAdvance(text) + 12;
        if (box->isCheckable())
            needed += 20;
        needs(box, text, needed, shownWidth(box));
    }

    void header(QAbstractItemView *view, QHeaderView *header)
    {
        if (!header || !header->isVisibleTo(m_window) || !view->model())
            return;
        static const QRegularExpression rawName(QStringLiteral("^[A-Z][A-Z0-9]*(_[A-Z0-9]+)+$"));
        const QFontMetrics fm(header->font());
        const int margin =
            2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        QAbstractItemModel *model = view->model();
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section) || header->sectionSize(section) <= 0)
                continue;
            // A data grid draws its own titles.
            const auto *grid = qobject_cast<const TDBGrid *>(view);
            const QString text =
                grid ? grid->ColumnTitle(section)
                     : model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            if (rawName.match(text).hasMatch())
                report(view, QStringLiteral("column shows the raw name %1").arg(text));
            const int needed = textWidth(fm, text) + margin;
            const int has = header->sectionSize(section);
            if (needed > has + 1)
                report(view, QStringLiteral("column \"%1\" needs %2 px, is %3")
                                 .arg(text)
                                 .arg(needed)
                                 .arg(has));
        }
    }

    QWidget *m_window;
    QStringList &m_findings;
    QSet<QString> m_seen;
};

/// Closes what a window opens modally while it is looked at, so no dialog waits for a person.
class ModalCloser : public QObject
{
public:
    explicit ModalCloser(QObject *parent) : QObject(parent)
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                opened << describe(modal);
                modal->close();
            }
        });
        m_timer.start();
    }
    QStringList opened;

private:
    QTimer m_timer;
};

/// A finding as the list of known findings holds it: pixel counts vary with the fonts.
QString findingKey(QString finding)
{
    static const QRegularExpression numbers(QStringLiteral("\\d+"));
    return finding.replace(numbers, QStringLiteral("#"));
}

} // namespace

class AppWindowFitTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyWindowFits_data();
    void everyWindowFits();

private:
    bool child() const { return qEnvironmentVariableIsSet(qPrintable(ChildVariable)); }
    void runChild(int dpi);
    /// The program's start-up on the demo office, with the checks in place of the message loop.
    void startProgram(int dpi);
    void checkWindows(int dpi);
    void checkWindow(const QString &className, QStringList &findings);
    /// Frees every window but the main window.
    void closeOthers();
    /// The main window made as small as a 1024x700 laptop screen leaves it while a record window
    /// is open: the record window stays inside, its buttons within reach.
    void checkSmallerMainWindow(TForm *form, const QString &className, QStringList &findings);
    /// The first column of the first row of `sql` on the demo office.
    QString recordKey(const QString &sql) const { return m_db->queryValue(sql).toString(); }

    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_registry;
    QTemporaryDir m_programDir;
    SettableEnvironment m_environment;
    std::unique_ptr<EnvironmentScope> m_scope;
    TLoginSettings m_login;
    ScriptedPromptService m_prompts;
    TForm *m_main = nullptr;
    /// The windows start-up made (the main window, settings and data forms): they stay.
    QList<QPointer<TForm>> m_keep;
    QStringList m_findings;
    QStringList m_notOpened;
    int m_opened = 0;
};

void AppWindowFitTest::initTestCase()
{
    if (!child())
        return;
    QStandardPaths::setTestModeEnabled(true);
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    m_environment.setProgramFile(m_programDir.filePath(QStringLiteral("tallyhall")));
    m_scope = std::make_unique<EnvironmentScope>(m_environment);
    InstallProgramParts();
    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::Embedded, true, 60);
    // The embedded engine trusts the user name: the administrator stands in for the technical
    // account, as the demo's settings do. The office's administrator logs in.
    m_login.TechnicalUser = QStringLiteral("SYSDBA");
    SetLoginSettingsOverride(&m_login);
    // A staff member of headquarters, so that start-up asks neither for a staff row nor a port.
    fb::Attachment a = m_db->attach();
    schema::loadDemoStaff(
        a, {QStringLiteral("FITADM"), QStringLiteral("Window Check"), {QStringLiteral("ADM")}});
    QFile alias(m_programDir.filePath(QStringLiteral("tallyhall_data.ini")));
    QVERIFY(alias.open(QIODevice::WriteOnly));
    alias.write(QStringLiteral("[Aliases]\nYvqKrq=%1\n[Dialect]\nYvqKrq=3\n")
                    .arg(m_db->params().database)
                    .toUtf8());
}

void AppWindowFitTest::cleanupTestCase()
{
    if (!child())
        return;
    SetMainConnectionPreparer({});
    FreeStartupObjects();
    Application->SetMainForm(nullptr);
    SetLoginSettingsOverride(nullptr);
    m_db.reset();
    m_scope.reset();
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void AppWindowFitTest::everyWindowFits_data()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("96dpi") << 96;
    QTest::newRow("144dpi") << 144;
}

void AppWindowFitTest::everyWindowFits()
{
    QFETCH(int, dpi);
    if (!child()) {
        runChild(dpi);
        return;
    }
    startProgram(dpi);
    qInfo().noquote() << QStringLiteral("%1 windows looked at; not opened on their own: %2")
                             .arg(m_opened)
                             .arg(m_notOpened.join(QStringLiteral(", ")));
    // Findings still to be mended are listed in windowfit-known.txt ("<dpi><TAB><finding>",
    // pixel counts as "#"): they are reported, and only a finding not listed fails the check.
    // A listed finding that is gone is reported too, so that the list only shrinks.
    QSet<QString> known;
    QFile list(qEnvironmentVariable("TH_SOURCE_DIR") +
               QStringLiteral("/app/tests/windowfit-known.txt"));
    if (list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString prefix = QString::number(dpi) + QLatin1Char('\t');
        for (const QString &line : QString::fromUtf8(list.readAll()).split(QLatin1Char('\n')))
            if (line.startsWith(prefix))
                known.insert(line.mid(prefix.size()));
    }
    QStringList unlisted;
    QSet<QString> seen;
    for (const QString &finding : std::as_const(m_findings)) {
        const QString key = findingKey(finding);
        seen.insert(key);
        if (known.contains(key)) {
            qInfo().noquote() << QStringLiteral("listed: ") + finding;
        } else {
            unlisted << finding;
            qInfo().noquote() << QStringLiteral("NEW: ") + finding;
        }
    }
    for (const QString &key : std::as_const(known))
        if (!seen.contains(key))
            qInfo().noquote() << QStringLiteral("mended, take it off the list: ") + key;
    QVERIFY2(unlisted.isEmpty(),
             qPrintable(QStringLiteral("%1 new findings at %2 dpi").arg(unlisted.size()).arg(dpi)));
}

void AppWindowFitTest::startProgram(int dpi)
{
    SetMainConnectionPreparer([](TzbvDatabase *database) {
        database->OnNewLoginShow = OnLoginDialog([](TzbvPasswordDlg *dialog) {
            QTimer::singleShot(0, dialog, [dialog] {
                dialog->UserEdit->SetText(QStringLiteral("FITADM"));
                dialog->PasswordEdit->SetText(QStringLiteral("fit"));
                dialog->BitBtn1->Click();
            });
        });
    });
    StartupSequence startup({QStringLiteral("tallyhall")});
    startup.steps().showSplash = [] {};
    UseProgramMainWindow(startup);
    StartupSequence *raw = &startup;
    startup.steps().runMessageLoop = [this, raw, dpi] {
        m_main = raw->mainWindow();
        {
            // Nothing at start should wait for an answer; should something, it is closed.
            ModalCloser closer(this);
            m_main->Show();
            QCoreApplication::processEvents();
            if (!closer.opened.isEmpty())
                qWarning().noquote() << "start-up asked:" << closer.opened.join(QLatin1Char(','));
        }
        checkWindows(dpi);
        delete m_main;
        m_main = nullptr;
        return 0;
    };
    QCOMPARE(startup.Run(), 0);
}

void AppWindowFitTest::runChild(int dpi)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    {
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A 1280x800 panel; at 144 dpi Qt scales by 1.5, as the desktop would.
        file.write(QStringLiteral("{\"screens\": [{\"name\": \"laptop\", \"x\": 0, \"y\": 0, "
                                  "\"width\": 1280, \"height\": 800, \"logicalDpi\": %1, "
                                  "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                       .arg(dpi)
                       .toUtf8());
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(ChildVariable, QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("tst_app_windowfit"), QStringLiteral("everyWindowFits:%1dpi").arg(dpi)});
    QVERIFY(process.waitForStarted());
    process.waitForFinished(-1);
    const QString output = QString::fromUtf8(process.readAll());
    // The child's findings, one line each (a failure message would be cut short).
    const bool verbose = qEnvironmentVariableIsSet("TH_WINDOWFIT_VERBOSE");
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (verbose || line.startsWith(QLatin1String("QINFO")) ||
            line.startsWith(QLatin1String("FAIL")) || line.startsWith(QLatin1String("QFATAL")))
            qInfo().noquote() << line;
    }
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             qPrintable(QStringLiteral("the window check at %1 dpi failed").arg(dpi)));
}

void AppWindowFitTest::checkWindows(int dpi)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (qRound(screen->devicePixelRatio() * 96) != dpi ||
        qRound(screen->geometry().width() * screen->devicePixelRatio()) != 1280) {
        m_findings << QStringLiteral("the screen is not a 1280x800 panel at %1 dpi").arg(dpi);
        return;
    }
    for (TForm *form : Screen->Forms())
        m_keep << form;
    if (!screen->availableGeometry().contains(m_main->frameGeometry()))
        m_findings << QStringLiteral("the main window leaves the screen");
    QStringList names = RegisteredFormClassNames();
    if (const QString only = qEnvironmentVariable("TH_WINDOWFIT_ONLY"); !only.isEmpty())
        names = only.split(QLatin1Char(','));
    for (const QString &name : names) {
        if (NotChecked.contains(name))
            continue;
        checkWindow(name, m_findings);
    }
}

void AppWindowFitTest::checkWindow(const QString &className, QStringList &findings)
{
    ModalCloser closer(this);
    QPointer<TForm> form;
    try {
        form = FormUtility->ShowForm(FindFormType(className));
    } catch (...) {
        // A window that needs a record or a choice first opens from where that is made; what it
        // shows there is looked at by its own tests.
    }
    QCoreApplication::processEvents();
    if (!form || !form->isVisible() || m_keep.contains(form)) {
        m_notOpened << className;
        closeOthers();
        return;
    }
    ++m_opened;
    // A record window shows a demo record, as it does when opened from its search.
    if (const auto record = RecordLoaders.constFind(className);
        record != RecordLoaders.constEnd()) {
        try {
            record->load(form.data(), recordKey(record->keySql));
        } catch (...) {
            findings << QStringLiteral("%1: the demo record could not be shown").arg(className);
        }
        QCoreApplication::processEvents();
        if (!form)
            return;
    }
    if (QMdiSubWindow *sub = form->SubWindow()) {
        const QRect area = sub->mdiArea()->viewport()->rect();
        if (!area.contains(sub->geometry()))
            findings << QStringLiteral("%1: leaves the main window's area (%2,%3 %4x%5 in %6x%7)")
                            .arg(className)
                            .arg(sub->x())
                            .arg(sub->y())
                            .arg(sub->width())
                            .arg(sub->height())
                            .arg(area.width())
                            .arg(area.height());
    } else {
        const QRect screen = form->screen()->availableGeometry();
        const QRect frame = form->frameGeometry();
        if (!screen.contains(frame))
            findings << QStringLiteral("%1: leaves the screen (%2,%3 %4x%5 on %6x%7)")
                            .arg(className)
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(screen.width())
                            .arg(screen.height());
    }
    if (RecordLoaders.contains(className) && form->SubWindow())
        checkSmallerMainWindow(form.data(), className, findings);
    // TH_WINDOWFIT_SHOTS names a folder for a picture of each window and page, to look at.
    const QString shots = qEnvironmentVariable("TH_WINDOWFIT_SHOTS");
    auto picture = [&](const QString &page) {
        if (shots.isEmpty() || !form)
            return;
        QWidget *shown = form->SubWindow() ? static_cast<QWidget *>(form->SubWindow()) : form;
        const int dpi = qRound(shown->devicePixelRatioF() * 96);
        shown->grab().save(
            QDir(shots).filePath(QStringLiteral("%1-%2%3.png").arg(dpi).arg(className, page)));
    };
    Inspector inspector(form.data(), findings);
    inspector.inspect();
    picture(QString());
    // Every page of every tab set, one at a time.
    auto showPage = [&](const QString &name, const std::function<void()> &activate) {
        try {
            activate();
        } catch (...) {
            return;
        }
        QCoreApplication::processEvents();
        if (!form)
            return;
        inspector.inspect();
        picture(QStringLiteral("-") + name);
    };
    for (QTabWidget *tabs : form->findChildren<QTabWidget *>()) {
        if (!form)
            break;
        if (!tabs->isVisibleTo(form))
            continue;
        for (int page = 0; page < tabs->count() && form; ++page) {
            if (tabs->isTabEnabled(page) && tabs->isTabVisible(page))
                showPage(tabs->objectName() + QString::number(page),
                         [tabs, page] { tabs->setCurrentIndex(page); });
        }
    }
    for (QPointer<TcsPageControl> pages : form->findChildren<TcsPageControl *>()) {
        if (!form || !pages)
            break;
        if (!pages->isVisibleTo(form))
            continue;
        for (int page = 0; pages && page < pages->GetPageCount(); ++page) {
            TcsTabSheet *sheet = pages->GetPage(page);
            if (sheet->TabVisible() && sheet->TabEnabled())
                showPage(sheet->objectName(), [pages, sheet] { pages->SetActivePage(sheet); });
        }
    }
    if (form)
        form->Free();
    QCoreApplication::processEvents();
    closeOthers();
}

void AppWindowFitTest::checkSmallerMainWindow(TForm *form, const QString &className,
                                              QStringList &findings)
{
    const QRect was = m_main->geometry();
    const bool maximised = m_main->isMaximized();
    m_main->showNormal();
    m_main->setGeometry(QRect(was.topLeft(), QSize(1024, 700)));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QMdiSubWindow *sub = form->SubWindow();
    const QRect area = sub->mdiArea()->viewport()->rect();
    if (!area.contains(sub->geometry()))
        findings << QStringLiteral("%1: leaves the main window's area at 1024x700 (%2,%3 %4x%5 in "
                                   "%6x%7)")
                        .arg(className)
                        .arg(sub->x())
                        .arg(sub->y())
                        .arg(sub->width())
                        .arg(sub->height())
                        .arg(area.width())
                        .arg(area.height());
    // A button is within reach when the window shows it or scrolls to it.
    QStringList outOfReach;
    for (QAbstractButton *button : form->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(form) || button->text().isEmpty() ||
            (form->ScrollArea() && form->ScrollArea()->isAncestorOf(button)))
            continue;
        const QRect place(button->mapTo(sub, QPoint(0, 0)), button->size());
        if (!sub->rect().contains(place) || !area.contains(place.translated(sub->pos())))
            outOfReach << describe(button);
    }
    if (!outOfReach.isEmpty())
        findings << QStringLiteral("%1: at 1024x700 out of reach: %2")
                        .arg(className, outOfReach.join(QStringLiteral(", ")));
    if (maximised)
        m_main->showMaximized();
    else
        m_main->setGeometry(was);
    QCoreApplication::processEvents();
}

void AppWindowFitTest::closeOthers()
{
    QList<QPointer<TForm>> open;
    for (TForm *form : Screen->Forms())
        if (!m_keep.contains(form))
            open << form;
    for (const QPointer<TForm> &form : open)
        delete form.data();
    QCoreApplication::processEvents();
    m_prompts.clear();
}

QTEST_MAIN(AppWindowFitTest)
#include "tst_app_windowfit.moc"
