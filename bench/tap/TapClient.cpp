/*
 * Plays a device on the server's WebSocket and times how long its actions take to be answered.
 * Join and Send read messages and pass the batches to Screen::Apply; the callers then search the
 * updated Screen for ids and for signs that a step is over. Join, SignIn, OpenTable and TapMenuRow
 * have to run in that order, since each works on the form the one before it brought up. Screen
 * keeps its nodes in a flat map by id, and the tree exists only as lists of child ids.
 */
#include "TapClient.h"

#include <stdexcept>

#include <boost/beast/http.hpp>

namespace tap {

namespace http = beast::http;
using Clock = std::chrono::steady_clock;

// ---- the screen ----------------------------------------------------------------

void Screen::Apply(const nlohmann::json& message) {
  if (message.value("t", "") != "batch") return;
  for (const auto& op : message.at("ops")) {
    const std::string name = op.value("op", "");
    if (name == "reset") {
      nodes_.clear();
      stack_.clear();
    } else if (name == "create") {
      Create(op.at("node"), op.at("parent").is_string() ? op.at("parent").get<std::string>() : std::string());
    } else if (name == "update") {
      auto it = nodes_.find(op.value("id", ""));
      if (it != nodes_.end()) Update(it->second, op.at("props"));
    } else if (name == "remove") {
      Remove(op.value("id", ""));
    } else if (name == "stack") {
      // The message carries the whole stack, so the old one is replaced. The last id is the form
      // on top.
      stack_.clear();
      for (const auto& f : op.at("forms")) stack_.push_back(f.value("id", ""));
    } else if (name == "msg") {
      messages_.push_back(op.value("text", ""));
    }
  }
}

void Screen::Create(const nlohmann::json& node, const std::string& parent) {
  const std::string id = node.value("id", "");
  // A node sent again under a known id replaces its old subtree, so no stale property survives.
  // Remove leaves the id in the parent's child list, so the new node keeps its old place there.
  Remove(id);
  Node& n = nodes_[id];
  n.kind = node.value("kind", "");
  n.parent = parent;
  Update(n, node.at("props"));
  for (const auto& child : node.at("children")) {
    // The id is listed before the recursion, so the child's own check of its parent finds it and
    // does not append it twice. The reference n stays valid while the map grows, because
    // unordered_map does not move its elements.
    n.children.push_back(child.value("id", ""));
    Create(child, id);
  }
  if (!parent.empty()) {
    auto p = nodes_.find(parent);
    if (p != nodes_.end() &&
        std::find(p->second.children.begin(), p->second.children.end(), id) == p->second.children.end())
      p->second.children.push_back(id);
  }
}

void Screen::Remove(const std::string& id) {
  auto it = nodes_.find(id);
  if (it == nodes_.end()) return;
  // Erasing the node destroys its child list, so the ids are copied first.
  const std::vector<std::string> children = it->second.children;
  nodes_.erase(it);
  for (const auto& c : children) Remove(c);
}

// Properties are merged; a grid's row patch changes only the rows it names.
void Screen::Update(Node& node, const nlohmann::json& props) {
  for (auto it = props.begin(); it != props.end(); ++it) {
    if (it.key() != "patch") node.props[it.key()] = it.value();
  }
  auto patch = props.find("patch");
  if (patch == props.end()) return;
  // A missing key comes back as null here and is made an empty array below. Adding "groups" does
  // not invalidate the reference to "rows", since json keeps object members in a std::map.
  auto& rows = node.props["rows"];
  auto& groups = node.props["groups"];
  if (!rows.is_array()) rows = nlohmann::json::array();
  if (!groups.is_array()) groups = nlohmann::json::array();
  // The row count is settled before any row is written. With one row present, a count of 3 and the
  // entry [2, cells, "A"], two empty rows are added, row 2 gets the cells, and groups is padded
  // with "" up to index 2. A patch without a count empties the grid.
  const std::size_t count = patch->value("count", std::size_t{0});
  while (rows.size() > count) rows.erase(rows.size() - 1);
  while (rows.size() < count) rows.push_back(nlohmann::json::array());
  for (const auto& r : patch->at("rows")) {
    const std::size_t at = r.at(0).get<std::size_t>();
    if (at < rows.size()) rows[at] = r.at(1);
    if (r.size() > 2) {
      while (groups.size() <= at) groups.push_back("");
      groups[at] = r.at(2);
    }
  }
}

std::string Screen::TopForm() const {
  if (stack_.empty()) return {};
  const Node* form = Get(stack_.back());
  return form ? form->props.value("name", "") : std::string();
}

const Screen::Node* Screen::Get(const std::string& id) const {
  auto it = nodes_.find(id);
  return it == nodes_.end() ? nullptr : &it->second;
}

template <class F>
std::string Screen::Search(const std::string& from, F match) const {
  const Node* n = Get(from);
  if (!n) return {};
  if (match(*n)) return from;
  // Depth first, in child order, so the first match in the tree wins. A listed id whose node is
  // gone yields "" and is passed over.
  for (const auto& c : n->children) {
    std::string found = Search(c, match);
    if (!found.empty()) return found;
  }
  return {};
}

std::string Screen::Find(const std::string& name) const {
  if (stack_.empty()) return {};
  return Search(stack_.back(), [&](const Node& n) { return n.props.value("name", "") == name; });
}

std::string Screen::FindButton(const std::string& caption) const {
  if (stack_.empty()) return {};
  return Search(stack_.back(),
                [&](const Node& n) { return n.kind == "button" && n.props.value("caption", "") == caption; });
}

int Screen::RowCount(const std::string& id) const {
  const Node* n = Get(id);
  if (!n) return 0;
  auto rows = n->props.find("rows");
  return rows != n->props.end() && rows->is_array() ? static_cast<int>(rows->size()) : 0;
}

std::string Screen::Cell(const std::string& id, int row, int column) const {
  const Node* n = Get(id);
  // A row that passes this check also proves that "rows" exists and is an array, so the at() calls
  // on the next line cannot throw.
  if (!n || row < 0 || row >= RowCount(id)) return {};
  const auto& cells = n->props.at("rows").at(row);
  return column < static_cast<int>(cells.size()) && cells.at(column).is_string() ? cells.at(column).get<std::string>()
                                                                                 : std::string();
}

// ---- the device ----------------------------------------------------------------

asio::awaitable<nlohmann::json> Device::Read() {
  beast::flat_buffer buf;
  co_await ws_.async_read(buf, asio::use_awaitable);
  co_return nlohmann::json::parse(beast::buffers_to_string(buf.data()));
}

asio::awaitable<void> Device::Join(tcp::endpoint server) {
  co_await beast::get_lowest_layer(ws_).async_connect(server, asio::use_awaitable);
  // The decorator edits the upgrade request, so it has to be set before the handshake.
  ws_.set_option(beast::websocket::stream_base::decorator([](beast::websocket::request_type& r) {
    r.set(http::field::user_agent, "Mozilla/5.0 (Linux; Android 13; Mobile) bench_tap");
  }));
  // The session starts with the WebSocket, as a page's runtime joins.
  co_await ws_.async_handshake("localhost", "/ws?session=&tab=", asio::use_awaitable);
  // Raises the limit for one incoming message to 64 MiB (64 << 20 bytes); a longer one makes the
  // read fail.
  ws_.read_message_max(64 << 20);
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (screen.Find("mPassword").empty()) {
    if (Clock::now() > deadline) throw std::runtime_error("no sign-in form");
    screen.Apply(co_await Read());
  }
  // Braced temporaries in a co_await trip GCC 12: messages are built first.
  const nlohmann::json size = {{"t", "resize"}, {"w", 390}, {"h", 844}};
  co_await Send(size, [] { return true; });
}

asio::awaitable<double> Device::Send(const nlohmann::json& message, std::function<bool()> done) {
  // The write only refers to these bytes, so the text must live in the coroutine until the write
  // has finished.
  const std::string text = message.dump();
  const auto start = Clock::now();
  co_await ws_.async_write(asio::buffer(text), asio::use_awaitable);
  const auto deadline = start + std::chrono::seconds(60);
  for (;;) {
    nlohmann::json answer = co_await Read();
    const std::string t = answer.value("t", "");
    if (t == "refused" || t == "ended" || t == "invalid") throw std::runtime_error("server: " + answer.dump());
    if (t != "batch") continue;
    screen.Apply(answer);
    // Tested after Apply, so the condition sees the new screen, and before the deadline, so a late
    // batch that fulfils it still counts.
    if (done()) break;
    if (Clock::now() > deadline) throw std::runtime_error("no answer to " + text);
  }
  co_return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

asio::awaitable<double> Device::Click(const std::string& id, std::function<bool()> done) {
  // Find and FindButton report a missing control as "", which ends here instead of going to the
  // server as an id.
  if (id.empty()) throw std::runtime_error("no such control on " + screen.TopForm());
  const nlohmann::json click = {{"t", "ev"}, {"id", id}, {"ev", "click"}};
  co_return co_await Send(click, std::move(done));
}

asio::awaitable<void> Device::SignIn(const std::string& password) {
  const std::string field = screen.Find("mPassword");
  const nlohmann::json typed = {{"t", "ev"}, {"id", field}, {"ev", "change"}, {"value", password}};
  const nlohmann::json enter = {{"t", "ev"}, {"id", field}, {"ev", "keyup"}, {"key", 13}, {"value", password}};
  // The value is sent and answered before the key follows. Any batch will do as the answer.
  co_await Send(typed, [] { return true; });
  // Waits for the button as well as the form, because OpenTable looks the button up straight away.
  co_await Send(enter, [this] { return screen.TopForm() == "MainmForm" && !screen.Find("UnimBitBtn1").empty(); });
}

asio::awaitable<void> Device::OpenTable(const std::string& caption) {
  co_await Click(screen.Find("UnimBitBtn1"), [this] { return screen.TopForm() == "mdlTables"; });
  co_await Click(screen.FindButton(caption), [this] { return screen.TopForm() == "mdlSale"; });
  // The starting count against which TapMenuRow compares its first tap.
  lines = screen.RowCount(screen.Find("bGrid"));
}

// Every event is answered by one batch; a row whose tap adds no line (an item
// on the stop list) gives -1.
asio::awaitable<double> Device::TapMenuRow(int row) {
  const std::string menu = screen.Find("mGrid");
  const std::string bill = screen.Find("bGrid");
  // Used only before Send: a batch may remove the node and leave this pointer dangling.
  const Screen::Node* grid = screen.Get(menu);
  if (!grid) throw std::runtime_error("no menu on " + screen.TopForm());
  const nlohmann::json tap = {
      {"t", "ev"}, {"id", menu}, {"ev", "rowclick"}, {"row", row}, {"version", grid->props.value("version", 0)}};
  const double ms = co_await Send(tap, [] { return true; });
  // Messages pile up and are not cleared, so one from an earlier step stops the run here too.
  if (!screen.Messages().empty()) throw std::runtime_error("message: " + screen.Messages().back());
  const int now = screen.RowCount(bill);
  // Going from 3 lines to 4 returns the time, staying at 3 returns -1. The new count is stored
  // either way as the base for the next tap.
  const bool added = now > lines;
  lines = now;
  co_return added ? ms : -1.0;
}

void Device::Close() {
  // With an error code to fill, close does not throw when the socket is already shut.
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().close(ignored);
}

}  // namespace tap
