/*
 * Compiles a picture mask into a small program and matches text against it in two ways. Parsing
 * builds a tree of nodes, and emission flattens it into character-reading instructions linked by
 * Split and Jump, with Match at the end. The yes/no questions and autoFill keep a list of live
 * instructions and move it along one character at a time, so all readings are followed together.
 * apply needs one chosen reading to settle the case of each character, so it backtracks through
 * the same program instead. Matching does not change the program; its working state lives in local
 * variables.
 */
#include "platform/mask/PictureMask.h"

#include "platform/core/Exception.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

bool sameLetter(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// How many literals autoFill may insert in front of a typed character; masks are short and a
// longer run of literals than this is not typing but a mask mistake.
constexpr int MaxLiteralRun = 64;

} // namespace

/// Parses the mask into a tree and emits the backtracking program from it.
class PictureMaskCompiler
{
public:
    using Op = PictureMask::Op;
    using Instruction = PictureMask::Instruction;

    // One parsed item; kind tells which fields apply. Children sit in vectors because a Node
    // cannot contain itself by value, so a Repeat keeps its single item in a one-element vector.
    struct Node
    {
        enum Kind { Atom, Group, Repeat } kind = Atom;
        Op op = Op::Literal;
        QChar literal;
        bool optional = false;
        std::vector<std::vector<Node>> alternatives; // Group
        int count = -1;                              // Repeat: -1 = any number of times
        std::vector<Node> item;                      // Repeat: the one repeated item
    };

    // Keeps a reference, so the mask string must outlive the compiler; the PictureMask constructor
    // uses the compiler only within one statement.
    explicit PictureMaskCompiler(const QString &mask) : m_mask(mask) {}

    std::vector<Instruction> compile()
    {
        std::vector<Node> sequence = parseSequence(QChar());
        emitSequence(sequence);
        // Each path through the program ends here, so pc + 1 after a character-reading instruction
        // is always a valid index.
        m_program.push_back({Op::Match, QChar(), 0, 0});
        return std::move(m_program);
    }

private:
    // Takes a 0-based index and reports a 1-based position: the unclosed "{ab,c" fails at index 5,
    // its length, and is reported at position 6.
    [[noreturn]] void fail(int index, const QString &what) const
    {
        throw Exception(QStringLiteral("Invalid picture mask \"%1\" at position %2: %3")
                            .arg(m_mask)
                            .arg(index + 1)
                            .arg(what));
    }

    // Reads items up to the end of the mask, or inside a group up to its closer or a comma
    // (left unread for the caller).
    std::vector<Node> parseSequence(QChar closer)
    {
        std::vector<Node> sequence;
        while (m_pos < m_mask.size()) {
            const QChar c = m_mask.at(m_pos);
            // At the top level the closer is null, so a comma goes on to parseItem and becomes a
            // literal, while a stray bracket or brace is reported there as unbalanced.
            if (!closer.isNull() && (c == closer || c == u','))
                return sequence;
            sequence.push_back(parseItem());
        }
        if (!closer.isNull())
            fail(int(m_mask.size()), QStringLiteral("'%1' expected").arg(closer));
        return sequence;
    }

    Node parseItem()
    {
        const int at = int(m_pos);
        const QChar c = m_mask.at(m_pos++);
        Node node;
        switch (c.unicode()) {
        case '#':
            node.op = Op::Digit;
            return node;
        case '?':
            node.op = Op::Letter;
            return node;
        case '&':
            node.op = Op::LetterUpper;
            return node;
        case '~':
            node.op = Op::LetterLower;
            return node;
        case '@':
            node.op = Op::Any;
            return node;
        case '!':
            node.op = Op::AnyUpper;
            return node;
        case ';':
            if (m_pos >= m_mask.size())
                fail(at, QStringLiteral("';' must be followed by a character"));
            node.literal = m_mask.at(m_pos++);
            return node;
        case '*': {
            // -1 stays when no digit follows and means unbounded. The first digit replaces it and
            // later ones shift it: for *12, count goes -1, 1, 12. The limit is checked at each
            // digit, so a long number is refused before the int can overflow.
            int count = -1;
            while (m_pos < m_mask.size() && m_mask.at(m_pos).isDigit()) {
                count = (count < 0 ? 0 : count * 10) + m_mask.at(m_pos).digitValue();
                if (count > 1000)
                    fail(at, QStringLiteral("repetition count too large"));
                ++m_pos;
            }
            if (m_pos >= m_mask.size() || isCloser(m_mask.at(m_pos)))
                fail(at, QStringLiteral("'*' must be followed by the item to repeat"));
            node.kind = Node::Repeat;
            node.count = count;
            node.item.push_back(parseItem());
            return node;
        }
        case '[':
        case '{': {
            const QChar closer = c == u'[' ? QChar(u']') : QChar(u'}');
            node.kind = Node::Group;
            node.optional = c == u'[';
            ++m_depth;
            for (;;) {
                node.alternatives.push_back(parseSequence(closer));
                // parseSequence stopped on the closer or on a comma, or threw if the mask ran out,
                // so the index is in range. A comma starts the next alternative, which may be
                // empty and then matches the empty text.
                if (m_mask.at(m_pos++) == closer)
                    break;
            }
            --m_depth;
            return node;
        }
        case ']':
        case '}':
            fail(at, QStringLiteral("unbalanced '%1'").arg(c));
        default:
            node.literal = c;
            return node;
        }
    }

    bool isCloser(QChar c) const { return c == u']' || c == u'}' || (m_depth > 0 && c == u','); }

    // Returns an index rather than a reference, because later appends may reallocate the vector.
    // Targets not yet known are filled in through that index.
    int append(Op op, QChar literal = QChar())
    {
        m_program.push_back({op, literal, 0, 0});
        return int(m_program.size()) - 1;
    }
    int here() const { return int(m_program.size()); }

    void emitSequence(const std::vector<Node> &sequence)
    {
        for (const Node &node : sequence)
            emitNode(node);
    }

    void emitNode(const Node &node)
    {
        switch (node.kind) {
        case Node::Atom:
            append(node.op, node.literal);
            break;
        // An optional group starts with a Split whose second target skips it all. Each alternative
        // but the last gets a Split, to itself or to the next one, and a closing Jump past the
        // group. So {a,b} becomes 0 Split(1,3), 1 a, 2 Jump 4, 3 b, and 4 is whatever follows.
        case Node::Group: {
            int skip = -1;
            if (node.optional) {
                skip = append(Op::Split);
                m_program[skip].first = here();
            }
            std::vector<int> jumps;
            for (std::size_t i = 0; i < node.alternatives.size(); ++i) {
                if (i + 1 < node.alternatives.size()) {
                    const int split = append(Op::Split);
                    m_program[split].first = here();
                    emitSequence(node.alternatives[i]);
                    jumps.push_back(append(Op::Jump));
                    m_program[split].second = here();
                } else {
                    emitSequence(node.alternatives[i]);
                }
            }
            for (int jump : jumps)
                m_program[jump].first = here();
            if (skip >= 0)
                m_program[skip].second = here();
            break;
        }
        case Node::Repeat:
            // A fixed count is unrolled: *3# emits three Digit instructions, and a count of 0
            // emits none.
            if (node.count >= 0) {
                for (int i = 0; i < node.count; ++i)
                    emitNode(node.item.front());
            } else {
                // Without a count the item becomes a loop: *# gives 0 Split(1,3), 1 Digit, 2 Jump
                // 0, and 3 is what follows. Repeating is the preferred branch, so apply tries
                // another round before moving on.
                const int loop = append(Op::Split);
                m_program[loop].first = here();
                emitNode(node.item.front());
                const int back = append(Op::Jump);
                m_program[back].first = loop;
                m_program[loop].second = here();
            }
            break;
        }
    }

    const QString &m_mask;
    qsizetype m_pos = 0;
    int m_depth = 0;
    std::vector<Instruction> m_program;
};

PictureMask::PictureMask(const QString &mask) : m_mask(mask)
{
    m_program = PictureMaskCompiler(mask).compile();
}

bool PictureMask::consumes(const Instruction &instruction, QChar c) const
{
    switch (instruction.op) {
    case Op::Digit:
        // ASCII only: other scripts' digits would pass the mask and then fail every conversion.
        return c >= u'0' && c <= u'9';
    // Either case is let in here; convert then imposes the case the mask asks for.
    case Op::Letter:
    case Op::LetterUpper:
    case Op::LetterLower:
        return c.isLetter();
    case Op::Any:
    case Op::AnyUpper:
        return true;
    case Op::Literal:
        return sameLetter(c, instruction.literal);
    // Split, Jump and Match read nothing, so a state waiting at Match is dropped as soon as more
    // text arrives.
    default:
        return false;
    }
}

QChar PictureMask::convert(const Instruction &instruction, QChar c) const
{
    switch (instruction.op) {
    case Op::LetterUpper:
    case Op::AnyUpper:
        return c.toUpper();
    case Op::LetterLower:
        return c.toLower();
    case Op::Literal:
        return instruction.literal;
    default:
        return c;
    }
}

// Follows Split and Jump until it reaches instructions that read a character, or Match, and lists
// those. The first target is followed first, which keeps the list in order of preference. seen
// limits each instruction to one visit, which also ends the recursion in a loop whose item can
// match nothing, such as *[#].
void PictureMask::addState(StateList &list, std::vector<unsigned> &seen, unsigned mark,
                           int pc) const
{
    if (seen[pc] == mark)
        return;
    seen[pc] = mark;
    const Instruction &instruction = m_program[pc];
    if (instruction.op == Op::Split) {
        addState(list, seen, mark, instruction.first);
        addState(list, seen, mark, instruction.second);
    } else if (instruction.op == Op::Jump) {
        addState(list, seen, mark, instruction.first);
    } else {
        list.push_back(pc);
    }
}

PictureMask::StateList PictureMask::start() const
{
    StateList states;
    std::vector<unsigned> seen(m_program.size(), 0);
    addState(states, seen, 1, 0);
    return states;
}

// The result is empty when no state takes c, and converted is then left untouched. Where several
// states take it, the earliest in the list decides how it is written, so the order from addState
// matters here.
PictureMask::StateList PictureMask::step(const StateList &states, QChar c, QChar *converted) const
{
    StateList next;
    std::vector<unsigned> seen(m_program.size(), 0);
    bool first = true;
    for (int pc : states) {
        const Instruction &instruction = m_program[pc];
        if (!consumes(instruction, c))
            continue;
        if (first && converted)
            *converted = convert(instruction, c);
        first = false;
        addState(next, seen, 1, pc + 1);
    }
    return next;
}

PictureMask::StateList PictureMask::run(const QString &text) const
{
    StateList states = start();
    for (QChar c : text) {
        if (states.empty())
            break;
        states = step(states, c, nullptr);
    }
    return states;
}

bool PictureMask::accepts(const StateList &states) const
{
    for (int pc : states) {
        if (m_program[pc].op == Op::Match)
            return true;
    }
    return false;
}

QChar PictureMask::forcedLiteral(const StateList &states) const
{
    QChar literal;
    for (int pc : states) {
        const Instruction &instruction = m_program[pc];
        // Match counts as a way out too: after 12345 in {#####[-####]} the list holds both the
        // dash and Match, so nothing is forced.
        if (instruction.op != Op::Literal)
            return QChar();
        if (literal.isNull())
            literal = instruction.literal;
        else if (!sameLetter(literal, instruction.literal))
            return QChar();
    }
    return literal;
}

bool PictureMask::isComplete(const QString &text) const
{
    return accepts(run(text));
}

bool PictureMask::isValidPrefix(const QString &text) const
{
    return text.isEmpty() || !run(text).empty();
}

// Depth-first over the program, the preferred branch first, so that the reading chosen is the
// one a user would expect. Each (instruction, position) pair is tried once: a pair met again
// while it is still being tried is a loop over an item that matched nothing, and a pair that
// failed fails again.
bool PictureMask::search(int pc, int pos, const QString &text, bool whole, QString &out,
                         std::vector<unsigned char> &state) const
{
    // One row per instruction and one column per position, with an extra column for the end of the
    // text. Mask #### has 5 instructions, so with 2024 the table has 5 * 5 = 25 cells.
    const std::size_t index = std::size_t(pc) * std::size_t(text.size() + 1) + std::size_t(pos);
    if (state[index] != 0)
        return false;
    state[index] = 1;
    const Instruction &instruction = m_program[pc];
    bool found = false;
    // In the prefix pass, using up the text is enough, wherever in the program that happens.
    if (!whole && pos == text.size()) {
        found = true;
    } else {
        switch (instruction.op) {
        case Op::Match:
            found = pos == text.size();
            break;
        case Op::Split:
            found = search(instruction.first, pos, text, whole, out, state) ||
                    search(instruction.second, pos, text, whole, out, state);
            break;
        case Op::Jump:
            found = search(instruction.first, pos, text, whole, out, state);
            break;
        default:
            if (pos < text.size() && consumes(instruction, text.at(pos))) {
                // Written on the way in and taken back when the rest fails, so out holds only the
                // current path and is empty again after a failed search.
                out.append(convert(instruction, text.at(pos)));
                found = search(pc + 1, pos + 1, text, whole, out, state);
                if (!found)
                    out.chop(1);
            }
            break;
        }
    }
    state[index] = 2;
    return found;
}

QString PictureMask::apply(const QString &text) const
{
    const std::size_t size = m_program.size() * std::size_t(text.size() + 1);
    // A complete reading goes first, since a preferred branch may fit only as a prefix: with
    // {&##,~#}, a1 stays a1 through the second alternative, where the prefix pass alone would give
    // A1. Each pass needs a new table, because a pair that fails in the first may succeed in the
    // second.
    for (bool whole : {true, false}) {
        std::vector<unsigned char> state(size, 0);
        QString out;
        out.reserve(text.size());
        if (search(0, 0, text, whole, out, state))
            return out;
    }
    return text;
}

PictureMask::AutoFill PictureMask::autoFill(const QString &text, QChar typed,
                                            bool autoFillLiterals) const
{
    AutoFill result;
    result.text = text;
    result.caret = int(text.size());
    StateList states = run(text);
    if (states.empty() && !text.isEmpty())
        return result;

    QString inserted;
    QChar converted;
    StateList next = step(states, typed, &converted);
    if (next.empty() && autoFillLiterals) {
        // Find the shortest run of literals after which the typed character fits; it is filled
        // in only when no other run of the same length would do.
        struct Branch
        {
            StateList states;
            QString literals;
        };
        std::vector<Branch> level{{states, QString()}};
        // A state set already reached by a shorter run has nothing new to offer; this also ends
        // the search in masks that repeat literals without bound. One reached again by another
        // run of the same length still counts, as a second way to place the typed character.
        std::map<StateList, int> reached;
        // Returns 1 for a set met for the first time, 0 for one first met at this same depth, -1
        // for an older one. Sorting makes lists with the same members equal whatever their order
        // of preference. The start set is entered at depth -1, so a loop back to it counts as old.
        auto visit = [&reached](StateList sorted, int depth) {
            std::sort(sorted.begin(), sorted.end());
            const auto [it, added] = reached.emplace(std::move(sorted), depth);
            return added ? 1 : (it->second == depth ? 0 : -1);
        };
        visit(states, -1);
        // Breadth first, one literal per level. With {1 (,(}### and a typed 5, "(" fits at depth 0
        // and gives "(5"; the longer run "1 (" is never finished.
        for (int depth = 0; depth < MaxLiteralRun && next.empty() && !level.empty(); ++depth) {
            std::vector<Branch> deeper;
            int fits = 0;
            for (const Branch &branch : level) {
                QString tried;
                for (int pc : branch.states) {
                    const Instruction &instruction = m_program[pc];
                    if (instruction.op != Op::Literal)
                        continue;
                    const QChar literal = instruction.literal;
                    bool seenBefore = false;
                    // States waiting for the same literal all move in one step, so trying it again
                    // would count one run twice.
                    for (QChar t : tried)
                        seenBefore = seenBefore || sameLetter(t, literal);
                    if (seenBefore)
                        continue;
                    tried.append(literal);
                    Branch moved{StateList(), branch.literals + literal};
                    // Only literal states take a filled-in literal: `@` would swallow it too.
                    StateList literalStates;
                    for (int other : branch.states) {
                        if (m_program[other].op == Op::Literal)
                            literalStates.push_back(other);
                    }
                    moved.states = step(literalStates, literal, nullptr);
                    const int visited = visit(moved.states, depth);
                    if (visited < 0)
                        continue;
                    QChar convertedHere;
                    StateList after = step(moved.states, typed, &convertedHere);
                    if (!after.empty()) {
                        // Only the first fit is kept, but the level is searched to its end: in
                        // {x,y}# a typed 5 fits after x and after y, so fits reaches 2 and the
                        // character is refused.
                        if (++fits == 1) {
                            next = std::move(after);
                            converted = convertedHere;
                            inserted = moved.literals;
                        }
                    }
                    if (visited > 0)
                        deeper.push_back(std::move(moved));
                }
            }
            if (fits > 1)
                return result;
            level = std::move(deeper);
        }
    }
    if (next.empty())
        return result;

    result.accepted = true;
    // Only the added characters take the mask's case; the earlier text stays as given.
    result.text = text + inserted + converted;
    if (autoFillLiterals) {
        // Goes on only while the text cannot end yet and one literal is the sole continuation. In
        // the mask (###) ###, typing the third digit appends ") " and stops at the next digit.
        for (int i = 0; i < MaxLiteralRun && !accepts(next); ++i) {
            const QChar literal = forcedLiteral(next);
            if (literal.isNull() || next.empty())
                break;
            result.text.append(literal);
            next = step(next, literal, nullptr);
        }
    }
    result.caret = int(result.text.size());
    return result;
}
