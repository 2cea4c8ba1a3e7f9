// PostgreSQL's PDate and GDate: the same day count as common/SolarCalendar (solar years under
// the 33-year rule, 1403/01/01 = 2024-03-20), so that both engines answer alike. SQLite gets
// them as registered functions (database/functions/sql_dates.cpp).
#include "database/Schema.h"

namespace {

// Running day numbers: 0001-01-01 Gregorian is day 1; solar y/1/1 is day
// 226894 + 365 (y - 1) + (8 y + 21) div 33 + 1.
const char* const kSolarOfDay = R"SQL(
CREATE OR REPLACE FUNCTION @S.tavrik_solar_of_day(n bigint) RETURNS varchar
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    y bigint;
    doy int;
    m int;
    d int;
BEGIN
    IF n <= 226894 THEN
        RETURN NULL;
    END IF;
    y := (33 * (n - 226894 - 1) + 3) / 12053 + 1;
    WHILE 226894 + 365 * y + (8 * (y + 1) + 21) / 33 < n LOOP
        y := y + 1;
    END LOOP;
    WHILE 226894 + 365 * (y - 1) + (8 * y + 21) / 33 >= n LOOP
        y := y - 1;
    END LOOP;
    IF y > 65535 THEN
        RETURN NULL;
    END IF;
    doy := n - (226894 + 365 * (y - 1) + (8 * y + 21) / 33);
    IF doy <= 186 THEN
        m := (doy - 1) / 31 + 1;
        d := doy - (m - 1) * 31;
    ELSE
        m := (doy - 187) / 30 + 7;
        d := doy - 186 - (m - 7) * 30;
    END IF;
    RETURN left(y::text, 4) || '/' || lpad(m::text, 2, '0') || '/' || lpad(d::text, 2, '0');
END
$$)SQL";

// The date difference plus one turns a timestamp into the running day number, so 0001-01-01 is day
// 1 and 2024-03-20 is day 738965, which tavrik_solar_of_day renders as 1403/01/01. The time of day
// is dropped by the cast. The range test comes first because an infinite timestamp would make the
// date subtraction raise an error, where here it gives NULL.
const char* const kPDateTimestamp = R"SQL(
CREATE OR REPLACE FUNCTION @S.pdate(t timestamp) RETURNS varchar
LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT CASE WHEN t < TIMESTAMP '0001-01-01' OR t >= TIMESTAMP '10000-01-01' THEN NULL
                ELSE @S.tavrik_solar_of_day((t::date - DATE '0001-01-01') + 1) END
$$)SQL";

// The cast to timestamp uses the session's time zone, so this overload can only be STABLE and
// cannot serve in an index expression. The instant 2024-03-19 22:00 UTC gives 1402/12/29 in a UTC
// session but 1403/01/01 in one at +03:30.
const char* const kPDateTimestampTz = R"SQL(
CREATE OR REPLACE FUNCTION @S.pdate(t timestamptz) RETURNS varchar
LANGUAGE sql STABLE STRICT AS $$
    SELECT @S.pdate(t::timestamp)
$$)SQL";

// A text: a Gregorian date at its start, as the SQLite function reads it.
const char* const kPDateText = R"SQL(
CREATE OR REPLACE FUNCTION @S.pdate(s text) RETURNS varchar
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    p text[];
    y int;
    m int;
    d int;
    last int;
BEGIN
    p := regexp_match(s, '^([0-9]{4})[-/]([0-9]{1,2})[-/]([0-9]{1,2})([ T].*)?$', 's');
    IF p IS NULL THEN
        RETURN NULL;
    END IF;
    y := p[1]::int;
    m := p[2]::int;
    d := p[3]::int;
    IF y < 1 OR m < 1 OR m > 12 OR d < 1 THEN
        RETURN NULL;
    END IF;
    last := extract(day FROM make_date(y, m, 1) + interval '1 month' - interval '1 day')::int;
    IF d > last THEN
        RETURN NULL;
    END IF;
    RETURN @S.pdate(make_date(y, m, d)::timestamp);
END
$$)SQL";

// The way back from a solar y/m/d text, with or without leading zeros, to midnight of its
// Gregorian day; malformed input gives NULL, not an error. The parts are compared as numeric
// before the integer casts, so a long run of digits cannot overflow them. Month 12 has 30 days
// when (8 y + 29) % 33 is below 8: 1403 leaves 0, so 1403/12/30 is accepted. For 1403/01/01, n is
// 226894 + 511730 + 340 + 0 + 1 = 738965, hence 2024-03-20.
const char* const kGDate = R"SQL(
CREATE OR REPLACE FUNCTION @S.gdate(s text) RETURNS timestamp(3)
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    a int;
    b int;
    rest text;
    p1 text;
    p2 text;
    p3 text;
    y bigint;
    m int;
    d int;
    len int;
    n bigint;
    g date;
BEGIN
    a := strpos(s, '/');
    IF a = 0 THEN
        RETURN NULL;
    END IF;
    rest := substr(s, a + 1);
    b := strpos(rest, '/');
    IF b = 0 THEN
        RETURN NULL;
    END IF;
    p1 := substr(s, 1, a - 1);
    p2 := substr(rest, 1, b - 1);
    p3 := substr(rest, b + 1);
    IF p1 !~ '^[0-9]+$' OR p2 !~ '^[0-9]+$' OR p3 !~ '^[0-9]+$' THEN
        RETURN NULL;
    END IF;
    IF p1::numeric > 65535 OR p2::numeric > 65535 OR p3::numeric > 65535 THEN
        RETURN NULL;
    END IF;
    y := p1::bigint;
    m := p2::int;
    d := p3::int;
    IF y < 1 OR m < 1 OR m > 12 OR d < 1 THEN
        RETURN NULL;
    END IF;
    IF m <= 6 THEN
        len := 31;
    ELSIF m <= 11 THEN
        len := 30;
    ELSIF (8 * y + 29) % 33 < 8 THEN
        len := 30;
    ELSE
        len := 29;
    END IF;
    IF d > len THEN
        RETURN NULL;
    END IF;
    n := 226894 + 365 * (y - 1) + (8 * y + 21) / 33
         + CASE WHEN m <= 7 THEN (m - 1) * 31 ELSE 186 + (m - 7) * 30 END + d;
    IF n > 3652059 THEN
        RETURN NULL; -- after 9999-12-31
    END IF;
    g := DATE '0001-01-01' + (n - 1)::int;
    RETURN g::timestamp(3);
END
$$)SQL";

} // namespace

REGISTER_SCHEMA_CODE(
    1000, Master, "solar date functions PDate and GDate", [](tavrik::db::Connection& c) {
        if (!c.isPostgreSQL())
            return; // SQLite: registered on every connection
        // The name is spliced into the bodies unquoted. With it the functions call each other by
        // qualified name and do not depend on the caller's search_path.
        const QString schema = tavrik::db::ConnectionSettings::schemaName(c.settings().database);
        // The order matters: PostgreSQL by default checks an SQL-language body when it is created,
        // so tavrik_solar_of_day must exist before pdate(timestamp), and that one before
        // pdate(timestamptz).
        for (const char* sql :
             {kSolarOfDay, kPDateTimestamp, kPDateTimestampTz, kPDateText, kGDate})
            c.execute(QString::fromUtf8(sql).replace(QStringLiteral("@S"), schema));
    });
