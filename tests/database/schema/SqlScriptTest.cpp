/*
 * Checks how SplitSqlScript cuts a script into single statements. A table of scripts covers the
 * texts: semicolons in strings, quoted names and comments must not split, SET TERM changes the
 * terminator, and isql commands and empty statements vanish. The table cases compare the texts
 * only, through a helper that drops the line numbers; a separate test checks those. No database is
 * needed.
 */
#include "SqlScript.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Texts(std::string_view script) {
  std::vector<std::string> texts;
  for (const SqlStatement& s : SplitSqlScript(script)) texts.push_back(s.text);
  return texts;
}

struct SplitCase {
  const char* name;
  const char* script;
  std::vector<std::string> statements;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitSqlScriptTest : public testing::TestWithParam<SplitCase> {};

// In the SET TERM case, the semicolon after "x = 1" stays inside the procedure because ^ is the
// terminator there. The second SET TERM restores the semicolon, and neither command appears in the
// result. A comment before a statement is dropped, but one inside it is kept.
TEST_P(SplitSqlScriptTest, SplitsAtTheCurrentTerminatorOnly) {
  EXPECT_EQ(Texts(GetParam().script), GetParam().statements);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SplitSqlScriptTest,
    testing::Values(
        SplitCase{"TwoStatements",
                  "create table a (x int);\ncreate table b (y int);",
                  {"create table a (x int)", "create table b (y int)"}},
        SplitCase{"TerminatorInString", "insert into a values ('x;y');", {"insert into a values ('x;y')"}},
        SplitCase{
            "DoubledQuoteInString", "insert into a values ('it''s; ok');", {"insert into a values ('it''s; ok')"}},
        SplitCase{"TerminatorInQuotedName",
                  "select 1 as \"a;b\" from rdb$database;",
                  {"select 1 as \"a;b\" from rdb$database"}},
        SplitCase{"LineComment", "-- note; here\nselect 1 from rdb$database;", {"select 1 from rdb$database"}},
        SplitCase{"BlockComments",
                  "/* a; b */ select 1 /* c; d */ from rdb$database;",
                  {"select 1 /* c; d */ from rdb$database"}},
        SplitCase{"SetTermAroundProcedure",
                  "set term ^ ;\ncreate procedure p as begin x = 1; end^\nset term ; ^\nselect 1 from t;",
                  {"create procedure p as begin x = 1; end", "select 1 from t"}},
        SplitCase{"SetTermWithLongTerminator",
                  "SET TERM !! ;\nexecute block as begin end!!\nSET TERM ; !!",
                  {"execute block as begin end"}},
        SplitCase{"IsqlCommandsDropped",
                  "set names utf8;\nset sql dialect 3;\ncommit;\nselect 1 from t;",
                  {"select 1 from t"}},
        SplitCase{"LastStatementWithoutTerminator", "select 1 from t", {"select 1 from t"}},
        SplitCase{"EmptyStatementsDropped", "  ;\n;\n", {}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(SplitSqlScript, GivesTheLineWhereEachStatementStarts) {
  std::vector<SqlStatement> statements =
      SplitSqlScript("/* heading\n   comment */\ncreate table a (x int);\n\n  insert into a\n values (1);\n");
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(statements[0].line, 3);
  EXPECT_EQ(statements[1].line, 5);
}

}  // namespace
