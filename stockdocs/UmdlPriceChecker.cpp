/*
 * Hosts the search frame alone and passes the form's show and resize events on to it.
 * UpdateThisForm has to run before the form is shown, because the show handler does not set the
 * price-check mode itself.
 */
#include "stockdocs/UmdlPriceChecker.h"

#include "appcore/LangText.h"
#include "platform/webui/Session.h"
#include "stockdocs/DocType.h"

TmdlPriceChecker* mdlPriceChecker() { return webui::GetFormInstance<TmdlPriceChecker>(); }

TmdlPriceChecker::TmdlPriceChecker() {
  SetName("mdlPriceChecker");
  OnShow = [this](webui::Control& sender) { UnimFormShow(sender); };
  OnResize = [this](webui::Form& sender, int width, int height) { UnimFormResize(sender, width, height); };
  SearchFrame1 = AddNamed<TSearchFrame>("SearchFrame1");
  SearchFrame1->SetAlign(webui::Align::Client);
}

void TmdlPriceChecker::UpdateThisForm() { SearchFrame1->SetDocType(dtPriceCheck); }

void TmdlPriceChecker::UnimFormShow(webui::Control&) {
  SetCaption(GetLangText("pricecheck"));
  SearchFrame1->FrameShow(*SearchFrame1);
  // Focus is set last, after the frame's own show handling, so typing goes to the search field.
  SearchFrame1->SearchText->SetFocus();
}

void TmdlPriceChecker::UnimFormResize(webui::Form&, int, int) { SearchFrame1->FrameResize(*SearchFrame1); }
