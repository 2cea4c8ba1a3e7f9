#pragma once

// The persons list as the persons window pages it: every person the user may see (the user's
// Vi_Guys list, "ALL" when there is none), with its region and customer group, in code order;
// the name search reads the name's trigram index.

#include "platform/db/Connection.h"
#include "platform/ui/GridColumn.h"

#include <QString>

namespace tavrik::persons {

// The user's person visibility: Vi_Guys of the user, "ALL" without a user or a list.
QString GuyVisibility(db::Connection& c, const QString& userCode);

// The list's columns in form order; the searchable one is the name.
tavrik::ui::GridSource GuyListSource(db::Engine engine, const QString& visibility);

// The club page's recommender picker: the active persons with their nature text, by name.
tavrik::ui::GridSource RecommenderListSource(db::Engine engine);

// The person, shareholder or personnel picker's three lists: shareholders and personnel in code
// order; the persons the user may see (`visibility`) in name order, read through the index of
// their name so that locating by the start of a name reads one index entry per spelling.
tavrik::ui::GridSource ShareholderPickSource();
tavrik::ui::GridSource PersonPickSource(db::Engine engine, const QString& visibility);
tavrik::ui::GridSource PersonnelPickSource();

// Column names the window reads.
namespace GuyCols {
inline const QString Code = QStringLiteral("Guy_Code");
inline const QString Name = QStringLiteral("G_Name");
inline const QString Rfid = QStringLiteral("G_RFIDCode");
} // namespace GuyCols

// The side text of an opening balance: "---" for none.
QString OpeningSideText(const QString& amountText, bool creditor);

} // namespace tavrik::persons
