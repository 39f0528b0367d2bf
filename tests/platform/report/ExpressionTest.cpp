/*
 * Parses report expressions and evaluates them against a context built from maps, so the language
 * is tested without a report around it. Expression::Parse gives an expression or throws
 * report::Error; Evaluate then asks the context for the fields, variables and functions it meets,
 * and the result is compared as text. Aggregates are not computed here, just collected from the
 * parsed expression.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/report/Error.h"
#include "platform/report/Expression.h"
#include "platform/report/Functions.h"

using report::Expression;
using report::Value;

namespace {

// Fields and variables from maps; calls go to the built-ins.
class MapContext : public report::EvalContext {
 public:
  std::map<std::string, Value> fields, variables;
  // Source and field are joined by a point to form the key, so Lines."TEXT" is found under
  // Lines.TEXT. A missing entry throws, so that a wrong name does not pass as an empty value.
  Value Field(const std::string& source, const std::string& name) override {
    auto it = fields.find(source + "." + name);
    if (it == fields.end()) throw report::Error("no field " + source + "." + name);
    return it->second;
  }
  Value Identifier(const std::string& name) override {
    auto it = variables.find(name);
    if (it == variables.end()) throw report::Error("unknown variable " + name);
    return it->second;
  }
  Value Call(const std::string& name, const std::vector<Value>& args) override {
    // An empty result means that no built-in has this name, which becomes an error here.
    if (auto v = report::CallBuiltin(name, args)) return *v;
    throw report::Error("unknown function " + name);
  }
  // Fills in the interface; none of the expressions evaluated here holds an aggregate.
  Value Aggregate(const report::ExprNode&) override { return Value(0); }
};

TEST(ExpressionTest, EvaluatesTheTemplateSubset) {
  MapContext ctx;
  ctx.fields["Lines.QUANTITY"] = Value::DecimalFromText("2.000");
  ctx.fields["Lines.SALEPRICE"] = Value::DecimalFromText("45.50");
  ctx.fields["Lines.TEXT"] = Value("Борщ");
  ctx.fields["Master_print.PRINTERNAME"] = Value("kitchen");
  ctx.variables["IDLANG"] = Value(2);
  ctx.variables["Язык_отчета"] = Value(1);
  // IIF evaluates just the branch it takes, so 1 / 0 is not reached. Angle brackets may enclose a
  // name and still serve as comparison signs, as in <IDLANG> <> 2. A product drops its trailing
  // zeros: 2.000 * 45.50 gives 91. The 24-digit number does not fit 64 bits and must still compare
  // correctly. 7 div -1 + 7 mod -1 is -7 + 0.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Lines.\"TEXT\"", "Борщ"},
      {"<Lines.\"QUANTITY\"> * <Lines.\"SALEPRICE\">", "91"},
      {"Lines.\"QUANTITY\" * Lines.\"SALEPRICE\" + 0.5", "91.5"},
      {"IIF(IDLANG = 2, 'Rendelés', 'Замовлення')", "Rendelés"},
      {"IIF(<IDLANG> <> 2, 1 / 0, 'lazy')", "lazy"},
      {"Язык_отчета + 1", "2"},
      {"'Стіл ' + IntToStr(7)", "Стіл 7"},
      {"FormatFloat('#,##0.00', Lines.\"SALEPRICE\")", "45.50"},
      {"not (1 > 2) and (3 >= 3) or False", "True"},
      {"7 div 2 + 7 mod 2", "4"},
      {"-(2 + 3) * 2", "-10"},
      {"'It''s'", "It's"},
      {"UpperCase(<Master_print.\"PRINTERNAME\">)", "KITCHEN"},
      {"(1 < 2) = True", "True"},
      {"123456789012345678901234 > 1", "True"},
      {"7 div -1 + 7 mod -1", "-7"},
  };
  for (const auto& c : cases) EXPECT_EQ(Expression::Parse(c.text).Evaluate(ctx).AsText(), c.expected) << c.text;
}

TEST(ExpressionTest, RejectsWhatIsNoExpression) {
  // SUM() and IIF(1, 2) are refused for their argument count while parsing, before a context is
  // there. In 1 2 a complete expression is followed by leftover text, which is an error too.
  for (const char* bad : {"", "1 +", "(1", "'open", "Lines.", "a $ b", "SUM()", "IIF(1, 2)", "1 2"})
    EXPECT_THROW(Expression::Parse(bad), report::Error) << bad;
}

TEST(ExpressionTest, AggregatesNameTheirBand) {
  auto e = Expression::Parse("SUM(<Lines.\"SALEAMOUNT\">, MasterData1) + COUNT(MasterData1) + SUM(1)");
  // The nodes come in the order of the text. A band's name goes into field and not into args, so
  // COUNT(MasterData1) has no arguments left, while SUM(1) names no band and leaves field empty.
  std::vector<const report::ExprNode*> found;
  e.CollectAggregates(found);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0]->name, "SUM");
  EXPECT_EQ(found[0]->field, "MasterData1");
  EXPECT_EQ(found[1]->name, "COUNT");
  EXPECT_TRUE(found[1]->args.empty());
  EXPECT_EQ(found[2]->field, "");
}

}  // namespace
