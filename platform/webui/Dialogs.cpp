/*
 * Opens message boxes in the current session and brings their answers back. Each public function
 * goes through Open, which fills in a MessageBox and hands it to the session. The waiting variants
 * pass no callback and keep the box to read its result once Wait returns; the callback variants
 * let go of the box and leave the answer to onAnswer.
 */
#include "platform/webui/Dialogs.h"

#include "platform/webui/Session.h"

namespace webui {

namespace {

Session& Current() {
  Session* s = Session::Current();
  if (!s) throw Error("message boxes need a session");
  return *s;
}

std::shared_ptr<MessageBox> Open(std::string kind, const std::string& text, MsgType type, unsigned buttons,
                                 std::string value, bool multiLine,
                                 std::function<void(int, const std::string&)> onAnswer) {
  MessageBox box;
  box.kind = std::move(kind);
  box.text = text;
  box.type = type;
  box.buttons = buttons;
  box.value = std::move(value);
  box.multiLine = multiLine;
  box.onAnswer = std::move(onAnswer);
  return Current().OpenBox(std::move(box));
}

int Wait(const std::shared_ptr<MessageBox>& box) {
  // Other events of the session can run inside this call. The caller's shared pointer keeps the
  // box alive meanwhile, so its result can still be read afterwards.
  Current().RunUntil([&box] { return box->answered; });
  return box->result;
}

}  // namespace

void ShowMessage(const std::string& text, std::function<void()> onClosed) {
  std::function<void(int, const std::string&)> answer;
  // Without a callback the answer stays empty; a wrapper around an empty function would throw when
  // called.
  if (onClosed) answer = [cb = std::move(onClosed)](int, const std::string&) { cb(); };
  Open("message", text, MsgType::Information, mbOK, {}, false, std::move(answer));
}

void ShowMessageWait(const std::string& text) {
  Wait(Open("message", text, MsgType::Information, mbOK, {}, false, {}));
}

int MessageDlg(const std::string& text, MsgType type, unsigned buttons) {
  return Wait(Open("confirm", text, type, buttons, {}, false, {}));
}

void MessageDlg(const std::string& text, MsgType type, unsigned buttons, std::function<void(int result)> onAnswer) {
  std::function<void(int, const std::string&)> answer;
  if (onAnswer) answer = [cb = std::move(onAnswer)](int r, const std::string&) { cb(r); };
  Open("confirm", text, type, buttons, {}, false, std::move(answer));
}

int Prompt(const std::string& text, std::string& value, MsgType type, unsigned buttons, bool multiLine) {
  auto box = Open("prompt", text, type, buttons, value, multiLine, {});
  int result = Wait(box);
  // Any other result leaves the caller's default text untouched.
  if (result == mrOk) value = box->value;
  return result;
}

void Prompt(const std::string& text, const std::string& value, MsgType type, unsigned buttons,
            std::function<void(int result, const std::string& value)> onAnswer, bool multiLine) {
  Open("prompt", text, type, buttons, value, multiLine, std::move(onAnswer));
}

}  // namespace webui
