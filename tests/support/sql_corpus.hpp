// A corpus of real SQL for the formatter's checks and benchmark: the plain
// dump of a schema that uses most of PostgreSQL (tables of many types, keys,
// checks, indexes, views, functions with dollar quotes, triggers, rules,
// comments, data with quotes, backslashes, tabs and line breaks) in both
// of pg_dump's forms (COPY and INSERT), followed by hand-written queries
// with CTEs, window functions, CASE, subqueries, JSON operators, dollar
// quotes and comments, and optionally MySQL (backticks, # comments,
// DELIMITER) and T-SQL (brackets, @variables, #temp tables, GO) statements.
// Header only: shared by the tests and the benchmarks.
#pragma once

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace Ostrel::Test {

namespace corpus_detail {

inline bool run(const std::vector<std::string>& args, std::string* output, std::string* error)
{
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* spawn_error = nullptr;
    const gboolean ok = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                                     &err, &status, &spawn_error);
    bool success = ok && g_spawn_check_wait_status(status, nullptr);
    if (!ok) {
        *error = spawn_error->message;
        g_error_free(spawn_error);
    } else if (!success) {
        *error = args[0] + ": " + (err ? err : "");
    }
    if (output && out)
        *output = out;
    g_free(out);
    g_free(err);
    return success;
}

inline std::string replace_all(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The schema; "{schema}" is replaced by its name.
inline const char* schema_sql()
{
    return R"SQL(
SET client_min_messages = warning;
CREATE SCHEMA {schema};
SET search_path = {schema};
CREATE TYPE mood AS ENUM ('sad', 'ok', 'happy', 'it''s complicated');
CREATE DOMAIN us_postal_code AS text CHECK (VALUE ~ '^\d{5}$' OR VALUE ~ '^\d{5}-\d{4}$');
CREATE TYPE complex AS (r double precision, i double precision);
CREATE SEQUENCE order_seq START 1000 INCREMENT 7 CACHE 5;
CREATE TABLE customers (
    id bigserial PRIMARY KEY,
    name varchar(120) NOT NULL,
    email text UNIQUE,
    mood mood DEFAULT 'ok',
    zip us_postal_code,
    balance numeric(12, 2) DEFAULT 0.00 CHECK (balance >= -1000.5),
    created_at timestamptz DEFAULT now(),
    tags text[] DEFAULT '{}',
    profile jsonb DEFAULT '{"level": 1}'::jsonb,
    "Mixed Case" int,
    "select" text,
    CONSTRAINT name_not_blank CHECK (length(trim(name)) > 0)
);
CREATE TABLE orders (
    id integer PRIMARY KEY DEFAULT nextval('order_seq'),
    customer_id bigint NOT NULL REFERENCES customers (id) ON DELETE CASCADE,
    placed date NOT NULL DEFAULT CURRENT_DATE,
    amount numeric(10, 2),
    ratio double precision DEFAULT 1.5e-3,
    status text CHECK (status IN ('new', 'paid', 'shipped', 'cancelled')),
    note text,
    during tstzrange,
    payload bytea,
    EXCLUDE USING gist (during WITH &&)
);
CREATE TABLE order_lines (
    order_id integer REFERENCES orders ON UPDATE CASCADE,
    line_no smallint,
    product text COLLATE "C",
    qty integer DEFAULT 1 CHECK (qty > 0),
    price money,
    flags bit varying(8),
    PRIMARY KEY (order_id, line_no)
) WITH (fillfactor = 80);
CREATE TABLE events (
    id serial,
    happened timestamp(3) without time zone,
    kind char(3),
    point point,
    doc xml,
    addr inet,
    uuid uuid,
    i interval DAY TO SECOND
) PARTITION BY RANGE (happened);
CREATE TABLE events_2024 PARTITION OF events FOR VALUES FROM ('2024-01-01') TO ('2025-01-01');
CREATE INDEX customers_lower_name ON customers (lower(name)) WHERE email IS NOT NULL;
CREATE INDEX orders_profile ON customers USING gin (profile jsonb_path_ops);
CREATE UNIQUE INDEX orders_cust_placed ON orders (customer_id, placed DESC NULLS LAST) INCLUDE (amount);
CREATE VIEW big_spenders AS
    WITH totals AS (
        SELECT c.id, c.name, sum(o.amount) AS total, count(*) FILTER (WHERE o.status = 'paid') AS paid
        FROM customers c JOIN orders o ON o.customer_id = c.id
        GROUP BY c.id, c.name
    )
    SELECT t.*, rank() OVER (ORDER BY t.total DESC) AS place,
           CASE WHEN t.total > 1000 THEN 'gold' WHEN t.total > 100 THEN 'silver' ELSE 'bronze' END AS tier
    FROM totals t WHERE t.total IS NOT NULL;
CREATE MATERIALIZED VIEW monthly AS
    SELECT date_trunc('month', placed) AS month, sum(amount) AS total,
           avg(amount) FILTER (WHERE amount > 0) AS mean,
           percentile_cont(0.5) WITHIN GROUP (ORDER BY amount) AS median
    FROM orders GROUP BY 1 WITH NO DATA;
CREATE FUNCTION touch() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
    -- keep the time of the last change
    NEW.created_at := now();
    IF NEW.name LIKE '%;%' THEN
        RAISE NOTICE 'name with a semicolon: %', NEW.name;
    END IF;
    RETURN NEW;
END;
$body$;
CREATE FUNCTION add_tax(amount numeric, rate numeric DEFAULT 0.2) RETURNS numeric
    LANGUAGE sql IMMUTABLE STRICT
    AS $$ SELECT round(amount * (1 + rate), 2) $$;
CREATE FUNCTION greet(who text) RETURNS text LANGUAGE plpgsql AS $fn$
DECLARE
    msg text := 'Hello, ' || who || E'!\n';
BEGIN
    RETURN msg || $q$it's $q$ || 'done';
END
$fn$;
CREATE TRIGGER customers_touch BEFORE INSERT OR UPDATE ON customers
    FOR EACH ROW WHEN (NEW.name IS DISTINCT FROM 'x') EXECUTE FUNCTION touch();
CREATE RULE no_delete AS ON DELETE TO order_lines WHERE OLD.qty > 100 DO INSTEAD NOTHING;
COMMENT ON TABLE customers IS 'People who buy; it''s "important"';
COMMENT ON COLUMN orders.note IS E'free text\nwith a line break';
CREATE AGGREGATE product_of(numeric) (SFUNC = numeric_mul, STYPE = numeric, INITCOND = '1');
INSERT INTO customers (name, email, mood, zip, balance, tags, profile, "Mixed Case", "select")
SELECT 'Customer ' || g || CASE WHEN g % 7 = 0 THEN ' O''Brien' WHEN g % 11 = 0 THEN E' back\\slash\\' ELSE '' END,
       'c' || g || '@example.com',
       (ARRAY['sad', 'ok', 'happy', 'it''s complicated'])[1 + g % 4]::mood,
       lpad((g * 37 % 100000)::text, 5, '0'),
       (g * 13.37) - 500,
       ARRAY['t' || g % 5, 'tab' || chr(9) || 'bed', 'multi word'],
       jsonb_build_object('level', g % 3, 'name', 'n' || g, 'nested', jsonb_build_object('a', ARRAY[g, g + 1])),
       g % 100,
       CASE WHEN g % 9 = 0 THEN 'line one' || chr(10) || 'line  two' ELSE NULL END
FROM generate_series(1, 700) AS g;
INSERT INTO orders (customer_id, placed, amount, status, note, during, payload)
SELECT 1 + g % 700, DATE '2024-01-01' + g % 366, round((g * 7.31)::numeric, 2),
       (ARRAY['new', 'paid', 'shipped', 'cancelled'])[1 + g % 4],
       CASE WHEN g % 5 = 0 THEN 'note ' || g || ' -- not a comment /* nor this */' ELSE 'a   b' END,
       tstzrange(TIMESTAMPTZ '2024-01-01 00:00+00' + g * INTERVAL '1 hour', TIMESTAMPTZ '2024-01-01 00:00+00' + (g + 1) * INTERVAL '1 hour'),
       decode(md5(g::text), 'hex')
FROM generate_series(1, 1500) AS g;
INSERT INTO order_lines SELECT o.id, l, 'product $' || l, l, (l * 1.25)::money, B'1010'
FROM orders o, generate_series(1, 2) AS l;
INSERT INTO events (happened, kind, point, doc, addr, uuid, i)
SELECT TIMESTAMP '2024-03-01 12:00' + g * INTERVAL '1 minute', 'k' || g % 10, point(g, -g),
       ('<e n="' || g || '">x &amp; y</e>')::xml, ('10.0.' || g % 256 || '.1')::inet,
       md5(g::text)::uuid, g * INTERVAL '1 second'
FROM generate_series(1, 400) AS g;
)SQL";
}

// Queries as people write them, for PostgreSQL; "{n}" becomes a number.
inline const char* postgres_queries()
{
    return R"SQL(
WITH RECURSIVE tree(id, parent, depth) AS (
    SELECT id, NULL::int, 0 FROM nodes WHERE parent IS NULL
    UNION ALL
    SELECT n.id, n.parent, t.depth + 1 FROM nodes n JOIN tree t ON n.parent = t.id WHERE t.depth < {n}
)
SELECT * FROM tree ORDER BY depth, id;
select c.name, o.amount, sum(o.amount) over (partition by c.id order by o.placed rows between unbounded preceding and current row) as running,
 lag(o.amount, 1, 0) over w, row_number() over (order by o.amount desc nulls last)
from customers c left join orders o on o.customer_id = c.id and o.status <> 'cancelled'
window w as (partition by c.id order by o.placed)
order by 1 limit {n} offset 10;
SELECT profile->>'name' AS name, profile#>'{nested,a}' AS a, profile @> '{"level": 2}' AS lvl2,
       profile ? 'name', tags && ARRAY['t1'], tags || 'extra', 'x' || {n}::text
FROM customers WHERE profile->'nested'->'a'->>0 = 'N' AND email ILIKE '%@example.com';
UPDATE orders SET amount = amount * 1.1, note = 'it''s raised: {n}%' WHERE id IN (SELECT id FROM orders WHERE placed BETWEEN '2024-01-01' AND '2024-02-01') RETURNING id, amount;
INSERT INTO customers (name, email) VALUES ('Zoë {n}', E'zoe\'s{n}@example.com'), ($$dollar 'quoted'  text$$, $tag$with $$ inside$tag$)
ON CONFLICT (email) DO UPDATE SET name = EXCLUDED.name WHERE customers.balance > -{n};
DELETE FROM order_lines ol USING orders o WHERE ol.order_id = o.id AND o.status = 'cancelled' AND NOT EXISTS (SELECT 1 FROM events e WHERE e.kind = ol.product);
/* report
   of the month {n} */
select date_trunc('month', placed) m, count(*) filter (where status = 'paid') paid,
  case when count(*) > {n} then 'many' when count(*) between 10 and {n} then 'some' else 'few' end as bucket,
  coalesce(sum(amount), 0)::numeric(12,2), array_agg(distinct status order by status), string_agg(note, E'\n')
from orders group by 1 having count(*) > 1 -- at least two
order by m desc;
SELECT x.* FROM (VALUES (1, 'one'), (2, 'two'), ({n}, 'n''th')) AS x(num, word) CROSS JOIN LATERAL (SELECT num * 2 AS twice) y;
select 1.5e-3 * {n}, 0.5, .5, 1e10, -{n}, +{n}, 2^{n}, {n} % 3, @ -{n}, |/ 16.0, 10 >> 1, 'a' || 'b', b'101', x'1F', U&'d\0061t\+000061', E'tab\there';
SELECT $1::int + $2, :'psql_var', now() - interval '{n} days' AS since, '{1,2,3}'::int[] AS arr, arr[1:2], (arr)[{n}];
CREATE TEMP TABLE t{n} AS SELECT g AS id, md5(g::text) AS h FROM generate_series(1, {n}) g;
DO $do$ BEGIN PERFORM pg_sleep(0); RAISE NOTICE 'done N'; END $do$;
select * from t where a = any(array[1, 2, {n}]) and b not in (select b from u where u.c is not distinct from t.c) or exists(select) and x like 'a\_b%' escape '\';
SELECT "select"."from", "Mixed Case", "quoted ""name""" FROM "select" WHERE "from" = 'N';
explain (analyze, buffers) select count(*) from orders o join order_lines l using (order_id) where o.amount > {n};
SELECT CASE WHEN a THEN CASE WHEN b THEN 1 ELSE 2 END ELSE 3 END, nullif(x, ''), greatest(1, 2, {n}) FROM t FOR UPDATE SKIP LOCKED;
)SQL";
}

inline const char* mysql_queries()
{
    return R"SQL(
SELECT `o`.`id`, `c`.`name` AS `customer name`, IF(`o`.`amount` > {n}, 'big', "small") FROM `orders` AS `o` STRAIGHT_JOIN `customers` `c` ON `c`.`id` = `o`.`customer_id` WHERE `o`.`note` LIKE 'it\'s%' LIMIT 5, {n};
# a hash comment with 'quote and `tick
INSERT INTO `t` (`a`, `b`) VALUES ({n}, 'x\\'), (2, _utf8mb4'y') ON DUPLICATE KEY UPDATE `b` = VALUES(`b`);
SET @total := 0; SELECT @total := @total + amount, @@session.sql_mode FROM orders WHERE id <=> NULL;
SELECT LEFT(name, 3), POSITION('a' IN name), CHAR(65), 1--1, a&&b, a||b FROM t;
DELIMITER ;;
CREATE PROCEDURE p{n}() BEGIN SELECT 1; SELECT 'a;b'; END;;
DELIMITER ;
SELECT 2;
)SQL";
}

inline const char* tsql_queries()
{
    return R"SQL(
SELECT TOP ({n}) [o].[id], [c].[name with ]] bracket] FROM [dbo].[orders] AS [o] WITH (NOLOCK) OUTER APPLY (SELECT 1 AS x) AS a WHERE [o].[note] LIKE N'it''s%';
DECLARE @count int = {n}; SELECT @count += 1, @@ROWCOUNT; SELECT * INTO #tmp{n} FROM ##global WHERE id !< 3;
GO
IF OBJECT_ID('tempdb..#tmp{n}') IS NOT NULL BEGIN DROP TABLE #tmp{n} END
GO 2
)SQL";
}

} // namespace corpus_detail

// Creates a schema on the server, dumps it with pg_dump (the COPY form, and
// with `inserts` also the INSERT form), drops it. Empty with `error` set on
// failure. Lines of psql backslash commands are left out when
// `drop_client_commands` is set.
inline std::string pg_dump_text(const std::string& conninfo, const std::string& schema, bool inserts,
                                bool copy_form, bool drop_client_commands, std::string* error)
{
    using namespace corpus_detail;
    gchar* path = nullptr;
    const gint fd = g_file_open_tmp("ostrel-corpus-XXXXXX.sql", &path, nullptr);
    if (fd < 0) {
        *error = "cannot create a temporary file";
        return {};
    }
    const std::string sql = replace_all(schema_sql(), "{schema}", schema);
    const bool written = write(fd, sql.data(), sql.size()) == static_cast<ssize_t>(sql.size());
    close(fd);
    std::string result;
    if (written && run({"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", conninfo, "-f", path}, nullptr, error)) {
        std::string dump;
        if (copy_form && run({"pg_dump", "-d", conninfo, "--schema=" + schema, "--no-owner"}, &dump, error))
            result += dump;
        if (inserts && error->empty() &&
            run({"pg_dump", "-d", conninfo, "--schema=" + schema, "--no-owner", "--column-inserts",
                 "--rows-per-insert=25"},
                &dump, error))
            result += dump;
    }
    std::string ignored;
    run({"psql", "-X", "-q", "-d", conninfo, "-c", "DROP SCHEMA IF EXISTS " + schema + " CASCADE"}, nullptr,
        &ignored);
    g_unlink(path);
    g_free(path);
    if (!error->empty())
        return {};
    if (drop_client_commands) {
        std::string kept;
        std::size_t at = 0;
        while (at < result.size()) {
            std::size_t nl = result.find('\n', at);
            nl = nl == std::string::npos ? result.size() : nl + 1;
            if (result[at] != '\\')
                kept.append(result, at, nl - at);
            at = nl;
        }
        result = std::move(kept);
    }
    return result;
}

// The hand-written queries, repeated with a changing number until the
// corpus reaches `target` bytes.
inline void append_queries(std::string& corpus, std::size_t target, bool postgres_only)
{
    using namespace corpus_detail;
    std::string block = postgres_queries();
    if (!postgres_only) {
        block += mysql_queries();
        block += tsql_queries();
    }
    for (int n = 1; corpus.size() < target; ++n)
        corpus += replace_all(block, "{n}", std::to_string(n * 37 % 1000 + 1));
}

} // namespace Ostrel::Test
