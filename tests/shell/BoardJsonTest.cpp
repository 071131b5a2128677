// The reader of the board's answers: every JSON value the service sends, and
// a clear no for anything that is not one JSON value within the limits.
#include <gtest/gtest.h>

#include <string>

#include "shell/BoardJson.h"

namespace {

using brimlet::JsonValue;
using brimlet::ParseJson;

TEST(BoardJson, ReadsTheServicesAnswers) {
    JsonValue j;
    ASSERT_TRUE(ParseJson(R"( {"period":"all","entries":[{"rank":1,"player":"00ab","name":[3,17],"score":-42,)"
                          R"("run":"\u00e9\ud83d\ude00\n\"x\"","ok":true,"gone":null,"f":1.5e3}]} )",
                          j));
    ASSERT_EQ(j.type, JsonValue::Type::Object);
    // entries and e point into j, so they are used only before j is parsed into again below.
    const JsonValue* entries = j.Find("entries");
    ASSERT_TRUE(entries && entries->items.size() == 1u);
    const JsonValue& e = entries->items[0];
    EXPECT_EQ(e.Find("rank")->integer, 1);
    EXPECT_EQ(e.Find("score")->integer, -42);
    EXPECT_EQ(e.Find("name")->items[1].integer, 17);
    EXPECT_EQ(e.Find("run")->text, "\xC3\xA9\xF0\x9F\x98\x80\n\"x\"");
    EXPECT_TRUE(e.Find("ok")->boolean);
    EXPECT_EQ(e.Find("gone")->type, JsonValue::Type::Null);
    EXPECT_EQ(e.Find("f")->type, JsonValue::Type::Number) << "a fraction is no integer";
    EXPECT_EQ(e.Find("missing"), nullptr);
    EXPECT_EQ(JsonValue{}.Find("x"), nullptr);

    ASSERT_TRUE(ParseJson(R"({"a":1,"a":2})", j));
    EXPECT_EQ(j.Find("a")->integer, 2) << "the last of repeated names";
    ASSERT_TRUE(ParseJson("99999999999999999999", j));
    EXPECT_EQ(j.type, JsonValue::Type::Number) << "too large for 64 bits: not an integer";
}

TEST(BoardJson, RefusesWhatIsNotOneValue) {
    const char* bad[] = {
        "",         "{",        "}",           "[1,]",          "{\"a\":}",   "{\"a\" 1}",  "{a:1}",
        "[1 2]",    "01",       "-",           "1.",            "1e",         "+1",         "tru",
        "nul",      "\"abc",    "\"a\\x\"",    "\"\\u12\"",     "\"\\ud800\"", "\"\\udc00\"", "\"a\nb\"",
        "{} {}",    "[1]]",     "{\"a\":1,}",  "\"\\ud800\\u0041\"",
    };
    for (const char* text : bad) {
        JsonValue j;
        EXPECT_FALSE(ParseJson(text, j)) << text;
    }
    // Nesting past the limit is refused, not followed down the stack.
    std::string deep(brimlet::kMaxJsonDepth + 2, '[');
    // The brackets are balanced, so depth alone can be the reason for the refusal; exactly
    // kMaxJsonDepth levels must still pass.
    deep += std::string(brimlet::kMaxJsonDepth + 2, ']');
    JsonValue j;
    EXPECT_FALSE(ParseJson(deep, j));
    std::string fine(brimlet::kMaxJsonDepth, '[');
    fine += std::string(brimlet::kMaxJsonDepth, ']');
    EXPECT_TRUE(ParseJson(fine, j));
}

TEST(BoardJson, QuotesWhatItWrites) {
    JsonValue j;
    // A quote, a backslash, a line break and a control byte need escaping; the last three bytes
    // are one UTF-8 character that must come through whole.
    const std::string odd = std::string("a\"b\\c\n\x01") + "\xEC\x9E\x91";
    ASSERT_TRUE(ParseJson(brimlet::JsonQuote(odd), j));
    EXPECT_EQ(j.text, odd);
}

}  // namespace
