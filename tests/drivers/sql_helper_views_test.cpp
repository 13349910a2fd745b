#include "drivers/sql_helper_views.hpp"

#include <gtest/gtest.h>

namespace {

namespace H = Ostrel::SQLHelper;

TEST(SQLHelperViews, ViewReplaceStatement)
{
    struct Case {
        std::string definition;
        bool terminate;
        std::string statement;
    };
    const Case cases[] = {
        {"select 1", false, "CREATE OR REPLACE VIEW `s`.`v` AS select 1"},
        {"select 1", true, "CREATE OR REPLACE VIEW `s`.`v` AS select 1;"},
        {"  select 1 ; ;\n", false, "CREATE OR REPLACE VIEW `s`.`v` AS select 1"},
        {"create view `v` as select 1;;", false, "CREATE OR REPLACE view `v` as select 1"},
        {"CREATE OR REPLACE VIEW v AS SELECT 1", true, "CREATE OR REPLACE VIEW v AS SELECT 1;"},
        {"Create\n or  Replace ALGORITHM=MERGE DEFINER=`a`@`%` SQL SECURITY DEFINER VIEW v AS SELECT 1", false,
            "CREATE OR REPLACE ALGORITHM=MERGE DEFINER=`a`@`%` SQL SECURITY DEFINER VIEW v AS SELECT 1"},
        {"createview", false, "CREATE OR REPLACE VIEW `s`.`v` AS createview"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(H::mysql_view_replace_statement("s", "v", c.definition, c.terminate), c.statement) << c.definition;
    EXPECT_EQ(H::mysql_view_replace_statement("a`b", "v", "select 2", false),
        "CREATE OR REPLACE VIEW `a``b`.`v` AS select 2");
}

TEST(SQLHelperViews, TableOfASingleTableQuery)
{
    struct Case {
        std::string query;
        std::string schema;
        std::string table;
    };
    const Case cases[] = {
        {"select * from shop.orders", "shop", "orders"},
        {"SELECT * FROM orders;", "", "orders"},
        {"  select a, b from orders o where o.a = 1 order by b  ", "", "orders"},
        {"select * from shop . orders as o limit 5", "shop", "orders"},
        {"select * from \"my \"\"shop\"\"\".\"Order Lines\"", "my \"shop\"", "Order Lines"},
        {"select * from [dbo].[orders]", "dbo", "orders"},
        {"select * from `orders`", "", "orders"},
        {"sElEcT * FrOm Orders", "", "Orders"},
        // A qualified column in WHERE does not reach the table name.
        {"select * from orders where orders.id = 1", "", "orders"},
        {"select * from orders\nwhere x.y = 1", "", "orders"},
        // FROM inside a word, a string, a quoted name, a comment or parentheses.
        {"select fromage, 'from x.y ' from cheese", "", "cheese"},
        {"select \"from\" from t", "", "t"},
        {"select /* from a.b */ 1 -- from c.d\n from t", "", "t"},
        {"select extract(year from d), (select max(x) from other.o) from shop.t", "shop", "t"},
        {"select * from t where id in (select id from u) group by a having count(*) > 1", "", "t"},
        {"select * from t for update", "", "t"},
        // Joins, sub-queries, table functions, set operations, odd names.
        {"select * from a join b on a.id = b.id", "", ""},
        {"select * from a left join b using (id)", "", ""},
        {"select * from a x inner join b y on x.id = y.id", "", ""},
        {"select * from a, b", "", ""},
        {"select * from a x, b", "", ""},
        {"select * from (select * from a) s", "", ""},
        {"select * from read_csv('x.csv')", "", ""},
        {"select * from a union select * from b", "", ""},
        {"select * from a where x = 1 union all select * from a", "", ""},
        {"select * from db.dbo.t", "", ""},
        {"select 1", "", ""},
        {"select * from", "", ""},
        {"select * from t.", "", ""},
        // Not a SELECT.
        {"with x as (select 1) select * from x", "", ""},
        {"insert into t select * from u", "", ""},
        {"-- c\nselect * from t", "", ""},
        {"selection from t", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const auto found = H::get_table_from_query(c.query);
        EXPECT_EQ(found.schema, c.schema) << c.query;
        EXPECT_EQ(found.table, c.table) << c.query;
    }
}

} // namespace
