/*
 * Runs the list and edit windows over the generated code definitions and keeps range rows in step
 * with their database generators and procedures. The list opens the edit window on one definition,
 * whose code then selects the rows of both detail data sets in FormShow. Moving between ranges
 * leads to CheckRange, saving to RangeBeforePost and deleting to RangeBeforeDelete, and these
 * reach the database objects through generatorRanges. CurrentRange is the shared reading of the
 * selected row for checks, pattern tests and resets. Both windows check for an administrator
 * before the base class's FormCreate runs.
 */
#include "processes/GeneratorChoice.h"

#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBListView.h"
#include "controls/zbvDBNav.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "framework/core/zbvNumberGenerator.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "processes/DelOldHistory.h"

namespace {

namespace gcmsg = processes::gencode_messages;
using choiceparts::named;

// A pattern test on a range whose last value cannot be read uses this number.
constexpr qint64 SamplePatternNumber = 123;

// The data set belongs to `owner` and is returned closed. Where the SQL has a parameter, it must
// be given a value before the data set is opened.
TzbvSQLDataSet *generatorDataSet(QObject *owner, const char *name, const QString &sql,
                                 const QString &table)
{
    auto *sds = new TzbvSQLDataSet(owner);
    sds->setObjectName(QLatin1String(name));
    sds->SetDatabaseName(framework::MainDatabaseName);
    sds->SQL().SetText(sql);
    sds->TableList().Add(table);
    return sds;
}

template <class T>
T *generatorControl(QWidget *parent, const char *name, TDataSource *source, const char *field,
                    int left, int top, int width)
{
    auto *control = named<T>(parent, name);
    control->SetDataSource(source);
    control->SetDataField(QLatin1String(field));
    control->SetBounds(left, top, width, 23);
    return control;
}

void generatorLabel(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *label = named<TLabel>(parent, name);
    label->SetCaption(text);
    label->SetBounds(left, top, 160, 16);
}

// The top is fixed at 268, just below the ranges grid, which ends at 40 + 220 = 260. Buttons are
// 140 wide with a gap of 8, so the lefts run 8, 156, 304.
TButton *rangeButton(QWidget *parent, const char *name, const QString &caption, const QString &hint,
                     int left)
{
    auto *button = named<TButton>(parent, name);
    button->SetCaption(caption);
    button->setToolTip(hint);
    button->SetBounds(left, 268, 140, 27);
    return button;
}

// Made afresh for each call, so the connection and the technical user are those in force at that
// moment. A blank technical user leaves Grantee at its own default instead of overwriting it with
// an empty name.
processes::GeneratedCodeRanges generatorRanges()
{
    processes::GeneratedCodeRanges ranges(processes::HousekeepingConnection()->Attachment());
    const QString technical = TLoginSettings::Load().TechnicalUser.trimmed();
    if (!technical.isEmpty())
        ranges.Grantee = technical;
    return ranges;
}

// Keeps a null column apart from a real zero: a null FIRST gives an empty optional, while a stored
// 0 gives 0.
std::optional<qint64> optionalInt(TField *field)
{
    return field->IsNull() ? std::nullopt : std::optional<qint64>(field->AsInteger());
}

} // namespace

// ---------------------------------------------------------------- the list

TGeneratorChoiceForm::TGeneratorChoiceForm(QWidget *AOwner) : TListChoiceEntryForm(AOwner)
{
    SetCaption(gcmsg::SChoiceCaption);
    SetHelpContext(83720);
    ViewDataSet =
        generatorDataSet(this, "ViewDataSet", QStringLiteral("Select * from Generator_Num"),
                         QStringLiteral("GENERATOR_NUM"));
    // Fetches the one definition named by the parameter, while the view set above reads the whole
    // table for the list.
    EditDataSet = generatorDataSet(
        this, "EditDataSet",
        QStringLiteral("Select * from Generator_Num\nWhere Generator_Code=:Generator_Code"),
        QStringLiteral("GENERATOR_NUM"));
    DBListViewer->SetDataSetDescription(QStringLiteral("Generated Code"));
    DBListViewer->SetViewDataSet(ViewDataSet);
    DBListViewer->SetEditDataSet(EditDataSet);
    DBListViewer->SetIndexField(QStringLiteral("GENERATOR_CODE"));
    DBListViewer->SetDisplayFields(TStringList(QStringList{QStringLiteral("Description")}));
    DBListViewer->SetEditFormType(QStringLiteral("TGeneratorEditForm"));
    EditTB->SetCaption(QStringLiteral("E&dit"));

    EditDataSet->OnNewRecord = [](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("REUSE_DISCARDS"))->SetAsString(QStringLiteral("F"));
        DataSet->FieldByName(QStringLiteral("REMINDER_MINIMUM"))->SetAsInteger(50);
    };
    // The code names database objects: it must be a plain identifier before it is stored.
    EditDataSet->BeforePost = [](TDataSet *DataSet) {
        TField *code = DataSet->FieldByName(QStringLiteral("GENERATOR_CODE"));
        // Raising here stops the post, so a refused code never reaches the table and the row stays
        // open for correction.
        if (!processes::IsValidGeneratorCode(code->AsString()))
            throw Exception(gcmsg::SBadCode.arg(code->AsString()));
        // The stored form is trimmed and in upper case: an accepted member_no is saved as
        // MEMBER_NO.
        code->SetAsString(code->AsString().trimmed().toUpper());
    };
}

void TGeneratorChoiceForm::FormCreate(TObject *Sender)
{
    processes::RequireAdministrator();
    TListChoiceEntryForm::FormCreate(Sender);
}

void TGeneratorChoiceForm::GetFormRecord(const QString &Action, TStrings *ValueList)
{
    // Any other action, and a SELECT without a value to look for, is left to the list form. Past
    // this point the first value exists and may be read.
    if (Action.compare(QStringLiteral("SELECT"), Qt::CaseInsensitive) != 0 || !ValueList ||
        ValueList->Count() == 0) {
        TListChoiceEntryForm::GetFormRecord(Action, ValueList);
        return;
    }
    QString code = (*ValueList)[0];
    // Drops everything up to the first equals sign. In GENERATOR_CODE=ABC the sign is at index 14,
    // so the text from index 15, ABC, is kept; a plain ABC has no sign and stays whole.
    if (const int equals = code.indexOf(QLatin1Char('=')); equals >= 0)
        code = code.mid(equals + 1);
    // The detail window opens on the selected row, so a code that cannot be selected opens
    // nothing.
    if (SetSelection(code.trimmed()))
        DBListViewer->OpenDetailForm();
}

// ---------------------------------------------------------------- the edit window

TGeneratorEditForm::TGeneratorEditForm(QWidget *AOwner) : TDetailEntryForm(AOwner)
{
    SetCaption(gcmsg::SEditCaption);
    resize(700, 420);
    BasicSheet->SetCaption(QStringLiteral("&Generator"));
    CodeEdit = generatorControl<TDBEdit>(BasicSheet, "CodeEdit", DetailEditSource, "GENERATOR_CODE",
                                         8, 28, 160);
    generatorLabel(BasicSheet, "CodeLabel", QStringLiteral("Code"), 8, 10);
    DescriptionEdit = generatorControl<TDBEdit>(BasicSheet, "DescriptionEdit", DetailEditSource,
                                                "DESCRIPTION", 176, 28, 320);
    generatorLabel(BasicSheet, "DescriptionLabel", QStringLiteral("Description"), 176, 10);
    ReuseDiscardsCheck = generatorControl<TDBCheckBox>(
        BasicSheet, "ReuseDiscardsCheck", DetailEditSource, "REUSE_DISCARDS", 8, 64, 160);
    ReuseDiscardsCheck->SetCaption(QStringLiteral("Reuse Discards?"));
    ReminderMinimumEdit = generatorControl<TDBEdit>(
        BasicSheet, "ReminderMinimumEdit", DetailEditSource, "REMINDER_MINIMUM", 176, 82, 100);
    ReminderMinimumEdit->setToolTip(gcmsg::SReminderHint);
    generatorLabel(BasicSheet, "ReminderMinimumLabel", QStringLiteral("Reminder Threshold"), 176,
                   64);

    RangesSDS =
        generatorDataSet(this, "RangesSDS",
                         QStringLiteral("Select * from Generator_Range\nWhere "
                                        "Generator_Code=:Generator_Code\nOrder by Range_ID"),
                         QStringLiteral("GENERATOR_RANGE"));
    RangesSource = new TDataSource(this);
    RangesSource->setObjectName(QStringLiteral("RangesSource"));
    RangesSource->SetDataSet(RangesSDS);
    RangesSheet = new TcsTabSheet(PageControl1);
    RangesSheet->setObjectName(QStringLiteral("RangesSheet"));
    RangesSheet->SetCaption(QStringLiteral("&Ranges"));
    RangesNavigator = named<TzbvDBNavigator>(RangesSheet, "RangesNavigator");
    RangesNavigator->SetDataSource(RangesSource);
    RangesNavigator->SetBounds(8, 8, 240, 25);
    RangesGrid = named<TzbvDBGrid>(RangesSheet, "RangesGrid");
    RangesGrid->SetDataSource(RangesSource);
    RangesGrid->SetBounds(8, 40, 660, 220);
    // Each entry holds the field name, the display width and the column heading, separated by
    // tabs. The field names must match columns of the range query.
    RangesGrid->SetSelected({QStringLiteral("RANGE_ID\t6\tRange"),
                             QStringLiteral("PATTERN\t16\tPattern"),
                             QStringLiteral("FIRST\t9\tFirst"), QStringLiteral("LAST\t9\tLast"),
                             QStringLiteral("INTERVAL\t7\tInterval"),
                             QStringLiteral("RESTART_AT_BLOCK_END\t7\tRestart?"),
                             QStringLiteral("ACTIVE_RANGE\t6\tActive?"),
                             QStringLiteral("DISABLE_DATE\t12\tDisable Date")});
    TestPatternBtn = rangeButton(RangesSheet, "TestPatternBtn", QStringLiteral("Test Pattern"),
                                 QStringLiteral("Show the effect of the pattern"), 8);
    TestDatePatternBtn =
        rangeButton(RangesSheet, "TestDatePatternBtn", QStringLiteral("Test Date Pattern"),
                    QStringLiteral("Show the effect of the pattern with date codes"), 156);
    ResetLastValueBtn =
        rangeButton(RangesSheet, "ResetLastValueBtn", QStringLiteral("Reset Last &Value"),
                    QStringLiteral("Change last value assigned for selected range"), 304);
    LastValueLabel = named<TLabel>(RangesSheet, "LastValueLabel");
    LastValueLabel->SetBounds(456, 274, 210, 16);
    TestPatternBtn->OnClick = [this](TObject *s) { TestPatternBtnClick(s); };
    TestDatePatternBtn->OnClick = [this](TObject *s) { TestDatePatternBtnClick(s); };
    ResetLastValueBtn->OnClick = [this](TObject *s) { ResetLastValueBtnClick(s); };

    ReuseSDS = generatorDataSet(this, "ReuseSDS",
                                QStringLiteral("Select * from Generator_Reuse\nWhere "
                                               "Generator_Code=:Generator_Code\nOrder by "
                                               "Time_Cancelled"),
                                QStringLiteral("GENERATOR_REUSE"));
    ReuseSource = new TDataSource(this);
    ReuseSource->setObjectName(QStringLiteral("ReuseSource"));
    ReuseSource->SetDataSet(ReuseSDS);
    ReuseSheet = new TcsTabSheet(PageControl1);
    ReuseSheet->setObjectName(QStringLiteral("ReuseSheet"));
    ReuseSheet->SetCaption(QStringLiteral("Reuse"));
    ReuseGrid = named<TzbvDBGrid>(ReuseSheet, "ReuseGrid");
    ReuseGrid->SetDataSource(ReuseSource);
    ReuseGrid->SetBounds(8, 8, 660, 280);
    ReuseGrid->SetSelected({QStringLiteral("CANCELLED_VALUE\t30\tValue"),
                            QStringLiteral("TIME_CANCELLED\t20\tDate/Time")});

    RangesSDS->OnNewRecord = [this](TDataSet *DataSet) {
        // The new row takes the code of the definition on screen. The range query filters on this
        // column, so without it the row would not come back with its definition.
        DataSet->FieldByName(QStringLiteral("GENERATOR_CODE"))->SetAsString(code());
        DataSet->FieldByName(QStringLiteral("ACTIVE_RANGE"))->SetAsString(QStringLiteral("T"));
        DataSet->FieldByName(QStringLiteral("INTERVAL"))->SetAsInteger(1);
        DataSet->FieldByName(QStringLiteral("RANGE_ID"))
            ->SetAsInteger(RangesSDS->RecordCount() + 1);
    };
    RangesSDS->AfterScroll = [this](TDataSet *) {
        // CheckRange sets the flag while it writes repaired names into the row, so a scroll raised
        // by that edit does not start another check inside the first. The buttons are brought up
        // to date in either case.
        if (!m_walking)
            CheckRange();
        UpdateRangeButtons();
    };
    RangesSDS->BeforePost = [this](TDataSet *DataSet) { RangeBeforePost(DataSet); };
    RangesSDS->BeforeDelete = [this](TDataSet *DataSet) { RangeBeforeDelete(DataSet); };
    ReuseSDS->OnNewRecord = [this](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("GENERATOR_CODE"))->SetAsString(code());
        DataSet->FieldByName(QStringLiteral("TIME_CANCELLED"))
            ->SetAsDateTime(TDateTime::fromDateTime(Environment().now()));
    };
}

void TGeneratorEditForm::FormCreate(TObject *Sender)
{
    processes::RequireAdministrator();
    TDetailEntryForm::FormCreate(Sender);
    // The choice window's list makes this form with itself as the owner.
    m_list = qobject_cast<TzbvDBListView *>(parent());
}

void TGeneratorEditForm::FormShow(TObject *Sender)
{
    // The definition has to be attached before code() is called below, since code() reads it from
    // this source. A data set that is already attached is kept.
    if (m_list && !DetailEditSource->DataSet())
        DetailEditSource->SetDataSet(m_list->EditDataSet());
    TDetailEntryForm::FormShow(Sender);
    // Both sets are closed before their parameters change, so rows of a definition shown earlier
    // cannot remain. With an empty code they stay closed, which is also why the buttons' update
    // tests whether the range set is active.
    RangesSDS->Close();
    ReuseSDS->Close();
    RangesSDS->QueryParams()[0].SetAsString(code());
    ReuseSDS->QueryParams()[0].SetAsString(code());
    if (code().isEmpty())
        return;
    RangesSDS->Open();
    // Every range is checked once as the window opens.
    for (RangesSDS->First(); !RangesSDS->Eof(); RangesSDS->Next())
        if (RangesSDS->State() == dsBrowse)
            CheckRange();
    // The walk ends past the last range, so the selection is put back on the first one before the
    // buttons are set.
    RangesSDS->First();
    ReuseSDS->Open();
    UpdateRangeButtons();
}

// Gives an empty string when no definition is attached or its data set is closed. Callers can
// therefore ask at any time and take empty to mean that there is no definition.
QString TGeneratorEditForm::code() const
{
    TDataSet *definition = DetailEditSource->DataSet();
    if (!definition || !definition->Active())
        return QString();
    return definition->FieldByName(QStringLiteral("GENERATOR_CODE"))->AsString().trimmed();
}

// Combines the row's fields, including edits not yet posted, with the last value held by the
// database generator. The range data set must be open, because the fields are read without a
// check.
processes::GeneratorRangeValues TGeneratorEditForm::CurrentRange()
{
    processes::GeneratorRangeValues r;
    r.Code = code();
    r.RangeId = RangesSDS->FieldByName(QStringLiteral("RANGE_ID"))->AsInteger();
    r.First = optionalInt(RangesSDS->FieldByName(QStringLiteral("FIRST")));
    r.Last = optionalInt(RangesSDS->FieldByName(QStringLiteral("LAST")));
    r.Interval = RangesSDS->FieldByName(QStringLiteral("INTERVAL"))->AsInteger();
    r.Active =
        RangesSDS->FieldByName(QStringLiteral("ACTIVE_RANGE"))->AsString() == QStringLiteral("T");
    // A row still being inserted has no generator of its own to read, and an invalid code cannot
    // name one. In both cases LastAssigned is left unfilled, and users of the result must allow
    // for that.
    if (RangesSDS->State() != dsInsert && processes::IsValidGeneratorCode(r.Code))
        r.LastAssigned = generatorRanges().LastValue(r.Code, r.RangeId);
    return r;
}

// Hands the stored object names to Repair, copies corrected names back into the row, refreshes the
// last value label and finally tells the user if something was repaired.
void TGeneratorEditForm::CheckRange()
{
    if (!RangesSDS->Active() || RangesSDS->IsEmpty() || RangesSDS->State() == dsInsert)
        return;
    const processes::GeneratorRangeValues range = CurrentRange();
    TField *generator = RangesSDS->FieldByName(QStringLiteral("GENERATOR_NAME"));
    TField *procedure = RangesSDS->FieldByName(QStringLiteral("GENERATOR_PROC"));
    const processes::RangeRepair repair =
        generatorRanges().Repair(range, generator->AsString(), procedure->AsString());
    if (repair.NamesChanged) {
        const QScopedValueRollback<bool> walking(m_walking, true);
        // A row already being edited keeps its pending changes and just gains the names. Nothing
        // is posted here: the names are stored with the row's next post, which passes through
        // RangeBeforePost.
        if (RangesSDS->State() == dsBrowse)
            RangesSDS->Edit();
        generator->SetAsString(repair.GeneratorName);
        procedure->SetAsString(repair.ProcedureName);
    }
    // CurrentRange took its reading before the repair, so the value is read again for the label.
    // If there is none, the label shows its prefix alone.
    const std::optional<qint64> last = generatorRanges().LastValue(range.Code, range.RangeId);
    LastValueLabel->SetCaption(QStringLiteral("Last Value Assigned: ") +
                               (last ? QString::number(*last) : QString()));
    // Tested apart from NamesChanged, and shown last, when the row and the label already hold
    // their new contents.
    if (repair.Repaired())
        MessageDlg(gcmsg::Damaged(range.RangeId), mtError, TMsgDlgButtons(mbOK));
}

void TGeneratorEditForm::RangeBeforePost(TDataSet *DataSet)
{
    // The state is noted first because it decides both whether objects are created and which
    // warnings apply.
    const bool isNew = DataSet->State() == dsInsert;
    processes::GeneratorRangeValues range = CurrentRange();
    if (isNew && !DataSet->FieldByName(QStringLiteral("RANGE_ID"))->IsNull()) {
        // The objects are made before the row is stored, so that the row is written with their
        // names in it. CurrentRange skipped the last value of an inserted row, so it is read here
        // for the warnings to take into account.
        const processes::RangeRepair made = generatorRanges().CreateRange(range);
        DataSet->FieldByName(QStringLiteral("GENERATOR_NAME"))->SetAsString(made.GeneratorName);
        DataSet->FieldByName(QStringLiteral("GENERATOR_PROC"))->SetAsString(made.ProcedureName);
        range.LastAssigned = generatorRanges().LastValue(range.Code, range.RangeId);
    }
    const QStringList warnings = processes::RangeSaveWarnings(range, isNew);
    if (!warnings.isEmpty() &&
        MessageDlg(processes::RangeSaveQuestion(warnings), mtWarning, mbYesNo) != mrYes)
        throw EAbort();
}

void TGeneratorEditForm::RangeBeforeDelete(TDataSet *DataSet)
{
    const int rangeId = DataSet->FieldByName(QStringLiteral("RANGE_ID"))->AsInteger();
    // A code that fails the test cannot name database objects, so there is nothing to drop and the
    // row's deletion simply goes on.
    if (!processes::IsValidGeneratorCode(code()))
        return;
    const QStringList errors = generatorRanges().DropRange(code(), rangeId);
    // Errors are shown and not raised, because an exception at this point would stop the row from
    // being deleted.
    if (!errors.isEmpty())
        MessageDlg(errors.join(QStringLiteral("\n\n")), mtError, TMsgDlgButtons(mbOK));
}

void TGeneratorEditForm::UpdateRangeButtons()
{
    // The button handlers read the current row through CurrentRange, so they need an open set, a
    // row and a range number. The tests run in that order, and the field is not touched when there
    // is no row.
    const bool numbered = RangesSDS->Active() && !RangesSDS->IsEmpty() &&
                          !RangesSDS->FieldByName(QStringLiteral("RANGE_ID"))->IsNull();
    for (TButton *button : {TestPatternBtn, TestDatePatternBtn, ResetLastValueBtn})
        button->SetEnabled(numbered);
}

// Applies the row's pattern, posted or not, to the range's last value. A range that stands at 57
// is tested with 57, and one without a readable value with 123.
void TGeneratorEditForm::testPattern(bool useDateTime)
{
    const processes::GeneratorRangeValues range = CurrentRange();
    const qint64 number = range.LastAssigned.value_or(SamplePatternNumber);
    const QString pattern = RangesSDS->FieldByName(QStringLiteral("PATTERN"))->AsString();
    QString text;
    try {
        text = gcmsg::PatternResult(pattern, number, ApplyPattern(pattern, number, useDateTime));
    } catch (const Exception &e) {
        text = gcmsg::PatternError(pattern, e.Message());
    }
    MessageDlg(text, mtInformation, TMsgDlgButtons(mbOK | mbHelp));
}

void TGeneratorEditForm::TestPatternBtnClick(TObject *)
{
    testPattern(false);
}

void TGeneratorEditForm::TestDatePatternBtnClick(TObject *)
{
    testPattern(true);
}

void TGeneratorEditForm::ResetLastValueBtnClick(TObject *)
{
    const processes::GeneratorRangeValues range = CurrentRange();
    QString value = range.LastAssigned ? QString::number(*range.LastAssigned) : QString();
    bool ok = false;
    qint64 number = 0;
    // Asks until the text is a whole number or the user cancels, and cancelling leaves the
    // generator untouched. The entry 12a fails to convert and is offered again for correction, an
    // empty entry fails too, and 500 with spaces around it is taken as 500.
    while (!ok) {
        if (!InputQuery(gcmsg::SResetCaption, gcmsg::ResetPrompt(range.Code, range.RangeId), value))
            return;
        number = value.trimmed().toLongLong(&ok);
    }
    generatorRanges().SetLastValue(range.Code, range.RangeId, number);
    // Checking the range again also rereads the generator, which brings the new value into the
    // label.
    CheckRange();
}

// The choice list refers to its edit window by the text TGeneratorEditForm, which must match the
// class registered here.
void InstallGeneratedCodeForms()
{
    RegisterFormType<TGeneratorChoiceForm>();
    RegisterFormType<TGeneratorEditForm>();
    RegisterFormType<TDelOldHistoryForm>();
}
