/*
 * Checks the rewriting of SQL as plain text, with no database opened. Named parameters turn into
 * placeholders plus a list of names, macros are replaced by their text, and an update is cut down
 * to chosen assignments. Results are compared as whole strings, so spaces, quotes and comments
 * must survive exactly.
 */
#include "platform/db/SqlText.h"

#include <gtest/gtest.h>

#include "platform/db/Error.h"

using namespace db::sql;

TEST(SqlText, NamedParametersBecomePlaceholdersInOrder) {
  // The names list has one entry per placeholder, repeats included and in their own spelling, so
  // position n in it fills the nth question mark. Literals, quoted names and comments are copied
  // untouched, and a doubled quote does not end a literal. In an execute block only the heading is
  // rewritten, because :id and :v in the body are the block's variables.
  const struct {
    const char* in;
    const char* sql;
    std::vector<std::string> names;
  } cases[] = {
      {"select * from t where a = :a and b = ?B", "select * from t where a = ? and b = ?", {"a", "B"}},
      {"update t set x = :X where id = :old_id and y = :x",
       "update t set x = ? where id = ? and y = ?",
       {"X", "old_id", "x"}},
      {"select ':no', \"a:b\" from t where c = :c", "select ':no', \"a:b\" from t where c = ?", {"c"}},
      {"select 'it''s :no' from t -- :nope\n where d = :d /* :nor */",
       "select 'it''s :no' from t -- :nope\n where d = ? /* :nor */",
       {"d"}},
      {"execute block (id integer = :id) returns (n integer) as declare v integer; begin select x from t "
       "where k = :id into :v; n = :v; suspend; end",
       "execute block (id integer = ?) returns (n integer) as declare v integer; begin select x from t "
       "where k = :id into :v; n = :v; suspend; end",
       {"id"}},
      {"EXECUTE BLOCK returns (n integer) as begin n = 1; suspend; end",
       "EXECUTE BLOCK returns (n integer) as begin n = 1; suspend; end",
       {}},
  };
  for (const auto& c : cases) {
    const Parsed p = ParseParams(c.in);
    EXPECT_EQ(p.sql, c.sql);
    EXPECT_EQ(p.params, c.names) << c.in;
  }
  // Names that differ only in case are one name, and the first spelling wins.
  EXPECT_EQ(DistinctNames({"a", "B", "A", "b", "c"}), (std::vector<std::string>{"a", "B", "c"}));
}

// A bare question mark has no name to fill it by, unlike the ?B form.
TEST(SqlText, AnUnnamedPlaceholderIsRefused) { EXPECT_THROW(ParseParams("select * from t where a = ?"), db::Error); }

TEST(SqlText, MacrosTakeTheirSetTextOrTheirDefault) {
  // A macro is written as two at signs, its name, a percent sign, the default text and a closing
  // at sign. The default is taken literally, so the one of ORDER begins with a space.
  const std::string text = "select * from t where 1=1 @@Filter%@ @@ORDER% order by id@";
  const auto macros = FindMacros(text);
  ASSERT_EQ(macros.size(), 2u);
  EXPECT_EQ(macros[0].name, "Filter");
  EXPECT_EQ(macros[0].defaultText, "");
  EXPECT_EQ(macros[1].defaultText, " order by id");

  // A null answer means the macro is not set and its default is used. The spaces around the macros
  // stay, which is why three stand in a row here.
  EXPECT_EQ(ExpandMacros(text, [](std::string_view) -> const std::string* { return nullptr; }),
            "select * from t where 1=1   order by id");
  const std::string filter = " and a = :a";
  EXPECT_EQ(
      ExpandMacros(text, [&](std::string_view n) -> const std::string* { return n == "Filter" ? &filter : nullptr; }),
      "select * from t where 1=1  and a = :a  order by id");
  // The name is followed by neither a percent sign nor a closing at sign.
  EXPECT_THROW(FindMacros("select @@broken from t"), db::Error);
}

TEST(SqlText, UpdateKeepsOnlyTheAssignmentsAsked) {
  const std::string sql = "update T set A = :A, B = :B, C = coalesce(:C, 0), D = ?D where IDKEY = :OLD_IDKEY";
  auto keepB = [](std::string_view p) { return p == "B"; };
  // Only an assignment of a bare parameter can be dropped, in either the colon or the question
  // mark form. C stays although keepB refuses it, because its value is an expression, and the
  // where clause is never put to the test.
  EXPECT_EQ(KeepAssignments(sql, keepB), "update T set B = :B, C = coalesce(:C, 0) where IDKEY = :OLD_IDKEY");
  // With no assignment left the result is empty, not an update without a set list; an insert
  // passes unchanged.
  EXPECT_EQ(KeepAssignments("update T set A = :A where IDKEY = :OLD_IDKEY", keepB), "");
  EXPECT_EQ(KeepAssignments("insert into T (A) values (:A)", keepB), "insert into T (A) values (:A)");
}
