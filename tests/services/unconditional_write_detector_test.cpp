#include "services/unconditional_write_detector.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace Ostrel::Services;

struct Expected {
    int statement;
    bool is_update;
    int start;
    int end;
    bool is_limited;
    bool operator==(const Expected&) const = default;
};

void PrintTo(const Expected& e, std::ostream* os)
{
    *os << "{" << e.statement << ", " << (e.is_update ? "update" : "delete") << ", " << e.start << ", " << e.end
        << ", " << (e.is_limited ? "limited" : "unlimited") << "}";
}

std::vector<Expected> findings(const std::vector<std::string>& batch, const std::optional<std::string>& driver)
{
    std::vector<Expected> out;
    for (const auto& f : UnconditionalWriteDetector::check(batch, driver))
        out.push_back({f->statement, f->is_update, f->start, f->end, f->is_limited});
    return out;
}

struct DetectCase {
    const char* driver;
    std::string text;
    std::vector<Expected> expected;
};

TEST(UnconditionalWriteDetectorTest, FindsUpdatesAndDeletesWithoutWhere)
{
    const std::string multi = "UPDATE t SET a = 1; DELETE FROM u WHERE id = 2; DELETE FROM v";
    const std::vector<DetectCase> cases = {
        {"MySQL", "DELETE FROM t", {{0, false, 0, 13, false}}},
        {"MySQL", "delete from t", {{0, false, 0, 13, false}}},
        {"MySQL", "DELETE FROM t\xC3\xA4", {{0, false, 0, 15, false}}},
        {"MySQL", "DELETE FROM t WHERE id = 1", {}},
        {"MySQL", "UPDATE t SET a = (SELECT b FROM u WHERE u.id = 1)", {{0, true, 0, 49, false}}},
        {"MySQL", "UPDATE t SET a = 1 WHERE id IN (SELECT id FROM u)", {}},
        {"MySQL", "DELETE FROM t LIMIT 10", {{0, false, 0, 22, true}}},
        {"MicrosoftSQLServer", "DELETE TOP (10) FROM t", {{0, false, 0, 22, true}}},
        {"MySQL", "DELETE FROM t -- WHERE id = 1", {{0, false, 0, 13, false}}},
        {"MySQL", "DELETE FROM t /* WHERE id = 1 */", {{0, false, 0, 13, false}}},
        {"MySQL", "SELECT 'DELETE FROM t'", {}},
        {"MySQL", multi, {{0, true, 0, 18, false}, {0, false, 48, 61, false}}},
        {"MySQL", "UPDATE t SET a = CASE WHEN b = 1 THEN 2 ELSE 3 END WHERE id = 1", {}},
        {"MySQL", "UPDATE t SET a = b + IF(c, 1, 2)", {{0, true, 0, 32, false}}},
        {"MicrosoftSQLServer", "UPDATE t SET a = 1 IF @x = 1 PRINT 'y'", {{0, true, 0, 18, false}}},
        {"MySQL", "INSERT INTO t (a) VALUES (1) ON DUPLICATE KEY UPDATE a = 2", {}},
        {"MySQL", "SELECT * FROM t FOR UPDATE", {}},
        {"MySQL", "GRANT UPDATE, DELETE ON t TO u", {}},
        {"PostgreSQL", "INSERT INTO t VALUES (1) ON CONFLICT (id) DO UPDATE SET a = 2", {}},
        {"MicrosoftSQLServer",
         "MERGE INTO t USING s ON t.id = s.id WHEN MATCHED THEN UPDATE SET a = s.a WHEN NOT MATCHED BY SOURCE THEN "
         "DELETE",
         {}},
        {"MySQL", "CREATE TRIGGER tr AFTER UPDATE ON t FOR EACH ROW DELETE FROM u", {}},
        {"MySQL", "ALTER TABLE t ADD COLUMN x int; DELETE FROM t", {}},
        {"MicrosoftSQLServer", "CREATE PROCEDURE p AS DELETE FROM u\nGO\nDELETE FROM v", {{0, false, 39, 52, false}}},
        {"MicrosoftSQLServer", "SET NOCOUNT ON UPDATE t SET a = 1", {{0, true, 15, 33, false}}},
        {"MicrosoftSQLServer",
         "ALTER TABLE t ADD FOREIGN KEY (a) REFERENCES u (b) ON DELETE SET NULL ON UPDATE CASCADE", {}},
        {"PostgreSQL", "DO $$ BEGIN IF x THEN DELETE FROM t; END IF; END $$", {{0, false, 22, 35, false}}},
        {"PostgreSQL", "CREATE FUNCTION f() RETURNS void AS $$ UPDATE t SET a = 1 $$ LANGUAGE sql", {}},
        {"MySQL", "EXPLAIN DELETE FROM t", {}},
        {"MySQL", "EXPLAIN ANALYZE DELETE FROM t", {{0, false, 16, 29, false}}},
        {"MySQL", "UPDATE STATISTICS t", {}},
        {"PostgreSQL", "LOCK TABLE t IN SHARE UPDATE EXCLUSIVE MODE", {}},
        {"MySQL", "UPDATE t SET update = 1 WHERE id = 2", {}},
        {"PostgreSQL", "WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d", {{0, false, 11, 36, false}}},
        {"MySQL", "UPDATE t SET a = 1 RETURNING *", {{0, true, 0, 30, false}}},
        {"MySQL", "DELIMITER //\nCREATE PROCEDURE p() BEGIN DELETE FROM t; END //\nDELIMITER ;",
         {{0, false, 40, 53, false}}},
        {"MySQL", "CREATE PROCEDURE p() BEGIN DELETE FROM t; END //", {}},
        {"MicrosoftSQLServer", "CREATE OR ALTER PROCEDURE p AS UPDATE t SET a = 1", {}},
        {"MicrosoftSQLServer", "UPDATE [delete] SET [update] = 1", {{0, true, 0, 32, false}}},
        {"Athena", "UPDATE t SET a = 1 $x$ foo", {{0, true, 0, 18, false}}},
        {"MySQL", "TRUNCATE TABLE t", {}},
        {"MySQL", "DELETE FROM t WHERE", {}},
        {"Redis", "DELETE FROM t", {}},
        {"", "DELETE FROM t", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, findings({c.text}, std::string(c.driver))) << c.driver << ": " << c.text;
    }
    EXPECT_TRUE(findings({"DELETE FROM t"}, std::nullopt).empty());
}

TEST(UnconditionalWriteDetectorTest, FindingsCarryTheirStatementPosition)
{
    const auto found = findings({"SELECT 1", "DELETE FROM t", "UPDATE a SET b = 1 WHERE c", "UPDATE x SET y = 2"},
                                std::string("PostgreSQL"));
    EXPECT_EQ((std::vector<Expected>{{1, false, 0, 13, false}, {3, true, 0, 18, false}}), found);
}

TEST(UnconditionalWriteDetectorTest, DialectsAndPrefilter)
{
    UnconditionalWriteDetectorDialect dialect = OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_MYSQL;
    EXPECT_TRUE(UnconditionalWriteDetector::dialect_for(std::string("Vertica"), dialect));
    EXPECT_EQ(OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_POSTGRESQL, dialect);
    EXPECT_FALSE(UnconditionalWriteDetector::dialect_for(std::string("postgresql"), dialect));
    EXPECT_EQ(OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQLITE, dialect);
    EXPECT_TRUE(UnconditionalWriteDetector::may_write("x UpDaTe y"));
    EXPECT_FALSE(UnconditionalWriteDetector::may_write("SELECT updat"));
    EXPECT_STREQ("UPDATE", UnconditionalWriteDetector::keyword("update", 0, 6));
    EXPECT_EQ(nullptr, UnconditionalWriteDetector::keyword("x", 0, 1));
    EXPECT_TRUE(UnconditionalWriteDetector::contains(UnconditionalWriteDetector::ROUTINE_WORDS, "VIEW"));
    EXPECT_FALSE(UnconditionalWriteDetector::contains(UnconditionalWriteDetector::ROUTINE_WORDS, nullptr));
}

} // namespace
