#include "tokenizer/string_score.hpp"

#include <glib.h>

namespace Ostrel {

double StringScore::score(const std::string& str, const std::string& abbrv, double fuzzines) {
    if (str == abbrv) {
        return 1.0;
    }
    const double abbrv_size = static_cast<double>(abbrv.size());
    const double word_size = static_cast<double>(str.size());
    if (abbrv.empty() || str.empty()) {
        return 0.0;
    }

    std::size_t rest = 0; // start of the remaining string within `str`
    double total_char_score = 0.0;
    double fuzzies = 1.0;
    bool start_of_word_bonus = false;

    for (std::size_t i = 0; i < abbrv.size(); ++i) {
        const char c = abbrv[i];
        const std::size_t upper = str.find(g_ascii_toupper(c), rest);
        const std::size_t lower = str.find(g_ascii_tolower(c), rest);
        const std::size_t found = std::min(upper, lower); // npos is the largest value

        if (found == std::string::npos) {
            if (fuzzines > 0) {
                fuzzies += 1 - fuzzines;
                continue;
            }
            return 0.0;
        }

        const std::size_t index_in_string = found - rest;
        double char_score = 0.1;
        if (str[found] == c) {
            char_score += 0.1;
        }
        if (index_in_string == 0) {
            char_score += 0.6;
            start_of_word_bonus = i == 0;
        } else if (index_in_string >= 2 && str[found - 1] == ' ') {
            char_score += 0.8;
        }
        rest = found + 1;
        total_char_score += char_score;
    }

    const double abbreviation_score = total_char_score / abbrv_size;
    double final_score =
        ((abbrv_size / word_size) * abbreviation_score + abbreviation_score) / 2 / fuzzies;
    if (start_of_word_bonus && final_score <= 0.85) {
        final_score += 0.15;
    }
    return final_score;
}

} // namespace Ostrel
