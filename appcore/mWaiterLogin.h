// The sign-in screen, the first screen of every session: a password alone
// signs a waiter or clerk in; a second tab stores the device's language,
// theme and size mode in cookies and restarts the session with them.
#pragma once

#include "platform/webui/Button.h"
#include "platform/webui/Choices.h"
#include "platform/webui/Containers.h"
#include "platform/webui/Display.h"
#include "platform/webui/Edits.h"
#include "platform/webui/Form.h"

class TUnimWaiterLogin : public webui::LoginForm {
 public:
  TUnimWaiterLogin();

  void UnimLoginFormCreate(webui::Control& sender);
  void UnimLoginFormShow(webui::Control& sender);
  void UnimLoginFormScreenResize(webui::Form& sender, int width, int height);
  void mPasswordKeyUp(webui::Control& sender, int key, webui::ShiftState shift);
  void BLoginClick(webui::Control& sender);
  void BSaveClick(webui::Control& sender);

  webui::TabPanel* UnimTabPanel1;
  webui::TabSheet* UnimTabSheet1;
  webui::Edit* mPassword;
  webui::Image* UnimImage1;
  webui::Button* BLogin;
  webui::Button* BCancel;
  webui::Label* uniClientInfo;
  webui::Label* Llogourl;
  webui::TabSheet* UnimTabSheet2;
  webui::Panel* UnimPanel1;
  webui::Image* UnimImage2;
  webui::Panel* UnimPanel2;
  webui::Selector* UnimSelectLang;
  webui::Selector* UnimSelectTheme;
  webui::Selector* UnimSelectMode;
  webui::Button* BSave;
  webui::ScreenMask* UniScreenMask1;
  webui::ScreenMask* UniScreenMask2;

 private:
  void DescribeSignInTab();
  void DescribePreferencesTab();
};

// Where a panel of the given size sits centred on a screen; halves round to even.
int CentredOffset(int screenSize, int panelSize);
