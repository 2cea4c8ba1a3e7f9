/*
 * Compiles the bracketed expressions of report texts into trees and computes them against a
 * context that supplies fields, variables, system values and aggregates. Text passes from a lexer
 * through a recursive descent parser, which checks names against the compile scope and notes the
 * aggregates, data sets and system values used. Compiling comes first; evaluation then walks the
 * finished tree without changing it. Arithmetic is done in fixed-point Currency, with helpers that
 * turn values into numbers, dates and printed text. Text templates tie this together by splitting
 * a memo into literal and expression parts.
 */
#include "platform/report/Expression.h"

#include "platform/report/ReportError.h"
#include "platform/report/ScriptFunctions.h"

#include <QRegularExpression>
#include <cmath>

namespace tavrik::report {

// ---- the tree ------------------------------------------------------------------------------

struct ExprNode
{
    // Neg reads args[0], and the four binary operations read args[0] and args[1] without checking
    // the count, so whoever builds such a node must fill them.
    enum class Op
    {
        Const,
        Field,
        Variable,
        System,
        Call,
        Aggregate,
        Neg,
        Add,
        Sub,
        Mul,
        Div
    };
    Op op = Op::Const;
    QVariant value; // Const
    QString name;   // Field: data set; Variable; Call: function name
    QString field;  // Field
    SystemValue system = SystemValue::Page;
    // Borrowed from the global function table, not owned, so the table entry has to outlive the
    // tree.
    const ScriptFunction* function = nullptr;
    std::vector<std::shared_ptr<const ExprNode>> args;
    // The node shares ownership here, which keeps the plain AggregateRef pointers listed by the
    // parser valid while the tree lives.
    std::shared_ptr<AggregateRef> aggregate;
    int depth = 1; // of the tree below and with this node
};

namespace {

using NodePtr = std::shared_ptr<ExprNode>;

// ---- tokens -------------------------------------------------------------------------------

struct Token
{
    // String is text in single quotes and becomes a constant. Quoted is text in double quotes and
    // is accepted only as a field name after a dot.
    enum class Kind
    {
        End,
        Number,
        String,
        Quoted,
        Ident,
        Angle,
        Symbol
    };
    Kind kind = Kind::End;
    QString text;
    qsizetype pos = 0;
};

class Lexer
{
public:
    explicit Lexer(QStringView s) : m_s(s) {}

    // Skips white space, then decides the token from its first character. At the end of the text
    // it returns an End token, however often it is called, so the parser can look at the current
    // token without checking for the end first.
    Token next()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
        Token t;
        t.pos = m_i;
        if (m_i >= m_s.size())
            return t;
        const QChar c = m_s[m_i];
        if (c.isDigit()) {
            qsizetype j = m_i;
            while (j < m_s.size() && m_s[j].isDigit())
                ++j;
            // The dot belongs to the number only when a digit follows it: "1.5" is one token,
            // while "1." gives the number 1 and then the symbol ".". Signs are not read here; the
            // parser handles them as unary operators.
            if (j + 1 < m_s.size() && m_s[j] == u'.' && m_s[j + 1].isDigit()) {
                ++j;
                while (j < m_s.size() && m_s[j].isDigit())
                    ++j;
            }
            t.kind = Token::Kind::Number;
            t.text = m_s.mid(m_i, j - m_i).toString();
            m_i = j;
            return t;
        }
        if (c == u'\'' || c == u'"') {
            t.kind = c == u'\'' ? Token::Kind::String : Token::Kind::Quoted;
            qsizetype j = m_i + 1;
            QString out;
            for (;; ++j) {
                if (j >= m_s.size())
                    throw ReportError(QStringLiteral("a quoted text is not closed"));
                // A doubled quote stands for one quote character, so 'it''s' yields it's. A single
                // one ends the text.
                if (m_s[j] == c) {
                    if (j + 1 < m_s.size() && m_s[j + 1] == c) {
                        out += c;
                        ++j;
                        continue;
                    }
                    break;
                }
                out += m_s[j];
            }
            t.text = out;
            m_i = j + 1;
            return t;
        }
        if (c.isLetter() || c == u'_') {
            qsizetype j = m_i;
            while (j < m_s.size() && (m_s[j].isLetterOrNumber() || m_s[j] == u'_'))
                ++j;
            // One trailing "#" is taken into the name, so that Page# arrives as a single token.
            if (j < m_s.size() && m_s[j] == u'#')
                ++j;
            t.kind = Token::Kind::Ident;
            t.text = m_s.mid(m_i, j - m_i).toString();
            m_i = j;
            return t;
        }
        if (c == u'<') {
            // Everything up to the first ">" is the name, even inside quotes, and doubled quotes
            // are not reduced here.
            const qsizetype e = m_s.indexOf(u'>', m_i + 1);
            if (e < 0)
                throw ReportError(QStringLiteral("a <variable> is not closed"));
            t.kind = Token::Kind::Angle;
            t.text = m_s.mid(m_i + 1, e - m_i - 1).toString().trimmed();
            m_i = e + 1;
            return t;
        }
        if (QStringView(u"+-*/(),.[]").contains(c)) {
            t.kind = Token::Kind::Symbol;
            t.text = QString(c);
            ++m_i;
            return t;
        }
        throw ReportError(QStringLiteral("unexpected character \"%1\"").arg(c));
    }

private:
    QStringView m_s;
    qsizetype m_i = 0;
};

// ---- parser ---------------------------------------------------------------------------------

class Parser
{
public:
    // Reads the first token at once, since every parsing method expects m_tok to hold the token it
    // has yet to consume. The text and the scope are only referred to and must outlive the parser.
    Parser(QStringView text, const CompileScope& scope) : m_lex(text), m_scope(scope) { advance(); }

    // Checks for the end because expr() simply stops at a token it can't continue with; without
    // the check "1 2" would compile as 1.
    NodePtr parseAll()
    {
        NodePtr n = expr();
        if (m_tok.kind != Token::Kind::End)
            throw ReportError(QStringLiteral("unexpected \"%1\"").arg(m_tok.text));
        return n;
    }

    // Plain pointers into the nodes of the tree, valid only while that tree exists. An aggregate
    // inside the argument of another is listed before the outer one.
    std::vector<const AggregateRef*> aggregates;
    QStringList dataSets;
    // One bit per SystemValue, at the position of its enum number.
    unsigned system = 0;

private:
    // Bounds that keep parsing, evaluating and freeing a template's expression off the edge
    // of the stack, far beyond what a real memo needs.
    static constexpr int kMaxNesting = 100; // parentheses, brackets, calls, unary signs
    // Needed beside kMaxNesting because a chain such as 1+1+1 is parsed in a loop but leans to the
    // left, one level deeper with each operator. With simple operands, 399 operators give depth
    // 400 and pass; one more is refused.
    static constexpr int kMaxTreeDepth = 400;
    static constexpr int kMaxNodes = 20000;

    // Counts one level for as long as the object lives, so every return path gives the level back.
    // The outermost expr() takes a level too, which leaves room for 99 parentheses around a
    // number.
    struct Nest
    {
        explicit Nest(int& d) : depth(d)
        {
            if (++depth > kMaxNesting)
                throw ReportError(
                    QStringLiteral("the expression is nested more than %1 levels deep")
                        .arg(kMaxNesting));
        }
        ~Nest() { --depth; }
        int& depth;
    };

    // Every node must be made here for the size limit to hold. Parentheses and a unary plus make
    // no node and so cost nothing.
    NodePtr node()
    {
        if (++m_nodes > kMaxNodes)
            throw ReportError(
                QStringLiteral("the expression has more than %1 parts").arg(kMaxNodes));
        return std::make_shared<ExprNode>();
    }
    // The depth of a node from its children, bounded.
    void settle(ExprNode& n)
    {
        // Children carry their final depth already, so one look at each is enough. It must
        // therefore run after the arguments are set. The argument of an aggregate sits outside
        // args and is counted separately.
        int d = 0;
        for (const auto& a : n.args)
            d = std::max(d, a->depth);
        if (n.aggregate && n.aggregate->arg)
            d = std::max(d, n.aggregate->arg->depth);
        n.depth = d + 1;
        if (n.depth > kMaxTreeDepth)
            throw ReportError(QStringLiteral("the expression is too long: more than %1 "
                                             "operations inside one another")
                                  .arg(kMaxTreeDepth));
    }

    void advance() { m_tok = m_lex.next(); }
    bool isSymbol(const char16_t* s) const
    {
        return m_tok.kind == Token::Kind::Symbol && m_tok.text == QStringView(s);
    }
    void expect(const char16_t* s)
    {
        if (!isSymbol(s))
            throw ReportError(QStringLiteral("\"%1\" expected").arg(QStringView(s)));
        advance();
    }

    // Lowest precedence: joins terms with + and -. Each new node takes the result so far as its
    // left operand, so 10-4-3 is (10-4)-3 = 3.
    NodePtr expr()
    {
        Nest nest(m_nesting);
        NodePtr l = term();
        while (isSymbol(u"+") || isSymbol(u"-")) {
            auto n = node();
            // The operator has to be read before advance() replaces the current token.
            n->op = isSymbol(u"+") ? ExprNode::Op::Add : ExprNode::Op::Sub;
            advance();
            n->args = {l, term()};
            settle(*n);
            l = n;
        }
        return l;
    }

    NodePtr term()
    {
        NodePtr l = unary();
        while (isSymbol(u"*") || isSymbol(u"/")) {
            auto n = node();
            n->op = isSymbol(u"*") ? ExprNode::Op::Mul : ExprNode::Op::Div;
            advance();
            n->args = {l, unary()};
            settle(*n);
            l = n;
        }
        return l;
    }

    NodePtr unary()
    {
        // The sign applies to the next unary operand only, so -2+3 is (-2)+3 = 1. Recursion allows
        // several signs in a row, each of them using up a nesting level.
        if (isSymbol(u"-")) {
            Nest nest(m_nesting);
            advance();
            auto n = node();
            n->op = ExprNode::Op::Neg;
            n->args = {unary()};
            settle(*n);
            return n;
        }
        // A plus leaves no trace in the tree, so its operand is not required to be a number,
        // unlike the operand of a minus.
        if (isSymbol(u"+")) {
            Nest nest(m_nesting);
            advance();
            return unary();
        }
        return primary();
    }

    NodePtr fieldNode(const QString& ds, const QString& field)
    {
        if (ds.isEmpty())
            throw ReportError(QStringLiteral("the field \"%1\" names no data set").arg(field));
        // A check that the scope doesn't supply is skipped, and the name is then accepted as
        // written. The same holds for variables and data bands.
        if (m_scope.dataSetExists && !m_scope.dataSetExists(ds))
            throw ReportError(
                QStringLiteral("the data set \"%1\" does not exist (field \"%2\")").arg(ds, field));
        auto n = node();
        n->op = ExprNode::Op::Field;
        n->name = ds;
        n->field = field;
        // The list keeps the first spelling of a data set and ignores later ones that differ only
        // in case; the node itself keeps the spelling used at its place.
        if (!dataSets.contains(ds, Qt::CaseInsensitive))
            dataSets << ds;
        return n;
    }

    NodePtr systemNode(SystemValue v)
    {
        auto n = node();
        n->op = ExprNode::Op::System;
        n->system = v;
        system |= 1u << unsigned(v);
        return n;
    }

    // Ignores case. Date and Time have no "#", so they look like ordinary variables and the
    // callers must decide which meaning wins.
    std::optional<SystemValue> systemName(const QString& name) const
    {
        const QString u = name.toUpper();
        if (u == u"PAGE#")
            return SystemValue::Page;
        if (u == u"TOTALPAGES#")
            return SystemValue::TotalPages;
        if (u == u"LINE#")
            return SystemValue::Line;
        if (u == u"DATE")
            return SystemValue::Date;
        if (u == u"TIME")
            return SystemValue::Time;
        return std::nullopt;
    }

    NodePtr variableNode(const QString& name)
    {
        // A variable the scope knows hides a system value of the same name. With no variableExists
        // check every name counts as known, so a bare Date becomes a variable here, whereas
        // primary() turns <Date> into a system value before coming here.
        const bool known = !m_scope.variableExists || m_scope.variableExists(name);
        if (!known) {
            if (auto s = systemName(name))
                return systemNode(*s);
            throw ReportError(QStringLiteral("unknown variable \"%1\"").arg(name));
        }
        auto n = node();
        n->op = ExprNode::Op::Variable;
        n->name = name;
        return n;
    }

    // Parses SUM(expression, band) or COUNT(band), with the current token at the opening
    // parenthesis. For COUNT the argument stays unset. Fields and system values inside the
    // argument of SUM are noted for the whole expression like any others.
    NodePtr aggregate(AggregateRef::Kind kind)
    {
        expect(u"(");
        auto ref = std::make_shared<AggregateRef>();
        ref->kind = kind;
        if (kind == AggregateRef::Kind::Sum) {
            ref->arg = expr();
            expect(u",");
        }
        if (m_tok.kind != Token::Kind::Ident)
            throw ReportError(QStringLiteral("%1 needs the name of a data band")
                                  .arg(kind == AggregateRef::Kind::Sum ? u"SUM" : u"COUNT"));
        ref->band = m_tok.text;
        if (m_scope.dataBandExists && !m_scope.dataBandExists(ref->band))
            throw ReportError(QStringLiteral("the data band \"%1\" does not exist").arg(ref->band));
        advance();
        expect(u")");
        auto n = node();
        n->op = ExprNode::Op::Aggregate;
        n->aggregate = ref;
        settle(*n);
        aggregates.push_back(ref.get());
        return n;
    }

    // The function is looked up before its arguments are read, so an unknown name is reported
    // ahead of mistakes inside the parentheses. The number of arguments is known only after the
    // closing parenthesis and is checked there. An empty list is allowed, but f(1,) fails because
    // an expression must follow the comma.
    NodePtr call(const QString& name)
    {
        const ScriptFunction* f = ScriptFunctionTable::global().find(name);
        if (!f)
            throw ReportError(QStringLiteral("unknown function \"%1\"").arg(name));
        auto n = node();
        n->op = ExprNode::Op::Call;
        n->name = f->name;
        n->function = f;
        expect(u"(");
        if (!isSymbol(u")")) {
            for (;;) {
                n->args.push_back(expr());
                if (!isSymbol(u","))
                    break;
                advance();
            }
        }
        expect(u")");
        settle(*n);
        if (int(n->args.size()) < f->minArgs || int(n->args.size()) > f->maxArgs)
            throw ReportError(
                QStringLiteral("%1 takes %2 argument(s)").arg(f->name).arg(f->minArgs));
        return n;
    }

    NodePtr primary()
    {
        // A copy, since advance() overwrites m_tok while the text of this token is still needed.
        const Token t = m_tok;
        switch (t.kind) {
        case Token::Kind::End:
            throw ReportError(QStringLiteral("the expression ends too early"));
        case Token::Kind::Number: {
            advance();
            auto c = Currency::parse(t.text);
            if (!c)
                throw ReportError(QStringLiteral("\"%1\" is not a number").arg(t.text));
            auto n = node();
            n->value = numberValue(*c);
            return n;
        }
        case Token::Kind::String: {
            advance();
            auto n = node();
            n->value = t.text;
            return n;
        }
        case Token::Kind::Quoted:
            throw ReportError(QStringLiteral("\"%1\" stands without its data set").arg(t.text));
        case Token::Kind::Angle: {
            // A system value wins here unless the scope confirms a variable of that name.
            advance();
            if (auto s = systemName(t.text);
                s && (!m_scope.variableExists || !m_scope.variableExists(t.text)))
                return systemNode(*s);
            // <Dataset."Field"> as some templates write it.
            const qsizetype dot = t.text.indexOf(QStringLiteral(".\""));
            // For Orders."Qty" the dot is at 6 and the size is 12, so the name is the first 6
            // characters and the field is the 12-6-3 = 3 characters from position 8, Qty. With
            // nothing before the dot, the text is treated as a variable name.
            if (dot > 0 && t.text.endsWith(u'"'))
                return fieldNode(t.text.left(dot), t.text.mid(dot + 2, t.text.size() - dot - 3));
            return variableNode(t.text);
        }
        case Token::Kind::Ident: {
            advance();
            const QString up = t.text.toUpper();
            // SUM and COUNT are recognised in any case before the function table is asked, so a
            // table entry with either name can't be reached from an expression.
            if (isSymbol(u"(")) {
                if (up == u"SUM")
                    return aggregate(AggregateRef::Kind::Sum);
                if (up == u"COUNT")
                    return aggregate(AggregateRef::Kind::Count);
                return call(t.text);
            }
            if (isSymbol(u".")) {
                advance();
                if (m_tok.kind != Token::Kind::Quoted && m_tok.kind != Token::Kind::Ident)
                    throw ReportError(
                        QStringLiteral("a field name is expected after \"%1.\"").arg(t.text));
                const QString f = m_tok.text;
                advance();
                return fieldNode(t.text, f);
            }
            // A bare name ending in "#" can only be a system value; unlike the form in angle
            // brackets, it doesn't ask the scope for a variable.
            if (t.text.endsWith(u'#')) {
                if (auto s = systemName(t.text))
                    return systemNode(*s);
                throw ReportError(QStringLiteral("unknown system value \"%1\"").arg(t.text));
            }
            return variableNode(t.text);
        }
        case Token::Kind::Symbol:
            // Square brackets group just like parentheses, but each kind must be closed by its own
            // partner.
            if (t.text == u"(" || t.text == u"[") {
                const bool square = t.text == u"[";
                advance();
                NodePtr n = expr();
                expect(square ? u"]" : u")");
                return n;
            }
            // A field with a leading dot takes the default data set; fieldNode() refuses it when
            // the scope has none.
            if (t.text == u".") {
                advance();
                if (m_tok.kind != Token::Kind::Quoted && m_tok.kind != Token::Kind::Ident)
                    throw ReportError(QStringLiteral("a field name is expected after \".\""));
                const QString f = m_tok.text;
                advance();
                return fieldNode(m_scope.defaultDataSet, f);
            }
            throw ReportError(QStringLiteral("unexpected \"%1\"").arg(t.text));
        }
        // Each case above returns or throws, so this only covers a kind that the switch doesn't
        // list.
        throw ReportError(QStringLiteral("unexpected \"%1\"").arg(t.text));
    }

    Lexer m_lex;
    const CompileScope& m_scope;
    Token m_tok;
    int m_nesting = 0;
    int m_nodes = 0;
};

// ---- arithmetic ---------------------------------------------------------------------------

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

// Null and blank text count as zero, as toNumber() has it; what can't be read as a number is an
// error that names the operator.
Currency requireNumber(const QVariant& v, const char* what)
{
    if (auto n = toNumber(v))
        return *n;
    throw ReportError(
        QStringLiteral("\"%1\" is not a number (%2)").arg(displayText(v), QLatin1String(what)));
}

Currency multiply(Currency a, Currency b)
{
    return Currency::fromScaled(divideRounded(__int128(a.scaled()) * b.scaled(), Currency::scale,
                                              Rounding::HalfAwayFromZero));
}

// The dividend is scaled up first, or the fraction would be lost: 2 / 3 is 20000 * 10000 / 30000,
// rounded to 6667, which is 0.6667. Each step rounds, so 1 / 3 * 3 gives 0.9999. A null or blank
// divisor arrives as zero and throws.
Currency divide(Currency a, Currency b)
{
    if (b.isZero())
        throw ReportError(QStringLiteral("division by zero"));
    return Currency::fromScaled(divideRounded(__int128(a.scaled()) * Currency::scale, b.scaled(),
                                              Rounding::HalfAwayFromZero));
}

// An amount past the range of NUMERIC(19,4) is the template's error, never a wrapped value.
template <class F> QVariant checkedArithmetic(const char* op, F&& compute)
{
    try {
        return compute();
    } catch (const MoneyError& e) {
        throw ReportError(QStringLiteral("\"%1\": %2").arg(QLatin1String(op), e.message()));
    }
}

QVariant add(const QVariant& a, const QVariant& b)
{
    // Two texts join; a text with a number adds when the text is a number, as scripts do.
    if (isText(a) && isText(b))
        return QVariant(QString(displayText(a) + displayText(b)));
    // '1' + 2 is the number 3, while 'No ' + 2 is joined as text because the first has no number.
    auto na = toNumber(a);
    auto nb = toNumber(b);
    // Null would read as zero, so null with a text is kept out of the sum and joined: null + '5'
    // stays the text 5. Null + null is the number 0.
    if (na && nb && !(a.isNull() && isText(b)) && !(b.isNull() && isText(a)))
        return numberValue(*na + *nb);
    return QVariant(QString(displayText(a) + displayText(b)));
}

} // namespace

// ---- values -------------------------------------------------------------------------------

QVariant numberValue(Currency c)
{
    return QVariant::fromValue(c);
}

// No result means that the value is no number or lies out of range. Null and blank text are zero
// rather than a failure, and callers that need to tell them apart must look at the value first.
std::optional<Currency> toNumber(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return Currency();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long: {
        const qlonglong n = v.toLongLong();
        // The range is checked before fromWhole() is called, so an integer that is too large gives
        // no result.
        if (n > Currency::max().whole() || n < Currency::min().whole())
            return std::nullopt;
        return Currency::fromWhole(n);
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        if (v.toULongLong() > 900000000000000ull)
            return std::nullopt;
        return Currency::fromWhole(std::int64_t(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // NaN and infinities are turned away along with values beyond 9e14, the same bound as for
        // unsigned integers.
        if (!std::isfinite(d) || std::abs(d) > 9e14)
            return std::nullopt;
        return Currency::fromDouble(d, Rounding::HalfAwayFromZero);
    }
    case QMetaType::Bool:
        return Currency::fromWhole(v.toBool() ? 1 : 0);
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return Currency();
        return Currency::parse(t);
    }
    default:
        break;
    }
    if (v.canConvert<Currency>() && v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    if (v.metaType() == QMetaType::fromType<Quantity>()) {
        const Quantity q = v.value<Quantity>();
        // The factor of ten lifts a Quantity from three decimals to Currency's four: 1.250 is 1250
        // there and 12500 here.
        return Currency::fromScaled(q.scaled() * 10);
    }
    return std::nullopt;
}

std::optional<QDateTime> toDateTime(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().isValid() ? std::optional(v.toDateTime()) : std::nullopt;
    case QMetaType::QDate:
        return v.toDate().isValid() ? std::optional(QDateTime(v.toDate(), QTime(0, 0)))
                                    : std::nullopt;
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        // This checks the shape only. A month 13 or an hour 25 gets past it and is caught by the
        // validity checks below.
        static const QRegularExpression re(
            QStringLiteral(R"(^\d{4}-\d{2}-\d{2}([ T]\d{2}:\d{2}(:\d{2}(\.\d{1,3})?)?)?$)"));
        if (!re.match(t).hasMatch())
            return std::nullopt;
        QDateTime d = QDateTime::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (t.size() > 10) {
            // Position 10 holds the blank or the T, so the time starts at 11. Its length picks the
            // format: 5 characters for HH:mm, 8 with seconds, 10 or 11 with a short fraction and
            // 12 with full milliseconds.
            QString timePart = t.mid(11);
            QTime tm =
                QTime::fromString(timePart, timePart.size() == 12 ? QStringLiteral("HH:mm:ss.zzz")
                                            : timePart.size() > 8 ? QStringLiteral("HH:mm:ss.z")
                                            : timePart.size() > 5 ? QStringLiteral("HH:mm:ss")
                                                                  : QStringLiteral("HH:mm"));
            if (!tm.isValid())
                return std::nullopt;
            d.setTime(tm);
        }
        return d.isValid() ? std::optional(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Null prints as nothing. The mask applies to numbers and to text that reads as a number, not to
// dates, times or booleans.
QString displayText(const QVariant& v, const QString& numberMask)
{
    if (v.isNull() || !v.isValid())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QString:
        // With a mask of #,##0.00 the text 15000 prints as 15,000.00. Text that doesn't parse, and
        // all text when there is no mask, is printed unchanged.
        if (!numberMask.isEmpty()) {
            if (auto c = Currency::parse(v.toString().trimmed()))
                return FormatFloat(numberMask, *c);
        }
        return v.toString();
    // Must be handled before the general number path, where toNumber() would make it 1 or 0.
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        // A time of exactly midnight is taken as a plain date, so a real midnight prints without
        // its time as well.
        if (d.time() == QTime(0, 0))
            return d.date().toString(QStringLiteral("yyyy/MM/dd"));
        return d.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString();
    default:
        break;
    }
    if (auto n = toNumber(v))
        return numberMask.isEmpty() ? n->toString() : FormatFloat(numberMask, *n);
    return v.toString();
}

// Brings values of the listed number types, and texts of certain shapes, to one form. What can't
// be converted comes back unchanged, including numbers out of range.
QVariant normaliseValue(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        if (auto n = toNumber(v))
            return numberValue(*n);
        return v;
    case QMetaType::QString: {
        const QString t = v.toString();
        // PostgreSQL numerics arrive as text with their scale ("15000.0000").
        static const QRegularExpression dec(QStringLiteral(R"(^-?(0|[1-9]\d{0,14})\.\d{1,8}$)"));
        // The decimal point is required and leading zeros are refused, so codes such as 12345 or
        // 007.50 stay text and keep their exact characters.
        if (dec.match(t).hasMatch()) {
            if (auto c = Currency::parse(t))
                return numberValue(*c);
        }
        // SQLite keeps timestamps as text.
        if (t.size() >= 19 && t[4] == u'-' && t[10] == u' ') {
            if (auto d = toDateTime(t))
                return *d;
        }
        return v;
    }
    default:
        return v;
    }
}

// Splits the mask into prefix, digit places and suffix, rounds, then builds the whole and decimal
// parts separately. For 1234.5 and "#,##0.00 kg" the rounded amount splits into 1234 and 5000, the
// decimals are cut to 50, the comma groups the whole part, and the result is "1,234.50 kg".
QString FormatFloat(const QString& mask, Currency value)
{
    // Only the first section of "pos;neg;zero" masks is honoured.
    QString prefix, suffix, digits;
    bool inDigits = false, afterDigits = false;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u';')
            break;
        // Quoted text is copied literally, and an unclosed quote takes the rest of the mask.
        // Inside the digit places it also ends them.
        if (c == u'\'' || c == u'"') {
            const qsizetype e = mask.indexOf(c, i + 1);
            const QString lit = mask.mid(i + 1, (e < 0 ? mask.size() : e) - i - 1);
            (inDigits || afterDigits ? suffix : prefix) += lit;
            if (inDigits)
                afterDigits = true, inDigits = false;
            i = e < 0 ? mask.size() : e;
            continue;
        }
        // The first of these characters starts the digit places, so a dot or comma in leading text
        // must be quoted. Once the places have ended, the same characters are plain suffix text.
        if (c == u'0' || c == u'#' || c == u',' || c == u'.') {
            if (afterDigits) {
                suffix += c;
                continue;
            }
            inDigits = true;
            digits += c;
            continue;
        }
        if (inDigits) {
            inDigits = false;
            afterDigits = true;
        }
        (afterDigits ? suffix : prefix) += c;
    }
    const qsizetype dot = digits.indexOf(u'.');
    const QString intMask = dot < 0 ? digits : digits.left(dot);
    const QString decMask = dot < 0 ? QString() : digits.mid(dot + 1);
    const bool group = intMask.contains(u',');
    const int minInt = int(intMask.count(u'0'));
    const int minDec = int(decMask.count(u'0'));
    const int maxDec = int(decMask.count(u'0') + decMask.count(u'#'));

    // Rounding comes before the number is split, so a carry reaches the whole part: 9.996 with two
    // decimals becomes 10.00. Cutting the decimals later then drops zeros alone.
    const Currency r =
        value.rounded(std::min(maxDec, Currency::decimals), Rounding::HalfAwayFromZero);
    const bool negative = r.scaled() < 0;
    // Adding one before negating and one after avoids overflow for the lowest 64-bit value, which
    // has no positive counterpart. For -25000 this is 24999 + 1 = 25000.
    const std::uint64_t units =
        negative ? std::uint64_t(-(r.scaled() + 1)) + 1 : std::uint64_t(r.scaled());
    QString intPart = QString::number(units / std::uint64_t(Currency::scale));
    QString frac = QStringLiteral("%1").arg(units % std::uint64_t(Currency::scale),
                                            Currency::decimals, 10, QChar(u'0'));
    // A mask may ask for more decimals than Currency holds; the extra places are filled with
    // zeros.
    while (frac.size() < maxDec)
        frac += u'0';
    frac = frac.left(maxDec);
    // Places marked "#" lose their trailing zeros, those marked "0" keep them: 1.5 with "0.0##"
    // goes from 500 to 5 and prints 1.5.
    while (frac.size() > minDec && frac.endsWith(u'0'))
        frac.chop(1);
    // Without a "0" before the dot, a zero whole part is left out, so 0.5 with "#.00" prints .50.
    if (intPart == u"0" && minInt == 0)
        intPart.clear();
    while (intPart.size() < minInt)
        intPart.prepend(u'0');
    // Runs after the padding, so filled-in zeros are grouped too: 12 with "0,000" prints 0,012.
    if (group && intPart.size() > 3) {
        QString g;
        int n = 0;
        for (qsizetype i = intPart.size() - 1; i >= 0; --i) {
            g.prepend(intPart[i]);
            if (++n % 3 == 0 && i > 0)
                g.prepend(u',');
        }
        intPart = g;
    }
    QString out = intPart;
    if (!frac.isEmpty())
        out += u'.' + frac;
    // A value that rounds to zero has lost its 0 above. If the mask has no digit places at all it
    // is printed after all, whereas a mask of "#" leaves it blank.
    if (out.isEmpty() && digits.isEmpty())
        out = r.toString();
    // The sign stands after the prefix, directly before the digits. It is taken from the rounded
    // amount, so -0.001 with two decimals prints 0.00 without a minus.
    if (negative && !r.isZero())
        out.prepend(u'-');
    return prefix + out + suffix;
}

// Handles the mask in runs of the same letter, ignoring case. Minutes are n, since m is the month,
// and hours run from 0 to 23. "dd.mm.yyyy hh:nn" gives 05.03.2024 07:09 for 5 March 2024, 7:09.
QString FormatDateTime(const QString& mask, const QDateTime& d)
{
    QString out;
    const QDate date = d.date();
    const QTime time = d.time();
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0')); };
    for (qsizetype i = 0; i < mask.size();) {
        const QChar c = mask[i];
        // Words containing mask letters have to be quoted, or those letters would be replaced by
        // parts of the date.
        if (c == u'\'' || c == u'"') {
            const qsizetype e = mask.indexOf(c, i + 1);
            out += mask.mid(i + 1, (e < 0 ? mask.size() : e) - i - 1);
            i = e < 0 ? mask.size() : e + 1;
            continue;
        }
        const QChar l = c.toLower();
        qsizetype run = 1;
        while (i + run < mask.size() && mask[i + run].toLower() == l)
            ++run;
        switch (l.unicode()) {
        case u'y':
            out += run >= 3 ? QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0'))
                            : two(date.year() % 100);
            break;
        case u'm':
            out += run >= 2 ? two(date.month()) : QString::number(date.month());
            break;
        case u'd':
            out += run >= 2 ? two(date.day()) : QString::number(date.day());
            break;
        case u'h':
            out += run >= 2 ? two(time.hour()) : QString::number(time.hour());
            break;
        case u'n':
            out += run >= 2 ? two(time.minute()) : QString::number(time.minute());
            break;
        case u's':
            out += run >= 2 ? two(time.second()) : QString::number(time.second());
            break;
        default:
            out += mask.mid(i, run);
            break;
        }
        i += run;
    }
    return out;
}

// ---- expressions --------------------------------------------------------------------------

Expression Expression::compile(QStringView text, const CompileScope& scope)
{
    Parser p(text, scope);
    Expression e;
    e.m_root = p.parseAll();
    // Moved out after parsing has filled them. The aggregate pointers stay valid because m_root
    // holds the nodes that own their targets.
    e.m_aggregates = std::move(p.aggregates);
    e.m_dataSets = std::move(p.dataSets);
    e.m_system = p.system;
    return e;
}

QVariant Expression::evaluate(EvalContext& ctx) const
{
    return m_root ? evaluate(*m_root, ctx) : QVariant();
}

// Recurses once per tree level, so the depth limit set at compile time also bounds the stack used
// here.
QVariant Expression::evaluate(const ExprNode& n, EvalContext& ctx)
{
    using Op = ExprNode::Op;
    switch (n.op) {
    case Op::Const:
        return n.value;
    case Op::Field:
        return ctx.field(n.name, n.field);
    case Op::Variable:
        return ctx.variable(n.name);
    case Op::System:
        return ctx.system(n.system);
    // The argument is not computed here; the context receives the whole reference and decides the
    // result.
    case Op::Aggregate:
        return ctx.aggregate(*n.aggregate);
    case Op::Call: {
        // Arguments are computed outside the try, so an error in one of them doesn't get this
        // function's name put in front.
        QVariantList args;
        for (const auto& a : n.args)
            args << evaluate(*a, ctx);
        try {
            return n.function->call(args);
        } catch (const ReportError&) {
            throw;
        } catch (const std::exception& e) {
            throw ReportError(QStringLiteral("%1: %2").arg(n.name, QString::fromUtf8(e.what())));
        }
    }
    case Op::Neg:
        return checkedArithmetic(
            "-", [&] { return numberValue(-requireNumber(evaluate(*n.args[0], ctx), "-")); });
    case Op::Add:
        return checkedArithmetic(
            "+", [&] { return add(evaluate(*n.args[0], ctx), evaluate(*n.args[1], ctx)); });
    case Op::Sub:
        return checkedArithmetic("-", [&] {
            return numberValue(requireNumber(evaluate(*n.args[0], ctx), "-") -
                               requireNumber(evaluate(*n.args[1], ctx), "-"));
        });
    case Op::Mul:
        return checkedArithmetic("*", [&] {
            return numberValue(multiply(requireNumber(evaluate(*n.args[0], ctx), "*"),
                                        requireNumber(evaluate(*n.args[1], ctx), "*")));
        });
    case Op::Div:
        return checkedArithmetic("/", [&] {
            return numberValue(divide(requireNumber(evaluate(*n.args[0], ctx), "/"),
                                      requireNumber(evaluate(*n.args[1], ctx), "/")));
        });
    }
    return QVariant();
}

// ---- memo texts ---------------------------------------------------------------------------

namespace {
// A text quoted in a message stays readable however long the template made it.
QString shortened(const QString& t)
{
    return t.size() <= 80 ? t : t.left(80) + QStringLiteral("…");
}
} // namespace

TextTemplate TextTemplate::compile(const QString& text, bool allowExpressions,
                                   const CompileScope& scope)
{
    TextTemplate t;
    // With expressions switched off, brackets are ordinary characters and the whole text is kept
    // as one literal.
    if (!allowExpressions || !text.contains(u'[')) {
        t.m_constant = text;
        t.m_parts.push_back({text, {}});
        return t;
    }
    QString literal;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'[') {
            literal += text[i];
            continue;
        }
        // Find the matching bracket, skipping quoted texts and nested brackets.
        int depth = 1;
        qsizetype j = i + 1;
        for (; j < text.size() && depth > 0; ++j) {
            const QChar c = text[j];
            // Quoted text is jumped over so that a bracket inside it doesn't count. A quote
            // without a partner leaves the depth above zero and ends in the error below.
            if (c == u'\'' || c == u'"') {
                const qsizetype e = text.indexOf(c, j + 1);
                if (e < 0)
                    break;
                j = e;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']') {
                --depth;
            }
        }
        if (depth > 0)
            throw ReportError(
                QStringLiteral("a bracket is not closed in \"%1\"").arg(shortened(text)));
        // The loop leaves j one past the closing bracket. In "No [Page#]!" i is 3 and j is 10, so
        // the inner text is the 5 characters from position 4, Page#.
        const QString inner = text.mid(i + 1, j - i - 2);
        if (!literal.isEmpty()) {
            t.m_parts.push_back({literal, {}});
            literal.clear();
        }
        try {
            t.m_parts.push_back({QString(), Expression::compile(inner, scope)});
        } catch (const ReportError& e) {
            throw ReportError(QStringLiteral("[%1]: %2").arg(shortened(inner), e.message()));
        }
        // The loop's own increment then lands on the character after the closing bracket.
        i = j - 1;
    }
    if (!literal.isEmpty())
        t.m_parts.push_back({literal, {}});
    if (t.isConstant())
        t.m_constant = t.m_parts.empty() ? QString() : t.m_parts[0].literal;
    return t;
}

// The display format is applied to each expression's value on its own, not to literal parts or to
// the joined text. A constant text is returned without touching the context.
QString TextTemplate::evaluate(EvalContext& ctx, const QString& displayFormat) const
{
    if (isConstant())
        return m_constant;
    QString out;
    for (const Part& p : m_parts) {
        if (p.expr.isNull())
            out += p.literal;
        else
            out += displayText(p.expr.evaluate(ctx), displayFormat);
    }
    return out;
}

bool TextTemplate::uses(SystemValue v) const
{
    for (const Part& p : m_parts)
        if (!p.expr.isNull() && p.expr.uses(v))
            return true;
    return false;
}

// Lists the aggregates part by part in text order. The pointers belong to this template's
// expressions and must not be used once those are gone.
std::vector<const AggregateRef*> TextTemplate::aggregates() const
{
    std::vector<const AggregateRef*> out;
    for (const Part& p : m_parts)
        out.insert(out.end(), p.expr.aggregates().begin(), p.expr.aggregates().end());
    return out;
}

// Each expression lists a data set once, but several parts may share one, so names are compared
// again here, ignoring case and keeping the first spelling.
QStringList TextTemplate::dataSets() const
{
    QStringList out;
    for (const Part& p : m_parts)
        for (const QString& d : p.expr.dataSets())
            if (!out.contains(d, Qt::CaseInsensitive))
                out << d;
    return out;
}

} // namespace tavrik::report
