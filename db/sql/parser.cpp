/*
 * Turns the text of one select or delete statement into a Statement. Lexer cuts tokens on demand;
 * Parser keeps a single one in current_, chooses by it what to parse and calls advance() when it
 * is used up. Parsing methods begin with current_ on the first token of their construct and leave
 * it on the first token after it, so statement() has to advance once before it looks at anything.
 * The first error from either class ends the parse and carries the position where it arose.
 */
#include "db/sql/statement.h"

#include "db/jet/value.h"
#include "db/sql/text_order.h"

#include <algorithm>
#include <limits>

namespace sql {
namespace {

// The literals of an In list as a sorted set, when every one is an integer; else empty.
std::vector<std::int64_t> integerSetOf(const std::vector<Literal>& literals) {
    std::vector<std::int64_t> set;
    set.reserve(literals.size());
    for (const Literal& literal : literals) {
        const auto* n = std::get_if<std::int64_t>(&literal);
        // One text makes the whole set empty, which tells evaluation to go through the literals
        // one by one and so raise its type mismatch.
        if (n == nullptr)
            return {};
        set.push_back(*n);
    }
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    return set;
}

// Keywords have no kind of their own: they arrive as Word and isKeyword() tells them apart.
// BracketName is separate so that [order] is always a name.
enum class TokenKind {
    End,
    Word,
    BracketName,
    Number,
    Text,
    Star,
    Comma,
    LeftParen,
    RightParen,
    Equal,
    NotEqual,
    Minus,
    Semicolon
};

// source is a view into the statement text and must not outlive it. text is an owned copy without
// brackets or outer quotes, and with doubled quotes made single.
struct Token {
    TokenKind kind = TokenKind::End;
    std::size_t position = 0;   // offset of the first character
    std::u16string_view source; // as written, for messages
    std::u16string text;        // name or text value
    std::uint64_t number = 0;   // magnitude; a sign is a separate token
};

// Recursion through parentheses uses the stack; a statement from the program never comes near
// this, a malicious one cannot exhaust it.
constexpr int kMaxNesting = 64;
constexpr std::size_t kMaxShown = 40;

// Cuts before converting, so the limit counts UTF-16 units and not UTF-8 bytes.
std::string shown(std::u16string_view source) {
    std::string out = jet::toUtf8(std::u16string(source.substr(0, kMaxShown)));
    if (source.size() > kMaxShown)
        out += "...";
    return out;
}

// Takes a zero-based offset and reports it counted from one.
jet::Status syntaxError(std::size_t position, const std::string& what) {
    return jet::Status::syntax("syntax error at position " + std::to_string(position + 1) + ": " +
                               what);
}

// The source of a text token already includes its quotes, so none are added.
std::string describe(const Token& t) {
    switch (t.kind) {
    case TokenKind::End:
        return "end of statement";
    case TokenKind::Number:
        return "number " + shown(t.source);
    case TokenKind::Text:
        return "text " + shown(t.source);
    default:
        return "'" + shown(t.source) + "'";
    }
}

// Just the ASCII blanks: a no-break space is reported as unexpected character U+00A0.
bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}
// number() subtracts u'0' from what passes here, so digits of other scripts must stay out.
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
// ASCII letters, the underscore and Latin letters up to U+024F, less the multiplication and
// division signs that lie among them. Names with spaces or other characters have to be written in
// brackets.
bool isNameStart(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}
bool isNamePart(char16_t c) {
    return isNameStart(c) || isDigit(c);
}

// Characters outside printable ASCII are given as four hex digits, which keeps control characters
// out of the message.
std::string characterName(char16_t c) {
    if (c >= 0x20 && c < 0x7F)
        return std::string("'") + static_cast<char>(c) + "'";
    static const char* hex = "0123456789ABCDEF";
    std::string out = "U+";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hex[(c >> shift) & 0xF];
    return out;
}

// Keeps a view, so the text must outlive the lexer and its tokens. pos_ moves only over blanks and
// in finish(), hence it still marks the start of the token when an error is raised.
class Lexer {
public:
    explicit Lexer(std::u16string_view text) : text_(text) {}

    jet::Result<Token> next() {
        while (pos_ < text_.size() && isSpace(text_[pos_]))
            ++pos_;
        Token t;
        t.position = pos_;
        // At the end this returns an End token however often it is called.
        if (pos_ == text_.size())
            return t;
        const char16_t c = text_[pos_];
        if (isNameStart(c)) {
            std::size_t end = pos_;
            while (end < text_.size() && isNamePart(text_[end]))
                ++end;
            t.kind = TokenKind::Word;
            t.text = std::u16string(text_.substr(pos_, end - pos_));
            return finish(t, end);
        }
        if (isDigit(c))
            return number(t);
        switch (c) {
        case u'\'':
            return quotedText(t);
        case u'[':
            return bracketName(t);
        case u'*':
            t.kind = TokenKind::Star;
            return finish(t, pos_ + 1);
        case u',':
            t.kind = TokenKind::Comma;
            return finish(t, pos_ + 1);
        case u'(':
            t.kind = TokenKind::LeftParen;
            return finish(t, pos_ + 1);
        case u')':
            t.kind = TokenKind::RightParen;
            return finish(t, pos_ + 1);
        case u'=':
            t.kind = TokenKind::Equal;
            return finish(t, pos_ + 1);
        case u'-':
            t.kind = TokenKind::Minus;
            return finish(t, pos_ + 1);
        case u';':
            t.kind = TokenKind::Semicolon;
            return finish(t, pos_ + 1);
        case u'<':
            // A lone '<' leaves the switch and is refused as an unexpected character.
            if (pos_ + 1 < text_.size() && text_[pos_ + 1] == u'>') {
                t.kind = TokenKind::NotEqual;
                return finish(t, pos_ + 2);
            }
            break;
        case u'"':
            return syntaxError(pos_, "text in double quotes is not supported, use single quotes");
        default:
            break;
        }
        return syntaxError(pos_, "unexpected character " + characterName(c));
    }

private:
    // The source has to be taken before pos_ moves on. The token is moved out, so the caller's t
    // is spent afterwards.
    Token finish(Token& t, std::size_t end) {
        t.source = text_.substr(pos_, end - pos_);
        pos_ = end;
        return std::move(t);
    }

    jet::Result<Token> number(Token& t) {
        // Take the whole run of digits, letters and dots so that "1.5" or "12ab" is refused as
        // one thing instead of being read as a number followed by something else.
        std::size_t end = pos_;
        while (end < text_.size() && (isNamePart(text_[end]) || text_[end] == u'.'))
            ++end;
        const std::u16string_view run = text_.substr(pos_, end - pos_);
        // One more than the largest int64, so that its negative still fits.
        constexpr std::uint64_t limit =
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
        std::uint64_t value = 0;
        for (char16_t d : run) {
            if (!isDigit(d))
                return syntaxError(pos_, "number " + shown(run) +
                                             " is not supported, only "
                                             "whole numbers are");
            const auto digit = static_cast<std::uint64_t>(d - u'0');
            // Tests before multiplying, so value cannot wrap. The limit is 9223372036854775808:
            // after 922337203685477580 a digit 8 gives (limit - 8) / 10 = 922337203685477580 and
            // passes, while a 9 gives 922337203685477579 and is refused.
            if (value > (limit - digit) / 10)
                return syntaxError(pos_, "number " + shown(run) + " is out of range");
            value = value * 10 + digit;
        }
        t.kind = TokenKind::Number;
        t.number = value;
        return finish(t, end);
    }

    // Two quotes in a row stand for one: 'it''s' yields it's, and '' alone yields an empty text.
    jet::Result<Token> quotedText(Token& t) {
        std::size_t i = pos_ + 1;
        while (true) {
            if (i == text_.size())
                return syntaxError(pos_, "text in single quotes is not closed");
            if (text_[i] == u'\'') {
                // The next character must be looked at before a quote may count as the closing
                // one.
                if (i + 1 < text_.size() && text_[i + 1] == u'\'') {
                    t.text.push_back(u'\'');
                    i += 2;
                    continue;
                }
                break;
            }
            t.text.push_back(text_[i++]);
        }
        t.kind = TokenKind::Text;
        return finish(t, i + 1);
    }

    // There is no escape: the first ']' ends the name. A forbidden character is reported at its
    // own position, a missing bracket at the opening one.
    jet::Result<Token> bracketName(Token& t) {
        std::size_t i = pos_ + 1;
        while (i < text_.size() && text_[i] != u']') {
            const char16_t c = text_[i];
            // The characters Jet refuses in the name of a table or column.
            if (c < 0x20 || c == u'[' || c == u'.' || c == u'!' || c == u'`')
                return syntaxError(i,
                                   "character " + characterName(c) + " is not allowed in a name");
            ++i;
        }
        if (i == text_.size())
            return syntaxError(pos_, "name in brackets is not closed");
        if (i == pos_ + 1)
            return syntaxError(pos_, "empty name in brackets");
        t.kind = TokenKind::BracketName;
        t.text = std::u16string(text_.substr(pos_ + 1, i - pos_ - 1));
        return finish(t, i + 1);
    }

    std::u16string_view text_;
    std::size_t pos_ = 0;
};

// Recursive descent with one token of lookahead. An object parses one statement, as its lexer is
// used up afterwards.
class Parser {
public:
    explicit Parser(std::u16string_view text) : lexer_(text) {}

    jet::Result<Statement> statement() {
        JET_TRY(advance());
        Statement s;
        if (isKeyword("select")) {
            s.kind = Statement::Kind::Select;
            JET_TRY(advance());
            if (current_.kind != TokenKind::Star)
                return unexpected("'*'");
            JET_TRY(advance());
        } else if (isKeyword("delete")) {
            s.kind = Statement::Kind::Delete;
            JET_TRY(advance());
        } else {
            return unexpected("'select' or 'delete'");
        }
        JET_TRY(expectKeyword("from"));
        JET_ASSIGN(s.table, name("a table name"));

        if (isKeyword("where")) {
            JET_TRY(advance());
            JET_ASSIGN(s.where, condition(0));
        } else if (s.kind == Statement::Kind::Delete) {
            // A delete without a condition is refused here, because matches() accepts every row
            // when there is no where.
            return unexpected("'where'");
        }
        // After a delete, 'order' is not consumed and fails the end check below.
        if (s.kind == Statement::Kind::Select && isKeyword("order")) {
            JET_TRY(advance());
            JET_TRY(expectKeyword("by"));
            do {
                // orderBy is empty only on the first pass, when current_ is already on the name.
                if (!s.orderBy.empty())
                    JET_TRY(advance()); // the comma
                OrderKey key;
                JET_ASSIGN(key.column, name("a column name"));
                if (isKeyword("asc") || isKeyword("desc")) {
                    // Must be read before advance() replaces the token.
                    key.descending = isKeyword("desc");
                    JET_TRY(advance());
                }
                s.orderBy.push_back(std::move(key));
            } while (current_.kind == TokenKind::Comma);
        }
        // Jet takes one closing semicolon; a second statement after it is not run.
        if (current_.kind == TokenKind::Semicolon) {
            JET_TRY(advance());
            if (current_.kind != TokenKind::End)
                return unexpected("end of statement after ';'");
        }
        if (current_.kind != TokenKind::End)
            return unexpected(endExpectation(s));
        return s;
    }

private:
    // Overwrites current_, so whatever is still needed from it has to be read or moved out first.
    jet::Status advance() {
        JET_ASSIGN(current_, lexer_.next());
        return jet::Status::ok();
    }

    // Pass the word in lower case, since only the statement's side is folded. The loop rejects a
    // text that is too short ('or' for 'order'), the last line one that is too long ('orders').
    bool isKeyword(const char* word) const {
        if (current_.kind != TokenKind::Word)
            return false;
        std::size_t i = 0;
        for (; word[i] != '\0'; ++i)
            if (i == current_.text.size() ||
                foldCase(current_.text[i]) != static_cast<char16_t>(word[i]))
                return false;
        return i == current_.text.size();
    }

    // Without this, 'select * from where' would take 'where' as the table name. A keyword added to
    // the grammar belongs in this list too.
    static bool isReserved(const Token& t) {
        if (t.kind != TokenKind::Word)
            return false;
        static const char16_t* const words[] = {u"select", u"delete", u"from", u"where", u"order",
                                                u"by",     u"asc",    u"desc", u"and",   u"or",
                                                u"in",     u"is",     u"not",  u"null"};
        for (const char16_t* w : words)
            if (foldCase(t.text) == w)
                return true;
        return false;
    }

    // Describes the token in current_, so call it before advancing past the offending one.
    jet::Status unexpected(const std::string& expected) const {
        return syntaxError(current_.position,
                           "expected " + expected + ", found " + describe(current_));
    }

    jet::Status expectKeyword(const char* word) {
        if (!isKeyword(word))
            return unexpected(std::string("'") + word + "'");
        return advance();
    }

    // Accepts a plain word that is not reserved, or anything in brackets. 'what' only fills in the
    // error message.
    jet::Result<std::u16string> name(const char* what) {
        const bool plain = current_.kind == TokenKind::Word && !isReserved(current_);
        if (!plain && current_.kind != TokenKind::BracketName)
            return unexpected(what);
        std::u16string result = std::move(current_.text);
        JET_TRY(advance());
        return result;
    }

    // Tests the latest clause first, since what may still follow depends on the last one parsed.
    std::string endExpectation(const Statement& s) const {
        if (s.kind == Statement::Kind::Delete)
            return "'and', 'or' or end of statement";
        if (!s.orderBy.empty())
            return "',', 'asc', 'desc' or end of statement";
        if (s.where)
            return "'and', 'or', 'order by' or end of statement";
        return "'where', 'order by' or end of statement";
    }

    // Or of Ands; nested Ands and Ors of the same kind are merged so that evaluation and the
    // index planner see one flat list of branches.
    jet::Result<Condition> condition(int depth) { return chain(depth, "or", Condition::Kind::Or); }

    // Serves both levels: an Or chain takes And chains as operands, and those take factors, so
    // 'and' binds tighter. 'a = 1 or b = 2 and c = 3' becomes an Or of a = 1 and the And of the
    // other two.
    jet::Result<Condition> chain(int depth, const char* keyword, Condition::Kind kind) {
        Condition result;
        result.kind = kind;
        do {
            // Each pass adds at least one operand, so the list is empty only on the first, when
            // there is no keyword to skip.
            if (!result.operands.empty())
                JET_TRY(advance());
            JET_ASSIGN(Condition operand, kind == Condition::Kind::Or
                                              ? chain(depth, "and", Condition::Kind::And)
                                              : factor(depth));
            // Happens with parentheses: 'a = 1 and (b = 2 and c = 3)' gives one And with three
            // operands. Lifting one level is enough, as the inner chain was flattened when it was
            // built.
            if (operand.kind == kind) {
                for (Condition& inner : operand.operands)
                    result.operands.push_back(std::move(inner));
            } else {
                result.operands.push_back(std::move(operand));
            }
        } while (isKeyword(keyword));
        // A lone operand replaces its chain, so And and Or nodes have at least two operands and a
        // single comparison reaches the index planner as a bare leaf.
        if (result.operands.size() == 1)
            return std::move(result.operands.front());
        return result;
    }

    // Either a condition in parentheses or one comparison on a column. depth is the number of
    // parentheses open around it.
    jet::Result<Condition> factor(int depth) {
        if (current_.kind == TokenKind::LeftParen) {
            // Checked before recursing: 64 nested parentheses pass, the 65th is refused.
            if (depth == kMaxNesting)
                return syntaxError(current_.position, "parentheses nested too deeply");
            JET_TRY(advance());
            JET_ASSIGN(Condition inner, condition(depth + 1));
            if (current_.kind != TokenKind::RightParen)
                return unexpected("'and', 'or' or ')'");
            JET_TRY(advance());
            return inner;
        }
        Condition c;
        JET_ASSIGN(c.column, name("a column name"));
        if (current_.kind == TokenKind::Equal || current_.kind == TokenKind::NotEqual) {
            // The kind is taken from the operator token, which the advance() after it discards.
            c.kind = current_.kind == TokenKind::Equal ? Condition::Kind::Equal
                                                       : Condition::Kind::NotEqual;
            JET_TRY(advance());
            JET_ASSIGN(Literal value, literal());
            c.literals.push_back(std::move(value));
        } else if (isKeyword("in")) {
            c.kind = Condition::Kind::In;
            JET_TRY(advance());
            if (current_.kind != TokenKind::LeftParen)
                return unexpected("'('");
            // At least one literal is required: for 'In ()' the closing parenthesis reaches
            // literal(), which refuses it.
            do {
                JET_TRY(advance()); // the parenthesis or the comma
                JET_ASSIGN(Literal value, literal());
                c.literals.push_back(std::move(value));
            } while (current_.kind == TokenKind::Comma);
            if (current_.kind != TokenKind::RightParen)
                return unexpected("',' or ')'");
            JET_TRY(advance());
            // Filled for In alone; for = and <> it stays empty and evaluation uses the literals.
            c.integerSet = integerSetOf(c.literals);
        } else if (isKeyword("is")) {
            JET_TRY(advance());
            c.kind = Condition::Kind::IsNull;
            if (isKeyword("not")) {
                c.kind = Condition::Kind::IsNotNull;
                JET_TRY(advance());
            }
            JET_TRY(expectKeyword("null"));
        } else {
            return unexpected("'=', '<>', 'in' or 'is'");
        }
        return c;
    }

    // The sign is a token of its own, so '- 5' with a blank between is read as -5 too.
    jet::Result<Literal> literal() {
        if (current_.kind == TokenKind::Text) {
            Literal value = std::move(current_.text);
            JET_TRY(advance());
            return value;
        }
        bool negative = false;
        const std::size_t start = current_.position;
        if (current_.kind == TokenKind::Minus) {
            negative = true;
            JET_TRY(advance());
            if (current_.kind != TokenKind::Number)
                return unexpected("a number after '-'");
        }
        if (current_.kind != TokenKind::Number)
            return unexpected("a number or a text in single quotes");
        constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        const std::uint64_t magnitude = current_.number;
        // The lexer lets 9223372036854775808 through for the sake of its negative; without a minus
        // it does not fit and is refused here.
        if (!negative && magnitude > max)
            return syntaxError(start, "number " + shown(current_.source) + " is out of range");
        // Two's complement negation of the magnitude, which also covers the smallest int64.
        Literal value = negative ? static_cast<std::int64_t>(~magnitude + 1)
                                 : static_cast<std::int64_t>(magnitude);
        JET_TRY(advance());
        return value;
    }

    Lexer lexer_;
    // A default End token until statement() makes its first advance().
    Token current_;
};

} // namespace

// The text is needed only during the call: names and texts are copied into the tokens and moved on
// from there.
jet::Result<Statement> parseStatement(std::u16string_view text) {
    return Parser(text).statement();
}

jet::Result<Statement> parseStatement(std::string_view utf8) {
    // This local keeps the converted text alive while it is parsed. Error positions therefore
    // count UTF-16 units, not bytes of the argument.
    const std::u16string text = jet::fromUtf8(std::string(utf8));
    return parseStatement(std::u16string_view(text));
}

} // namespace sql
