#pragma once

// The widget-free rules of the mailing-label wizard: which problems stop the record selection,
// the record query built from the user's choices (every code, ZIP bound and flag bound as a
// parameter), which labels of a sheet print which record (skipped positions, repeats, label
// quantities), and the copy of the chosen records the label layout prints.

#include "platform/dataset/Variant.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

class TDataSet;
class TClientDataSet;

/// How the wizard was started: on its own (it selects the records) or by a caller that hands it
/// the records to print.
enum TzbvLabelMode { lmAuto, lmManual };

namespace labels {

namespace label_messages {
inline const QString SWizardCaption = QStringLiteral("Custom Label Wizard");
inline const QString SProblemStart = QStringLiteral("Before proceeding, you must select a ");
inline const QString SProblemMore = QStringLiteral(" and a ");
inline const QString SSelectLabelType =
    QStringLiteral("Please select a Label Type before proceeding.");
inline const QString SSelectQuery = QStringLiteral("Please select a Query before proceeding.");
inline const QString SNoTypeSelected = QStringLiteral("No Type selected");
inline const QString SRecordListTemplate = QStringLiteral("LabelRecordList.rtm");
inline const QString SRecordListHeader = QStringLiteral("Label Record List");
inline const QString SDesignerCaption = QStringLiteral("Edit Label Template");
inline const QString SQuantityField = QStringLiteral("Literature_Quantity");
} // namespace label_messages

enum class LabelSource { Member, Directory, CustomQuery };
/// Chosen: the members whose numbers the clerk listed, whatever group they belong to.
enum class MemberGroup { All, Category, Skill, Committee, UnionOffice, Chosen };
enum class DirectoryGroup { All, Category, Type };
enum class LabelSort { LastName, Zip, MemberSSN };

/// What the record-selection page holds.
struct LabelSelection
{
    LabelSource source = LabelSource::Member;
    MemberGroup memberGroup = MemberGroup::All;
    /// The code of the chosen member or directory group's look-up.
    QString groupCode;
    /// The members of the Chosen group as typed: member IDs (MEMBER_ID), or the record numbers
    /// the program shows (MEMBER_TABLE_ID).
    QStringList memberNumbers;
    bool statusChecked = false, typeChecked = false, employerChecked = false;
    QString statusCode, typeCode, employerCode;
    QString zipFrom, zipTo;
    bool activeRecords = true;
    bool skipNoMail = true;
    bool skipBadAddresses = true;
    bool mailingAddress = false;
    DirectoryGroup directoryGroup = DirectoryGroup::All;
};

/// What the query's conditions depend on besides the page.
struct LabelQueryContext
{
    /// Option "InteractiveAddressEnabled" or "BatchAddressEnabled" is on.
    bool addressVerification = false;
    /// The office's local number is the one that always tests the bad-address flag.
    bool badAddressFlagSite = false;
    /// The edition's select lists and joins (the class the program creates).
    bool edition = true;
    QDate today;
    /// Select lines and joins a layer adds to the member query.
    QStringList extraSelect, extraJoins;
};

/// The local number whose office always tests the bad-address flag, whatever its address
/// verification says (its members' verification codes are not kept up to date).
inline const QString BadAddressFlagLocalNumber = QStringLiteral("9999");

/// A statement and its parameters, in the order they were added.
struct LabelQuery
{
    QStringList lines;
    QList<QPair<QString, Variant>> params;

    QString text() const { return lines.join(QLatin1Char('\n')); }
};

/// The items the selection page lacks ("category", "member status", ...), in the order the
/// sentence names them.
QStringList SelectionProblemItems(const LabelSelection &Selection);

/// Typed member numbers are compared as text of at most this length; a longer one is no
/// member's (member numbers are far shorter).
inline constexpr qsizetype MaxMemberNumberLength = 50;

/// The record number (MEMBER_TABLE_ID) a typed entry may mean: its value when it is a whole
/// positive number, else 0.
qint64 ChosenMemberKey(const QString &Number);

/// The member numbers of a typed list: separated by commas, semicolons or white space, blanks
/// dropped, each once in the order typed.
QStringList ParseMemberNumbers(const QString &Text);

/// The builder a stored query belongs to: Member when its tables include MEMBER, else Directory
/// when they include DIRECTORY, else CustomQuery.
LabelSource LabelQueryTableSource(const QString &SQL);

/// The sentence that stops the selection page ("Before proceeding, you must select a " ...), or
/// empty when the choices are complete.
QString SelectionProblems(const LabelSelection &Selection);

/// The record query of a member or directory selection, ordered as `Sort` says.
LabelQuery BuildLabelQuery(const LabelSelection &Selection, const LabelQueryContext &Context,
                           LabelSort Sort);

/// The order clause of a sort choice.
QString LabelOrderBy(LabelSort Sort);

/// What the print options ask of each record.
struct LabelRunOptions
{
    /// The first label position of the sheet that prints (1 = the first).
    int startAt = 1;
    /// How many times each record prints.
    int repeat = 1;
    /// Each record prints as many times as its quantity says (overrides `repeat`).
    bool useQuantity = false;
};

/// The label positions in print order: for each the index of the record it prints, or -1 for a
/// position left empty. `quantities` holds one entry per record: the record's label quantity,
/// or -1 when it has none (then `repeat` applies); a quantity of 0 prints no label.
QList<int> LabelSequence(const QList<int> &quantities, const LabelRunOptions &Options);

/// The label quantities of the records for LabelSequence: with useQuantity the field
/// Literature_Quantity of each record (1 when null), else -1 for each; only the current record
/// when CurrentOnly. The dataset is left on the record it was on.
QList<int> LabelQuantities(TDataSet &Rows, bool UseQuantity, bool CurrentOnly);

/// The field names the texts of a report-pack report name ([FIELD]). Raises Exception when
/// the file cannot be read.
QStringList LayoutFieldNames(const QString &TemplateFile);

/// The records to print, one row per label position, as a dataset the layout reads: the fields
/// of `Rows` with their values plus, empty, every field of `LayoutFields`
/// the records lack, so that a layout made for other records still prints the fields it shares
/// with these. Empty positions are rows with every field empty. With CurrentOnly the sequence's
/// record 0 is the current record of `Rows`.
std::unique_ptr<TClientDataSet> LabelRows(TDataSet &Rows, const QList<int> &Sequence,
                                          const QStringList &LayoutFields, bool CurrentOnly);

} // namespace labels
