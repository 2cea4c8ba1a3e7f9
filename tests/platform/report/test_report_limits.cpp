// Templates are outside input: however deep or wide their expressions and however their data
// sets refer to each other, reading them ends in a message naming the file, never a crash.
#include "platform/report/Expression.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportError.h"
#include "platform/report/TemplateIO.h"
#include "tests/platform/report/ReportTestUtil.h"

#include <random>

using namespace tavrik;
using namespace tavrik::report;
using tavrik::test::reportFromXml;

namespace {

// Builds the input for the deep and wide shapes; a count of zero gives an empty string, because
// the loop then never runs.
QString repeat(const QString& s, int n)
{
    QString out;
    // Reserving the full length first spares the loop repeated regrowth: 300,000 copies of the
    // 17-character "FormatFloat('0', " come to 5,100,000 characters.
    out.reserve(s.size() * n);
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// A memo whose text is `expr` in brackets, as a template file.
QString memoTemplate(const QString& text)
{
    // The text goes in as it stands, so callers write the square brackets themselves. Escaping is
    // needed because the text lands in a double-quoted XML attribute, where a raw quote, ampersand
    // or angle bracket would break the template before the expression is looked at. V is declared
    // so that a text may refer to it.
    return QStringLiteral(R"(<Variable name="V" value="2"/>
<Page name="Page1"><Band type="ReportTitle" name="T" height="30"><Memo name="M" width="600" text="%1"/></Band></Page>)")
        .arg(text.toHtmlEscaped());
}

// Reads the template and lays it out; answers the error message, or empty when it printed.
QString readAndRun(const QString& memoText, const QString& file = QStringLiteral("deep.fr3"))
{
    // Reading and layout share one try block, so a refusal at either stage yields its message.
    // Only ReportError is caught; another exception type escapes and fails the calling test.
    try {
        Report r = reportFromXml(memoTemplate(memoText), file);
        ReportEngine::prepare(r, nullptr);
        return QString();
    } catch (const ReportError& e) {
        return e.message();
    }
}

// Answers every lookup with a fixed number, so that an expression can be evaluated without a
// report or a database behind it.
class NullContext : public EvalContext
{
public:
    QVariant field(const QString&, const QString&) override { return 1; }
    QVariant variable(const QString&) override { return 2; }
    QVariant aggregate(const AggregateRef&) override { return 3; }
    QVariant system(SystemValue) override { return 4; }
};

// Builds random expressions of a random shape: deep chains of one construct, wide lists of
// terms, and mixtures, from a seeded generator so that a failure can be repeated.
class ExpressionGenerator
{
public:
    // The text depends on the seed alone within one build, so the seed printed by a failing check
    // is enough to get the same expression again.
    explicit ExpressionGenerator(unsigned seed) : m_rng(seed) {}

    // Shapes 0 to 5 repeat one construct n times; 6 and 7 both fall to the default, so a mixture
    // comes up twice as often as any other shape. The size is drawn even for a mixture, which
    // ignores it: moving that draw would change what the existing seeds produce.
    QString next()
    {
        const int shape = pick(0, 7);
        const int n = size();
        switch (shape) {
        case 0:
            return repeat(QStringLiteral("("), n) + QStringLiteral("1") +
                   repeat(QStringLiteral(")"), n);
        case 1:
            return repeat(QStringLiteral("["), n) + QStringLiteral("V") +
                   repeat(QStringLiteral("]"), n);
        case 2:
            return repeat(QStringLiteral("-"), n) + QStringLiteral("1");
        case 3:
            return repeat(QStringLiteral("FormatFloat('0', "), n) + QStringLiteral("1") +
                   repeat(QStringLiteral(")"), n);
        // Wide instead of deep: each round appends one more term at the same level, so n = 2 may
        // give "1 + V * 1".
        case 4: {
            QString s = QStringLiteral("1");
            for (int i = 0; i < n; ++i)
                s += pick(0, 1) ? QStringLiteral(" + V") : QStringLiteral(" * 1");
            return s;
        }
        // The closing piece brings an argument of its own, so n repeats make n + 1 arguments: n =
        // 2 gives "SayNumberAtPersian(1, 1, 1)".
        case 5:
            return QStringLiteral("SayNumberAtPersian(") + repeat(QStringLiteral("1, "), n) +
                   QStringLiteral("1)");
        default:
            // The depth stays small because two of the five constructs recurse twice: depth 12 can
            // reach 2^12 = 4096 leaves.
            return mixed(pick(1, 12));
        }
    }

private:
    // Both ends are included, which is why size() passes the entry count less one.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    // Mostly around the bounds, sometimes far past them.
    int size()
    {
        // The runs 99, 100, 101 and 399, 400, 401 step across a value one at a time, where an
        // off-by-one would show.
        static const int sizes[] = {1, 2, 10, 99, 100, 101, 399, 400, 401, 5000, 50000, 300000};
        return sizes[pick(0, int(std::size(sizes)) - 1)];
    }
    QString mixed(int depth)
    {
        // Depth 0 ends the recursion with a plain operand; each construct below passes on depth -
        // 1, so it is always reached for a start of zero or more.
        if (depth == 0)
            return pick(0, 1) ? QStringLiteral("V") : QStringLiteral("3");
        switch (pick(0, 4)) {
        case 0:
            return u'(' + mixed(depth - 1) + QStringLiteral(" + ") + mixed(depth - 1) + u')';
        case 1:
            return QStringLiteral("-") + mixed(depth - 1);
        case 2:
            return QStringLiteral("FormatFloat('#,##0', ") + mixed(depth - 1) + u')';
        case 3:
            return u'[' + mixed(depth - 1) + QStringLiteral(" * 2]");
        default:
            return mixed(depth - 1) + QStringLiteral(" / (1 + ") + mixed(depth - 1) + u')';
        }
    }
    // Shared by pick(), size() and mixed(): every draw advances it, so the order of draws is part
    // of what a seed means.
    std::mt19937 m_rng;
};

} // namespace

TEST(TemplateLimits, DeepAndLongExpressionsAreRefusedNamingTheFile)
{
    struct Case
    {
        const char* what;
        QString text;
    };
    // Nesting and sheer length are both covered: the sum has no nested brackets at all, and the
    // last case never closes what it opens.
    const Case cases[] = {
        {"10,000 nested parentheses", QStringLiteral("[") + repeat(QStringLiteral("("), 10000) +
                                          u'1' + repeat(QStringLiteral(")"), 10000) + u']'},
        {"nested brackets",
         repeat(QStringLiteral("["), 10000) + u'1' + repeat(QStringLiteral("]"), 10000)},
        {"300,000 unary minus",
         QStringLiteral("[") + repeat(QStringLiteral("-"), 300000) + QStringLiteral("1]")},
        {"50,000 nested FormatFloat", QStringLiteral("[") +
                                          repeat(QStringLiteral("FormatFloat('0', "), 50000) +
                                          u'1' + repeat(QStringLiteral(")"), 50000) + u']'},
        {"a sum of 40,000 terms",
         QStringLiteral("[1") + repeat(QStringLiteral(" + 1"), 40000) + u']'},
        {"an unclosed bracket", repeat(QStringLiteral("["), 100000)},
    };
    for (const Case& c : cases) {
        const QString m = readAndRun(c.text);
        // An accepted text comes back as an empty message and fails here too, so this line checks
        // the refusal as well as the file name.
        EXPECT_TRUE(m.contains(u"deep.fr3")) << c.what << ": " << m.left(300).toStdString();
        // The shortest case is 20,001 characters long, so a message quoting its expression whole
        // could not stay under 600.
        EXPECT_LT(m.size(), 600) << c.what << ": the message quotes the text shortened";
    }
    // Real memos stay well inside the bounds.
    EXPECT_EQ(
        readAndRun(QStringLiteral("[((1 + 2) * 3)] [--5] [FormatFloat('0', FormatFloat('0', 7))]")),
        QString());
    // 201 terms must still print, while the 40,001 terms above must not; a changed limit has to
    // stay between the two.
    EXPECT_EQ(readAndRun(QStringLiteral("[1") + repeat(QStringLiteral(" + 1"), 200) + u']'),
              QString());
}

TEST(TemplateLimits, DataSetsThatReadThemselvesOrEachOtherAreRefused)
{
    // Cycles of one, two and three data sets: A reads itself, A and B read each other, and A reads
    // C, C reads B, B reads A.
    const char* cases[] = {
        R"(<DataSet name="A"><Sql>SELECT 1 AS x WHERE 1 = :P</Sql><Param name="P" expression="A.&quot;x&quot;"/></DataSet>)",
        R"(<DataSet name="A"><Sql>SELECT 1 AS x WHERE 1 = :P</Sql><Param name="P" expression="B.&quot;x&quot;"/></DataSet>
           <DataSet name="B"><Sql>SELECT 1 AS x WHERE 1 = :P</Sql><Param name="P" expression="A.&quot;x&quot;"/></DataSet>)",
        R"(<DataSet name="A"><Sql>SELECT 1 AS x WHERE 1 = :P</Sql><Param name="P" expression="C.&quot;x&quot;"/></DataSet>
           <DataSet name="B"><Sql>SELECT 1 AS x WHERE 1 = :P</Sql><Param name="P" expression="A.&quot;x&quot;"/></DataSet>
           <DataSet name="C"><Sql>SELECT 1 AS x WHERE 1 = :P</Sql><Param name="P" expression="B.&quot;x&quot;"/></DataSet>)",
    };
    for (const char* ds : cases) {
        try {
            // Nothing is laid out here, so the refusal has to come while the template is read,
            // before any query could run for ever.
            reportFromXml(QString::fromUtf8(ds) + QStringLiteral(R"(
<Page name="Page1"><Band type="MasterData" name="MD" dataSet="A"><Memo name="M" text="[A.&quot;x&quot;]"/></Band></Page>)"),
                          QStringLiteral("cycle.fr3"));
            // Reached only when reading returned normally, that is, when the cycle went unnoticed.
            ADD_FAILURE() << "accepted: " << ds;
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().contains(u"cycle.fr3")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(u"itself")) << e.message().toStdString();
        }
    }
}

TEST(TemplateLimits, GeneratedDeepAndWideExpressionsCompileOrAreRefusedNeverCrash)
{
    // V is the only variable the scope knows and the only one the generator writes, so unknown
    // names do not account for the refusals.
    CompileScope scope;
    scope.variableExists = [](const QString& n) { return n == u"V"; };
    scope.dataSetExists = [](const QString&) { return true; };
    scope.dataBandExists = [](const QString&) { return true; };
    NullContext ctx;
    int compiled = 0;
    int refused = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        ExpressionGenerator g(seed);
        const QString text = g.next();
        try {
            const Expression e = Expression::compile(text, scope);
            ++compiled;
            // An expression that compiles may still end in a ReportError when evaluated. That is
            // an allowed outcome, and it stays counted as compiled.
            try {
                e.evaluate(ctx);
            } catch (const ReportError&) {
            }
        } catch (const ReportError& e) {
            ++refused;
            EXPECT_FALSE(e.message().isEmpty()) << "seed " << seed;
        }
    }
    // Both counters must move; otherwise a compiler that refused everything, or one that accepted
    // everything, would pass the loop above.
    EXPECT_GT(compiled, 0) << "shallow shapes compile";
    EXPECT_GT(refused, 0) << "deep shapes are refused";
}
