// The query-parameter tokenizer: parameters arrive whole inside one token.
#include "tokenizer/query_params_tokenizer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Ostrel;

std::vector<std::string> tokens_of(const std::string& text)
{
    QueryParamsTokenizer tokenizer;
    tokenizer.setup(text);
    std::vector<std::string> out;
    for (const auto& t : tokenizer.get_all_tokens())
        out.push_back(std::string(token_type_nick(t->type)) + ":" + t->val);
    return out;
}

TEST(QueryParamsTokenizer, GivesWholeParameters)
{
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    };
    for (const auto& c : std::vector<Case>{
             {"WHERE id = :id AND name = '%x%'",
                 {"word:WHERE", "whitespace: ", "word:id", "whitespace: ", "other:=", "other::id", "word:AND",
                     "whitespace: ", "word:name", "whitespace: ", "other:=", "single-quoted-string:'%x%'"}},
             {"a=:b", {"word:a", "other:=:b"}},
             {"-- :x", {"line-comment:-- :x"}},
             {"$1::int", {"placeholder:$1::int"}},
             {"${name}) x", {"placeholder:${name})", "word:x"}},
             {":id, {{day}}", {"other::id,", "other:{{day}}"}},
             {"?", {"other:?"}},
             {"%name% Name", {"other:%name%", "word:Name"}},
             {"café :x", {"word:café", "whitespace: ", "other::x"}},
             {"x\xCC\x81", {"word:x", "other:\xCC\x81"}},
             {"'it''s :x'", {"single-quoted-string:'it''s :x'"}},
             {"(a) - 3", {"open-paren:(", "word:a", "close-paren:)", "whitespace: ", "minus:-", "whitespace: ", "number:3"}},
         }) {
        EXPECT_EQ(tokens_of(c.text), c.expected) << c.text;
    }
}

TEST(QueryParamsTokenizer, KindsAreNeverOperatorsOrReserved)
{
    for (const auto& t : tokens_of("SELECT a <= b FROM t GROUP BY c || d")) {
        EXPECT_EQ(t.find("operator"), std::string::npos) << t;
        EXPECT_EQ(t.find("reserved"), std::string::npos) << t;
    }
}

TEST(QueryParamsTokenizer, OtherTokenEndsAtTheWhiteSpaceItSwallows)
{
    QueryParamsTokenizer tokenizer;
    const std::string text = "a = :id";
    tokenizer.setup(text);
    const auto tokens = tokenizer.get_all_tokens();
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[2]->val, "=");
    EXPECT_EQ(tokens[2]->pos, 3); // the blank after "="
    EXPECT_EQ(tokens[3]->val, ":id");
}

} // namespace
