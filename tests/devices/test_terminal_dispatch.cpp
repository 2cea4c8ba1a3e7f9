// The dispatcher: which terminal a card row reaches, on which port, and when nothing happens.

#include "devices/terminals/TaggedFields.h"
#include "devices/terminals/TerminalDispatcher.h"
#include "platform/db/Query.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>
#include <map>

using namespace tavrik;
using namespace tavrik::devices;

namespace {

// Stands in for the database. The lookup by account is real, but terminalSettings gives the same
// row for every account and cash code, so choosing the right row is tested only against the
// database further down.
struct FakeSettings : TerminalSettingsSource
{
    std::map<QString, QString> accounts; // Acc_Code -> B_Code
    std::optional<TerminalSettings> settings;
    int settingsReads = 0;
    Edition askedEdition = Edition::Other;

    // The map compares keys exactly, so "a1" does not find "A1" and the dispatcher sees an unknown
    // account.
    std::optional<BankAccountRef> findBankAccount(const QString& accCode) override
    {
        const auto it = accounts.find(accCode);
        if (it == accounts.end())
            return std::nullopt;
        return BankAccountRef{it->first, it->second};
    }
    std::optional<TerminalSettings> terminalSettings(Edition e, const BankAccountRef&,
                                                     const QString&) override
    {
        ++settingsReads;
        askedEdition = e;
        return settings;
    }
};

// Keeps a copy of each call together with its kind and contacts no terminal. The same answer is
// returned until the test changes it.
struct RecordingDrivers : TerminalDrivers
{
    struct Call
    {
        TerminalKind kind;
        TerminalCall call;
    };
    QList<Call> calls;
    TerminalResult answer;
    TerminalResult pay(TerminalKind kind, const TerminalCall& call) override
    {
        calls.append({kind, call});
        return answer;
    }
};

CardRow cardRow(Currency amount, const QString& account)
{
    CardRow r;
    r.ViewPrice = amount;
    r.ViewCsCode = account;
    return r;
}

// Settings that are switched on, with a fixed address. A port of 0 stands for none stored, which
// makes the dispatcher fall back to the default of the kind where there is one.
TerminalSettings active(const char* kind, const char* portKind, int port = 0)
{
    return TerminalSettings{true, QLatin1String(kind), QLatin1String(portKind),
                            QStringLiteral("10.0.0.5"), port};
}

} // namespace

TEST(TerminalKinds, KindsAndPortKindsMatchExactly)
{
    // Codes match whole and by case: "mt", "M" and "MT " with a trailing blank all give no kind.
    const std::pair<const char*, std::optional<TerminalKind>> kinds[] = {
        {"MT", TerminalKind::MT}, {"PA", TerminalKind::PA}, {"CT", TerminalKind::CT},
        {"AP", TerminalKind::AP}, {"MI", TerminalKind::MI}, {"SA", TerminalKind::SA},
        {"SK", TerminalKind::SK}, {"SP", TerminalKind::SP}, {"SM", TerminalKind::SM},
        {"mt", std::nullopt},     {"M", std::nullopt},      {"MT ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [code, kind] : kinds)
        EXPECT_EQ(terminalKindFromCode(QString::fromLatin1(code)), kind) << code;

    // Port texts are matched more loosely than kinds: C and COM1 both give Serial, L and LAN both
    // give Network. Case still counts, so com3 gives None.
    const std::pair<const char*, PortKind> ports[] = {
        {"C", PortKind::Serial},    {"COM1", PortKind::Serial}, {"L", PortKind::Network},
        {"LAN", PortKind::Network}, {"U", PortKind::Usb},       {"com3", PortKind::None},
        {"", PortKind::None},       {"X", PortKind::None},
    };
    for (const auto& [text, kind] : ports)
        EXPECT_EQ(portKindFromText(QString::fromLatin1(text)), kind) << text;
}

// Tavrik uses a stored port and takes the default of the kind only when 0 is stored: AP gives
// 17000 for 0 but 9000 for 9000. Sundal ignores the stored port, so AP with 9000 still gives
// 17000. MT has no default, and its port stays 0.
TEST(TerminalDispatcher, PortByEditionAndKind)
{
    struct Case
    {
        Edition edition;
        const char* kind;
        int stored;
        int port;
    };
    const Case cases[] = {
        {Edition::Tavrik, "AP", 0, 17000},   {Edition::Tavrik, "PA", 0, 1010},
        {Edition::Tavrik, "MI", 0, 1024},    {Edition::Tavrik, "SP", 0, 8020},
        {Edition::Tavrik, "SM", 0, 8888},    {Edition::Tavrik, "MT", 0, 0},
        {Edition::Tavrik, "AP", 9000, 9000}, {Edition::Tavrik, "MT", 9000, 9000},
        {Edition::Tavrik, "CT", 9000, 9000}, {Edition::Sundal, "AP", 9000, 17000},
        {Edition::Sundal, "MT", 0, 0},       {Edition::Sundal, "CT", 0, 0},
        {Edition::Sundal, "SA", 0, 0},       {Edition::Sundal, "SK", 0, 0},
        {Edition::Sundal, "PA", 0, 1010},
    };
    // Fakes and dispatcher are new for each case, so the count of calls below belongs to this one
    // click.
    for (const Case& c : cases) {
        FakeSettings s;
        s.accounts[QStringLiteral("1-2-3")] = QStringLiteral("B1");
        s.settings = active(c.kind, "L", c.stored);
        RecordingDrivers d;
        CardTerminalDispatcher dispatcher(s, d, c.edition, QStringLiteral("CH1"));
        CardRow row = cardRow(Currency::fromRials(50000), QStringLiteral("1-2-3"));
        dispatcher.cxHeader1SectionClick(row);
        // This has to stop the test on failure, because the lines below read the first call and
        // would run past an empty list.
        ASSERT_EQ(d.calls.size(), 1) << c.kind;
        // The optional can be dereferenced here because every kind in the table is a known code; a
        // misspelt one would have no value.
        EXPECT_EQ(d.calls[0].kind, *terminalKindFromCode(QString::fromLatin1(c.kind)));
        EXPECT_EQ(d.calls[0].call.port, c.port) << c.kind << " stored " << c.stored;
        EXPECT_EQ(d.calls[0].call.address, u"10.0.0.5");
        EXPECT_EQ(d.calls[0].call.amount, Currency::fromRials(50000));
    }
}

// Each case changes one condition for a click and says whether the driver is reached and whether
// the user sees the text about the amount. Every other reason for not paying must stay silent.
TEST(TerminalDispatcher, AmountAndMissingSettings)
{
    struct Case
    {
        const char* name;
        Currency amount;
        const char* account;
        std::optional<TerminalSettings> settings;
        Edition edition;
        bool called;
        bool amountMessage;
    };
    // The lambda is called on the spot, so off is a constant that differs from the active PA
    // settings only in its flag.
    const auto off = [] {
        TerminalSettings t = active("PA", "L");
        t.active = false;
        return t;
    }();
    // The smallest amount that goes through is 2 rials; 1 rial is refused with the text. The
    // unknown account has a zero amount and still shows no text, which proves that the account is
    // looked up before the amount is checked.
    const Case cases[] = {
        {"zero", Currency(), "A1", active("PA", "L"), Edition::Tavrik, false, true},
        {"negative", Currency::fromRials(-5), "A1", active("PA", "L"), Edition::Tavrik, false,
         true},
        {"one rial", Currency::fromRials(1), "A1", active("PA", "L"), Edition::Tavrik, false, true},
        {"two rials", Currency::fromRials(2), "A1", active("PA", "L"), Edition::Tavrik, true,
         false},
        {"unknown account", Currency(), "A9", active("PA", "L"), Edition::Tavrik, false, false},
        {"account of other case", Currency::fromRials(5), "a1", active("PA", "L"), Edition::Tavrik,
         false, false},
        {"no settings row", Currency::fromRials(5), "A1", std::nullopt, Edition::Tavrik, false,
         false},
        {"inactive", Currency::fromRials(5), "A1", off, Edition::Tavrik, false, false},
        {"other edition", Currency::fromRials(5), "A1", active("PA", "L"), Edition::Other, false,
         false},
        {"lower-case kind", Currency::fromRials(5), "A1", active("mt", "L"), Edition::Tavrik, false,
         false},
        {"kind SK reaches its driver", Currency::fromRials(5), "A1", active("SK", "L"),
         Edition::Tavrik, true, false},
    };
    for (const Case& c : cases) {
        // Created inside the loop, so the texts of one case cannot leak into the next.
        tavrik::test::ScriptedAnswerer answers;
        FakeSettings s;
        s.accounts[QStringLiteral("A1")] = QStringLiteral("B1");
        s.settings = c.settings;
        RecordingDrivers d;
        CardTerminalDispatcher dispatcher(s, d, c.edition, QStringLiteral("CH1"));
        CardRow row = cardRow(c.amount, QLatin1String(c.account));
        dispatcher.cxHeader1SectionClick(row);
        EXPECT_EQ(d.calls.size(), c.called ? 1 : 0) << c.name;
        // Naming the case in the failure output matters here, because all cases share the same two
        // checks.
        EXPECT_EQ(answers.texts(),
                  c.amountMessage ? QStringList{AmountTooSmallText} : QStringList{})
            << c.name;
    }
}

TEST(TerminalDispatcher, TheRowKeepsTheAnswerAndIsMarkedOnlyWhenTheDriverSaysSo)
{
    FakeSettings s;
    s.accounts[QStringLiteral("A1")] = QStringLiteral("B1");
    s.settings = active("MI", "L");
    RecordingDrivers d;
    // Approval and marking are separate answers: the driver approves but leaves markRow unset, so
    // the row must keep the receipt without being ticked.
    d.answer.attempted = true;
    d.answer.approved = true;
    d.answer.receipt.traceNumber = QStringLiteral("T-1");
    d.answer.receipt.serialNumber = QStringLiteral("S-1");
    CardTerminalDispatcher dispatcher(s, d, Edition::Tavrik, QStringLiteral("CH1"));
    CardRow first = cardRow(Currency::fromRials(1000), QStringLiteral("A1"));
    // Same account as the first row but another amount, so a dispatcher that touched or sent the
    // wrong row would be noticed.
    CardRow second = cardRow(Currency::fromRials(2000), QStringLiteral("A1"));
    dispatcher.cxHeader1SectionClick(first);
    EXPECT_TRUE(first.terminalApproved);
    // The receipt is optional and is dereferenced in the next lines, so the test must stop if it
    // is empty.
    ASSERT_TRUE(first.terminalReceipt);
    EXPECT_EQ(first.terminalReceipt->traceNumber, u"T-1");
    EXPECT_EQ(first.terminalReceipt->serialNumber, u"S-1");
    EXPECT_FALSE(first.TableViewcheck);
    EXPECT_FALSE(second.terminalReceipt); // only the focused row is sent
    ASSERT_EQ(d.calls.size(), 1);
    EXPECT_EQ(d.calls[0].call.amount, Currency::fromRials(1000));

    // The dispatcher works with this same drivers object, so the changed answer applies to the
    // next click without building a new dispatcher.
    d.answer.markRow = true;
    dispatcher.cxHeader1SectionClick(second);
    EXPECT_TRUE(second.TableViewcheck);
}

TEST(TerminalDispatcher, StandardDriversRefuseUsbForPa)
{
    tavrik::test::ScriptedAnswerer answers;
    // The factory can supply no component, so nothing in this test depends on a terminal being
    // installed.
    StandardTerminalDrivers drivers({}, unsupportedComponentFactory());
    TerminalCall call;
    call.portKind = PortKind::Usb;
    call.amount = Currency::fromRials(100);
    const TerminalResult r = drivers.pay(TerminalKind::PA, call);
    // A refused port kind must not count as an attempt, and the only thing the user gets is the
    // USB text.
    EXPECT_FALSE(r.attempted);
    EXPECT_EQ(answers.texts(), QStringList{TaggedTexts::UsbRefused});
    answers.clear();
    // Without a port kind nothing is shown, neither for PA nor for SK, which is paid with the same
    // call.
    call.portKind = PortKind::None;
    drivers.pay(TerminalKind::PA, call);
    drivers.pay(TerminalKind::SK, call);
    EXPECT_TRUE(answers.texts().isEmpty());
}

// ---- the settings in the database ----

class TerminalSettingsDb : public tavrik::test::DbTest
{
protected:
    void exec(const QString& sql) { year().execute(sql); }
};

TEST_P(TerminalSettingsDb, ReadsTheRowsOfEachEdition)
{
    // The Sundal settings live in the Bank row itself. All values differ from the Cash_P2P rows
    // below, so a read from the wrong table shows up at once.
    exec(QStringLiteral("INSERT INTO Bank (B_Code, B_Name, TB_IsPos2PCActive, TB_Pos2PcKind, "
                        "TB_Pos2PCPortKind, TB_Pos2PCAddr) VALUES ('B1', 'x', 1, 'PA', 'LAN', "
                        "'192.168.1.9')"));
    exec(QStringLiteral("INSERT INTO Bank (B_Code, B_Name, TB_IsPos2PCActive) VALUES ('B2', "
                        "'y', 1)"));
    exec(QStringLiteral("INSERT INTO Bank_Acc (Acc_Code, B_Code) VALUES ('10-1', 'B1')"));
    exec(QStringLiteral("INSERT INTO Bank_Acc (Acc_Code, B_Code) VALUES ('10-2', 'B2')"));
    // Same cash code and account as the next row but switched off. A query that overlooked
    // P2p_IsActive could return this MT row instead of AP.
    exec(QStringLiteral(
        "INSERT INTO Cash_P2P (Ch_Code, B_Acccode, P2p_IsActive, P2P_Kind, P2P_PortKind, "
        "P2P_PortID, P2P_BaudRate) VALUES ('CH1', '10-1', 0, 'MT', 'L', '10.0.0.1', 0)"));
    exec(QStringLiteral(
        "INSERT INTO Cash_P2P (Ch_Code, B_Acccode, P2p_IsActive, P2P_Kind, P2P_PortKind, "
        "P2P_PortID, P2P_BaudRate) VALUES ('CH1', '10-1', 1, 'AP', 'L', '10.0.0.2', 9000)"));
    // Active and for the same account but under another cash code, so it must not be picked for
    // CH1.
    exec(QStringLiteral(
        "INSERT INTO Cash_P2P (Ch_Code, B_Acccode, P2p_IsActive, P2P_Kind, P2P_PortKind, "
        "P2P_PortID, P2P_BaudRate) VALUES ('CH2', '10-1', 1, 'MI', 'L', '10.0.0.3', 0)"));

    DbTerminalSettings s(year());
    EXPECT_FALSE(s.findBankAccount(QStringLiteral("10-9")));
    // SQL text comparison may ignore trailing blanks, depending on the database. The lookup must
    // still treat "10-1 " as a different account.
    EXPECT_FALSE(s.findBankAccount(QStringLiteral("10-1 ")));
    const auto acc = s.findBankAccount(QStringLiteral("10-1"));
    ASSERT_TRUE(acc);
    EXPECT_EQ(acc->bankCode, u"B1");

    // For Tavrik the row is chosen by cash code and account. P2P_PortID supplies the address and
    // P2P_BaudRate the stored port, here 9000.
    const auto tavrik = s.terminalSettings(Edition::Tavrik, *acc, QStringLiteral("CH1"));
    ASSERT_TRUE(tavrik);
    EXPECT_EQ(tavrik->kindCode, u"AP");
    EXPECT_EQ(tavrik->address, u"10.0.0.2");
    EXPECT_EQ(tavrik->storedPort, 9000);
    // A cash code without a row gives no settings; there is no fallback to the Bank row of the
    // account.
    EXPECT_FALSE(s.terminalSettings(Edition::Tavrik, *acc, QStringLiteral("CH9")));

    // Sundal goes by the bank of the account, B1, and needs no cash code, so an empty one is
    // passed.
    const auto sundal = s.terminalSettings(Edition::Sundal, *acc, QString());
    ASSERT_TRUE(sundal);
    EXPECT_TRUE(sundal->active);
    EXPECT_EQ(sundal->kindCode, u"PA");
    EXPECT_EQ(sundal->portKindText, u"LAN");
    EXPECT_EQ(sundal->address, u"192.168.1.9");
    // A bank without an address has no terminal.
    EXPECT_FALSE(
        s.terminalSettings(Edition::Sundal, *s.findBankAccount(QStringLiteral("10-2")), QString()));

    // The whole road: the dispatcher reads these rows and calls the driver with port 9000.
    RecordingDrivers d;
    CardTerminalDispatcher dispatcher(s, d, Edition::Tavrik, QStringLiteral("CH1"));
    CardRow row = cardRow(Currency::fromRials(120000), QStringLiteral("10-1"));
    dispatcher.cxHeader1SectionClick(row);
    ASSERT_EQ(d.calls.size(), 1);
    EXPECT_EQ(d.calls[0].kind, TerminalKind::AP);
    // For AP the default would be 17000; getting 9000 shows that the stored value survived the way
    // from the table to the driver.
    EXPECT_EQ(d.calls[0].call.port, 9000);
}

// A TEST_P suite runs only when it is instantiated; without this line the test above would not be
// executed.
TAVRIK_INSTANTIATE_DB_TEST(TerminalSettingsDb);
