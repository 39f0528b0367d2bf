/*
 * Parses a template expression into a tree of ExprNode and evaluates it against an EvalContext.
 * Lexer hands out one token at a time, and Parser descends from OrExpr to Primary, one method for
 * each level of precedence, so the tree's shape already holds the grouping. EvaluateNode then
 * walks the tree, asking the context for fields, identifiers, aggregates and function calls, and
 * doing operators itself through EvalBinary. The tree keeps copies of names and literals, so it
 * can be evaluated many times after the source text is gone.
 */
#include "platform/report/Expression.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "platform/report/Error.h"

namespace report {
namespace {

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Bytes from 0x80 up count as letters, so UTF-8 names in any script work unquoted.
bool IdentStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (static_cast<unsigned char>(c) & 0x80);
}
bool IdentPart(char c) { return IdentStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '#'; }

// String is text in single quotes and Quoted in double quotes. They stay apart because only Quoted
// may name a field after a dot.
struct Token {
  enum Kind { End, Number, String, Quoted, Ident, Op } kind = End;
  std::string text;
  std::size_t pos = 0;
};

// Keeps exactly one token of lookahead: tok_ is the next unread token and i_ stands just behind
// it. The constructor reads the first token, so even creating a Lexer can throw.
class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) { Advance(); }
  const Token& Peek() const { return tok_; }
  // Returns a copy, since Advance overwrites tok_.
  Token Take() {
    Token t = tok_;
    Advance();
    return t;
  }
  // Reports the 1-based position of the pending token, not of the last one taken.
  [[noreturn]] void Fail(const std::string& what) const {
    throw Error(what + " at " + std::to_string(tok_.pos + 1) + " in '" + std::string(s_) + "'");
  }

 private:
  void Advance() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    // The fresh token has kind End, which is what remains when the text is used up; further calls
    // give End again.
    tok_ = Token{};
    tok_.pos = i_;
    if (i_ >= s_.size()) return;
    char c = s_[i_];
    if (std::isdigit(static_cast<unsigned char>(c))) return Number();
    if (c == '\'') return Quoted('\'', Token::String);
    if (c == '"') return Quoted('"', Token::Quoted);
    if (IdentStart(c)) {
      std::size_t b = i_;
      while (i_ < s_.size() && IdentPart(s_[i_])) ++i_;
      tok_.kind = Token::Ident;
      tok_.text = std::string(s_.substr(b, i_ - b));
      return;
    }
    // Tried before single characters, otherwise "<=" would come out as "<" and "=".
    static const char* twoChar[] = {"<>", "<=", ">="};
    for (auto op : twoChar) {
      if (s_.substr(i_, 2) == op) {
        tok_ = Token{Token::Op, op, i_};
        i_ += 2;
        return;
      }
    }
    if (std::string_view("+-*/=<>(),.;[]").find(c) == std::string_view::npos)
      throw Error(std::string("unexpected character '") + c + "' in '" + std::string(s_) + "'");
    tok_ = Token{Token::Op, std::string(1, c), i_};
    ++i_;
  }
  void Number() {
    std::size_t b = i_;
    while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    // The point belongs to the number only when a digit follows: "1.5" is one token, while "1." is
    // the number 1 and the operator ".". Signs are left to the parser.
    if (i_ + 1 < s_.size() && s_[i_] == '.' && std::isdigit(static_cast<unsigned char>(s_[i_ + 1]))) {
      ++i_;
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    tok_.kind = Token::Number;
    tok_.text = std::string(s_.substr(b, i_ - b));
  }
  // A doubled quote stands for one quote inside the text, so 'it''s' yields it's. The stored text
  // has no outer quotes.
  void Quoted(char q, Token::Kind kind) {
    std::string out;
    ++i_;
    for (;;) {
      if (i_ >= s_.size()) throw Error("unterminated text in '" + std::string(s_) + "'");
      if (s_[i_] == q) {
        if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
          out += q;
          i_ += 2;
          continue;
        }
        ++i_;
        break;
      }
      out += s_[i_++];
    }
    tok_.kind = kind;
    tok_.text = std::move(out);
  }

  std::string_view s_;
  std::size_t i_ = 0;
  Token tok_;
};

using NodePtr = std::unique_ptr<ExprNode>;

NodePtr MakeNode(ExprNode::Type type, std::string name = {}) {
  auto n = std::make_unique<ExprNode>();
  n->type = type;
  n->name = std::move(name);
  return n;
}

bool IsAggregate(const std::string& upperName) {
  return upperName == "SUM" || upperName == "COUNT" || upperName == "MIN" || upperName == "MAX" || upperName == "AVG";
}

// Each level parses its operands with the next tighter level and loops while its own operators
// follow, which makes them left-associative: 10 - 3 - 2 becomes (10 - 3) - 2 = 5. A new operator
// belongs in the method of its precedence and in EvalBinary, which must know the same spelling.
class Parser {
 public:
  explicit Parser(std::string_view s) : lex_(s) {}

  NodePtr ParseAll() {
    auto n = OrExpr();
    // Left-over tokens are an error; without this check "1 2" would quietly evaluate to 1.
    if (lex_.Peek().kind != Token::End) lex_.Fail("unexpected '" + lex_.Peek().text + "'");
    return n;
  }

 private:
  bool OpIs(const char* op) const { return lex_.Peek().kind == Token::Op && lex_.Peek().text == op; }
  bool KeywordIs(const char* kw) const { return lex_.Peek().kind == Token::Ident && Upper(lex_.Peek().text) == kw; }
  void ExpectOp(const char* op) {
    if (!OpIs(op)) lex_.Fail(std::string("expected '") + op + "'");
    lex_.Take();
  }
  NodePtr Binary(std::string op, NodePtr l, NodePtr r) {
    auto n = MakeNode(ExprNode::Type::Binary, std::move(op));
    n->args.push_back(std::move(l));
    n->args.push_back(std::move(r));
    return n;
  }

  NodePtr OrExpr() {
    auto l = AndExpr();
    while (KeywordIs("OR") || KeywordIs("XOR")) {
      std::string op = Upper(lex_.Take().text);
      l = Binary(op, std::move(l), AndExpr());
    }
    return l;
  }
  NodePtr AndExpr() {
    auto l = NotExpr();
    while (KeywordIs("AND")) {
      lex_.Take();
      l = Binary("AND", std::move(l), NotExpr());
    }
    return l;
  }
  // NOT binds looser than a comparison, so NOT a = b means NOT (a = b). The call to itself allows
  // NOT NOT a.
  NodePtr NotExpr() {
    if (KeywordIs("NOT")) {
      lex_.Take();
      auto n = MakeNode(ExprNode::Type::Unary, "NOT");
      n->args.push_back(NotExpr());
      return n;
    }
    return Comparison();
  }
  // Takes at most one comparison and does not loop, so a < b < c ends in an error at the second
  // "<".
  NodePtr Comparison() {
    auto l = Additive();
    for (const char* op : {"=", "<>", "<=", ">=", "<", ">"}) {
      if (OpIs(op)) {
        lex_.Take();
        return Binary(op, std::move(l), Additive());
      }
    }
    return l;
  }
  NodePtr Additive() {
    auto l = Multiplicative();
    while (OpIs("+") || OpIs("-")) {
      std::string op = lex_.Take().text;
      l = Binary(op, std::move(l), Multiplicative());
    }
    return l;
  }
  NodePtr Multiplicative() {
    auto l = Unary();
    while (OpIs("*") || OpIs("/") || KeywordIs("DIV") || KeywordIs("MOD")) {
      std::string op = Upper(lex_.Take().text);
      l = Binary(op, std::move(l), Unary());
    }
    return l;
  }
  // A sign binds tighter than "*": -a * b is (-a) * b, and 2 * -3 needs no parentheses.
  NodePtr Unary() {
    if (OpIs("-")) {
      lex_.Take();
      auto n = MakeNode(ExprNode::Type::Unary, "-");
      n->args.push_back(Unary());
      return n;
    }
    if (OpIs("+")) lex_.Take();
    return Primary();
  }
  NodePtr Primary() {
    // This refers to the lexer's live token, which changes with every Take; each branch below is
    // done with t before it takes anything.
    const Token& t = lex_.Peek();
    if (t.kind == Token::Number) {
      auto n = MakeNode(ExprNode::Type::Literal);
      std::string digits = lex_.Take().text;
      // Whole numbers become integers and fractions such as 1.5 stay exact decimals; double is
      // only the fallback. The lexer passes no sign, so the upper bound alone decides whether the
      // units fit an integer.
      auto exact = Value::ParseNumber(digits);
      if (!exact)
        n->literal = Value(std::strtod(digits.c_str(), nullptr));  // more digits than an exact value holds
      else if (exact->Scale() == 0 && exact->Units() <= INT64_MAX)
        n->literal = Value(static_cast<long long>(exact->Units()));
      else
        n->literal = Value(*exact);
      return n;
    }
    if (t.kind == Token::String || t.kind == Token::Quoted) {
      auto n = MakeNode(ExprNode::Type::Literal);
      n->literal = Value(lex_.Take().text);
      return n;
    }
    if (OpIs("(")) {
      lex_.Take();
      auto n = OrExpr();
      ExpectOp(")");
      return n;
    }
    if (OpIs("<")) {  // <Source."FIELD"> or <Variable> where an operand is expected
      lex_.Take();
      auto n = Reference();
      ExpectOp(">");
      return n;
    }
    if (t.kind == Token::Ident) return Reference();
    lex_.Fail(t.kind == Token::End ? "expression ends too early" : "unexpected '" + t.text + "'");
  }
  // The token after the name decides: "." makes a field, "(" a call, anything else a constant or
  // an identifier. The name keeps its spelling; only the comparison with the constants ignores
  // case.
  NodePtr Reference() {
    if (lex_.Peek().kind != Token::Ident) lex_.Fail("expected a name");
    std::string name = lex_.Take().text;
    if (OpIs(".")) {
      lex_.Take();
      const Token& f = lex_.Peek();
      if (f.kind != Token::Quoted && f.kind != Token::Ident) lex_.Fail("expected a field name");
      auto n = MakeNode(ExprNode::Type::Field, name);
      n->field = lex_.Take().text;
      return n;
    }
    if (OpIs("(")) return Call(std::move(name));
    std::string up = Upper(name);
    if (up == "TRUE" || up == "FALSE" || up == "NULL") {
      auto n = MakeNode(ExprNode::Type::Literal);
      // NULL leaves the literal as the node was created.
      if (up != "NULL") n->literal = Value(up == "TRUE");
      return n;
    }
    return MakeNode(ExprNode::Type::Identifier, name);
  }
  NodePtr Call(std::string name) {
    lex_.Take();
    std::vector<NodePtr> args;
    if (!OpIs(")")) {
      Argument(args);
      while (OpIs(",") || OpIs(";")) {
        lex_.Take();
        Argument(args);
      }
    }
    ExpectOp(")");
    std::string up = Upper(name);
    if (up == "IIF") {
      if (args.size() != 3) lex_.Fail("IIF needs three arguments");
      auto n = MakeNode(ExprNode::Type::IIf, up);
      n->args = std::move(args);
      return n;
    }
    // Aggregates get their own node type so that CollectAggregates can find them and the context
    // computes them, instead of their arguments being evaluated as for a call.
    if (IsAggregate(up)) return Aggregate(up, std::move(args));
    auto n = MakeNode(ExprNode::Type::Call, name);
    n->args = std::move(args);
    return n;
  }
  // An argument, or a bracketed list of them (Format('%s %s', [a, b])),
  // whose values follow the others.
  void Argument(std::vector<NodePtr>& args) {
    if (!OpIs("[")) {
      args.push_back(OrExpr());
      return;
    }
    lex_.Take();
    if (!OpIs("]")) {
      args.push_back(OrExpr());
      while (OpIs(",")) {
        lex_.Take();
        args.push_back(OrExpr());
      }
    }
    ExpectOp("]");
  }

  // SUM(expr[, Band[, flags]]), COUNT(Band[, flags]).
  NodePtr Aggregate(const std::string& up, std::vector<NodePtr> args) {
    auto n = MakeNode(ExprNode::Type::Aggregate, up);
    // SUM(x, Band1) keeps x as the node's argument and Band1 as its field; COUNT(Band1) has no
    // argument, only the field. Without a band the field stays empty.
    std::size_t bandArg = up == "COUNT" ? 0 : 1;
    if (up != "COUNT") {
      if (args.empty()) lex_.Fail(up + " needs an expression");
      n->args.push_back(std::move(args[0]));
    }
    if (args.size() > bandArg) {
      // The band must be a bare name, because it is taken from the parsed node and never
      // evaluated.
      if (args[bandArg]->type != ExprNode::Type::Identifier) lex_.Fail(up + " needs a band name");
      n->field = args[bandArg]->name;
    }
    return n;
  }

  Lexer lex_;
};

// Lists an outer aggregate before those nested in its arguments. The pointers lead into the tree
// and are valid only as long as it lives.
void Collect(const ExprNode& n, std::vector<const ExprNode*>& out) {
  if (n.type == ExprNode::Type::Aggregate) out.push_back(&n);
  for (const auto& a : n.args) Collect(*a, out);
}

Value EvalBinary(const ExprNode& n, EvalContext& ctx) {
  const std::string& op = n.name;
  Value l = EvaluateNode(*n.args[0], ctx);
  // The right side is skipped when the left one decides, so n <> 0 AND t / n > 1 does not divide
  // when n is 0.
  if (op == "AND" && !l.AsBool()) return Value(false);
  if (op == "OR" && l.AsBool()) return Value(true);
  Value r = EvaluateNode(*n.args[1], ctx);
  if (op == "+") return Add(l, r);
  if (op == "-") return Subtract(l, r);
  if (op == "*") return Multiply(l, r);
  if (op == "/") return Divide(l, r);
  if (op == "DIV" || op == "MOD") {
    auto a = l.AsInteger(), b = r.AsInteger();
    if (b == 0) throw Error("division by zero");
    // Dividing the smallest integer by -1 would overflow, so the quotient is formed by unsigned
    // subtraction, which wraps: 7 DIV -1 gives -7. The remainder is 0.
    if (b == -1) return Value(static_cast<long long>(op == "DIV" ? 0 - static_cast<unsigned long long>(a) : 0));
    // Division truncates toward zero: -7 DIV 2 is -3 and -7 MOD 2 is -1.
    return Value(static_cast<long long>(op == "DIV" ? a / b : a % b));
  }
  if (op == "AND" || op == "OR") return Value(r.AsBool());
  if (op == "XOR") return Value(l.AsBool() != r.AsBool());
  int c = Compare(l, r);
  if (op == "=") return Value(c == 0);
  if (op == "<>") return Value(c != 0);
  if (op == "<") return Value(c < 0);
  if (op == ">") return Value(c > 0);
  if (op == "<=") return Value(c <= 0);
  // Only ">=" is left here; an operator added to the parser but not handled above would be taken
  // for it.
  return Value(c >= 0);
}

}  // namespace

Expression Expression::Parse(std::string_view text) {
  Expression e;
  e.root_ = Parser(text).ParseAll();
  return e;
}

Value Expression::Evaluate(EvalContext& context) const { return EvaluateNode(*root_, context); }

void Expression::CollectAggregates(std::vector<const ExprNode*>& out) const { Collect(*root_, out); }

Value EvaluateNode(const ExprNode& n, EvalContext& ctx) {
  switch (n.type) {
    case ExprNode::Type::Literal:
      return n.literal;
    case ExprNode::Type::Field:
      return ctx.Field(n.name, n.field);
    case ExprNode::Type::Identifier:
      return ctx.Identifier(n.name);
    case ExprNode::Type::Aggregate:
      return ctx.Aggregate(n);
    case ExprNode::Type::IIf:
      // Only the chosen branch is evaluated, so IIF(n = 0, 0, t / n) does not divide by zero.
      return EvaluateNode(*n.args[EvaluateNode(*n.args[0], ctx).AsBool() ? 1 : 2], ctx);
    case ExprNode::Type::Unary: {
      Value v = EvaluateNode(*n.args[0], ctx);
      return n.name == "NOT" ? Value(!v.AsBool()) : Negate(v);
    }
    case ExprNode::Type::Binary:
      // Callers need to catch only Error: a std::domain_error from the operators is converted
      // here, while an Error from a nested node passes unchanged, as it is no domain_error.
      try {
        return EvalBinary(n, ctx);
      } catch (const std::domain_error& e) {
        throw Error(e.what());
      }
    case ExprNode::Type::Call: {
      // Arguments are evaluated from left to right before the call, and the function name is
      // passed as the template spells it.
      std::vector<Value> args;
      args.reserve(n.args.size());
      for (const auto& a : n.args) args.push_back(EvaluateNode(*a, ctx));
      return ctx.Call(n.name, args);
    }
  }
  return {};
}

}  // namespace report
