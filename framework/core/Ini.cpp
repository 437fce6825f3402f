/*
 * Keeps a workstation's settings in memory between a load at construction and one write at the
 * end. Both steps go through a property store, chosen on each call between the shared master
 * properties and the current user's registry. Besides single values it holds a registry of forms:
 * a list of class names and ten parallel lists, in which the same index means the same form. One
 * column table drives the loading, saving and clearing of those lists. A written flag keeps an
 * explicit FormDestroy and the destructor from saving twice.
 */
#include "framework/core/Ini.h"

#include "platform/core/EnvironmentService.h"
#include "platform/core/SysUtils.h"

#include <QCoreApplication>
#include <QDebug>

// The destructor resets this pointer when it refers to the object being destroyed, so users have
// to expect null.
TINIForm *INIForm = nullptr;

namespace {

const QString sMain = QStringLiteral("Main");
const QString sDirectories = QStringLiteral("Directories");
const QString sDesigner = QStringLiteral("Designer");
const QString sForms = QStringLiteral("Forms");
const QString sFormsData = QStringLiteral("FormsData");
const QString sCustomColors = QStringLiteral("CustomColors");
const QString sPracticeMode = QStringLiteral("PracticeMode");
const QString sCardScan = QStringLiteral("CardScan");
constexpr int customColorCount = 16;

// Turns an index into a key name: 0 gives ColorA and 15, the last one used, gives ColorP.
QString colorName(int index)
{
    return QStringLiteral("Color") + QChar(u'A' + index);
}

} // namespace

// Each entry ties a list to the suffix of its stored key and to the value used when the key is
// missing. The key is class name plus suffix, so the top position of TMainForm is stored as
// TMainFormTop. Changing a suffix cuts the link to values already stored.
const TINIForm::FormColumn TINIForm::formColumns[10] = {
    {&TINIForm::m_FormOpenList, "Open", "False"}, {&TINIForm::m_FormPositions, "Pos", "0"},
    {&TINIForm::m_FormTop, "Top", "0"},           {&TINIForm::m_FormLeft, "Lef", "0"},
    {&TINIForm::m_FormHeight, "Hei", "0"},        {&TINIForm::m_FormWidth, "Wid", "0"},
    {&TINIForm::m_FormTags, "Tag", "100"},        {&TINIForm::m_FormPixelsPerInch, "Pix", "96"},
    {&TINIForm::m_FormSizes, "Siz", "0"},         {&TINIForm::m_FormMaximizes, "Max", "0"},
};

TINIForm::TINIForm(QObject *AOwner) : TComponent(AOwner)
{
    FormCreate();
}

TINIForm::~TINIForm()
{
    // Cleared before anything else, so the global does not point to a dying object while the
    // settings are written.
    if (INIForm == this)
        INIForm = nullptr;
    if (m_written)
        return;
    // An exception leaving a destructor would end the program, so a failed write is only logged
    // here.
    try {
        FormDestroy();
    } catch (const std::exception &error) {
        qWarning() << "Workstation settings could not be written:" << error.what();
    }
}

QString TINIForm::RegistryKey()
{
    QString name = ExtractFileName(Environment().programFile());
    const qsizetype point = name.indexOf(u'.');
    // Removes the first point and the three characters after it, so "Office.exe" gives a key
    // ending in "Office". A name without a point is used whole.
    if (point >= 0)
        name.remove(point, 4);
    return QStringLiteral("Software\\ZBV\\Tallyhall\\") + name;
}

// Opens a new store on each call, owned by the caller. The choice is made afresh each time, so if
// Active changes between loading and saving, the values are written to a different place from the
// one they were read from.
std::unique_ptr<framework::PropertyStore> TINIForm::openStore() const
{
    if (MasterProperties.Active)
        return MasterProperties.IniFile(pstMachine);
    return std::make_unique<framework::RegistryPropertyStore>(HKEY_CURRENT_USER, RegistryKey());
}

void TINIForm::FormCreate()
{
    // Must be set before the reads below, since several default folders are built from it. The
    // trailing delimiter lets them append a bare name such as "Custom".
    m_AppDir = IncludeTrailingPathDelimiter(Environment().programDirectory());
    const std::unique_ptr<framework::PropertyStore> store = openStore();
    const framework::PropertyStore &in = *store;

    m_FormSuffix = in.ReadString(sMain, QStringLiteral("FormExtension"), QStringLiteral(".ZBV"));
    m_BackUpFormSuffix =
        in.ReadString(sMain, QStringLiteral("BackupFormExtension"), QStringLiteral(".ZB2"));
    m_FormsDir = in.ReadString(sDirectories, QStringLiteral("CustomFormsDir"),
                               m_AppDir + QStringLiteral("Custom"));
    m_DataDir =
        in.ReadString(sDirectories, QStringLiteral("DataDir"), m_AppDir + QStringLiteral("Custom"));
    m_CrystalReportsDir =
        in.ReadString(sDirectories, QStringLiteral("CrystalReportsDir"),
                      QStringLiteral("c:\\Program Files\\Seagate Crystal Reports"));
    m_CustomReportsDir = in.ReadString(sDirectories, QStringLiteral("CustomReportsDir"),
                                       m_AppDir + QStringLiteral("Reports/Custom"));
    m_StandardReportsDir = in.ReadString(sDirectories, QStringLiteral("StandardReportsDir"),
                                         m_AppDir + QStringLiteral("Reports/Standard"));
    m_TableDir = in.ReadString(sDirectories, QStringLiteral("TableDir"),
                               m_AppDir + QStringLiteral("TABLES"));
    m_AlignOn = in.ReadBool(sDesigner, QStringLiteral("GridAlignmentOn"), false);
    m_XGrid = in.ReadInteger(sDesigner, QStringLiteral("XGridSize"), 4);
    m_YGrid = in.ReadInteger(sDesigner, QStringLiteral("YGridSize"), 4);
    m_SaveDesktop = in.ReadBool(sMain, QStringLiteral("SaveDesktop"), false);
    m_ReadOnlyOn = in.ReadBool(sMain, QStringLiteral("ReadOnlyOn"), false);
    m_EnableDues = in.ReadBool(sMain, QStringLiteral("EnableDues"), true);
    m_EnableGrievance = in.ReadBool(sMain, QStringLiteral("EnableGrievance"), true);
    m_NextDummyID =
        in.ReadString(sMain, QStringLiteral("NextDummyID"), QStringLiteral("X0000000001"));

    // The form registry: the count, the class of each row, then each row's ten values.
    m_FormList.Clear();
    for (const FormColumn &column : formColumns)
        (this->*column.list).Clear();
    // A missing count gives -1, so the loop below does not run and the form lists stay empty.
    m_FormCount = in.ReadInteger(sForms, QStringLiteral("Count"), -1);
    for (int row = 1; row <= m_FormCount; ++row)
        m_FormList.Add(in.ReadString(sForms, QStringLiteral("Form") + QString::number(row),
                                     QStringLiteral("Nil")));
    // Adds one value to every column list per form, with the default where nothing is stored. This
    // keeps the lists equally long, so an index valid for m_FormList is valid for the columns too.
    for (int row = 0; row < m_FormList.Count(); ++row) {
        const QString className = m_FormList[row];
        for (const FormColumn &column : formColumns)
            (this->*column.list)
                .Add(in.ReadString(sFormsData, className + QLatin1String(column.suffix),
                                   QLatin1String(column.defaultValue)));
    }

    m_CustomColors.Clear();
    // Entries are kept as name=value text, such as "ColorA=...", because FormDestroy fetches them
    // by name through Values.
    for (int i = 0; i < customColorCount; ++i)
        m_CustomColors.Add(colorName(i) + u'=' +
                           in.ReadString(sCustomColors, colorName(i), QString()));

    m_PracticeMode = in.ReadBool(sPracticeMode, QStringLiteral("Enabled"), false);
    m_VersionVerificationEnabled =
        in.ReadBool(sMain, QStringLiteral("VersionVerificationEnabled"), true);
    m_CardScanAction = in.ReadInteger(sCardScan, QStringLiteral("CardScanAction"), 0);
    m_CardScanNotInDBAction = in.ReadInteger(sCardScan, QStringLiteral("CardScanNotInDBAction"), 0);
    m_MaxBarCodeInterval = in.ReadInteger(sCardScan, QStringLiteral("MaxBarCodeInterval"), 250);
    m_BarCodeDeviceName = in.ReadString(sCardScan, QStringLiteral("BarCodeDeviceName"),
                                        QStringLiteral("No Device Registered"));
}

void TINIForm::FormDestroy()
{
    if (m_written)
        return;
    // Set before the first write, so an attempt that throws half-way is not repeated by the
    // destructor.
    m_written = true;
    // The store is a local owner: it goes whether or not writing succeeds.
    const std::unique_ptr<framework::PropertyStore> store = openStore();
    framework::PropertyStore &out = *store;

    // Section and key names here have to match those in FormCreate. If one is renamed on one side
    // only, the next start falls back to the default for that setting.
    out.WriteString(sDirectories, QStringLiteral("CustomFormsDir"), m_FormsDir);
    out.WriteString(sDirectories, QStringLiteral("DataDir"), m_DataDir);
    out.WriteString(sDirectories, QStringLiteral("CrystalReportsDir"), m_CrystalReportsDir);
    out.WriteString(sDirectories, QStringLiteral("CustomReportsDir"), m_CustomReportsDir);
    out.WriteString(sDirectories, QStringLiteral("StandardReportsDir"), m_StandardReportsDir);
    out.WriteString(sMain, QStringLiteral("FormExtension"), m_FormSuffix);
    out.WriteString(sMain, QStringLiteral("BackupFormExtension"), m_BackUpFormSuffix);
    out.WriteString(sMain, QStringLiteral("NextDummyID"), m_NextDummyID);
    out.WriteBool(sDesigner, QStringLiteral("GridAlignmentOn"), m_AlignOn);
    out.WriteInteger(sDesigner, QStringLiteral("XGridSize"), m_XGrid);
    out.WriteInteger(sDesigner, QStringLiteral("YGridSize"), m_YGrid);
    out.WriteString(sDirectories, QStringLiteral("TableDir"), m_TableDir);
    out.WriteBool(sMain, QStringLiteral("SaveDesktop"), m_SaveDesktop);
    out.WriteBool(sMain, QStringLiteral("ReadOnlyOn"), m_ReadOnlyOn);
    out.WriteBool(sMain, QStringLiteral("EnableDues"), m_EnableDues);
    out.WriteBool(sMain, QStringLiteral("EnableGrievance"), m_EnableGrievance);
    // Written by name rather than by position, so the order of the entries in the list does not
    // matter.
    for (int i = 0; i < customColorCount; ++i)
        out.WriteString(sCustomColors, colorName(i), m_CustomColors.Values(colorName(i)));

    for (int row = 0; row < m_FormList.Count(); ++row) {
        const QString className = m_FormList[row];
        // Stored numbers start at 1 while the list starts at 0, so row 0 is written as Form1, the
        // first key FormCreate reads.
        out.WriteString(sForms, QStringLiteral("Form") + QString::number(row + 1), className);
        for (const FormColumn &column : formColumns) {
            const TStringList &list = this->*column.list;
            // A row the form utility added without all its columns keeps the column's default.
            const QString value =
                row < list.Count() ? list[row] : QString::fromLatin1(column.defaultValue);
            // The key depends on the class name and not on the row. Two rows of the same class
            // share their keys, and the values of the later row remain.
            out.WriteString(sFormsData, className + QLatin1String(column.suffix), value);
        }
    }
    // Taken from the list itself, so rows added or removed since loading are counted correctly.
    // Higher-numbered Form keys of a longer earlier list may remain in the store, but the count
    // keeps FormCreate from reading them.
    out.WriteInteger(sForms, QStringLiteral("Count"), m_FormList.Count());
    out.WriteBool(sPracticeMode, QStringLiteral("Enabled"), m_PracticeMode);
    out.WriteInteger(sCardScan, QStringLiteral("CardScanAction"), m_CardScanAction);
    out.WriteInteger(sCardScan, QStringLiteral("CardScanNotInDBAction"), m_CardScanNotInDBAction);
    out.WriteInteger(sCardScan, QStringLiteral("MaxBarCodeInterval"), m_MaxBarCodeInterval);
    out.WriteString(sCardScan, QStringLiteral("BarCodeDeviceName"), m_BarCodeDeviceName);
    out.Flush();
    // The destructor can run when no application object exists, and events are processed only if
    // there is one.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Forgets all registered forms, both in memory and in the store. Both are needed: with the lists
// left filled, FormDestroy would write the old rows back. The other settings are not touched.
void TINIForm::ResetFormData()
{
    m_FormList.Clear();
    for (const FormColumn &column : formColumns)
        (this->*column.list).Clear();
    m_FormCount = 0;
    const std::unique_ptr<framework::PropertyStore> store = openStore();
    store->EraseSection(sForms);
    store->EraseSection(sFormsData);
    // Makes the store write out the erased sections now instead of waiting for FormDestroy, which
    // opens a store of its own.
    store->Flush();
}
