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

} // namespace tavrik::database
