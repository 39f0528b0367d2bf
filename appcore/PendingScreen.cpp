/*
 * Builds a placeholder page: its name doubles as its caption, and the back button closes it.
 */
#include "appcore/PendingScreen.h"

TPendingScreen::TPendingScreen(const std::string& name) {
  SetName(name);
  SetCaption(name);
  Notice = AddNamed<webui::Label>("Notice");
  Notice->SetAlign(webui::Align::Top);
  Notice->SetCaption("…");
  AddTitleButton("", "back", 1);
  OnTitleButtonClick = [this](webui::Form&, const webui::TitleButton&) { Close(); };
}
