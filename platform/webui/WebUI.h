// The server-driven mobile UI in one include.
//
// A program registers its classes from static objects (Registry.h), creates
// the server module through webui::Application (Application.h) and runs it.
// Each browser page request starts a session with its own worker thread and
// its own instance of the registered MainModule class; the login form is
// shown first and, when it closes with mrOk, the main form. Forms are C++
// classes that build their controls in their constructor:
//
//   class TmdlDemo : public webui::Form {
//    public:
//     TmdlDemo() {
//       OnShow = [this](webui::Control&) { Label1->SetCaption("Hello"); };
//       Label1 = AddNamed<webui::Label>("Label1");
//       Label1->SetAlign(webui::Align::Top);
//       Button1 = AddNamed<webui::Button>("Button1");
//       Button1->OnClick = [this](webui::Control&) { Button1Click(); };
//     }
//     webui::Label* Label1;
//     webui::Button* Button1;
//    private:
//     void Button1Click() {
//       if (webui::GetFormInstance<TfrmAsk>()->ShowModal() == webui::mrOk)
//         webui::ShowMessage("Saved");
//     }
//   };
//   TmdlDemo* mdlDemo() { return webui::GetFormInstance<TmdlDemo>(); }
//
// Every handler runs on its session's thread; setters mark controls changed
// and the changes reach the browser as one batch after the handler.
#pragma once

#include "platform/webui/Application.h"
#include "platform/webui/BottomMenu.h"
#include "platform/webui/Button.h"
#include "platform/webui/Choices.h"
#include "platform/webui/Containers.h"
#include "platform/webui/DataAdapter.h"
#include "platform/webui/DataControls.h"
#include "platform/webui/Dialogs.h"
#include "platform/webui/Display.h"
#include "platform/webui/Edits.h"
#include "platform/webui/Form.h"
#include "platform/webui/ListGrid.h"
#include "platform/webui/MainModule.h"
#include "platform/webui/NestedList.h"
#include "platform/webui/Registry.h"
#include "platform/webui/ServerModule.h"
#include "platform/webui/Session.h"
