// The main menu, the session's home screen after sign-in. It offers the entry
// buttons of the configured edition: tables and open bills for the
// restaurant, documents and the price checker for the stock edition.
#pragma once

#include <string>

#include "platform/webui/Button.h"
#include "platform/webui/Containers.h"
#include "platform/webui/Form.h"

class TMainmForm : public webui::Form {
 public:
  TMainmForm();

  void UnimFormShow(webui::Control& sender);
  void UnimFormClose(webui::Form& sender, webui::CloseAction& action);
  void UnimFormCreate(webui::Control& sender);
  void UnimBitBtn1Click(webui::Control& sender);
  void UnimBitBtn3Click(webui::Control& sender);
  void InvListClick(webui::Control& sender);
  void Inv01ListClick(webui::Control& sender);
  void UnimBitBtn2Click(webui::Control& sender);
  void UnimBitBtn4Click(webui::Control& sender);
  void UnimBitBtn5Click(webui::Control& sender);

  // The form's message box (the access-denied message goes through it).
  void ShowMessage(const std::string& text);

  webui::ContainerPanel* UnimContainerPanel1;
  webui::ContainerPanel* UnimContainerPanel2;
  webui::ContainerPanel* UnimContainerPanel3;
  webui::ContainerPanel* UnimContainerPanel4;
  webui::Button* UnimBitBtn1;
  webui::Button* UnimBitBtn3;
  webui::Button* InvList;
  webui::Button* Inv01List;
  webui::Button* UnimBitBtn2;
  webui::Button* UnimBitBtn4;
  webui::Button* UnimBitBtn5;

 private:
  webui::ContainerPanel* AddPanel(const char* name, int height, webui::BoxLayout layout);
  webui::Button* AddButton(webui::ContainerPanel* panel, const char* name, const char* icon, int flex,
                           void (TMainmForm::*handler)(webui::Control&));
  // The tables and open-bills buttons: right, then the shift; true when open.
  bool RestaurantEntryAllowed();
  void OpenDocumentList(const std::string& rightKey, int docType);
};

// The session's main menu, created on first use.
TMainmForm* MainmForm();

// The right of the restaurant screens.
inline const std::string kSaleRight = "lmbresource.vel_res_kassalmbresource.vel_res_mw_sale";
inline const std::string kNotOwnerTableRight =
    "lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_NOTOWNERTABLE";
