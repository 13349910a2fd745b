#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel {

// The primary key of a table: the committed key column names, in key order,
// and a whole new column list staged by the structure editor.
class SQLPrimary {
public:
    SQLPrimary(std::vector<std::string> val, std::string constraint);
    SQLPrimary(const SQLPrimary&) = delete;
    SQLPrimary& operator=(const SQLPrimary&) = delete;

    // A key with `val` committed and nothing staged.
    static std::shared_ptr<SQLPrimary> create(std::vector<std::string> val, std::string constraint);
    // A key read anew from the database: `val` committed, with the list
    // that `previous` has staged (when it has one) staged again.
    static std::shared_ptr<SQLPrimary> reloaded(const std::shared_ptr<SQLPrimary>& previous,
                                                std::vector<std::string> val, std::string constraint);

    // The committed key column names.
    const std::vector<std::string>& val() const { return val_; }
    // The staged column names when a list is staged, else the committed ones.
    const std::vector<std::string>& last() const { return edited_val_ ? *edited_val_ : val_; }
    // Name of the key's constraint; "" when the database gives none.
    const std::string& constraint() const { return constraint_; }

    // Stages `val`; a list equal to the committed one (same names in the same
    // order) clears the staged list instead.
    void update(std::vector<std::string> val);
    // A column list is staged.
    bool is_modified() const { return edited_val_.has_value(); }
    // Drops the staged list.
    void discard() { edited_val_.reset(); }
    // Makes the staged list the committed one; nothing happens without one.
    void approve();

private:
    std::vector<std::string> val_;
    std::optional<std::vector<std::string>> edited_val_;
    std::string constraint_;
};

} // namespace Ostrel
