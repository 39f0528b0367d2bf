#pragma once

#include <string>
#include <utility>
#include <vector>

// Every statement that the front end sends to the business database (and
// the one to the login database), written as its data module writes them:
// named parameters ":name" / "?name", macros "@@NAME%default@". A statement
// whose macro a screen sets to another text appears once more with that
// text, so that every form that reaches the server is checked.
struct FrontEndStatement {
  std::string name;  // the data set or routine, and which of its statements
  std::string sql;
  std::vector<std::pair<std::string, std::string>> macros = {};  // texts set by a screen
  bool loginDatabase = false;
};

const std::vector<FrontEndStatement>& FrontEndStatements();

// Replaces every macro by the text set for it in `statement.macros`, or by
// its default.
std::string ExpandMacros(const FrontEndStatement& statement);

// Turns ":name" and "?name" parameters into "?" (in an EXECUTE BLOCK only in
// its input list: ":name" in the body names the block's own variables) and
// returns the text with the parameter names in order.
struct BoundStatement {
  std::string sql;
  std::vector<std::string> params;
};
BoundStatement BindNamedParameters(const std::string& sql);

// The statement ready for the server: macros expanded, parameters bound.
BoundStatement Prepared(const FrontEndStatement& statement);

const FrontEndStatement& FindStatement(const std::string& name);
