#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Ostrel {

// One statement of a query run: the text the user wrote beside the text that
// is sent, which carries a row limit added automatically when is_limit is set.
class AutoLimitQuery {
public:
    AutoLimitQuery(std::string original_query, std::string final_query, bool is_limit);

    // A statement sent as written.
    static std::shared_ptr<AutoLimitQuery> create(const std::string& original);
    // A statement sent as `final_query`.
    static std::shared_ptr<AutoLimitQuery> create_with_limit(const std::string& original,
                                                             const std::string& final_query,
                                                             bool is_limit);

    const std::string& original_query() const { return original_query_; }
    const std::string& final_query() const { return final_query_; }
    bool is_limit() const { return is_limit_; }

    void set_original_query(std::string value) { original_query_ = std::move(value); }
    void set_final_query(std::string value) { final_query_ = std::move(value); }
    void set_is_limit(bool value) { is_limit_ = value; }

private:
    std::string original_query_;
    std::string final_query_;
    bool is_limit_ = false;
};

using AutoLimitQueryList = std::vector<std::shared_ptr<AutoLimitQuery>>;

} // namespace Ostrel
