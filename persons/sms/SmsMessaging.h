#pragma once

// SMS messaging to persons: the templates of Options_SMS_AutoSend and their placeholders, the
// person's balance, the mobile-number check, the queue of automatic messages (new_BulkSms),
// and the sends through the configured gateway (the web service, recorded by New_SendSms; or
// the HTTP gateway).
//
// Threads: everything here runs on the GUI thread except the wire call of one message, which
// runs on a worker thread of its own with a copy of the settings taken when it was started; the
// worker touches no database and shows nothing. Its outcome comes back through a queued signal,
// and the closing step (the message, the New_SendSms row) runs on the GUI thread. A batch runs
// on the calling thread in a local event loop that takes no user input, so the window that
// asked stays as it is until the gateway answers or the time-out passes.
//
// Settings: the account (user, sender line, gateway name) is Options_SMS's; the password is
// read from a file readable by its owner only, which the installation settings name; the
// addresses and the second gateway's name are installation settings too ([Sms], see
// SmsSettings.h).

#include "common/Money.h"
#include "persons/sms/SmsSettings.h"
#include "persons/sms/SmsWire.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class QThread;

namespace tavrik::persons::sms {

namespace SmsTexts {
inline const QString NoTemplate = QStringLiteral("در ابتدا بايد الگوي ارسال پيامک را مشخص نماييد");
inline const QString NoSettings =
    QStringLiteral("در ابتدا بايد تنظيمات مربوط به ارسال پيامک را انجام دهيد");
inline const QString BadTemplate =
    QStringLiteral("الگوي ارسال پيامک شما صحيح نمي باشد \rلطفاً اين الگو را مجدداً مقدار دهي نماييد");
inline const QString WrongNumber = QStringLiteral("شماره همراه طرف حساب مورد نظر اشتباه مي باشد.");
inline const QString BadMobile = QStringLiteral("شماره موبايل %s صحيح نمي باشد.");
inline const QString DbError = QStringLiteral("خطا در هنگام انجام عمليات در بانک اطلاعاتي");
inline const QString NoCreditSingle =
    QStringLiteral("ارسال پيامک به درستي انجام نشد. دليل اين اتفاق مي تواند يکي از موارد زير "
                   "باشد:تنظيمات مربوط به نام کاربري يا کلمه عبور شما صحيح نباشداعتبار ارسال "
                   "پيامک شما تمام شده باشد");
inline const QString NoCreditBatch =
    QStringLiteral("ارسال پيامک به درستي انجام نشد. دليل اين اتفاق مي تواند يکي از موارد زير "
                   "باشد:\r\rتنظيمات مربوط به نام کاربري يا کلمه عبور شما صحيح نباشد\rاعتبار "
                   "ارسال پيامک شما تمام شده باشد");
inline const QString BatchFailed = QStringLiteral(
    "در ارسال پيامک خطايي رخ داده است\rتعدادي يا تمام پيامکهاي شما به درستي ارسال نشده اند");
inline const QString RequestError = QStringLiteral("Error on request: ");
// The window's own texts around a send.
inline const QString Started = QStringLiteral("ارسال پيامک آغاز شد");
inline const QString Sent = QStringLiteral("پيامک ارسال شد");
inline const QString NotSent = QStringLiteral("پيامک ارسال نشد");
} // namespace SmsTexts

// ---- templates ----------------------------------------------------------------------------

using TemplateValues = QHash<QString, QString>;

// Copies the template, replacing each "{Name}" by its value; a name without a value vanishes
// with its braces; a "{" without a closing "}" is copied with the rest of the text as it is.
QString ExpandSmsTemplate(const QString& tpl, const TemplateValues& values);

// An amount as the templates write it: a plain decimal number, no grouping.
QString SmsAmount(Currency c);

// The trimmed template of column `column` of Options_SMS_AutoSend ("" without a row). The
// column is one of the program's template columns (never typed text).
QString ReadSmsTemplate(db::Connection& year, const QString& column);
// The template column of an automatic kind 1..6, "" for another kind.
QString AutoKindColumn(int kind);

// ---- the person's balance -----------------------------------------------------------------

struct PersonBalance
{
    Currency mandeh;
    QString tash; // "(بدهکار)", "(بستانکار)" or empty
};
PersonBalance BalanceOf(Currency debit, Currency credit);
// The debit and credit totals of the person's accounts (usp_Guy_ReView); a person without
// accounts, or none of that code, has 0 and 0. Throws db::DbError.
PersonBalance ReadPersonBalance(db::Connection& year, const QString& guyCode);

// ---- numbers ------------------------------------------------------------------------------

enum class MobileCheck
{
    Valid,
    WrongLength, // no message of its own
    NotDigits,   // no message of its own
    WrongPrefix  // BadMobile shown
};
MobileCheck CheckMobileNumber(const QString& mobile);
// True for 11 digits beginning "09"; shows BadMobile (with the number) for a wrong prefix.
bool IsValidMobileNumber(const QString& mobile);
// Persian and Arabic-Indic digits as ASCII ones, the rest trimmed.
QString NormaliseMobile(const QString& mobile);

// ---- the queue of automatic messages ------------------------------------------------------

struct AutoSmsContext
{
    QString defaultGuy; // Def_G_Code
    QString coName, coTel;
    QDateTime now;
};
// The process's values: the default person, the active company, the clock.
AutoSmsContext AutoSmsContextOfProcess();

enum class AutoSmsOutcome
{
    Queued,
    NoTemplate,
    BadTemplate,
    WrongNumber,
    DbError,
    Refused // the queue procedure refused the message
};

// Composes the message of automatic kind 1..6 for person `guyCode` and document `number`
// (the counter invoice's R_Nu for kinds 1, 2, 5, 6, the card transaction's TA_Nu for 3, 4) and
// queues it through new_BulkSms; the default person's typed `name` and `mobile` are used when
// both are given. Shows why nothing was queued. A database error other than the balance's
// reaches the caller.
AutoSmsOutcome ComposeAutoSmsText(db::Connection& year, const AutoSmsContext& ctx, int kind,
                                  const QString& guyCode, qint64 number, const QString& name,
                                  const QString& mobile);

// ---- sends through the gateway ------------------------------------------------------------

enum class GatewayKind
{
    None,
    Service,
    Http
};
// "QuorvantSms" the web service; the installation's second name the HTTP gateway; compared
// exactly.
GatewayKind ChooseGateway(const QString& gatewayName, const SmsEndpoints& endpoints);

// What a job takes with it: its own copy of the settings.
struct SmsJob
{
    SmsEndpoints endpoints;
    SmsAccount account;
};

struct SingleOutcome
{
    enum Kind
    {
        Sent,
        NoCredit,
        Failed
    } kind = Failed;
    QString number, text;
    QString id; // the gateway's message id, decimal
    QString error;
    bool recorded = false; // the New_SendSms row is written
};

class SmsSender : public QObject
{
    Q_OBJECT
public:
    // `year` is the GUI thread's company-year connection; it must outlive the sender's jobs.
    explicit SmsSender(db::Connection& year, QObject* parent = nullptr);
    ~SmsSender() override;

    // Where the settings each job copies come from, read when a send starts; the process's
    // (SmsJobOfProcess) unless another source is given.
    void setSettingsSource(std::function<SmsJob()> source);

    // One message. Answers false when nothing can be sent (an unknown gateway, incomplete
    // settings; the message shown); true once the worker is started, whose outcome comes with
    // singleFinished after its closing step (no credit, a refusal, an error or the row).
    bool SendSingleSmS(const QString& tel, const QString& text);
    // A batch, item i of `texts` to item i of `numbers`. False when nothing or not all could
    // be sent: incomplete settings, an unknown gateway, no credit, a failed call or row.
    bool SendSmsToMany(const QStringList& numbers, const QStringList& texts);

    // Jobs still running (the worker or its closing step).
    int running() const { return m_running; }
    // Waits for the running jobs (at the end of the program), serving queued events.
    void waitForJobs(int timeoutMs);

    // Records one accepted message (New_SendSms); false with the error logged when refused.
    bool recordSent(const QString& number, const QString& text, const QString& id);

    // The settings a send started now would copy.
    SmsJob settings() const { return m_settings(); }
    // The company-year connection the sender records on.
    db::Connection& connection() const { return m_year; }

signals:
    void singleFinished(const tavrik::persons::sms::SingleOutcome& outcome);

private:
    void finishSingle(SingleOutcome outcome);
    db::Connection& m_year;
    std::function<SmsJob()> m_settings;
    int m_running = 0;
    QList<QPointer<QThread>> m_threads;
};

// ---- the texts after invoices and money documents ----------------------------------------

enum class GatewaySmsOutcome
{
    Started, // handed to the sender's worker; its outcome comes with singleFinished
    NoSettings,
    NoTemplate,
    BadTemplate,
    WrongNumber,
    DbError,
    NotStarted // the sender refused (an unknown gateway; its message shown)
};

// The template column of gateway kind 1..4, "" for another kind.
QString GatewayKindColumn(int kind);

// Composes the message of kind 1..4 (1 sale invoice `NuFO`, 2 purchase return `NuBKH`, 3 money
// receipt and 4 money payment `Nu_Vajh`) for person `guyCode` and sends it at once through
// `sender` (SendSingleSmS). The gateway account of Options_SMS is read again first, so a changed
// setting takes effect with this message and every later one. The default person's typed
// `name` and `mobile` are used when the name is given and the mobile is 11 characters beginning
// "09". Shows why nothing was sent. A database error other than the balance's reaches the
// caller.
GatewaySmsOutcome SendSmsThroughGateway(SmsSender& sender, const AutoSmsContext& ctx, int kind,
                                        const QString& guyCode, qint64 number, const QString& name,
                                        const QString& mobile);

// The process's sender on the company-year connection, made on first use on the GUI thread;
// it lives until the application ends, which waits for its running jobs first, so a message
// sent from a window that closed meanwhile is still recorded. Null without the company-year
// module.
SmsSender* ProcessSmsSender();

// The relay of one worker: its signal crosses to the GUI thread queued.
class SmsWorkerRelay : public QObject
{
    Q_OBJECT
signals:
    void done(const tavrik::persons::sms::SingleOutcome& outcome);
};

// The wire part of one message, as the worker runs it (no database, no message box).
SingleOutcome RunSingleJob(const SmsJob& job, const QString& tel, const QString& text);

} // namespace tavrik::persons::sms

Q_DECLARE_METATYPE(tavrik::persons::sms::SingleOutcome)
