#pragma once

// Posting of automatic accounting vouchers by the server procedures: one header in HeadS with
// its articles in Sanad, numbered inside the caller's transaction.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>

namespace tavrik::database {

struct VoucherArticle
{
    QString accCode;
    bool credit = false; // false: a debit article
    Currency amount;     // above zero
    QString note;        // the article text (at most 240 characters)
};

struct PostedVoucher
{
    int mNum = 0; // the number users see
    int aNum = 0; // the number the articles carry
};

// The next voucher numbers. Takes the numbering lock first, so that two stations posting at
// once get different numbers and no gap: the lock is held until the caller's transaction ends.
PostedVoucher NextVoucherNumbers(db::Connection& c);

// Writes an open voucher of automatic articles (they cannot be changed by hand) linked to the
// operation `linkId` of LinkNumber. Articles of zero amount are left out. Throws DbError (and
// writes nothing, the caller's transaction being rolled back) when the articles do not
// balance, an amount is negative or nothing is left to post.
PostedVoucher PostAutomaticVoucher(db::Connection& c, const QDateTime& date, const QString& note,
                                   const QList<VoucherArticle>& articles, std::int64_t linkId);

// Replaces the articles of the posted voucher `v`, keeping its numbers (its header is written
// again when it is missing), with the same checks as PostAutomaticVoucher.
void ReplaceAutomaticVoucher(db::Connection& c, const PostedVoucher& v, const QDateTime& date,
                             const QString& note, const QList<VoucherArticle>& articles,
                             std::int64_t linkId);

// Whether the voucher of article number `aNum` is registered (HeadS.Fiexd): such a voucher is
// not changed by the operations that posted it.
bool VoucherIsFixed(db::Connection& c, int aNum);

// The numbers of the voucher of article number `aNum`; mNum 0 when there is no such voucher.
PostedVoucher VoucherNumbers(db::Connection& c, int aNum);

// Deletes the voucher of article number `aNum` with its articles.
void DeleteVoucher(db::Connection& c, int aNum);

} // namespace tavrik::database
