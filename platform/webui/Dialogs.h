// Message boxes of the current session. The waiting variants run the
// session's next events (a nested loop on the session thread) until the
// user answers; the callback variants return at once and run the callback
// on the session thread when the answer comes.
#pragma once

#include <functional>
#include <string>

#include "platform/webui/Types.h"

namespace webui {

// Shows a message; returns at once. onClosed (optional) runs when it closes.
void ShowMessage(const std::string& text, std::function<void()> onClosed = {});
// Shows a message and waits until the user closes it.
void ShowMessageWait(const std::string& text);

// Asks with the given buttons and waits; returns mrYes, mrNo, mrOk, mrCancel.
int MessageDlg(const std::string& text, MsgType type, unsigned buttons);
// Asks and returns at once; onAnswer gets the result later.
void MessageDlg(const std::string& text, MsgType type, unsigned buttons, std::function<void(int result)> onAnswer);

// Asks for a text (multi-line when asked) and waits; value holds the default
// on entry and the typed text on return when the result is mrOk.
int Prompt(const std::string& text, std::string& value, MsgType type, unsigned buttons, bool multiLine = false);
void Prompt(const std::string& text, const std::string& value, MsgType type, unsigned buttons,
            std::function<void(int result, const std::string& value)> onAnswer, bool multiLine = false);

}  // namespace webui
