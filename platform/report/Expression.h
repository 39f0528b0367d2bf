#pragma once
// The expressions inside a template's [...] brackets: data fields
// (Source."FIELD" or <Source."FIELD">), variables, function calls, the usual
// operators, IIF and the aggregates SUM/COUNT/MIN/MAX/AVG over a band.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/Value.h"

namespace report {

struct ExprNode {
  enum class Type { Literal, Field, Identifier, Call, Aggregate, Unary, Binary, IIf };
  Type type = Type::Literal;
  Value literal;
  std::string name;   // source, identifier, function, aggregate (upper case) or operator
  std::string field;  // field of a Field node; band of an Aggregate node
  std::vector<std::unique_ptr<ExprNode>> args;
};

// What an expression can reach while it is evaluated.
class EvalContext {
 public:
  virtual ~EvalContext() = default;
  virtual Value Field(const std::string& source, const std::string& field) = 0;
  virtual Value Identifier(const std::string& name) = 0;  // variable or call without brackets
  virtual Value Call(const std::string& name, const std::vector<Value>& args) = 0;
  virtual Value Aggregate(const ExprNode& node) = 0;
};

class Expression {
 public:
  // Throws report::Error with the position for text that is no expression.
  static Expression Parse(std::string_view text);

  Value Evaluate(EvalContext& context) const;
  const ExprNode& Root() const { return *root_; }
  // The aggregate calls in this expression, for whoever accumulates them.
  void CollectAggregates(std::vector<const ExprNode*>& out) const;

 private:
  std::shared_ptr<const ExprNode> root_;
};

// Evaluates one node (used for aggregate arguments row by row).
Value EvaluateNode(const ExprNode& node, EvalContext& context);

}  // namespace report
