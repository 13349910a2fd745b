#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace Ostrel {

// Rates how well a typed abbreviation matches a longer string: 0 is no match,
// 1 an exact match. Stateless; every filtered or ranked list uses it.
class StringScore {
public:
    // The score of `abbrv` against `str`, walking both byte by byte. Each byte
    // of `abbrv` must be found, in order and ignoring ASCII case, in what is
    // left of `str`; with a `fuzzines` above 0 a missing byte only lowers the
    // score. Matches of the same case, at the start of the rest of the string
    // and after a space score higher. An empty `abbrv` against another string,
    // and anything against an empty `str`, scores 0.
    static double score(const std::string& str, const std::string& abbrv, double fuzzines);
};

// A list entry that carries the score it was given when its list was built.
class ScoreObject {
public:
    virtual ~ScoreObject() = default;

    // -1 unless the entry provides its score.
    virtual double get_score() const { return -1; }

    // A new list of the same entries, highest score first; entries with equal
    // scores keep their order. Works on any smart pointer to a ScoreObject.
    template <typename Pointer>
    static std::vector<Pointer> sort(const std::vector<Pointer>& objects) {
        std::vector<Pointer> sorted(objects);
        std::stable_sort(sorted.begin(), sorted.end(), [](const Pointer& a, const Pointer& b) {
            return score_of(a) > score_of(b);
        });
        return sorted;
    }

private:
    template <typename Pointer>
    static double score_of(const Pointer& object) {
        return object ? static_cast<const ScoreObject&>(*object).get_score() : -1;
    }
};

} // namespace Ostrel
