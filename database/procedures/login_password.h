#pragma once

// Cashier credentials as the database keeps them. A password is stored only as a libsodium
// Argon2id hash string; the user name in a keyed scrambled form.

#include <QString>
#include <QVariant>

namespace tavrik::database {

// How hard a new hash is to compute. Standard for what is stored in an installation: Argon2id
// with 64 MiB and 3 passes, which a small till PC checks in well under a quarter of a second;
// Interactive (libsodium's interactive limits) where speed matters more (tests).
enum class PasswordStrength
{
    Interactive,
    Standard
};

// The hash to store in Chr_Pass. Throws tavrik::Error when libsodium cannot make one
// (out of memory).
QString pwdencrypt(const QString& password, PasswordStrength strength = PasswordStrength::Standard);

// Whether `password` matches a stored hash. A hash of any Argon2id parameters is checked with
// the parameters it names (hashes made with earlier limits keep working). A null or empty
// hash, or one that is not an Argon2id hash string, is a mismatch.
bool pwdcompare(const QString& password, const QVariant& hash);

// Chr_UserName for a user name as typed (not trimmed): the keyed scramble of its bytes,
// written as upper-case hexadecimal so that the column holds plain text.
QString CashierUserNameKey(const QString& typedName);

} // namespace tavrik::database
