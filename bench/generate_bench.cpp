// Commit generation over many staged grid edits, against reading the same
// statements back from a file.
//
// Ours: SQLHelper::generate_queries over a connection whose tables carry
// staged cell edits (one edited cell per row, every table the same number of
// rows); the benchmark driver writes one plain UPDATE per edited row with
// the quoting helpers.
// Peer: the very statements, written once to a file beforehand, read back
// whole into memory (what `cat file` does, without the process).
//
// Cases: 10,000 and 100,000 edits, both over the same 1,000 tables, so only
// the number of edits grows tenfold. The line "growth: X" is
// ours(100k) / ours(10k); linear growth keeps it near 10. Each case runs five
// times and counts by its median.
#include "bench_main.hpp"

#include "drivers/fake_sql_driver.hpp"
#include "drivers/sql_helper_generate.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_item.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <unistd.h>

namespace {

using namespace Ostrel;

// Writes UPDATE "schema"."table" SET "col" = 'value' WHERE "id" = 'key' for
// every edited row; every other statement operation answers nothing.
class BenchDriver : public Test::FakeSQLDriver {
public:
    SQLStatementList get_update_data_query(const ItemPtr& item, const SQLRowList& rows) override
    {
        SQLStatementList statements;
        statements.reserve(rows.size());
        const std::string table =
            SQLHelper::add_double_quote(item->schema) + "." + SQLHelper::add_double_quote(item->name);
        for (const auto& row : rows) {
            const SQLColumnList& columns = row->columns();
            std::string statement;
            statement.reserve(96);
            statement += "UPDATE ";
            statement += table;
            statement += " SET ";
            bool first = true;
            for (const auto& column : columns) {
                const auto index = static_cast<uint32_t>(column->index);
                if (!row->is_modified_field(index))
                    continue;
                if (!first)
                    statement += ", ";
                first = false;
                statement += SQLHelper::add_double_quote(column->name);
                statement += " = ";
                statement += SQLHelper::add_single_quote(row->last_raw(index));
            }
            statement += " WHERE ";
            statement += SQLHelper::add_double_quote(columns.front()->name);
            statement += " = ";
            statement += SQLHelper::add_single_quote(row->raw(0));
            statement += ';';
            statements.push_back(std::move(statement));
        }
        return statements;
    }
};

// A connection with `tables` loaded tables under one section, each with
// `edits / tables` rows whose "name" cell was edited in the grid.
struct Workload {
    std::shared_ptr<Models::DriverModel> facade;
    std::string expected_file;

    Workload(int tables, int edits)
    {
        auto conn = Models::ConnectionModel::create();
        conn->set_db_driver("PostgreSQL");
        facade = Models::DriverModel::create(conn);
        facade->connection = std::make_shared<BenchDriver>();
        facade->root = SQLItem::create("", "", SQL_ITEM_TYPE_CONNECTION, true, facade);
        auto section = SQLItem::create("public", "Tables", SQL_ITEM_TYPE_TABLE_SECTION, true, facade);
        facade->root->children.push_back(section);

        const int rows_per_table = edits / tables;
        for (int t = 0; t < tables; ++t) {
            auto table = SQLItem::create("public", "orders_" + std::to_string(t), SQL_ITEM_TYPE_TABLE,
                                         false, facade);
            auto cols = std::make_shared<SQLColumnList>();
            cols->push_back(SQLColumn::create("id", 0, 0, 0, "number", "", table->name));
            cols->push_back(SQLColumn::create("name", 1, 0, 0, "varchar", "", table->name));
            cols->push_back(SQLColumn::create("note", 2, 0, 0, "varchar", "", table->name));
            for (int r = 0; r < rows_per_table; ++r) {
                auto row = SQLRow::create();
                row->cols = cols;
                row->fields.set(0, SQLField::create(std::to_string(r)));
                row->fields.set(1, SQLField::create("customer " + std::to_string(r)));
                row->fields.set(2, SQLField::create(std::string("it's row ") + std::to_string(r)));
                row->update(1, "renamed 'customer' " + std::to_string(r));
                table->add_update(row, SQL_ROW_TYPE_DATA);
            }
            section->children.push_back(table);
        }

        // The expected statements, written once, one per line.
        auto queries = SQLHelper::generate_queries(facade, nullptr, nullptr, nullptr);
        if (!queries || queries->size() != static_cast<size_t>(rows_per_table) * tables) {
            std::fprintf(stderr, "generate: unexpected statement count\n");
            std::abort();
        }
        std::string text;
        for (const auto& query : *queries) {
            text += query;
            text += '\n';
        }
        char path[] = "/tmp/ostrel-generate-bench-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            std::fprintf(stderr, "generate: cannot write %s\n", path);
            std::abort();
        }
        close(fd);
        expected_file = path;
    }

    ~Workload() { unlink(expected_file.c_str()); }
};

// Built on first use and kept for every run of the case.
Workload& workload(int tables, int edits)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Workload>> built;
    auto& slot = built[{tables, edits}];
    if (!slot)
        slot = std::make_unique<Workload>(tables, edits);
    return *slot;
}

template <int Tables, int Edits>
void ours_generate(benchmark::State& state)
{
    Workload& w = workload(Tables, Edits);
    std::vector<int32_t> single_row_changes;
    for (auto _ : state) {
        single_row_changes.clear();
        auto queries = SQLHelper::generate_queries(w.facade, nullptr, &single_row_changes, nullptr);
        benchmark::DoNotOptimize(queries);
    }
}

template <int Tables, int Edits>
void peer_read_file(benchmark::State& state)
{
    Workload& w = workload(Tables, Edits);
    for (auto _ : state) {
        FILE* file = std::fopen(w.expected_file.c_str(), "rb");
        std::string text;
        char buffer[1 << 16];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, got);
        std::fclose(file);
        benchmark::DoNotOptimize(text);
    }
}

const bool growth_registered = OstrelBench::add_summary_line(
    [](const OstrelBench::CaseTimes& ours, const OstrelBench::CaseTimes&) -> std::optional<std::string> {
        auto small = ours.find("edits_10k_1000_tables");
        auto large = ours.find("edits_100k_1000_tables");
        if (small == ours.end() || large == ours.end() || small->second <= 0)
            return std::nullopt;
        char line[64];
        std::snprintf(line, sizeof line, "growth: %.3f", large->second / small->second);
        return std::string(line);
    });

} // namespace

BENCHMARK(ours_generate<1'000, 10'000>)->Name("ours/edits_10k_1000_tables")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(peer_read_file<1'000, 10'000>)->Name("peer/edits_10k_1000_tables")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ours_generate<1'000, 100'000>)->Name("ours/edits_100k_1000_tables")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(peer_read_file<1'000, 100'000>)->Name("peer/edits_100k_1000_tables")->Unit(benchmark::kMillisecond)->Repetitions(5);
