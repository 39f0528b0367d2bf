/*
 * Lays out a one-column grid over a bar with two buttons. The grid reads the main module's
 * DSChiarSQL source, and the outcome goes back to whoever shows the form as a modal result.
 * Showing the form sets the width, the title and the captions; a resize sets the width alone.
 */
#include "restaurant/UmdlChiar.h"

#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "platform/webui/DbDataAdapter.h"
#include "platform/webui/Session.h"
#include "restaurant/ServiceRules.h"

TmdlChiar* mdlChiar() { return webui::GetFormInstance<TmdlChiar>(); }

TmdlChiar::TmdlChiar() {
  SetName("mdlChiar");
  SetClientSize(383, 480);
  OnShow = [this](webui::Control& sender) { UnimFormShow(sender); };
  OnResize = [this](webui::Form& sender, int width, int height) { UnimFormResize(sender, width, height); };

  UnimContainerPanel1 = AddNamed<webui::ContainerPanel>("UnimContainerPanel1");
  UnimContainerPanel1->SetAlign(webui::Align::Bottom);
  UnimContainerPanel1->SetHeight(41);
  UnimContainerPanel1->SetMargins(2);
  UnimContainerPanel1->SetLayout(webui::BoxLayout::HBox);
  const auto button = [this](const char* name, const char* style, int result) {
    auto* b = UnimContainerPanel1->AddNamed<webui::Button>(name);
    b->SetUI(style);
    // No click handler is set: mrOk or mrCancel on the button is all that tells the two apart for
    // the caller.
    b->SetModalResult(result);
    b->SetFlex(1);
    b->SetHeight(35);
    return b;
  };
  UnimBitBtn1 = button("UnimBitBtn1", "action", webui::mrOk);
  UnimBitBtn2 = button("UnimBitBtn2", "normal", webui::mrCancel);

  UnimDBGrid1 = AddNamed<webui::DBListGrid>("UnimDBGrid1");
  UnimDBGrid1->SetAlign(webui::Align::Client);
  UnimDBGrid1->SetMargins(2);
  UnimDBGrid1->SetDataSource(webui::AdapterFor(UniMainModule()->DSChiarSQL));
  UnimDBGrid1->AddColumn("html_text");
}

void TmdlChiar::FitColumn() {
  UnimDBGrid1->Column(0).width = service::ShareOf(UnimDBGrid1->Width(), 0.99);
  UnimDBGrid1->ColumnsChanged();
}

void TmdlChiar::UnimFormShow(webui::Control&) {
  FitColumn();
  // FitColumn has already announced the new width by now, so the title set here needs a
  // ColumnsChanged call of its own.
  UnimDBGrid1->Column(0).title = GetLangText("chiar");
  UnimDBGrid1->ColumnsChanged();
  UnimBitBtn1->SetCaption(GetLangText("save"));
  UnimBitBtn2->SetCaption(GetLangText("notsave"));
}

void TmdlChiar::UnimFormResize(webui::Form&, int, int) { FitColumn(); }
