/*
 * Carries a person's contact data into the phone book and registers a person as a goods maker. New
 * entries go through New_Tele, filled from the stored Guys row or from the editor, and share
 * runNewTele, which turns a logged DbError into nullopt so that callers can tell it from the
 * procedure's own answers. An existing entry is rewritten by a direct UPDATE. The two steps meant
 * for after a creation ask the user first and do nothing unless the answer is yes. New_Sazandeh
 * runs outside that helper, so its DbError reaches the caller.
 */
#include "persons/PhoneBook.h"

#include "common/Dialogs.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"

namespace tavrik::persons {

using db::DbError;
using db::Query;
using db::StoredProc;
using db::Value;

namespace {

const QString kPhoneBookForm = QStringLiteral("FGuys");

// Trims the editor's texts before textOrNull; SendRowToPhoneBook passes the stored columns on
// untrimmed.
Value phoneText(const QString& s)
{
    return db::textOrNull(s.trimmed());
}

// Runs New_Tele; the answer, or nullopt after a database error (logged).
std::optional<int> runNewTele(StoredProc& sp)
{
    try {
        sp.execProc();
    } catch (const DbError& e) {
        app::LogFormError(kPhoneBookForm, e);
        return std::nullopt;
    }
    return sp.returnValue();
}

} // namespace

void SendRowToPhoneBook(db::Connection& c, const QString& guyCode)
{
    Query q(c, QStringLiteral("SELECT Guy_Code, G_Name, Tel, Office_Tel1, Fax, Office_Adr, Mail, "
                              "Web, Office_Name, Mobile FROM Guys WHERE Guy_Code = :C"));
    q.bind(QStringLiteral("C"), guyCode);
    // A person no longer in Guys ends the call here, before New_Tele and without a message.
    if (!q.first())
        return;
    StoredProc sp(c, QStringLiteral("New_Tele;1"));
    // Reads the current row of q, so every column has to be copied before q.close() below.
    const auto col = [&q](const char* n) { return db::textOrNull(q[QString::fromLatin1(n)]); };
    sp.param(QStringLiteral("Guys_Code")) = col("Guy_Code");
    sp.param(QStringLiteral("Name")) = col("G_Name");
    sp.param(QStringLiteral("Tel_1")) = col("Tel");
    // The company's first phone goes into both the second phone and the company phone.
    sp.param(QStringLiteral("Tel_2")) = col("Office_Tel1");
    sp.param(QStringLiteral("Fax")) = col("Fax");
    sp.param(QStringLiteral("Tel_Comany")) = col("Office_Tel1");
    sp.param(QStringLiteral("Company_Add")) = col("Office_Adr");
    sp.param(QStringLiteral("Mail")) = col("Mail");
    sp.param(QStringLiteral("Site")) = col("Web");
    sp.param(QStringLiteral("Company")) = col("Office_Name");
    sp.param(QStringLiteral("Mobile")) = col("Mobile");
    q.close();
    const std::optional<int> rv = runNewTele(sp);
    // A database error, -1 and 1 have their own messages; any other answer shows nothing.
    if (!rv)
        ShowInfoMessage(PhoneTexts::InsertFailed);
    else if (*rv == -1)
        ShowInfoMessage(PhoneTexts::RowRefused);
    else if (*rv == 1)
        ShowInfoMessage(PhoneTexts::RowAdded);
}

// The office phones do not count: a person with only officeTel1 filled gives false, and
// AddGuyToPhoneBook then does not even ask.
bool HasPhoneData(const GuyFields& f)
{
    return !f.tel.trimmed().isEmpty() || !f.fax.trimmed().isEmpty() ||
           !f.mobile.trimmed().isEmpty();
}

// Success is silent here, unlike in SendRowToPhoneBook; only a database error or -1 shows a
// message. The entry is tied to the person by `code`, not by f.code.
void AddGuyToPhoneBook(db::Connection& c, const GuyFields& f, const QString& code)
{
    if (!HasPhoneData(f) || ShowQuestionMessage(PhoneTexts::Ask, mtConfirmation) != mrYes)
        return;
    StoredProc sp(c, QStringLiteral("New_Tele;1"));
    sp.param(QStringLiteral("Guys_Code")) = phoneText(code);
    sp.param(QStringLiteral("Name")) = phoneText(f.name);
    sp.param(QStringLiteral("Tel_1")) = phoneText(f.tel);
    sp.param(QStringLiteral("Fax")) = phoneText(f.fax);
    sp.param(QStringLiteral("Tel_Comany")) = phoneText(f.officeTel1);
    sp.param(QStringLiteral("Home_Add")) = phoneText(f.address);
    sp.param(QStringLiteral("Company_Add")) = phoneText(f.officeAddr);
    sp.param(QStringLiteral("Mail")) = phoneText(f.mail);
    sp.param(QStringLiteral("Site")) = phoneText(f.web);
    sp.param(QStringLiteral("Company")) = phoneText(f.officeName);
    sp.param(QStringLiteral("Note")) = phoneText(f.note);
    sp.param(QStringLiteral("Mobile")) = phoneText(f.mobile);
    sp.param(QStringLiteral("Job_Title")) = phoneText(f.printTitle);
    const std::optional<int> rv = runNewTele(sp);
    if (!rv)
        ShowInfoMessage(PhoneTexts::InsertFailed);
    else if (*rv == -1)
        ShowInfoMessage(PhoneTexts::CreateRefused);
}

// The rows are counted first because the UPDATE selects by Guys_Code alone: two rows with one code
// would both be overwritten with the same data. Home_Tel and Title become NULL whatever they held.
// False stands for a count other than one as well as for a database error, which is logged but not
// shown.
bool UpdateGuyPhoneBookEntry(db::Connection& c, const GuyFields& f)
{
    const QString code = f.code.trimmed();
    try {
        if (Query::scalar(c, QStringLiteral("SELECT COUNT(*) FROM Telephone WHERE Guys_Code = :C"),
                          {{QStringLiteral("C"), Value(code)}})
                .toInt() != 1)
            return false;
        // Tel_2 and the birth date keep their values.
        Query(c, QStringLiteral("UPDATE Telephone SET T_Name = :N, Tel_1 = :T, Fax = :F, Work_Tel "
                                "= :WT, Home_Address = :HA, Work_Address = :WA, EMail = :M, Web "
                                "= :S, Work_Name = :C, T_Note = :No, Mobile = :Mo, Job_Title = "
                                ":J, Home_Tel = NULL, Title = NULL WHERE Guys_Code = :Code"))
            .bind(QStringLiteral("N"), phoneText(f.name))
            .bind(QStringLiteral("T"), phoneText(f.tel))
            .bind(QStringLiteral("F"), phoneText(f.fax))
            .bind(QStringLiteral("WT"), phoneText(f.officeTel1))
            .bind(QStringLiteral("HA"), phoneText(f.address))
            .bind(QStringLiteral("WA"), phoneText(f.officeAddr))
            .bind(QStringLiteral("M"), phoneText(f.mail))
            .bind(QStringLiteral("S"), phoneText(f.web))
            .bind(QStringLiteral("C"), phoneText(f.officeName))
            .bind(QStringLiteral("No"), phoneText(f.note))
            .bind(QStringLiteral("Mo"), phoneText(f.mobile))
            .bind(QStringLiteral("J"), phoneText(f.printTitle))
            .bind(QStringLiteral("Code"), code)
            .exec();
    } catch (const DbError& e) {
        app::LogFormError(kPhoneBookForm, e);
        return false;
    }
    return true;
}

// Code 42 is padded to 00042 and gives 62600042. Padding does not shorten a longer code, so the
// cut does: 1234567 gives 62612345, and codes that share their first five characters get the same
// proposal. A code with letters gives a proposal that IsMakerCode refuses.
QString ProposedMakerCode(const QString& guyCode)
{
    return QString(QStringLiteral("626") + guyCode.trimmed().rightJustified(5, u'0')).left(8);
}

// Compares with the characters 0 to 9 directly, so Persian or Arabic digits are refused, which
// QChar::isDigit would accept.
bool IsMakerCode(const QString& code)
{
    if (code.size() != 8)
        return false;
    for (QChar ch : code)
        if (ch < u'0' || ch > u'9')
            return false;
    return true;
}

bool NewMakerFromGuy(db::Connection& c, const GuyFields& f, const QString& code, int businessKind)
{
    // Kinds 1 and 2 are seller and colleague; a buyer (0) or no choice (-1) leaves before any
    // question is asked.
    if (businessKind != 8 || (f.kind != 1 && f.kind != 2))
        return false;
    if (ShowQuestionMessage(PhoneTexts::AskMaker, mtConfirmation) != mrYes)
        return false;
    QString makerCode = ProposedMakerCode(code);
    for (;;) {
        QString typed;
        if (!InputTextBox({}, PhoneTexts::MakerCaption, PhoneTexts::MakerPrompt, makerCode, typed))
            return false;
        // The entry becomes the next default, so a user who typed seven digits can correct them
        // without starting again from the proposal. Cancelling the box is the only other way out
        // of the loop.
        makerCode = typed.trimmed();
        // Generated barcodes begin with the maker code: anything but eight digits breaks them.
        if (IsMakerCode(makerCode))
            break;
        ShowInfoMessage(PhoneTexts::BadMakerCode);
    }
    StoredProc sp(c, QStringLiteral("New_Sazandeh;1"));
    sp.param(QStringLiteral("SZ_Name")) = f.name.trimmed();
    sp.param(QStringLiteral("SZ_B_Name")) = Value::null(Value::Type::Text);
    sp.param(QStringLiteral("M_Code")) = makerCode;
    // There is no try around this call: a DbError leaves the function here, so true is reached
    // only when execProc returned normally.
    sp.execProc();
    return true;
}

} // namespace tavrik::persons
