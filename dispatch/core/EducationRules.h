#pragma once

// The rules of the education records without widgets: what a class code may hold, how the class
// maker names a class, when a class is closed to changes, and the class maker's writes.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace fb {
class Attachment;
}

namespace dispatch::education {

/// Texts of the education windows, byte for byte.
namespace messages {
inline const QString SClassCodeTooLong =
    QStringLiteral("This class code is too long. Class codes must be 31 characters or less.");
inline const QString SClassCodeBlank = QStringLiteral("Class Code cannot be blank.");
inline const QString SClassCodeCharacters =
    QStringLiteral("Codes may hold only letters, digits and the characters "
                   "! @ # $ % ^ & * + | \\ , < . > ? / : ; \" ' { [ ] } `");
inline const QString SMustHaveClassCode = QStringLiteral("This record must have a class code.");
inline const QString SRecordNotFound = QStringLiteral("Record could not be found.");
inline const QString SClassesCreated = QStringLiteral(" classes created");
inline const QString SClassesSkipped =
    QStringLiteral(" already existed and were left as they were");
inline const QString STreeCaption = QStringLiteral("Classes");
inline const QString SMakerCaption = QStringLiteral("Create Classes");
inline const QString SNewClassesHint = QStringLiteral("Create new groups of classes");
inline const QString SClassFormCaption = QStringLiteral("Edit Class");
inline const QString SRosterSearchCaption =
    QStringLiteral("Search for member to add to class roster");
inline const QString SStewardTakenStart =
    QStringLiteral("This person has already taken a Steward class: ");
inline const QString SStewardTakenEnd = QStringLiteral(". Continue anyway?");
inline const QString SFeatureNotEnabled = QStringLiteral("Feature not enabled");
inline const QString SClassTypeParentheses =
    QStringLiteral("Class type codes cannot contain parentheses.");
/// The duplicate roster message: FIRST + " " + LAST + " is already on the roster ...".
QString AlreadyOnRoster(const QString &firstName, const QString &lastName,
                        const QString &databaseMessage);
/// The roster delete question for one member.
QString ConfirmRosterDelete(const QString &lastName, const QString &firstName);
} // namespace messages

/// The longest class code the class form accepts.
inline constexpr int MaxClassCodeLength = 31;
/// What joins a class type and its suffix in a made class code.
inline constexpr QChar ClassCodeSeparator = QLatin1Char('.');

/// True for the characters the code pictures accept: letters, digits and a fixed set of
/// punctuation (no blanks, parentheses, hyphens, underscores, equals signs or tildes).
bool IsCodeCharacter(QChar c);
/// True when every character of the code is a code character.
bool IsCodeText(const QString &code);

/// Raises Exception with SClassCodeTooLong for a code longer than MaxClassCodeLength and with
/// SClassCodeBlank for an empty (or all-blank) code.
void CheckClassCode(const QString &code);

/// The class maker's code: the class type (characters the pictures refuse dropped), shortened so
/// that the whole stays within MaxClassCodeLength, ClassCodeSeparator, then the suffix (a period
/// text or a date, its refused characters dropped). The result always passes CheckClassCode and
/// IsCodeText, for any type whose kept characters are not all gone.
QString MakeClassCode(const QString &classType, const QString &suffix);

/// The suffix of made classes: the period's text when a period is chosen, else today as
/// MM/dd/yyyy.
QString ClassMakerSuffix(const QString &periodText, const QDate &today);

/// True when the class is closed to changes: grades complete ("T") and the user is not an
/// administrator.
bool ClassIsReadOnly(bool administrator, const QString &gradesComplete);

/// A class type's default evaluation item code: the type, "0" when the item number is below 10
/// (an empty number counting as 0), then the number as typed (QZ and 3 give QZ03).
QString EvaluationItemCode(const QString &evaluationType, const QString &itemNumber);

/// True when a class type code holds a parenthesis.
bool HasParentheses(const QString &code);

/// The evaluation weighting methods: (stored letter, caption), in list order.
const QList<QPair<QString, QString>> &WeightingMethods();

/// Which weight columns the evaluation set-up shows for a weighting method.
struct WeightColumns
{
    bool TypeWeightShown = false;
    bool ItemWeightShown = false;
    QString ItemWeightTitle;
};
WeightColumns WeightColumnsFor(const QString &weightingMethod);

/// The key of one class.
struct ClassKey
{
    QString Sequence;
    QString ClassType;
    QString Class;
};

/// One class type the maker may create a class for.
struct ClassMakerRow
{
    QString Sequence;
    QString ClassType;
    bool Create = false;
};

/// What a run of the class maker did.
struct ClassMakerResult
{
    QStringList Created;
    QStringList Skipped; ///< codes of classes that existed already
};

/// The sequences as (code, description), ordered by code.
QList<QPair<QString, QString>> SequenceChoices(fb::Attachment &attachment);

/// The class types of a sequence, ordered by code, each unticked.
QList<ClassMakerRow> ClassMakerRows(fb::Attachment &attachment, const QString &sequence);

/// Makes a class code from a class type and a suffix.
using ClassCodeMaker = std::function<QString(const QString &classType, const QString &suffix)>;

/// Inserts one CLASS row per ticked row, in list order, with the made code (MakeClassCode unless
/// another maker is given) and the period's end date (NULL without a period); GRADES_COMPLETE is
/// 'F', nothing else is set. Classes that exist already are skipped. All rows are written in one
/// transaction: a failure writes none.
ClassMakerResult CreateClasses(fb::Attachment &attachment, const QList<ClassMakerRow> &rows,
                               const QString &suffix, const std::optional<QDate> &period,
                               const ClassCodeMaker &makeCode = {});

/// The text the maker shows after a run.
QString ClassMakerReport(const ClassMakerResult &result);

/// True when the member has any class of the sequence and class type; `classCode` receives the
/// first one's code.
bool MemberHasClassOfType(fb::Attachment &attachment, int memberTableId, const QString &sequence,
                          const QString &classType, QString *classCode = nullptr);

} // namespace dispatch::education
