// The group dialog offscreen: a code proposed through the input box is taken from 10 to 99
// and shown in the caption, refused otherwise with the dialog's messages; the confirm keeps a
// new group below 95; Esc asks before it drops a typed name.
#include "common/Dialogs.h"
#include "goods/master/GoodsGroups.h"
#include "goods/ui/master/UGroupItem_NE.h"
#include "platform/db/Query.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace tavrik;
using namespace tavrik::goods;
using namespace tavrik::goods::ui;
namespace GDT = master::GroupTexts;

namespace {

// Each test runs once per parameter the instantiation at the end supplies. The fixture adds a
// single gesture to DbTest, which lends the year() connection the dialogs are built on.
class GroupDialog : public test::DbTest
{
protected:
    // Opens the input box for a proposed code. A ScriptedAnswerer with its text queued has to
    // exist before the call, since the callers look at the outcome straight after it.
    void ctrlClickCaption(TFGroupItem_NE& d)
    {
        QTest::mouseClick(d.Lbl_Name, Qt::LeftButton, Qt::ControlModifier);
    }
};

} // namespace

TEST_P(GroupDialog, TheProposalIsTakenFromTenTo99AndShownInTheCaption)
{
    // One dialog serves all the cases, so NewGCode carries over from one to the next. That makes
    // the order matter: "45" has to come before "7", or there is no earlier proposal to keep.
    TFGroupItem_NE d(nullptr, year());
    d.FormType = ft_NewGroup;
    d.show();
    struct Case
    {
        const char* typed;
        QString message; // empty: taken
        QString code;    // the proposal afterwards
    } cases[] = {
        {"9", GDT::ProposalRange, QString()},
        {"100", GDT::ProposalRange, QString()},
        {"x1", GDT::ProposalDigits, QString()},
        {"45", QString(), QStringLiteral("45")},
        {"7", GDT::ProposalRange, QStringLiteral("45")}, // a refused entry keeps the last one
    };
    for (const Case& c : cases) {
        // A fresh answerer for each entry, so that inputs() and texts() hold this round alone.
        test::ScriptedAnswerer answers;
        answers.acceptText(QString::fromUtf8(c.typed));
        ctrlClickCaption(d);
        // An ASSERT, because the next two lines read inputs()[0], which needs an entry.
        ASSERT_EQ(answers.inputs().size(), 1) << c.typed;
        EXPECT_EQ(answers.inputs()[0].caption, GDT::ProposalCaption);
        EXPECT_EQ(answers.inputs()[0].prompt, GDT::ProposalPrompt);
        EXPECT_EQ(answers.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message})
            << c.typed;
        EXPECT_EQ(d.NewGCode, c.code) << c.typed;
    }
    // Checked after the refused "7", so it also shows that a refusal leaves the caption at 45.
    EXPECT_EQ(d.Lbl_Name->text(), QStringLiteral("کد پيشنهادي جهت گروه : 45"));
}

TEST_P(GroupDialog, TheConfirmKeepsNewGroupsBelow95)
{
    // Group 94 is what makes the case without a proposal fail: the code after it is 95, the first
    // one the confirm refuses.
    year().execute(QStringLiteral("INSERT INTO GI_Kala (GI_Code, GI_Name, GI_Lvl) VALUES "
                                  "('94', 'آخرین', 1)"));
    struct Case
    {
        const char* proposal; // empty: none
        bool closes;
    } cases[] = {{"", false}, {"96", false}, {"95", false}, {"50", true}};
    for (const Case& c : cases) {
        // A new dialog for each case, as a proposal stays in the dialog and the "50" case closes
        // it.
        TFGroupItem_NE d(nullptr, year());
        d.FormType = ft_NewGroup;
        d.show();
        d.cxGIName->setText(QStringLiteral("تازه"));
        test::ScriptedAnswerer answers;
        // An empty string stands for no proposal: the caption isn't clicked and the code is left
        // to the dialog.
        if (*c.proposal) {
            answers.acceptText(QString::fromLatin1(c.proposal));
            ctrlClickCaption(d);
        }
        QTest::keyClick(d.cxGIName, Qt::Key_S, Qt::ControlModifier);
        // 95 and 96 pass the input box, which takes up to 99, so the confirm's message is the one
        // text recorded.
        EXPECT_EQ(answers.texts(), c.closes ? QStringList() : QStringList{GDT::CodeBelow95})
            << c.proposal;
        EXPECT_EQ(d.isVisible(), !c.closes) << c.proposal;
        EXPECT_EQ(d.result(), c.closes ? int(mrOk) : 0) << c.proposal;
    }
}

TEST_P(GroupDialog, EmptyEntriesAndEscape)
{
    TFGroupItem_NE d(nullptr, year());
    d.FormType = ft_NewGroup;
    d.show();
    // One answerer serves both dialogs here, hence the clear() before each new part.
    test::ScriptedAnswerer answers;
    QTest::keyClick(d.cxGIName, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(answers.texts(), QStringList{GDT::NoGroupName});
    // Esc with a name asks; No keeps the dialog, Yes closes it with abort.
    d.cxGIName->setText(QStringLiteral("نیمه کاره"));
    answers.clear();
    // Each answer is queued just before the Esc that uses it up.
    answers.answerMessage(mrNo);
    QTest::keyClick(d.cxGIName, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    answers.answerMessage(mrYes);
    QTest::keyClick(d.cxGIName, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), int(mrAbort));

    // A section needs its group first.
    year().execute(QStringLiteral("INSERT INTO GI_Kala (GI_Code, GI_Name, GI_Lvl) VALUES "
                                  "('01', 'لبنیات', 1)"));
    TFGroupItem_NE s(nullptr, year());
    s.FormType = ft_NewItem;
    s.show();
    s.cxGIName->setText(QStringLiteral("شیر"));
    // Drops what the Esc questions left behind, so that the next check sees the section's message
    // alone.
    answers.clear();
    s.Btn_OkClick();
    EXPECT_EQ(answers.texts(), QStringList{GDT::PickGroupFirst});
    // The name typed before the refusal is still there; the group code is the one thing added
    // before the second confirm.
    s.setGroupCode(QStringLiteral("01"));
    s.Btn_OkClick();
    EXPECT_EQ(s.result(), int(mrOk));
}

TAVRIK_INSTANTIATE_DB_TEST(GroupDialog);
