#include "platform/report/Expression.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "platform/report/Error.h"

namespace report {
namespace {

std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool identStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (static_cast<unsigned char>(c) & 0x80);
}
bool identPart(char c) { return identStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '#'; }

struct Token {
  enum Kind { End, Number, String, Quoted, Ident, Op } kind = End;
  std::string text;
  std::size_t pos = 0;
};

class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) { advance(); }
  const Token& peek() const { return tok_; }
  Token take() {
    Token t = tok_;
    advance();
    return t;
  }
  [[noreturn]] void fail(const std::string& what) const {
    throw Error(what + " at " + std::to_string(tok_.pos + 1) + " in '" + std::string(s_) + "'");
  }

 private:
  void advance() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    tok_ = Token{};
    tok_.pos = i_;
    if (i_ >= s_.size()) return;
    char c = s_[i_];
    if (std::isdigit(static_cast<unsigned char>(c))) return number();
    if (c == '\'') return quoted('\'', Token::String);
    if (c == '"') return quoted('"', Token::Quoted);
    if (identStart(c)) {
      std::size_t b = i_;
      while (i_ < s_.size() && identPart(s_[i_])) ++i_;
      tok_.kind = Token::Ident;
      tok_.text = std::string(s_.substr(b, i_ - b));
      return;
    }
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
  void number() {
    std::size_t b = i_;
    while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    if (i_ + 1 < s_.size() && s_[i_] == '.' && std::isdigit(static_cast<unsigned char>(s_[i_ + 1]))) {
      ++i_;
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    tok_.kind = Token::Number;
    tok_.text = std::string(s_.substr(b, i_ - b));
  }
  void quoted(char q, Token::Kind kind) {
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

NodePtr makeNode(ExprNode::Type type, std::string name = {}) {
  auto n = std::make_unique<ExprNode>();
  n->type = type;
  n->name = std::move(name);
  return n;
}

bool isAggregate(const std::string& upperName) {
  return upperName == "SUM" || upperName == "COUNT" || upperName == "MIN" || upperName == "MAX" ||
         upperName == "AVG";
}

class Parser {
 public:
  explicit Parser(std::string_view s) : lex_(s) {}

  NodePtr parseAll() {
    auto n = orExpr();
    if (lex_.peek().kind != Token::End) lex_.fail("unexpected '" + lex_.peek().text + "'");
    return n;
  }

 private:
  bool opIs(const char* op) const { return lex_.peek().kind == Token::Op && lex_.peek().text == op; }
  bool keywordIs(const char* kw) const {
    return lex_.peek().kind == Token::Ident && upper(lex_.peek().text) == kw;
  }
  void expectOp(const char* op) {
    if (!opIs(op)) lex_.fail(std::string("expected '") + op + "'");
    lex_.take();
  }
  NodePtr binary(std::string op, NodePtr l, NodePtr r) {
    auto n = makeNode(ExprNode::Type::Binary, std::move(op));
    n->args.push_back(std::move(l));
    n->args.push_back(std::move(r));
    return n;
  }

  NodePtr orExpr() {
    auto l = andExpr();
    while (keywordIs("OR") || keywordIs("XOR")) {
      std::string op = upper(lex_.take().text);
      l = binary(op, std::move(l), andExpr());
    }
    return l;
  }
  NodePtr andExpr() {
    auto l = notExpr();
    while (keywordIs("AND")) {
      lex_.take();
      l = binary("AND", std::move(l), notExpr());
    }
    return l;
  }
  NodePtr notExpr() {
    if (keywordIs("NOT")) {
      lex_.take();
      auto n = makeNode(ExprNode::Type::Unary, "NOT");
      n->args.push_back(notExpr());
      return n;
    }
    return comparison();
  }
  NodePtr comparison() {
    auto l = additive();
    for (const char* op : {"=", "<>", "<=", ">=", "<", ">"}) {
      if (opIs(op)) {
        lex_.take();
        return binary(op, std::move(l), additive());
      }
    }
    return l;
  }
  NodePtr additive() {
    auto l = multiplicative();
    while (opIs("+") || opIs("-")) {
      std::string op = lex_.take().text;
      l = binary(op, std::move(l), multiplicative());
    }
    return l;
  }
  NodePtr multiplicative() {
    auto l = unary();
    while (opIs("*") || opIs("/") || keywordIs("DIV") || keywordIs("MOD")) {
      std::string op = upper(lex_.take().text);
      l = binary(op, std::move(l), unary());
    }
    return l;
  }
  NodePtr unary() {
    if (opIs("-")) {
      lex_.take();
      auto n = makeNode(ExprNode::Type::Unary, "-");
      n->args.push_back(unary());
      return n;
    }
    if (opIs("+")) lex_.take();
    return primary();
  }
  NodePtr primary() {
    const Token& t = lex_.peek();
    if (t.kind == Token::Number) {
      auto n = makeNode(ExprNode::Type::Literal);
      std::string digits = lex_.take().text;
      auto exact = Value::parseNumber(digits);
      if (!exact) n->literal = Value(std::strtod(digits.c_str(), nullptr));  // more digits than an exact value holds
      else if (exact->Scale() == 0 && exact->Units() <= INT64_MAX) n->literal = Value(static_cast<long long>(exact->Units()));
      else n->literal = Value(*exact);
      return n;
    }
    if (t.kind == Token::String || t.kind == Token::Quoted) {
      auto n = makeNode(ExprNode::Type::Literal);
      n->literal = Value(lex_.take().text);
      return n;
    }
    if (opIs("(")) {
      lex_.take();
      auto n = orExpr();
      expectOp(")");
      return n;
    }
    if (opIs("<")) {  // <Source."FIELD"> or <Variable> where an operand is expected
      lex_.take();
      auto n = reference();
      expectOp(">");
      return n;
    }
    if (t.kind == Token::Ident) return reference();
    lex_.fail(t.kind == Token::End ? "expression ends too early" : "unexpected '" + t.text + "'");
  }
  NodePtr reference() {
    if (lex_.peek().kind != Token::Ident) lex_.fail("expected a name");
    std::string name = lex_.take().text;
    if (opIs(".")) {
      lex_.take();
      const Token& f = lex_.peek();
      if (f.kind != Token::Quoted && f.kind != Token::Ident) lex_.fail("expected a field name");
      auto n = makeNode(ExprNode::Type::Field, name);
      n->field = lex_.take().text;
      return n;
    }
    if (opIs("(")) return call(std::move(name));
    std::string up = upper(name);
    if (up == "TRUE" || up == "FALSE" || up == "NULL") {
      auto n = makeNode(ExprNode::Type::Literal);
      if (up != "NULL") n->literal = Value(up == "TRUE");
      return n;
    }
    return makeNode(ExprNode::Type::Identifier, name);
  }
  NodePtr call(std::string name) {
    lex_.take();
    std::vector<NodePtr> args;
    if (!opIs(")")) {
      argument(args);
      while (opIs(",") || opIs(";")) {
        lex_.take();
        argument(args);
      }
    }
    expectOp(")");
    std::string up = upper(name);
    if (up == "IIF") {
      if (args.size() != 3) lex_.fail("IIF needs three arguments");
      auto n = makeNode(ExprNode::Type::IIf, up);
      n->args = std::move(args);
      return n;
    }
    if (isAggregate(up)) return aggregate(up, std::move(args));
    auto n = makeNode(ExprNode::Type::Call, name);
    n->args = std::move(args);
    return n;
  }
  // An argument, or a bracketed list of them (Format('%s %s', [a, b])),
  // whose values follow the others.
  void argument(std::vector<NodePtr>& args) {
    if (!opIs("[")) {
      args.push_back(orExpr());
      return;
    }
    lex_.take();
    if (!opIs("]")) {
      args.push_back(orExpr());
      while (opIs(",")) {
        lex_.take();
        args.push_back(orExpr());
      }
    }
    expectOp("]");
  }

  // SUM(expr[, Band[, flags]]), COUNT(Band[, flags]).
  NodePtr aggregate(const std::string& up, std::vector<NodePtr> args) {
    auto n = makeNode(ExprNode::Type::Aggregate, up);
    std::size_t bandArg = up == "COUNT" ? 0 : 1;
    if (up != "COUNT") {
      if (args.empty()) lex_.fail(up + " needs an expression");
      n->args.push_back(std::move(args[0]));
    }
    if (args.size() > bandArg) {
      if (args[bandArg]->type != ExprNode::Type::Identifier) lex_.fail(up + " needs a band name");
      n->field = args[bandArg]->name;
    }
    return n;
  }

  Lexer lex_;
};

void collect(const ExprNode& n, std::vector<const ExprNode*>& out) {
  if (n.type == ExprNode::Type::Aggregate) out.push_back(&n);
  for (const auto& a : n.args) collect(*a, out);
}

Value evalBinary(const ExprNode& n, EvalContext& ctx) {
  const std::string& op = n.name;
  Value l = evaluateNode(*n.args[0], ctx);
  if (op == "AND" && !l.asBool()) return Value(false);
  if (op == "OR" && l.asBool()) return Value(true);
  Value r = evaluateNode(*n.args[1], ctx);
  if (op == "+") return add(l, r);
  if (op == "-") return subtract(l, r);
  if (op == "*") return multiply(l, r);
  if (op == "/") return divide(l, r);
  if (op == "DIV" || op == "MOD") {
    auto a = l.asInteger(), b = r.asInteger();
    if (b == 0) throw Error("division by zero");
    if (b == -1) return Value(static_cast<long long>(op == "DIV" ? 0 - static_cast<unsigned long long>(a) : 0));
    return Value(static_cast<long long>(op == "DIV" ? a / b : a % b));
  }
  if (op == "AND" || op == "OR") return Value(r.asBool());
  if (op == "XOR") return Value(l.asBool() != r.asBool());
  int c = compare(l, r);
  if (op == "=") return Value(c == 0);
  if (op == "<>") return Value(c != 0);
  if (op == "<") return Value(c < 0);
  if (op == ">") return Value(c > 0);
  if (op == "<=") return Value(c <= 0);
  return Value(c >= 0);
}

}  // namespace

Expression Expression::parse(std::string_view text) {
  Expression e;
  e.root_ = Parser(text).parseAll();
  return e;
}

Value Expression::evaluate(EvalContext& context) const { return evaluateNode(*root_, context); }

void Expression::collectAggregates(std::vector<const ExprNode*>& out) const { collect(*root_, out); }

Value evaluateNode(const ExprNode& n, EvalContext& ctx) {
  switch (n.type) {
    case ExprNode::Type::Literal:
      return n.literal;
    case ExprNode::Type::Field:
      return ctx.field(n.name, n.field);
    case ExprNode::Type::Identifier:
      return ctx.identifier(n.name);
    case ExprNode::Type::Aggregate:
      return ctx.aggregate(n);
    case ExprNode::Type::IIf:
      return evaluateNode(*n.args[evaluateNode(*n.args[0], ctx).asBool() ? 1 : 2], ctx);
    case ExprNode::Type::Unary: {
      Value v = evaluateNode(*n.args[0], ctx);
      return n.name == "NOT" ? Value(!v.asBool()) : negate(v);
    }
    case ExprNode::Type::Binary:
      try {
        return evalBinary(n, ctx);
      } catch (const std::domain_error& e) {
        throw Error(e.what());
      }
    case ExprNode::Type::Call: {
      std::vector<Value> args;
      args.reserve(n.args.size());
      for (const auto& a : n.args) args.push_back(evaluateNode(*a, ctx));
      return ctx.call(n.name, args);
    }
  }
  return {};
}

}  // namespace report
