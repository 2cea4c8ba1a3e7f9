#pragma once

// The persons a statement may be taken for: the active persons the user may see, narrowed by
// kind, buyer kind and advertising group, searched by the words of the name, a part of the code
// and of the mobile number. Every typed text is a bound value; at most `limit` rows are read,
// by name.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QString>

namespace tavrik::persons {

struct PartyFilter
{
    QString visibility = QStringLiteral("ALL"); // ViGuys expanded: "ALL" or a list of codes
    int kind = 2;       // RzRadioGroup1: 0 buyers, 1 sellers, 2 all, 3 colleagues
    int buyer = 0;      // Rz_Buyer (buyers only): 0 all, 1 wholesale 'M', 2 retail 'S'
    qint64 groupId = 0; // CxGroup, 0 none
    QString words;      // cxTextEdit1: every word (space, '+', '-') in the name
    QString code;       // cxTextEdit2: a part of the code
    QString mobile;     // CxMobile: a part of the mobile number
    int limit = 500;
};

struct PartyRow
{
    QString Guy_Code, G_Name, Addr, Tel, Note, mobile, GurantName, GurantTel, GurantMobile,
        GurantAddr, GurantDesc, Print_Title, G_RFIDCode;
    int G_Kind = 0;
    Currency G_Credit;
    QString GyuKind() const;
};

QList<PartyRow> StatementParties(db::Connection& year, const PartyFilter& f);
// The advertising groups (not price groups), by name: id and name.
QList<std::pair<qint64, QString>> AdvertisingGroups(db::Connection& year);
// The first 70 characters of the person's address; empty when none.
QString PartyAddress(db::Connection& year, const QString& code);

} // namespace tavrik::persons
