#include "drivers/sql_item_meta_batch.hpp"

#include "drivers/sql_precondition.hpp"
#include "drivers/sql_result.hpp"

#include <glib.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace Ostrel {

// ---- SQLMetaStatement ------------------------------------------------------

SQLMetaStatement::SQLMetaStatement(Token, std::string query, SQLMetaApply apply)
    : query_(std::move(query)), apply_(std::move(apply))
{
}

std::shared_ptr<SQLMetaStatement> SQLMetaStatement::create(const std::optional<std::string>& query,
                                                           SQLMetaApply apply)
{
    if (!query) {
        OSTREL_PRECONDITION_FAILED("SQLMetaStatement::create", "query != NULL");
        return nullptr;
    }
    return std::make_shared<SQLMetaStatement>(Token{}, *query, std::move(apply));
}

void SQLMetaStatement::apply(const std::shared_ptr<SQLResult>& result) const
{
    if (!result) {
        OSTREL_PRECONDITION_FAILED("SQLMetaStatement::apply", "result != NULL");
        return;
    }
    if (apply_)
        apply_(result);
}

void SQLMetaStatement::set_query(const std::string& query)
{
    if (query == query_)
        return;
    query_ = query;
    signal_notify_.emit("query");
}

void SQLMetaStatement::set_apply(SQLMetaApply apply)
{
    // Swapping through a local releases the old function's captures here,
    // once, even when the new function is the same object.
    SQLMetaApply old = std::move(apply_);
    apply_ = std::move(apply);
}

// ---- SQLItemMetaBatchEntry ---------------------------------------------------

SQLItemMetaBatchEntry::SQLItemMetaBatchEntry(Token, std::shared_ptr<SQLItem> item_,
                                             std::shared_ptr<SQLItem> loaded_item_,
                                             std::optional<SQLMetaStatementList> meta_statements_,
                                             std::string structure_query_)
    : item(std::move(item_)), loaded_item(std::move(loaded_item_)),
      meta_statements(std::move(meta_statements_)), structure_query(std::move(structure_query_))
{
}

std::shared_ptr<SQLItemMetaBatchEntry> SQLItemMetaBatchEntry::create(
    const std::shared_ptr<SQLItem>& item, const std::shared_ptr<SQLItem>& loaded_item,
    std::optional<SQLMetaStatementList> meta_statements,
    const std::optional<std::string>& structure_query)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLItemMetaBatchEntry::create", "item != NULL");
        return nullptr;
    }
    if (!loaded_item) {
        OSTREL_PRECONDITION_FAILED("SQLItemMetaBatchEntry::create", "loaded_item != NULL");
        return nullptr;
    }
    if (!structure_query) {
        OSTREL_PRECONDITION_FAILED("SQLItemMetaBatchEntry::create", "structure_query != NULL");
        return nullptr;
    }
    return std::make_shared<SQLItemMetaBatchEntry>(Token{}, item, loaded_item,
                                                   std::move(meta_statements), *structure_query);
}

// ---- SQLItemMetaBatch ----------------------------------------------------------

std::optional<SQLItemMetaBatchEntryList> SQLItemMetaBatch::load(
    const std::shared_ptr<SQLProtocol>& driver, const std::shared_ptr<Models::DriverModel>& model,
    const std::optional<SQLItemMetaBatchEntryList>& entries)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("SQLItemMetaBatch::load", "driver != NULL");
        return std::nullopt;
    }
    if (!model) {
        OSTREL_PRECONDITION_FAILED("SQLItemMetaBatch::load", "model != NULL");
        return std::nullopt;
    }
    if (!entries) {
        OSTREL_PRECONDITION_FAILED("SQLItemMetaBatch::load", "entries != NULL");
        return std::nullopt;
    }

    SQLItemMetaBatchEntryList loaded;
    const size_t count = entries->size();
    for (size_t start = 0; start < count; start += chunk_size) {
        const size_t end = std::min(start + chunk_size, count);
        SQLItemMetaBatchEntryList chunk(entries->begin() + static_cast<std::ptrdiff_t>(start),
                                        entries->begin() + static_cast<std::ptrdiff_t>(end));
        if (load_chunk(driver, model, chunk))
            loaded.insert(loaded.end(), chunk.begin(), chunk.end());
    }
    return loaded;
}

bool SQLItemMetaBatch::load_chunk(const std::shared_ptr<SQLProtocol>& driver,
                                  const std::shared_ptr<Models::DriverModel>& model,
                                  const SQLItemMetaBatchEntryList& chunk)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("SQLItemMetaBatch::load_chunk", "driver != NULL");
        return false;
    }

    // Each distinct text is sent once; its one result serves every
    // statement and entry that asked for it.
    std::vector<std::string> texts;
    std::unordered_map<std::string, size_t> position;
    auto add = [&](const std::string& text) {
        if (position.emplace(text, texts.size()).second)
            texts.push_back(text);
    };
    for (const auto& entry : chunk) {
        if (!entry)
            continue;
        if (entry->meta_statements)
            for (const auto& statement : *entry->meta_statements)
                if (statement)
                    add(statement->get_query());
        add(entry->structure_query);
    }

    auto results = driver->execute_multiple(model, texts);
    if (!results || results->size() != texts.size())
        return false;
    for (const auto& result : *results)
        if (!result || result->status != SQL_RESULT_STATUS_OK)
            return false;

    for (const auto& entry : chunk) {
        if (!entry)
            continue;
        if (entry->meta_statements)
            for (const auto& statement : *entry->meta_statements)
                if (statement)
                    statement->apply((*results)[position.at(statement->get_query())]);
        entry->structure = (*results)[position.at(entry->structure_query)];
    }
    return true;
}

std::string SQLItemMetaBatch::joined(const std::vector<std::string>& queries)
{
    std::string text;
    for (const auto& query : queries) {
        std::string_view stripped(query);
        while (!stripped.empty() && g_ascii_isspace(stripped.front()))
            stripped.remove_prefix(1);
        while (!stripped.empty() && g_ascii_isspace(stripped.back()))
            stripped.remove_suffix(1);
        if (!text.empty())
            text += '\n';
        text += stripped;
        if (stripped.empty() || stripped.back() != ';')
            text += ';';
    }
    return text;
}

} // namespace Ostrel
