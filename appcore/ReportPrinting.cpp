#include "appcore/ReportPrinting.h"

namespace {

// The functions templates may call, in the order they are declared; the
// texts are the report script's own declarations.
const char* const kDeclarations[] = {
    "function Interface_lang():Integer",
    "function GetRes(ResName:String):String",
    "function GetCurrencyRes(ResName:String):String",
    "function GetCoinRes(ResName:String):String",
    "function GetColumnName(ColName:String):String",
    "function GetColumnCheckName(ColName:String):boolean",
    "function GetDataList(AValue:integer):integer",
    "function ReportFileName():String",
    "function GetQueryParamValue(ATable:String,AParamName:String):Variant",
    "function GetMonthNameUkr(AValue:integer):String",
    "function GetMonthName1Ukr(AValue:integer):String",
    "function GenBarCode(ID:integer;Prefix:String):String",
    "function ColorFilter():String",
    "function ColorFilterEx(AIndex:integer):String",
    "function ColorFilterBank(AIndex:integer):String",
    "function GenQRCode(Button:String):String",
    "function GetTableFieldValue(ATable:String,AFieldName:String):Variant",
};

}  // namespace

std::unique_ptr<report::Report> CreateReport() {
  auto report = std::make_unique<report::Report>();
  report::ReportOptions& options = report->Options();
  options.ShowProgress = false;
  options.Copies = 1;
  options.ShowDialog = false;
  options.UseFileCache = false;
  // States the intent only: the engine is always safe with one report object
  // per thread, which is how sessions print at the same time.
  options.EnableThreadSafe = true;
  options.DestroyForms = false;
  for (const char* declaration : kDeclarations) report->AddFunction(declaration, "", "");
  return report;
}

bool PrintPreparedReport(report::Report& report) { return report.Print(); }
