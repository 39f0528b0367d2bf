// One browser session: its worker thread and event queue, its main module,
// its forms and the screen stack, its open message boxes and the changes
// waiting to go to the browser. Every handler of a session runs on its
// thread, one event at a time; modal forms and waiting message boxes run a
// nested loop on the same thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/webui/ClientInfo.h"
#include "platform/webui/Cookies.h"
#include "platform/webui/Error.h"
#include "platform/webui/EventQueue.h"
#include "platform/webui/Form.h"
#include "platform/webui/MainModule.h"

namespace webui {

using FormFactory = std::function<std::unique_ptr<Form>()>;
using MainModuleFactory = std::function<std::unique_ptr<MainModule>()>;

// What a session needs from the server: the classes that make it up.
struct SessionClasses {
  MainModuleFactory mainModule;
  FormFactory mainForm;
  std::type_index mainFormType = typeid(void);
  FormFactory loginForm;
  // Texts the browser shows when the session ends.
  std::string terminateMessage = "Web session terminated";
  std::string timeoutMessage = "Invalid session or session timeout";
};

// Reclaimed: a session that never signed in ended to free its place (left
// idle on the sign-in screen, or making room on a full server); it held
// nothing, so its page quietly starts a new one.
enum class EndReason { None, TimedOut, Restarted, Terminated, ServerStopped, Reclaimed };

// An open message box.
struct MessageBox {
  int id = 0;
  std::string kind;  // "message", "confirm", "prompt"
  std::string text;
  MsgType type = MsgType::Information;
  unsigned buttons = mbOK;
  std::string value;  // prompt input
  bool multiLine = false;
  std::function<void(int, const std::string&)> onAnswer;
  // The form whose event opened the box: its callback runs only while that
  // form lives. Unset for a box opened outside any control's event.
  std::optional<std::weak_ptr<const void>> owner;
  bool answered = false;
  int result = mrNone;
};

class Session {
 public:
  // Sends one text frame to the browser (any thread may call it).
  using Sink = std::function<void(std::string)>;

  // `browserKey`: the key of the browser that started the session (see
  // BrowserKeyOf); empty when it sent none, and then no join rejoins it.
  Session(std::string id, SessionClasses classes, ClientInfo client, std::string cookieHeader,
          std::string browserKey = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The session whose handler runs on this thread, or nullptr.
  static Session* Current();
  const std::string& Id() const { return id_; }
  const ClientInfo& Client() const { return client_; }
  // The address of the browser's latest join: a phone that came back from
  // another network counts at its new address.
  std::string RemoteAddress() const;
  void MovedTo(std::string address);
  // Whether a join that carries this browser key comes from the browser
  // that started the session.
  bool StartedBy(const std::string& browserKey) const;
  // Whether the session got past its login form: its main form has been
  // shown. Until then it holds nothing a user would miss.
  bool SignedIn() const { return signedIn_.load(); }
  std::chrono::steady_clock::time_point Started() const { return started_; }

  // --- any thread -------------------------------------------------------
  // Starts the worker thread: main module, OnCreate, then the first form.
  void Start();
  // Queues an event for the session thread; false once the session ended.
  bool Post(std::function<void()> task);
  // Ends the session after the current event.
  void RequestEnd(EndReason reason);
  // Events waiting in the queue.
  std::size_t Pending() const { return queue_.Size(); }
  EndReason EndRequested() const { return endReason_.load(); }
  bool Finished() const { return finished_.load(); }
  void Join();
  void Touch();
  std::chrono::steady_clock::time_point LastContact() const;
  // A browser (re)connects: the whole screen goes to it at the next flush.
  // A connection it replaces hears that the session went elsewhere and is
  // closed through its closer.
  void Connect(std::uint64_t connection, Sink sink, std::function<void()> closer = {});
  void Disconnect(std::uint64_t connection);
  bool Connected() const;
  // When the last connection was lost; nothing while one is open or before
  // the first.
  std::optional<std::chrono::steady_clock::time_point> DisconnectedSince() const;
  bool IsCurrentConnection(std::uint64_t connection) const;

  // --- session thread -----------------------------------------------------
  MainModule* Main() const { return main_.get(); }
  webui::Cookies& Cookies() { return cookies_; }
  // The session's instance of a form class, created on first use.
  Form* FormInstance(std::type_index type, const FormFactory& make);
  void ShowForm(Form& form, bool modal);
  // The form leaves the screen; unless kept it is freed after the event.
  void CloseForm(Form& form, bool keep = false);
  const std::vector<Form*>& Stack() const { return stack_; }
  // Runs the session's next events until done() holds (a nested loop).
  void RunUntil(const std::function<bool()>& done);
  // Runs the events already waiting, then returns.
  void ProcessPending();
  // Sends what changed to the browser now; `answer` sends a batch even when
  // nothing changed (the browser waits for one after each of its events).
  void Flush(bool answer = false);
  // Adds an operation to the next batch.
  void AddOp(nlohmann::json op);
  std::shared_ptr<MessageBox> OpenBox(MessageBox box);
  // Runs a browser event of a control, unless the main module holds the
  // user's action back; boxes opened meanwhile belong to its form. False for
  // an event the control does not know.
  bool HandleControlEvent(Control& c, const std::string& name, const EventData& data);
  // The browser's answer; false for a box that is not open.
  bool AnswerBox(int id, int result, const std::string& value);
  void Restart();
  void SetScreenSize(int width, int height);
  int ScreenWidth() const { return screenWidth_; }
  int ScreenHeight() const { return screenHeight_; }
  void SetDisplay(const nlohmann::json& display);
  // Shows an error the way the framework shows a failed handler.
  void ShowError(const std::string& text);
  // Sends one message to the browser at once (refusals).
  void SendNow(const nlohmann::json& message);

  // Objects kept per session under a key (for example the adapter of a data
  // source): freed when the session ends, after its forms and before its
  // main module.
  std::shared_ptr<void> FindResource(const void* key) const;
  void AddResource(const void* key, std::shared_ptr<void> resource);

  // Controls of this session by browser id.
  void Register(Control* c);
  void Unregister(Control* c);
  void NoteChanged(Control* c);
  // A control taken off the screen: gone from the browser at the next batch,
  // freed when no event is running any more.
  void Remove(std::unique_ptr<Control> c);
  Control* FindControl(const std::string& id) const;
  // Whether events of this control may run now: no message box is open, and
  // its form is on the screen and not covered by a modal form. While a
  // handler waits in a box or a modal form, only that box's answer or that
  // form's controls get through.
  bool Reachable(const Control& c) const;
  bool BoxOpen() const { return !boxes_.empty(); }
  // Sends every open box again: a tap refused for a box shows the box, even
  // one the browser has lost.
  void ShowOpenBoxes();

  // Engine: the renderer reads these.
  const std::unordered_set<Control*>& Dirty() const { return dirty_; }
  void ClearDirty() { dirty_.clear(); }

 private:
  void ThreadMain();
  void Begin();
  void MainLoop();
  void End();
  void RunTask(const std::function<void()>& task);
  void ReleaseClosedForms();
  void DestroyForm(Form& form);
  void DropOrphanBoxes();
  void ShowFirstForm();
  void ShowMainForm();
  void LoginClosed(int result);
  void EndWhenNoFormIsLeft();
  void Send(const std::string& text);
  void SendEnded();
  // Rendering (Renderer.cpp): the next batch for the browser.
  nlohmann::json TakeBatch(bool full);
  void RenderDirty(nlohmann::json& ops);
  void RenderFull(nlohmann::json& ops);

  std::string id_;
  SessionClasses classes_;
  ClientInfo client_;
  const std::string browserKey_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  webui::Cookies cookies_;
  EventQueue queue_;
  std::thread thread_;
  std::atomic<EndReason> endReason_{EndReason::None};
  std::atomic<bool> finished_{false};
  std::atomic<bool> signedIn_{false};
  bool formShown_ = false;  // session thread: a form has been on the screen
  std::atomic<std::int64_t> lastContact_;

  mutable std::mutex sinkMutex_;
  Sink sink_;
  std::function<void()> closer_;
  std::uint64_t connection_ = 0;
  std::string remoteAddress_;
  std::int64_t disconnectedAt_ = 0;  // ms; 0 while connected or never
  std::atomic<bool> fullResend_{false};

  std::unique_ptr<MainModule> main_;
  std::vector<std::pair<std::type_index, std::unique_ptr<Form>>> forms_;
  std::set<std::type_index> creating_;
  std::unique_ptr<Form> loginForm_;
  std::vector<Form*> stack_;
  std::vector<std::unique_ptr<Form>> released_;
  std::vector<std::unique_ptr<Control>> removedControls_;
  std::unordered_map<std::string, Control*> controls_;
  std::unordered_set<Control*> dirty_;
  std::vector<std::string> removed_;
  std::vector<nlohmann::json> ops_;
  std::map<int, std::shared_ptr<MessageBox>> boxes_;
  std::optional<std::weak_ptr<const void>> boxOwner_;  // owner of boxes opened now
  std::map<const void*, std::shared_ptr<void>> resources_;
  int nextBox_ = 1;
  bool stackChanged_ = true, displayChanged_ = true;
  nlohmann::json display_;
  int screenWidth_ = 0, screenHeight_ = 0;
  int depth_ = 0;
  // An event is running whose answer batch has not gone out yet; a handler
  // that starts to wait sends it, so the browser lifts its tap mask.
  bool answerOwed_ = false;
};

// The session's instance of form class T, created on first use; freed when
// it closes, so the next call creates a new one. Asking for a class whose
// creation is under way in the same session throws webui::Error.
template <class T>
T* GetFormInstance() {
  Session* s = Session::Current();
  if (!s) throw Error("no session on this thread");
  return static_cast<T*>(s->FormInstance(typeid(T), [] { return std::make_unique<T>(); }));
}

// The message that makes a page start a new session without a word.
std::string QuietRestartMessage();

// Lets the session's waiting events run now (a handler that waits on
// something else, such as a card terminal, calls this between its steps).
void ProcessPendingMessages();
// Sends the changes made so far to the browser now.
void PushChanges();

}  // namespace webui
