// The document editor mechanism: the answer tables every kind declares; the line table model
// and its view; and, on both engines, the editor base's key map (a key with its modifiers goes
// before the same key with any, a disabled button is not pressed), the typed number in Persian
// digits and the navigation keys through a kind's stored numbers, which stop while a copy is
// edited.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "documents/DocumentStore.h"
#include "documents/LineTableModel.h"
#include "documents/ui/DocumentEditor.h"
#include "documents/ui/UEditGhabzAnbar.h"
#include "platform/station/ErrorLog.h"
#include "tests/documents/WarehouseFixture.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::documents;
using database::GhabzType;

namespace {

Q_LOGGING_CATEGORY(lcEditorTest, "tavrik.test.editor")

TEST(DocumentAnswers, TheTableSaysWhatEachAnswerMeans)
{
    AnswerTable positive;
    positive.success = AnswerTable::Success::Positive;
    positive.accepted = Accepted(QStringLiteral("saved = ")).closes();
    positive.acceptedShowsCode = true;
    positive.refusals = {
        {-2, Refused(QStringLiteral("no lines")).toLines()},
        {-5, Refused(QStringLiteral("short")).shortage("LK", QStringLiteral("F"))}};
    positive.otherwise = QStringLiteral("failed");
    positive.otherwiseShowsCode = true;
    AnswerTable one;
    one.accepted = Accepted(QStringLiteral("done"));
    one.otherwise = QStringLiteral("no");

    struct Case
    {
        const AnswerTable* table;
        int rv;
        bool success;
        const char* message;
        bool closes, lines;
        const char* shortage;
    };
    const Case cases[] = {
        {&positive, 12, true, "saved = 12", true, false, ""},
        {&positive, 1, true, "saved = 1", true, false, ""},
        {&positive, -2, false, "no lines", false, true, ""},
        {&positive, -5, false, "short", false, true, "LK"},
        {&positive, 0, false, "failed\r0", false, false, ""},
        {&positive, -9, false, "failed\r-9", false, false, ""},
        // Only exactly 1 is success for the other procedures.
        {&one, 1, true, "done", false, false, ""},
        {&one, 2, false, "no", false, false, ""},
        {&one, 0, false, "no", false, false, ""},
    };
    for (const Case& c : cases) {
        const DocumentAnswer a = AnswerOf(*c.table, c.rv);
        EXPECT_EQ(a.success, c.success) << c.rv;
        EXPECT_EQ(a.message, QString::fromUtf8(c.message)) << c.rv;
        EXPECT_EQ(a.closeWindow, c.closes) << c.rv;
        EXPECT_EQ(a.focusLines, c.lines) << c.rv;
        EXPECT_EQ(a.shortageKind, QString::fromLatin1(c.shortage)) << c.rv;
    }
    // The one refusal check: the closed year before the missing right.
    EXPECT_EQ(DocumentRefusal(false, false), DocumentTexts::YearClosed);
    EXPECT_EQ(DocumentRefusal(true, false), DocumentTexts::NoRight);
    EXPECT_TRUE(DocumentRefusal(true, true).isEmpty());
}

struct EditorLine
{
    qint64 rowId = 0;
    QString name;
    Currency amount;
    Quantity qty;
};

TEST(DocumentLines, TheModelShowsExactFiguresAndFindsLinesByRow)
{
    using C = LineColumn<EditorLine>;
    LineTable<EditorLine> m({C::of(QStringLiteral("name"), &EditorLine::name),
                             C::money(QStringLiteral("amount"), &EditorLine::amount),
                             C::quantity(QStringLiteral("qty"), &EditorLine::qty)});
    m.setLines({{41, QStringLiteral("a"), *Currency::parse(QStringLiteral("-1234567.9")),
                 *Quantity::parse(QStringLiteral("2.125"))},
                {57, QStringLiteral("b"), Currency::fromRials(999), Quantity::fromWhole(3)}});
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.columnCount(), 3);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), u"amount");
    // Money in whole rials with separators, as the invoices show it; quantities exact.
    EXPECT_EQ(m.data(m.index(0, 1), Qt::DisplayRole).toString(),
              RialsText(*Currency::parse(QStringLiteral("-1234567.9"))));
    EXPECT_EQ(RialsText(Currency::fromRials(-1234567)), u"-1,234,567");
    EXPECT_EQ(RialsText(Currency::fromRials(999)), u"999");
    EXPECT_EQ(m.data(m.index(0, 2), Qt::DisplayRole).toString(), u"2.125");
    EXPECT_EQ(m.rowOf(57), 1);
    EXPECT_EQ(m.rowOf(99), -1);
    EXPECT_EQ(m.rowIdAt(0), 41);
    EXPECT_EQ(m.rowIdAt(5), 0);
    EXPECT_EQ(m.lineAt(-1), nullptr);

    documents::ui::LineTableView v(nullptr, "Lines", &m);
    EXPECT_EQ(v.objectName(), u"Lines");
    EXPECT_EQ(v.currentRow(), -1);
    v.setCurrentCell(1, 2);
    EXPECT_EQ(v.currentRow(), 1);
    EXPECT_EQ(v.item(1, 0)->text(), u"b");
    EXPECT_EQ(v.item(7, 0)->text(), QString());
    // New lines: the current row is gone with the old ones.
    m.setLines({{3, QStringLiteral("c"), {}, {}}});
    EXPECT_EQ(v.rowCount(), 1);
    EXPECT_EQ(v.currentRow(), -1);
}

// The smallest editor on the base: it counts what the keys and the number box do.
class KeyedEditor : public documents::ui::DocumentEditor
{
public:
    explicit KeyedEditor(db::Connection& c)
        : DocumentEditor(nullptr, c, SlipDocument(app::ED_Havaleh_Kala), lcEditorTest(), "FKeyed",
                         "EdNumber")
    {
    }
    using DocumentEditor::kAnyModifiers;
    using DocumentEditor::mapKey;
    QLineEdit* number() const { return m_number; }
    bool editing() const override { return copy; }
    bool copy = false;
    QList<int> looked;
    int entered = 0;

protected:
    void numberEntered() override
    {
        ++entered;
        lookUpTypedNumber();
    }
    bool acceptNumber(int) override { return true; }
    bool loadStored(int n) override
    {
        looked << n;
        return true;
    }
    void notFound(int) override {}
};

class DocumentEditorDb : public test::WarehouseDbTest
{
protected:
    void SetUp() override
    {
        WarehouseDbTest::SetUp();
        m_saved = std::exchange(app::UserAccess, {});
        app::UserAccess.F_HavalehAnbar = app::AccessToAmaliat{app::FA_View, app::FA_Edit};
        app::ActiveYearEditable = true;
        app::setErrorLogFileName(m_dir.filePath(QStringLiteral("editor.log")));
        document(GhabzType::Receipt, 8, {{"W1", "10"}});
        for (int i = 0; i < 3; ++i)
            issues << document(GhabzType::Issue, 7, {{"W1", "1"}});
    }
    void TearDown() override
    {
        app::setErrorLogFileName(QString());
        app::ActiveYearEditable = false;
        app::UserAccess = m_saved;
        WarehouseDbTest::TearDown();
    }
    QList<int> issues;
    app::TAccess m_saved;
    QTemporaryDir m_dir;
};

TEST_P(DocumentEditorDb, TheKeyMapTakesTheExactModifiersFirstAndPressesOnlyEnabledButtons)
{
    KeyedEditor w(year());
    int ctrlF2 = 0, anyF2 = 0;
    w.mapKey(Qt::Key_F2, Qt::ControlModifier, [&] { ++ctrlF2; });
    w.mapKey(Qt::Key_F2, KeyedEditor::kAnyModifiers, [&] { ++anyF2; });
    QPushButton b(QStringLiteral("b"), &w);
    int clicks = 0;
    QObject::connect(&b, &QPushButton::clicked, [&] { ++clicks; });
    w.mapKey(Qt::Key_F9, Qt::NoModifier, &b);
    w.show();
    QTest::keyClick(&w, Qt::Key_F2, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_F2, Qt::ShiftModifier);
    QTest::keyClick(&w, Qt::Key_F2);
    EXPECT_EQ(ctrlF2, 1);
    EXPECT_EQ(anyF2, 2);
    QTest::keyClick(&w, Qt::Key_F9);
    b.setEnabled(false);
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_EQ(clicks, 1);

    // The number box: Persian and Arabic-Indic digits are numbers; text is refused.
    test::ScriptedAnswerer answers;
    for (const auto& [typed, number] :
         {std::pair{u"۱۲", 12}, std::pair{u"١٣", 13}, std::pair{u" 14 ", 14}}) {
        w.number()->setText(QString::fromUtf16(typed));
        QTest::keyClick(w.number(), Qt::Key_Return);
        ASSERT_FALSE(w.looked.isEmpty());
        EXPECT_EQ(w.looked.last(), number);
    }
    const qsizetype looked = w.looked.size();
    w.number()->setText(QStringLiteral("1x"));
    QTest::keyClick(w.number(), Qt::Key_Return);
    EXPECT_EQ(w.looked.size(), looked);
    EXPECT_EQ(answers.texts().last(), DocumentTexts::NotNumeric);
}

TEST_P(DocumentEditorDb, TheDocumentKeysStepThroughTheStoredNumbersUntilACopyIsEdited)
{
    ASSERT_EQ(issues.size(), 3);
    KeyedEditor w(year());
    w.show();
    const auto step = [&](Qt::Key k) {
        QTest::keyClick(&w, k);
        return w.number()->text().toInt();
    };
    EXPECT_EQ(step(Qt::Key_End), issues.at(2));
    EXPECT_EQ(step(Qt::Key_PageDown), issues.at(1)); // the previous
    EXPECT_EQ(step(Qt::Key_Home), issues.at(0));
    EXPECT_EQ(step(Qt::Key_PageDown), issues.at(0)); // none before the first
    EXPECT_EQ(step(Qt::Key_PageUp), issues.at(1));   // the next
    EXPECT_EQ(w.looked.last(), issues.at(1));
    // A number that is not stored: the next and the previous start from the first.
    w.number()->setText(QStringLiteral("999"));
    EXPECT_EQ(step(Qt::Key_PageUp), issues.at(0));
    w.copy = true;
    const int entered = w.entered;
    EXPECT_EQ(step(Qt::Key_End), issues.at(0));
    EXPECT_EQ(w.entered, entered);

    // The warehouse editor on the same base: its number box and navigation buttons.
    test::ScriptedAnswerer answers;
    documents::ui::TFEditGhabzAnbar e(nullptr, year(), app::ED_Havaleh_Kala);
    e.show();
    QTest::keyClick(&e, Qt::Key_End);
    EXPECT_EQ(e.FID, issues.at(2));
    e.NavFirst->click();
    EXPECT_EQ(e.FID, issues.at(0));
    e.BtnEslahClick();
    ASSERT_TRUE(e.editing()) << answers.texts().join(u'|').toStdString();
    EXPECT_FALSE(e.NavLast->isEnabled());
    QTest::keyClick(&e, Qt::Key_End);
    EXPECT_EQ(e.EdGhabzNu->text().toInt(), issues.at(0));
}

TAVRIK_INSTANTIATE_DB_TEST(DocumentEditorDb);

} // namespace
