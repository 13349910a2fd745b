#pragma once

#include "services/unconditional_write_detector.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Services {

// One statement of a batch with the UPDATE and DELETE findings in it.
class NoWhereWarningFlagged {
public:
    NoWhereWarningFlagged(int index, std::string statement) : index(index), statement(std::move(statement)) {}

    // Position of the statement in the batch.
    int index;
    // The statement's text as the batch held it.
    std::string statement;
    // The detector's findings in it, in order.
    UnconditionalWriteList findings;
};

using NoWhereWarningFlaggedPtr = std::shared_ptr<NoWhereWarningFlagged>;

// The warning shown before a batch with UPDATE or DELETE statements without
// WHERE is sent: which statements, the message, the ranges to highlight in
// the shown text, the send button's label and the Silent Mode footnote.
class NoWhereWarning {
public:
    // Runs the detector over the batch with the connection's driver name;
    // the warning is empty when nothing was found.
    static std::shared_ptr<NoWhereWarning> check(const std::vector<std::string>& statements,
                                                 const std::optional<std::string>& db_driver,
                                                 const std::string& action_title);

    explicit NoWhereWarning(std::string action_title) : action_title(std::move(action_title)) {}

    bool get_is_empty() const { return flagged.empty(); }

    // The dialog's message: one finding gets a sentence of its own, more get
    // the count.
    std::string message() const;

    // Character offsets (start, end pairs) of the findings inside `text`, the
    // text the dialog shows; statements are located by searching for them in
    // order, so repeated statements match successive occurrences.
    std::vector<int> ranges(const std::string& text) const;

    // The footnote of the dialog shown to Silent Mode connections.
    static std::string silent_mode_footnote();

    std::vector<NoWhereWarningFlaggedPtr> flagged;
    // The caller's action ("Run", "Save"), the label of the send button.
    std::string action_title;
};

using NoWhereWarningPtr = std::shared_ptr<NoWhereWarning>;

} // namespace Ostrel::Services
