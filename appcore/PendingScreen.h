// Base of the screens that the main menu opens but that are still being
// built: a page with a caption, a short notice and a way back to the menu.
#pragma once

#include <string>

#include "platform/webui/Display.h"
#include "platform/webui/Form.h"

class TPendingScreen : public webui::Form {
 public:
  explicit TPendingScreen(const std::string& name);

 protected:
  webui::Label* Notice;
};
