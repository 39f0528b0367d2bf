/*
 * Runs one browser's session on a thread of its own. Other threads hand work in through Post();
 * the session thread takes it from the queue, runs it in RunTask() and flushes the resulting
 * changes to the browser. Forms, boxes and pending operations are touched without a lock and
 * belong to that thread, while the connection's sink, closer and number and the remote address are
 * guarded by sinkMutex_. A handler that must wait runs a nested loop in RunUntil(), so closed
 * forms are freed when the outermost task is done. RequestEnd() stops the loops, and End() then
 * tears everything down.
 */
#include "platform/webui/Session.h"

#include <algorithm>
#include <utility>

#include "platform/webui/Failure.h"

namespace webui {

namespace {

// One pointer per thread, so code deep inside a handler finds its session through Current()
// without being passed it.
thread_local Session* tCurrent = nullptr;

// Marks "this thread works for this session" for its lifetime.
class SessionScope {
 public:
  explicit SessionScope(Session* s) : previous_(tCurrent) { tCurrent = s; }
  ~SessionScope() { tCurrent = previous_; }

 private:
  Session* previous_;
};

// Puts a variable back to its value when the scope ends, exceptions included.
template <class T>
class Restore {
 public:
  explicit Restore(T& ref) : ref_(ref), saved_(ref) {}
  ~Restore() { ref_ = std::move(saved_); }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  T& ref_;
  T saved_;
};

// Steady time does not jump when the wall clock is set, so time-outs measured with it stay right.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Session::Session(std::string id, SessionClasses classes, ClientInfo client, std::string cookieHeader,
                 std::string browserKey)
    : id_(std::move(id)),
      classes_(std::move(classes)),
      client_(std::move(client)),
      browserKey_(std::move(browserKey)),
      remoteAddress_(client_.remoteAddress) {
  cookies_.Load(cookieHeader);
  Touch();
}

// The thread works on this object, so it has to be over before the members go.
Session::~Session() {
  RequestEnd(EndReason::Terminated);
  Join();
}

Session* Session::Current() { return tCurrent; }

// A session without a key matches nobody, not even a browser that also sends an empty one.
bool Session::StartedBy(const std::string& browserKey) const {
  return !browserKey_.empty() && browserKey == browserKey_;
}

void Session::Start() {
  thread_ = std::thread([this] { ThreadMain(); });
}

bool Session::Post(std::function<void()> task) {
  if (endReason_.load() != EndReason::None) return false;
  return queue_.Post(std::move(task));
}

// The first reason wins: after TimedOut, the Terminated from the destructor changes nothing. The
// wake-up lets a thread waiting on the queue see the reason.
void Session::RequestEnd(EndReason reason) {
  EndReason expected = EndReason::None;
  endReason_.compare_exchange_strong(expected, reason);
  queue_.Wake();
}

// A thread cannot join itself, so a call from the session's own thread returns at once.
void Session::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void Session::Touch() { lastContact_ = NowMs(); }

std::chrono::steady_clock::time_point Session::LastContact() const {
  return std::chrono::steady_clock::time_point(std::chrono::milliseconds(lastContact_.load()));
}

void Session::Connect(std::uint64_t connection, Sink sink, std::function<void()> closer) {
  Sink previousSink;
  std::function<void()> previous;
  {
    std::lock_guard lock(sinkMutex_);
    previousSink = std::exchange(sink_, std::move(sink));
    previous = std::exchange(closer_, std::move(closer));
    connection_ = connection;
    disconnectedAt_ = 0;
  }
  // A page only ever holds one connection, so the one replaced belongs to
  // another page (a stale socket or a copy of the tab): it stops rather
  // than reconnect and take the session back.
  if (previousSink) previousSink(nlohmann::json{{"t", "ended"}, {"text", classes_.terminateMessage}}.dump());
  // The old sink and closer are called outside the lock, so a Disconnect() that follows from
  // closing can take it. It carries the old number and is ignored.
  if (previous) previous();
  fullResend_ = true;
  Touch();
  // Flush works on the session's unlocked state, so it is posted to the session thread instead of
  // being called here.
  Post([this] { Flush(); });
}

void Session::Disconnect(std::uint64_t connection) {
  std::lock_guard lock(sinkMutex_);
  // A late goodbye from a replaced connection must not cut off its successor: once 8 has replaced
  // 7, Disconnect(7) does nothing.
  if (connection_ != connection) return;
  sink_ = nullptr;
  closer_ = nullptr;
  connection_ = 0;
  disconnectedAt_ = NowMs();
}

std::string Session::RemoteAddress() const {
  std::lock_guard lock(sinkMutex_);
  return remoteAddress_;
}

void Session::MovedTo(std::string address) {
  std::lock_guard lock(sinkMutex_);
  remoteAddress_ = std::move(address);
}

std::optional<std::chrono::steady_clock::time_point> Session::DisconnectedSince() const {
  std::lock_guard lock(sinkMutex_);
  // Zero stands for no open disconnect; Connect() sets it back.
  if (disconnectedAt_ == 0) return std::nullopt;
  return std::chrono::steady_clock::time_point(std::chrono::milliseconds(disconnectedAt_));
}

bool Session::IsCurrentConnection(std::uint64_t connection) const {
  std::lock_guard lock(sinkMutex_);
  return connection_ == connection && connection != 0;
}

bool Session::Connected() const {
  std::lock_guard lock(sinkMutex_);
  return static_cast<bool>(sink_);
}

// The sink runs under the lock, so a Connect() or Disconnect() on another thread waits until the
// text is handed over. Without a sink the text is dropped.
void Session::Send(const std::string& text) {
  std::lock_guard lock(sinkMutex_);
  if (sink_) sink_(text);
}

void Session::SendNow(const nlohmann::json& message) { Send(message.dump()); }

// --- the session thread -----------------------------------------------------

// The thread's entry: nothing may escape it (that would end the process and
// every session with it); what nothing else handled goes to the log.
void Session::ThreadMain() {
  // The scope spans End() as well, so OnDestroy handlers still find the session through Current().
  SessionScope scope(this);
  try {
    Begin();
    MainLoop();
  } catch (const SessionAbort&) {
  } catch (...) {
    LogFailure("session " + id_);
  }
  try {
    End();
  } catch (...) {
    LogFailure("session " + id_ + " end");
  }
  finished_ = true;
}

// OnCreate and the first form are separate tasks: if OnCreate throws an ordinary exception, its
// error is shown and the first form still opens.
void Session::Begin() {
  main_ = classes_.mainModule ? classes_.mainModule() : std::make_unique<MainModule>();
  main_->Attach(this);
  RunTask([this] {
    if (main_->OnCreate) main_->OnCreate(*main_);
  });
  RunTask([this] { ShowFirstForm(); });
}

void Session::MainLoop() {
  while (endReason_.load() == EndReason::None) {
    auto task = queue_.Wait();
    if (task) RunTask(*task);
  }
}

// Runs one task and turns its failure into a log entry and a message, so the session goes on.
// SessionAbort is the exception: it passes through every nested level up to ThreadMain().
void Session::RunTask(const std::function<void()>& task) {
  ++depth_;
  answerOwed_ = true;
  try {
    task();
  } catch (const SessionAbort&) {
    --depth_;
    throw;
  } catch (const std::exception& e) {
    LogFailure("session " + id_);
    bool told = false;
    try {
      // A true result means the handler has told the user, and no box is opened. If the handler
      // itself throws a std::exception, the box for the first error appears after all.
      told = main_ && main_->OnHandlerError && main_->OnHandlerError(*main_, e);
    } catch (const std::exception&) {}
    if (!told) ShowError(main_ && main_->OnErrorMessage ? main_->OnErrorMessage(e) : e.what());
  } catch (...) {
    LogFailure("session " + id_);
    ShowError("Unknown error");
  }
  --depth_;
  // A nested task may close a form whose handler is still running further down the stack, so
  // freeing waits for depth 0.
  if (depth_ == 0) {
    ReleaseClosedForms();
    EndWhenNoFormIsLeft();
  }
  Flush(true);
}

// A session is its screens: once the last form has closed (the login form
// cancelled, the main form closed) nothing is left to show or to rejoin,
// and a reload of the tab starts a new session.
void Session::EndWhenNoFormIsLeft() {
  // Without formShown_ the session would end right after the main module's OnCreate, when no form
  // has been shown yet.
  if (formShown_ && stack_.empty()) RequestEnd(EndReason::Terminated);
}

// The box has no callback, so DropOrphanBoxes() leaves it standing even when the form that caused
// the error is freed.
void Session::ShowError(const std::string& text) {
  MessageBox box;
  box.kind = "message";
  box.type = MsgType::Error;
  box.text = text;
  OpenBox(std::move(box));
}

// Blocks the calling handler while the session keeps serving its queue: called at depth 1, it runs
// tasks at depth 2. The condition is checked before the end reason, so a wait already satisfied
// returns even in an ending session; otherwise SessionAbort unwinds the caller.
void Session::RunUntil(const std::function<bool()>& done) {
  while (!done()) {
    if (endReason_.load() != EndReason::None) throw SessionAbort{};
    Flush(answerOwed_);
    auto task = queue_.Wait();
    if (task) RunTask(*task);
  }
}

// Unlike RunUntil() it never waits: it returns when the queue is empty, or throws SessionAbort
// when the session is ending.
void Session::ProcessPending() {
  Flush(answerOwed_);
  while (auto task = queue_.TryTake()) {
    if (endReason_.load() != EndReason::None) break;
    RunTask(*task);
  }
  if (endReason_.load() != EndReason::None) throw SessionAbort{};
}

void Session::End() {
  // Forms first (the last created first), then the main module.
  stack_.clear();
  boxes_.clear();
  removedControls_.clear();
  released_.clear();
  loginForm_.reset();
  while (!forms_.empty()) {
    // Taken out of the list before its OnDestroy runs, so FormInstance() no longer finds a form
    // that is going away.
    auto form = std::move(forms_.back().second);
    forms_.pop_back();
    DestroyForm(*form);
  }
  resources_.clear();
  if (main_) {
    try {
      if (main_->OnDestroy) main_->OnDestroy(*main_);
    } catch (...) {
      LogFailure("session " + id_ + " main module OnDestroy");
    }
    main_.reset();
  }
  queue_.Close();
  // The farewell needs the sink, so it goes out before the sink is cleared and the connection
  // closed.
  SendEnded();
  std::function<void()> closer;
  {
    std::lock_guard lock(sinkMutex_);
    sink_ = nullptr;
    closer = std::exchange(closer_, nullptr);
  }
  if (closer) closer();
}

// Tells a connected browser why its session is gone (a restart has already
// sent its own operation; a reclaimed page starts anew without a word).
void Session::SendEnded() {
  EndReason reason = endReason_.load();
  if (reason == EndReason::Restarted) return;
  if (reason == EndReason::Reclaimed) return Send(QuietRestartMessage());
  // Reasons other than TimedOut get the terminate text here, also None, which is left when a
  // failure broke out of the loop.
  const std::string& text = reason == EndReason::TimedOut ? classes_.timeoutMessage : classes_.terminateMessage;
  Send(nlohmann::json{{"t", "ended"}, {"text", text}}.dump());
}

void Session::ShowFirstForm() {
  if (classes_.loginForm) {
    loginForm_ = classes_.loginForm();
    loginForm_->FireCreate();
    loginForm_->ShowPage();
    return;
  }
  ShowMainForm();
}

void Session::ShowMainForm() {
  if (!classes_.mainForm) return;
  signedIn_ = true;
  FormInstance(classes_.mainFormType, classes_.mainForm)->ShowPage();
}

// The login form may still be running the code that closed it, so it is parked in released_ and
// not freed here. With a result other than mrOk no form follows, and an empty stack ends the
// session after the task.
void Session::LoginClosed(int result) {
  released_.push_back(std::move(loginForm_));
  if (result == mrOk) ShowMainForm();
}

// Keeps one form per type and session, created on first use. A form that asks for its own type
// while being created gets an Error instead of endless recursion. It joins forms_ after its
// creation: if A creates B meanwhile, the order is B, A, and End() destroys A first.
Form* Session::FormInstance(std::type_index type, const FormFactory& make) {
  for (auto& [t, f] : forms_)
    if (t == type) return f.get();
  if (creating_.count(type)) throw Error(std::string("form is being created: ") + type.name());
  creating_.insert(type);
  std::unique_ptr<Form> form;
  try {
    form = make();
    form->FireCreate();
  } catch (...) {
    // Forgetting the type lets a later call try again after a failed creation.
    creating_.erase(type);
    throw;
  }
  creating_.erase(type);
  Form* raw = form.get();
  forms_.emplace_back(type, std::move(form));
  return raw;
}

// Moves the form to the top without listing it twice: showing A on the stack A, B gives B, A.
void Session::ShowForm(Form& form, bool) {
  auto it = std::find(stack_.begin(), stack_.end(), &form);
  if (it != stack_.end()) stack_.erase(it);
  stack_.push_back(&form);
  formShown_ = true;
  stackChanged_ = true;
  NoteChanged(&form);
  if (screenWidth_ > 0) form.FireResize(screenWidth_, screenHeight_);
}

// With keep the form leaves the screen but stays in forms_, so FormInstance() returns the same
// object later. Otherwise it is parked in released_ until the outermost task ends.
void Session::CloseForm(Form& form, bool keep) {
  auto it = std::find(stack_.begin(), stack_.end(), &form);
  if (it != stack_.end()) stack_.erase(it);
  form.SetRenderedTree(false);
  stackChanged_ = true;
  if (loginForm_.get() == &form) {
    LoginClosed(form.GetModalResult());
    return;
  }
  if (keep) return;
  for (auto f = forms_.begin(); f != forms_.end(); ++f) {
    if (f->second.get() == &form) {
      released_.push_back(std::move(f->second));
      forms_.erase(f);
      return;
    }
  }
}

void Session::ReleaseClosedForms() {
  removedControls_.clear();
  // The list is moved aside because an OnDestroy handler may close another form, which adds to
  // released_ during the loop. Boxes are checked last, when the freed forms' lifetimes have
  // expired.
  auto released = std::move(released_);
  released_.clear();
  for (auto& form : released)
    if (form) DestroyForm(*form);
  released.clear();
  DropOrphanBoxes();
}

// A form's OnDestroy that fails is logged; the form is freed all the same
// and the session goes on.
void Session::DestroyForm(Form& form) {
  try {
    if (form.OnDestroy) form.OnDestroy(form);
  } catch (...) {
    LogFailure("session " + id_ + " form OnDestroy");
  }
}

// A box whose callback belongs to a freed form can no longer be answered:
// it leaves the browser instead of running code on freed memory.
void Session::DropOrphanBoxes() {
  for (auto it = boxes_.begin(); it != boxes_.end();) {
    const MessageBox& box = *it->second;
    if (box.onAnswer && box.owner && box.owner->expired()) {
      ops_.push_back({{"op", "msgclose"}, {"id", box.id}});
      it = boxes_.erase(it);
    } else {
      ++it;
    }
  }
}

bool Session::HandleControlEvent(Control& c, const std::string& name, const EventData& data) {
  // The main module is asked at the outermost level, not for events that arrive during a nested
  // wait. A refused event is reported as handled.
  if (depth_ == 1 && main_ && main_->OnBeforeEvent && !main_->OnBeforeEvent(*main_)) return true;
  // Boxes opened by the handler belong to the control's form; a nested event puts the outer owner
  // back when it ends.
  Restore keep(boxOwner_);
  Form* form = c.OwnerForm();
  boxOwner_ = form ? form->Lifetime() : c.Lifetime();
  return c.HandleEvent(name, data);
}

void Session::AddOp(nlohmann::json op) { ops_.push_back(std::move(op)); }

// The returned box is shared with boxes_, so the caller can still read answered, result and value
// after AnswerBox() has taken it off the list.
std::shared_ptr<MessageBox> Session::OpenBox(MessageBox box) {
  box.id = nextBox_++;
  if (!box.owner) box.owner = boxOwner_;
  auto shared = std::make_shared<MessageBox>(std::move(box));
  boxes_[shared->id] = shared;
  ops_.push_back({{"op", "msg"},
                  {"id", shared->id},
                  {"kind", shared->kind},
                  {"text", shared->text},
                  {"type", static_cast<int>(shared->type)},
                  {"buttons", shared->buttons},
                  {"value", shared->value},
                  {"multiLine", shared->multiLine},
                  {"locale", main_ ? main_->Locale() : std::string()}});
  return shared;
}

bool Session::AnswerBox(int id, int result, const std::string& value) {
  auto it = boxes_.find(id);
  if (it == boxes_.end()) return false;
  auto box = it->second;
  // Removed before the callback runs, so a second answer to the same id returns false and the box
  // no longer blocks Reachable().
  boxes_.erase(it);
  box->answered = true;
  box->result = result;
  box->value = value;
  ops_.push_back({{"op", "msgclose"}, {"id", id}});
  if (!box->onAnswer || (box->owner && box->owner->expired())) return true;
  Restore keep(boxOwner_);
  boxOwner_ = box->owner;  // a box its callback opens belongs to the same form
  box->onAnswer(result, value);
  return true;
}

void Session::Restart() {
  // Queued as an ordinary operation, which is why SendEnded() stays silent for Restarted.
  ops_.push_back({{"op", "restart"}});
  RequestEnd(EndReason::Restarted);
}

void Session::SetScreenSize(int width, int height) {
  screenWidth_ = width;
  screenHeight_ = height;
  // A resize handler may show or close forms and so change stack_, hence the loop over a copy.
  auto stack = stack_;
  for (Form* f : stack) f->FireResize(width, height);
}

void Session::SetDisplay(const nlohmann::json& display) {
  display_ = display;
  displayChanged_ = true;
}

std::shared_ptr<void> Session::FindResource(const void* key) const {
  auto it = resources_.find(key);
  return it == resources_.end() ? nullptr : it->second;
}

void Session::AddResource(const void* key, std::shared_ptr<void> resource) { resources_[key] = std::move(resource); }

void Session::Register(Control* c) { controls_[c->Id()] = c; }

// Both containers hold plain pointers, so a control must leave them before it is freed. The
// browser is told of the id if it had the control on screen.
void Session::Unregister(Control* c) {
  controls_.erase(c->Id());
  dirty_.erase(c);
  if (c->Rendered()) removed_.push_back(c->Id());
}

void Session::NoteChanged(Control* c) { dirty_.insert(c); }

void Session::Remove(std::unique_ptr<Control> c) {
  if (c->Rendered()) removed_.push_back(c->Id());
  // Cleared after the id was noted, so that Unregister() does not report the same id again when
  // the control is freed.
  c->SetRenderedTree(false);
  // Inside a task the control's own handler may be what removes it, so it lives on until the
  // outermost task ends.
  if (depth_ > 0) removedControls_.push_back(std::move(c));
  // otherwise it is freed here
}

Control* Session::FindControl(const std::string& id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

// Tells whether the user could have acted on the control. An open box blocks everything, and a
// modal form blocks those below it: with A, modal B and C on the stack, B and C are reachable and
// A is not.
bool Session::Reachable(const Control& c) const {
  if (!boxes_.empty()) return false;
  Form* form = c.OwnerForm();
  if (!form) return false;
  auto it = std::find(stack_.begin(), stack_.end(), form);
  if (it == stack_.end()) return false;
  for (auto above = it + 1; above != stack_.end(); ++above)
    if ((*above)->IsModal()) return false;
  return true;
}

std::string QuietRestartMessage() { return nlohmann::json{{"t", "batch"}, {"ops", {{{"op", "restart"}}}}}.dump(); }

// Does nothing on a thread without a session. SessionAbort may come out of it, and a caller has to
// let that pass for the session to end.
void ProcessPendingMessages() {
  if (Session* s = Session::Current()) s->ProcessPending();
}

// Sends what has changed so far without running queued tasks, so no other handler starts in
// between.
void PushChanges() {
  if (Session* s = Session::Current()) s->Flush();
}

}  // namespace webui
