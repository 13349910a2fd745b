#include "drivers/sql_sequence.hpp"
#include "drivers/sql_user_type.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Ostrel;
using Text = std::optional<std::string>;

// ---- Sequences ------------------------------------------------------------

TEST(SQLSequenceTest, EditForNormalisesTypedNumbers)
{
    struct Case {
        std::string original, typed;
        Text staged;
    };
    const std::vector<Case> cases = {
        {"1", "1", std::nullopt},
        {"1", " 1 ", std::nullopt},
        {"1", "+1", std::nullopt},
        {"1", "\t01\n", std::nullopt},
        {"1", "2", "2"},
        {"1", "0x10", "16"},
        {"1", "0X1f", "31"},
        {"1", "010", "8"},
        {"1", "-5", "-5"},
        {"1", "  -0x10 ", "-16"},
        {"1", "", "0"},
        {"1", "   ", "0"},
        {"0", "", std::nullopt},
        {"1", "abc", std::nullopt},
        {"1", "1.5", std::nullopt},
        {"1", "12abc", std::nullopt},
        {"1", "1 2", std::nullopt},
        {"1", "0x", std::nullopt},
        {"1", "09", std::nullopt},
        {"1", "-", std::nullopt},
        {"1", "99999999999999999999", std::nullopt},
        {"1", "9223372036854775807", "9223372036854775807"},
        {"1", "-9223372036854775808", "-9223372036854775808"},
        {"1", "9223372036854775808", std::nullopt},
        {"007", "7", "7"}, // the committed text is compared as text
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SQLSequence::edit_for(c.original, c.typed), c.staged)
            << "original '" << c.original << "', typed '" << c.typed << "'";
    }
}

TEST(SQLSequenceTest, ApproveAndDiscard)
{
    auto sequence = SQLSequence::create("1", "1", "100", "1", "3", "10", "alice");
    EXPECT_FALSE(sequence->is_modified());

    sequence->edited_start = "5";
    EXPECT_TRUE(sequence->is_modified());
    sequence->approve();
    EXPECT_EQ(sequence->start, "5");
    EXPECT_EQ(sequence->min, "1");
    EXPECT_EQ(sequence->max, "100");
    EXPECT_EQ(sequence->current, "3");
    EXPECT_EQ(sequence->cache, "10");
    EXPECT_EQ(sequence->owner, "alice");
    EXPECT_FALSE(sequence->is_modified());
    EXPECT_FALSE(sequence->edited_start);

    sequence->edited_max = "50";
    sequence->edited_increment = "2";
    sequence->edited_current = "9";
    sequence->edited_min = "0";
    sequence->discard();
    EXPECT_FALSE(sequence->is_modified());
    EXPECT_EQ(sequence->max, "100");
    EXPECT_EQ(sequence->increment, "1");

    sequence->edited_min = "0";
    sequence->edited_max = "50";
    sequence->edited_increment = "2";
    sequence->edited_current = "9";
    sequence->approve();
    EXPECT_EQ(sequence->min, "0");
    EXPECT_EQ(sequence->max, "50");
    EXPECT_EQ(sequence->increment, "2");
    EXPECT_EQ(sequence->current, "9");
    EXPECT_EQ(sequence->start, "5");
    EXPECT_FALSE(sequence->is_modified());
}

// ---- User-defined types ---------------------------------------------------

TEST(SQLUserTypeTest, KindsAndKeywords)
{
    struct Case {
        std::string kind;
        bool is_enum, has_elements;
        std::string keyword;
    };
    const std::vector<Case> cases = {
        {"ENUM", true, true, "TYPE"},
        {"COMPOSITE", false, true, "TYPE"},
        {"DOMAIN", false, false, "DOMAIN"},
        {"RANGE", false, false, "TYPE"},
        {"enum", false, false, "TYPE"},
    };
    for (const auto& c : cases) {
        auto type = SQLUserType::create(c.kind, "alice");
        EXPECT_EQ(type->is_enum(), c.is_enum) << c.kind;
        EXPECT_EQ(type->has_elements(), c.has_elements) << c.kind;
        EXPECT_EQ(type->keyword(), c.keyword) << c.kind;
        EXPECT_TRUE(type->elements.empty());
        EXPECT_FALSE(type->is_modified());
    }
}

TEST(SQLUserTypeTest, ElementEditsCompareWithTheCommittedValues)
{
    auto label = SQLUserTypeElement::create("red", "", false);
    EXPECT_FALSE(label->is_modified());
    label->update_name("crimson");
    EXPECT_EQ(label->last_name(), "crimson");
    EXPECT_TRUE(label->is_modified());
    label->update_name("red");
    EXPECT_FALSE(label->edited_name);
    EXPECT_FALSE(label->is_modified());

    auto attribute = SQLUserTypeElement::create("x", "integer", false);
    attribute->update_data_type("bigint");
    EXPECT_EQ(attribute->last_data_type(), "bigint");
    EXPECT_EQ(attribute->last_name(), "x");
    attribute->update_data_type("integer");
    EXPECT_FALSE(attribute->is_modified());

    // A new element keeps whatever it is given, also the empty name.
    auto fresh = SQLUserTypeElement::create("", "", true);
    fresh->update_name("");
    EXPECT_EQ(fresh->edited_name, Text(""));
    EXPECT_TRUE(fresh->is_modified());
}

class SQLUserTypeEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        type = SQLUserType::create("ENUM", "alice");
        type->elements.push_back(SQLUserTypeElement::create("red", "", false));
        type->elements.push_back(SQLUserTypeElement::create("green", "", false));
        type->elements.push_back(SQLUserTypeElement::create("blue", "", false));
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& element : type->elements) {
            out.push_back(element->name);
        }
        return out;
    }

    std::shared_ptr<SQLUserType> type;
};

TEST_F(SQLUserTypeEditTest, RemoveDropsNewElementsAndMarksExistingOnes)
{
    auto fresh = type->add_element();
    EXPECT_TRUE(fresh->is_new);
    EXPECT_EQ(type->elements.size(), 4u);
    EXPECT_TRUE(type->is_modified());

    type->remove_element(fresh);
    EXPECT_EQ(type->elements.size(), 3u);
    EXPECT_FALSE(type->is_modified());
    // Removing it again, or an element of another type, changes nothing.
    type->remove_element(fresh);
    type->remove_element(SQLUserTypeElement::create("x", "", true));
    EXPECT_EQ(type->elements.size(), 3u);

    auto green = type->elements[1];
    type->remove_element(green);
    EXPECT_EQ(type->elements.size(), 3u);
    EXPECT_TRUE(green->will_drop);
    EXPECT_TRUE(type->is_modified());

    type->remove_element(nullptr);
    EXPECT_EQ(type->elements.size(), 3u);
}

TEST_F(SQLUserTypeEditTest, DiscardRestoresTheCommittedElements)
{
    type->elements[0]->update_name("crimson");
    type->remove_element(type->elements[1]);
    type->add_element()->update_name("yellow");

    type->discard();
    EXPECT_EQ(names(), (std::vector<std::string> {"red", "green", "blue"}));
    EXPECT_FALSE(type->is_modified());
    for (const auto& element : type->elements) {
        EXPECT_FALSE(element->will_drop);
        EXPECT_EQ(element->last_name(), element->name);
    }
}

TEST_F(SQLUserTypeEditTest, ApproveCommitsAndDropsRemovedAndUnnamedElements)
{
    type->elements[0]->update_name("crimson");
    type->remove_element(type->elements[1]);
    type->add_element(); // never named
    auto yellow = type->add_element();
    yellow->update_name("yellow");

    type->approve();
    EXPECT_EQ(names(), (std::vector<std::string> {"crimson", "blue", "yellow"}));
    EXPECT_FALSE(type->is_modified());
    EXPECT_FALSE(yellow->is_new);
    EXPECT_FALSE(yellow->edited_name);
}

} // namespace
