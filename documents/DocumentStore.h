#pragma once

// The data side of every document editor (service invoices, warehouse documents, and the
// invoices, money documents, cheque documents and vouchers built the same way). A kind of
// document declares itself once in a DocumentKind: its rights, how its stored numbers are
// listed, the three server procedures that make a working copy, save the copy over the stored
// document and cancel the stored document, and the answer table of each. A DocumentStore runs
// them on a connection; the editor window (documents/ui/DocumentEditor.h) shows their answers.

#include "app/Access.h"
#include "platform/db/Connection.h"
#include "platform/db/Value.h"

#include <QList>
#include <QString>
#include <utility>

namespace tavrik::documents {

// What the editor does after a procedure answered.
struct DocumentAnswer
{
    bool success = false;
    QString message;          // shown when not empty
    bool closeWindow = false; // the editor closes after the message
    bool focusLines = false;  // the focus goes to the lines, else to the number box
    bool focusReturn = false; // or to the return button
    QString shortageKind;     // a refusal for short stock: the shortage list's kind, else empty
    QString shortageFunction; // and the database function that lists it

    // The same answer with the editor closing, or the focus on the lines or the return button,
    // or offering the shortage list of `kind` over `function`.
    DocumentAnswer closes() const;
    DocumentAnswer toLines() const;
    DocumentAnswer toReturn() const;
    DocumentAnswer shortage(const char* kind, const QString& function) const;
};
// A refusal showing `message`; a success showing `message`.
DocumentAnswer Refused(const QString& message);
DocumentAnswer Accepted(const QString& message = {});

// The answers of one procedure. Success is a positive answer (an id or a voucher number) or
// exactly 1; a listed answer means what its row says; any other is a failure with `otherwise`.
struct AnswerTable
{
    enum class Success
    {
        Positive,
        One,
    };
    Success success = Success::One;
    DocumentAnswer accepted;        // what success means (its `success` is set by AnswerOf)
    bool acceptedShowsCode = false; // the answer appended to the accepted message
    QList<std::pair<int, DocumentAnswer>> refusals;
    QString otherwise;
    bool otherwiseShowsCode = false; // "\r" and the answer appended to `otherwise`
};
DocumentAnswer AnswerOf(const AnswerTable& t, int rv);

// One server procedure of a kind: its name, the parameter of the working copy's id (none for
// a procedure on the stored document), the parameter of the document number and the values
// the kind always passes.
struct DocumentProcedure
{
    QString name;
    QString copyParam;
    QString numberParam;
    QList<std::pair<QString, db::Value>> fixed;
};
using DocumentParams = QList<std::pair<QString, db::Value>>;

// Everything the mechanism needs to know of a kind of document.
struct DocumentKind
{
    // The kind's entry of the user's rights.
    const app::AccessToAmaliat& (*rights)(const app::TAccess&) = nullptr;
    // The stored numbers in order; `:K` is bound to `numbersKind`.
    QString numbersSql;
    db::Value numbersKind;
    DocumentProcedure copy, save, cancel;
    AnswerTable copyAnswers, saveAnswers, cancelAnswers;
    // The stored document's note written in place (`:N` the note, `:U` the number, `:K` the
    // numbers' kind), cut to `noteLength`; an empty note is NULL when `emptyNoteIsNull`.
    QString noteSql;
    int noteLength = 0;
    bool emptyNoteIsNull = false;
    // Deletes a working copy the editor leaves unsaved (`:T` its id); empty when the copy stays
    // for the server to clear.
    QString dropCopySql;
};

// The texts every document editor shows alike.
namespace DocumentTexts {
extern const QString NoRight;
extern const QString YearClosed;
extern const QString DatabaseError;
extern const QString NotNumeric;
extern const QString ReturnAsk;
extern const QString ReportMissing;
extern const QString NoLines;
} // namespace DocumentTexts

// The one refusal of a change to a stored document: while the fiscal year accepts no changes,
// then without the right. Empty when the change may go ahead.
QString DocumentRefusal(bool yearEditable, bool hasRight);
QString DocumentRefusal(const DocumentKind& k, const app::TAccess& a, app::TypeAmaliat right,
                        bool yearEditable);

// The procedures of one kind on one connection. Database errors are thrown (DbError).
class DocumentStore
{
public:
    DocumentStore(db::Connection& c, const DocumentKind& k) : m_c(c), m_k(k) {}

    const DocumentKind& kind() const { return m_k; }
    QList<int> numbers() const;
    // The working copy of a stored document: its id, or a refusal the copy table explains.
    int copy(int number) const;
    // The copy saved over the stored document, with the values of this save.
    int save(qint64 copyId, int number, const DocumentParams& values = {}) const;
    // The stored document cancelled.
    int cancel(int number, const DocumentParams& values = {}) const;
    void dropCopy(qint64 copyId) const;
    // A change written straight into the stored document (its note, a flag): refused, the
    // message answered, by the one refusal check of the edit right; empty when written.
    QString writeNote(const app::TAccess& a, bool yearEditable, int number,
                      const QString& note) const;
    QString changeStored(const app::TAccess& a, bool yearEditable, const QString& sql,
                         const DocumentParams& binds) const;

    DocumentAnswer copyAnswer(int rv) const { return AnswerOf(m_k.copyAnswers, rv); }
    DocumentAnswer saveAnswer(int rv) const { return AnswerOf(m_k.saveAnswers, rv); }
    DocumentAnswer cancelAnswer(int rv) const { return AnswerOf(m_k.cancelAnswers, rv); }

private:
    int run(const DocumentProcedure& p, qint64 copyId, int number,
            const DocumentParams& values) const;
    db::Connection& m_c;
    const DocumentKind& m_k;
};

} // namespace tavrik::documents
