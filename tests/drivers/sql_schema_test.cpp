#include "drivers/sql_database.hpp"
#include "drivers/sql_schema.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Ostrel;

template <class T>
std::vector<std::string> names(const std::vector<std::shared_ptr<T>>& list)
{
    std::vector<std::string> out;
    for (const auto& entry : list) {
        out.push_back(entry->name);
    }
    return out;
}

template <class T>
std::vector<std::shared_ptr<T>> make(const std::vector<std::string>& list)
{
    std::vector<std::shared_ptr<T>> out;
    for (const auto& name : list) {
        out.push_back(T::create(name));
    }
    return out;
}

template <class T>
class SQLNamedEntryTest : public ::testing::Test {};

using NamedEntryTypes = ::testing::Types<SQLSchema, SQLDatabase>;
TYPED_TEST_SUITE(SQLNamedEntryTest, NamedEntryTypes);

TYPED_TEST(SQLNamedEntryTest, SortsByLowerCaseKeyStably)
{
    const auto input = make<TypeParam>({"public", "Audit", "audit", "Zeta"});
    const auto sorted = TypeParam::sort(input);
    EXPECT_EQ(names(sorted), (std::vector<std::string>{"Audit", "audit", "public", "Zeta"}));
    EXPECT_EQ(sorted[0], input[1]);
    EXPECT_EQ(names(input), (std::vector<std::string>{"public", "Audit", "audit", "Zeta"}));
}

TYPED_TEST(SQLNamedEntryTest, NonAsciiCaseSharesKeyAndSortsAfterAscii)
{
    const auto input = make<TypeParam>({"\xC3\xA4rzte", "zeta", "\xC3\x84rzte", "Zz"});
    const auto sorted = TypeParam::sort(input);
    EXPECT_EQ(names(sorted), (std::vector<std::string>{"zeta", "Zz", "\xC3\xA4rzte", "\xC3\x84rzte"}));
}

TYPED_TEST(SQLNamedEntryTest, EmptyAndInvalidNames)
{
    EXPECT_TRUE(TypeParam::sort({}).empty());
    // Invalid UTF-8 is ordered without failing.
    const auto input = make<TypeParam>({"b", "\xFF\xFE", "a", ""});
    const auto sorted = TypeParam::sort(input);
    ASSERT_EQ(sorted.size(), 4u);
    EXPECT_EQ(sorted[0]->name, "");
    EXPECT_EQ(sorted[1]->name, "a");
    EXPECT_EQ(sorted[2]->name, "b");
}

} // namespace
