#pragma once

#include <QString>
#include <vector>

/// A picture mask of the data-aware edits, compiled once and matched many times.
///
/// Mask language: `#` a digit, `?` a letter, `&` a letter made upper case, `~` a letter made
/// lower case, `@` any character, `!` any character made upper case, `;` takes the next character
/// literally, `*n` repeats the next item n times (`*` without a count: any number of times,
/// including none), `[...]` an optional part, `{a,b,...}` alternatives (each a mask of its own;
/// a comma directly inside `[...]` separates alternatives too), every other character is a
/// literal, matched ignoring case and written in the mask's own case.
///
/// Where several readings fit, the earlier alternative wins and an optional part is taken
/// before it is skipped. The class is a plain value: copy it freely.
class PictureMask
{
public:
    /// The outcome of typing one character at the end of a text.
    struct AutoFill
    {
        bool accepted = false; ///< false: the character does not fit; text is unchanged
        QString text;          ///< the text after typing, with literals filled in
        int caret = 0;         ///< where the caret goes (0-based): after the new text
    };

    /// Compiles `mask`. Raises Exception for unbalanced brackets or braces, a `;` or `*` with
    /// nothing after it.
    explicit PictureMask(const QString &mask);

    const QString &mask() const { return m_mask; }

    /// The whole text fits the mask.
    bool isComplete(const QString &text) const;
    /// The text can still be completed by typing more characters (an empty text always can).
    bool isValidPrefix(const QString &text) const;
    /// The text with the mask's case conversions applied and literals in the mask's case. A
    /// complete text is normalised as a whole, an incomplete valid prefix as far as it goes;
    /// any other text comes back unchanged.
    QString apply(const QString &text) const;
    /// Types `typed` at the end of `text` (itself a valid prefix). Accepted: the character is
    /// case-converted, and with `autoFillLiterals` the literals that must come before it are
    /// inserted first and the literals that can only follow it are appended.
    AutoFill autoFill(const QString &text, QChar typed, bool autoFillLiterals = true) const;

private:
    enum class Op : unsigned char {
        Digit,
        Letter,
        LetterUpper,
        LetterLower,
        Any,
        AnyUpper,
        Literal,
        Split,
        Jump,
        Match
    };
    struct Instruction
    {
        Op op;
        QChar literal;
        int first = 0;  // Split: preferred target; Jump: target
        int second = 0; // Split: other target
    };
    using StateList = std::vector<int>;

    friend class PictureMaskCompiler;

    void addState(StateList &list, std::vector<unsigned> &seen, unsigned mark, int pc) const;
    StateList start() const;
    /// Moves every state over `c`; `converted` receives `c` as the first accepting state writes it.
    StateList step(const StateList &states, QChar c, QChar *converted) const;
    StateList run(const QString &text) const;
    bool accepts(const StateList &states) const;
    /// The one literal every state expects next, or a null QChar when that is not so.
    QChar forcedLiteral(const StateList &states) const;
    bool consumes(const Instruction &instruction, QChar c) const;
    QChar convert(const Instruction &instruction, QChar c) const;
    bool search(int pc, int pos, const QString &text, bool whole, QString &out,
                std::vector<unsigned char> &state) const;

    QString m_mask;
    std::vector<Instruction> m_program;
};
