/*
 * Checks macro expansion and parameter binding as plain text work, with no database. Each test
 * passes a literal statement and compares the complete result, spaces included.
 */
#include "FrontEndStatements.h"

#include <gtest/gtest.h>

namespace {

TEST(BindNamedParameters, ReplacesColonAndQuestionMarkNames) {
  // The colon in 'x:y' is quoted and the last ? has no name, so four marks in the text give only
  // two names.
  BoundStatement b = BindNamedParameters("select 1 from t where a = :Key and b=?idkey and c = 'x:y' and d = ?");
  EXPECT_EQ(b.sql, "select 1 from t where a = ? and b=? and c = 'x:y' and d = ?");
  EXPECT_EQ(b.params, (std::vector<std::string>{"Key", "idkey"}));
}

TEST(BindNamedParameters, LeavesTheBodyOfAnExecuteBlockAlone) {
  BoundStatement b = BindNamedParameters(
      "execute block (A int = :A, B varchar(5) = :B) returns (C int) as begin select x from t where y = :A into :C; suspend; end");
  EXPECT_EQ(b.sql, "execute block (A int = ?, B varchar(5) = ?) returns (C int) as begin select x from t where y = :A into :C; suspend; end");
  EXPECT_EQ(b.params, (std::vector<std::string>{"A", "B"}));
}

TEST(ExpandMacros, UsesTheSetTextOrTheDefault) {
  // A is set through a name in the other case, b falls back to its empty default, and C is set to
  // empty text, which wins over c=3.
  FrontEndStatement s{"x", "select * from t where 1=1 @@A%and a=1@ @@b%@ @@C%c=3@", {{"a", " and a=2"}, {"C", ""}}};
  EXPECT_EQ(ExpandMacros(s), "select * from t where 1=1  and a=2  ");
  s.macros.clear();
  EXPECT_EQ(ExpandMacros(s), "select * from t where 1=1 and a=1  c=3");
}

}  // namespace
