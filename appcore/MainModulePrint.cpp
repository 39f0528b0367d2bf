// Kitchen tickets, guest pre-bills and receipts: the templates beside the
// program, prepared against this session's data and sent to a printer of
// the spooler without any dialog.

#include <strings.h>

#include <exception>
#include <string>
#include <string_view>

#include "appcore/DataSetHelpers.h"
#include "appcore/MainModule.h"
#include "appcore/MainModuleSql.h"
#include "appcore/ReportPrinting.h"
#include "platform/db/Query.h"
#include "platform/report/DataSetSource.h"
#include "platform/rtl/Log.h"
#include "platform/rtl/Paths.h"

using rtl::WriteLog;

namespace {

// The lengths are compared first, so a name that merely begins with the other does not match, and
// strncasecmp does not read past the end of a view that has no closing zero.
bool SameText(std::string_view a, const char* b) {
  return a.size() == std::char_traits<char>::length(b) && ::strncasecmp(a.data(), b, a.size()) == 0;
}

// A text by language for 0 to 2, `otherwise` for every other language.
std::string ByLanguage(const std::string& lang, const char* ru, const char* uk, const char* hu, const char* otherwise) {
  // lang is an SQL expression, not a number: the database picks the text when the statement runs,
  // so one prepared text serves all languages. Language 1 gives uk, language 7 gives otherwise.
  return "case " + lang + " when 0 then " + mmsql::Literal(ru) + " when 1 then " + mmsql::Literal(uk) +
         " when 2 then " + mmsql::Literal(hu) + " else " + mmsql::Literal(otherwise) + " end";
}

// The lines of one department of one bill, as a kitchen ticket shows them.
// Which lines (new, one cancelled, all cancelled) is the macro FilterPrint.
std::string TicketLinesSelect() {
  // The parameter is repeated in each case expression, and the cast gives it the same type in all
  // of those places.
  const std::string lang = "cast(:IDLang as integer)";
  const std::string_view seatWords[bill::LanguageCount] = {"Место", "Місце", "Szék", "Chair"};
  // The join to SP_GETALLCHILD keeps only the items whose group lies under :iddepot, which is how
  // a bill is divided among the departments. The table is joined from the left with an empty text
  // for null, so a bill without a table still gets its ticket.
  return "select dea.IDKEY,"
         " case when dea.XF_ITEM_ARRAY > 0 then trim(" +
         ByLanguage(lang, "Подача блюд", "Подача страв", "Felszolgáló ételek", "Serving dishes") +
         ") || ' № ' || cast(dea.XF_ITEM_ARRAY as varchar(5)) else '' end as ARRAYNAME,"
         " dea.XF_ITEM_ARRAY,"
         " case when dea.ISGO = 2 then " +
         ByLanguage(lang, "Отказ заказа", "Скасування замовлення", "Rendelés lemondása", "Cancel Request") + " else " +
         ByLanguage(lang, "Заказ", "Замовлення", "Rendelés", "Request") +
         " end as PAPERNAME,"
         " inv.USERNAME, com.CODE1, com.TEXT, com.PROPERTYTEXT,"
         " dea.SALEPRICEDOC as SALEPRICE, dea.QUANTITYFROM as QUANTITY,"
         " cast(dea.SALEPRICEDOC * dea.QUANTITY as numeric(18,2)) as SALEAMOUNT,"
         " dea.DESCRIPTION,"
         " coalesce(t.TEXT, '') || ' ' || case when inv.XF_CHAIR > 0 then " +
         mmsql::LangCase(lang, seatWords) +
         " || ' ' || inv.XF_CHAIR else '' end as TABLENAME,"
         " dea.XF_PRINT"
         " from DEALERSHIP03 dea"
         " join COMMODITY com on com.IDKEY = dea.IDCOMMODITY and @@FilterPrint%dea.isgo<>2 and dea.xf_print=0@"
         " join INVOICE03 inv on inv.IDKEY = dea.IDINVOICE03 and inv.IDCLASS = 1 and inv.IDKEY = :idkey"
         " left join XF_TABLES t on t.IDKEY = inv.XF_TABLE"
         " join SP_GETALLCHILD(:iddepot, 1) g on g.IDCOMMODITYTREE = com.IDCOMMODITYTREE";
}

// One row for each department of this terminal that has a printer; ServiceBillPrn walks through
// them. Rows with a blank printer name are left out here, so such a department gets no ticket.
const char* const kPrintersSelect =
    "select dt.IDDEPOT, dt.TERMINALNAME, dt.PRINTERNAME"
    " from XF_DEPOT_TERM dt"
    " join COMMODITYTREE ct on ct.IDKEY = dt.IDDEPOT and ct.IDCLASS = 1"
    " where trim(dt.PRINTERNAME) <> '' and upper(dt.TERMINALNAME) = upper(cast(:terminalname as varchar(200)))"
    " order by dt.IDDEPOT";

// Here rows with a blank printer stay in, unlike in kPrintersSelect, so a department without a
// printer can still be shown and given one.
const char* const kRoutingSelect =
    "select dt.IDKEY, ct.TEXT, dt.IDDEPOT, dt.TERMINALNAME, dt.PRINTERNAME"
    " from XF_DEPOT_TERM dt"
    " join COMMODITYTREE ct on ct.IDKEY = dt.IDDEPOT and ct.IDCLASS = 1"
    " where upper(dt.TERMINALNAME) = upper(cast(:terminalname as varchar(200)))";

// Texts the templates ask for by key; Ukrainian whatever the language.
struct Resource {
  const char* key;
  const char* text;
};
const Resource kResources[] = {
    {"lmb_kas_place", "Офіціант"},
    {"vel_pay_type", "Тип оплати"},
    {"lmb_d_amount_sale", "Сума продажу"},
    {"lmb_cash_s_pay", "До сплати"},
    {"vel_res_nakoplenie6", "Бонусні бали"},
    {"lmb_cash_s_back", "Решта"},
    {"vra_doclist_2", "Оплата"},
    {"lmb_bonuses", "Бонуси"},
    {"lmb_Gift_caption", "Подарунковий сертифікат"},
    {"lmb_f_discount", "Знижка"},
};

// The key is matched without regard to case; an unknown one gives an empty text, not an error.
std::string ResourceText(const std::string& key) {
  for (const Resource& r : kResources)
    if (SameText(key, r.key)) return r.text;
  return {};
}

// The filter of the ticket lines and the template of a ticket kind; false
// for a kind that prints nothing.
bool TicketKind(int kind, int lineKey, std::string& filter, std::string& templateName) {
  // filter and templateName are set only when the result is true, and lineKey matters only for a
  // single cancelled line. In all the filters isgo = 2 marks a cancelled line and xf_print = 1 a
  // line already printed.
  switch (kind) {
    case TUniMainModule::sbpNewLines:
      filter = "dea.isgo<>2 and dea.xf_print=0";
      templateName = "POSService.fr3";
      return true;
    case TUniMainModule::sbpCancelledLine:
      // Asking for xf_print = 1 limits the cancel ticket to a line the kitchen has had on paper;
      // one cancelled before it was printed needs no notice.
      filter = "dea.isgo=2 and dea.xf_print=1 and dea.idkey=" + std::to_string(lineKey);
      templateName = "POSCancel.fr3";
      return true;
    case TUniMainModule::sbpCancelledBill:
      filter = "dea.isgo=2 and dea.xf_print=1 ";
      templateName = "POSCancelBill.fr3";
      return true;
    default:
      return false;
  }
}

}  // namespace

// Gives the printing statements their texts. It has to run before ServiceBillPrn and PrintReport,
// which only fill macros and parameters.
void TUniMainModule::SetupPrintStatements() {
  xf_prn_master.SetSelectSQL(kPrintersSelect);
  xf_prn_slave.SetSelectSQL(TicketLinesSelect());
  PreBillMark.SetSQL("update INVOICE03 set XF_PRINT1 = 1 where IDKEY = :IDKEY");

  xf_depot_printers.SetSelectSQL(kRoutingSelect);
  xf_depot_printers.SetInsertSQL(
      "insert into XF_DEPOT_TERM (IDKEY, IDDEPOT, TERMINALNAME, PRINTERNAME)"
      " values (:IDKEY, :IDDEPOT, :TERMINALNAME, :PRINTERNAME)");
  // The key itself is among the columns written, so the row is found by OLD_IDKEY, the value it
  // had before the edit.
  xf_depot_printers.SetUpdateSQL(
      "update XF_DEPOT_TERM set IDKEY = :IDKEY, IDDEPOT = :IDDEPOT, TERMINALNAME = :TERMINALNAME,"
      " PRINTERNAME = :PRINTERNAME where IDKEY = :OLD_IDKEY");
  xf_depot_printers.SetDeleteSQL("delete from XF_DEPOT_TERM where IDKEY = :OLD_IDKEY");
  xf_depot_printers.SetGenerator("GLOBALGEN", "IDKEY");
}

// The closing slash belongs to the result, because PrintTemplate appends the bare template name.
// Another paper width gives an empty folder, and the template is then looked for in the working
// directory.
std::string TUniMainModule::ReportFolder() const {
  switch (PaperWidth) {
    case 0:
      return rtl::AppDir() + "POSReports/56/";
    case 1:
      return rtl::AppDir() + "POSReports/80/";
    default:
      return {};
  }
}

// Loads one template, prepares it with this session's data and prints it. A missing file or a
// failed preparation is only logged and the method returns as usual, while an exception is logged
// and passed on, so a normal return does not prove that paper came out.
void TUniMainModule::PrintTemplate(const std::string& ATemplate, const std::string& APrinter) {
  const std::string folder = ReportFolder();
  const std::string path = folder + ATemplate;
  if (!rtl::FileExists(path)) {
    WriteLog("File does not exists " + folder + ATemplate);
    return;
  }
  // The report lives only for this call and is freed on an exception too, so the handlers that
  // hold this module's pointer do not outlive it.
  const std::unique_ptr<report::Report> report = CreateReport();
  // The handlers and data sources are attached before the template is loaded and prepared, since
  // preparing is when the template asks for its variables, functions and rows.
  report->SetOnGetValue([this](const std::string& name, report::Value& value) { ReportGetValue(name, value); });
  report->SetOnUserFunction([this](const std::string& name, const std::vector<report::Value>& args,
                                   report::Value& result) { ReportUserFunction(name, args, result); });
  report->SetLog([](const std::string& line) { WriteLog(line); });
  report->BindDataSource(frxOptions);
  report->BindDataSource(fr_xf_prn_master);
  report->SetConnector(&frxFIBComponents1);
  try {
    report->LoadFromFile(path);
    report::ReportOptions& options = report->Options();
    options.Printer = APrinter;
    options.ShowDialog = false;
    options.Copies = 1;
    options.ShowProgress = false;
    options.ConvertNulls = true;
    // A false result means the report was not built without an exception being thrown; nothing is
    // sent to the printer then.
    if (report->Prepare(true))
      PrintPreparedReport(*report);
    else
      WriteLog("Can not prepare " + ATemplate);
  } catch (const std::exception& e) {
    // The screen shows the error; the log keeps which template and printer.
    WriteLog(ATemplate + " " + APrinter + " " + e.what());
    throw;
  }
}

// True means that a pre-bill went through and its bill was marked. A receipt returns false even
// when it was printed, so false is no sign of an error.
bool TUniMainModule::PrintReport(int aIndex, int /*AValue*/) {
  if (aIndex == prReceipt) {
    // A terminal with no second printer set prints no receipt and reports nothing.
    if (!POSSetting->Printer2.empty()) PrintTemplate("Sale.fr3", POSSetting->Printer2);
    return false;
  }
  if (aIndex != prGuestBill || POSSetting->Printer1.empty()) return false;

  // The lock is given up while the bill row is marked and taken again
  // whatever happens on the way.
  BillLockRelease release(*this);
  // Printing comes before the mark, so an exception on the way to the printer leaves XF_PRINT1 as
  // it was.
  PrintTemplate("POSSale.fr3", POSSetting->Printer1);
  try {
    // The mark has a short transaction of its own on TrWrite, so it is committed by itself as soon
    // as the one update has run.
    db::TransactionScope unit(TrWrite);
    PreBillMark.ParamByName("IDKEY").SetValue(Doctitle.FieldByName("IDKEY").Value());
    PreBillMark.ExecQuery();
    unit.Commit();
  } catch (const std::exception& e) {
    // The pre-bill is out but the bill does not say so: the waiter is told,
    // and nothing else is committed on the way.
    WriteLog(std::string("Pre-bill mark ") + e.what());
    throw;
  }
  // The update went past the data set, so the row is read again to show the new XF_PRINT1.
  Doctitle.Refresh();
  return true;
}

// Prints one ticket for each department that has a printer and lines of the wanted kind. It does
// not mark the lines as printed: a second call for new lines prints them again unless XF_PRINT has
// changed in between. It returns true even if no department had anything to print.
bool TUniMainModule::ServiceBillPrn(int AIdx, int aIDKey) {
  // Without an open line set that stands on a row there is nothing to print, and the printers are
  // not even looked up.
  if (!DocInside.Active() || DocInside.FieldByName("IDKEY").IsNull()) return false;
  std::string filter, templateName;
  if (!TicketKind(AIdx, aIDKey, filter, templateName)) return false;

  xf_prn_master.ParamByName("terminalname").SetAsString(POSSetting->CurrentNetID);
  ReopenDataSetList({&xf_prn_master});
  xf_prn_master.First();
  // An exception from PrintTemplate leaves the loop, so the departments after the failing one get
  // no ticket in this call.
  while (!xf_prn_master.Eof()) {
    // The macro and parameters take effect when the set is opened, so they are all in place before
    // the reopen; from round to round only the department differs.
    xf_prn_slave.SetMacro("FilterPrint", filter);
    xf_prn_slave.ParamByName("IDLang").SetAsInteger(POSSetting->CurrentLang);
    xf_prn_slave.ParamByName("idkey").SetValue(Doctitle.FieldByName("IDKEY").Value());
    xf_prn_slave.ParamByName("iddepot").SetValue(xf_prn_master.FieldByName("IDDEPOT").Value());
    ReopenDataSetList({&xf_prn_slave});
    xf_prn_slave.First();
    const std::string printer = xf_prn_master.FieldByName("PRINTERNAME").AsString();
    // An empty set is recognised by its null key. That is usual here: a bill of drinks alone has
    // no lines for the kitchen.
    if (xf_prn_slave.FieldByName("IDKEY").IsNull())
      WriteLog("No data for printing  " + xf_prn_master.FieldByName("IDDEPOT").AsString() + " Printer " + printer);
    else
      PrintTemplate(templateName, printer);
    xf_prn_master.Next();
  }
  CloseDataSetList({&xf_prn_master, &xf_prn_slave});
  return true;
}

// Answers the variables a template asks for; for any other name Value is left untouched. The first
// name is matched without regard to case, the second exactly.
void TUniMainModule::ReportGetValue(const std::string& VarName, report::Value& Value) {
  if (SameText(VarName, "IDLANG"))
    Value = report::Value(POSSetting->ReportLang);
  else if (VarName == "Язык_отчета")
    Value = report::Value(1);
}

namespace {

// Returns a pointer borrowed from the list, or null when no set has that name, so callers have to
// test it.
db::DataSet* FindDataSet(const std::vector<db::DataSet*>& dataSets, const std::string& name) {
  for (db::DataSet* dataSet : dataSets)
    if (db::SameName(dataSet->Name(), name)) return dataSet;
  return nullptr;
}

}  // namespace

// Answers the functions a template calls, which lets it read fields and parameters of this
// module's data sets by name. Function names are matched without regard to case, and an unknown
// one leaves Result untouched.
void TUniMainModule::ReportUserFunction(const std::string& MethodName, const std::vector<report::Value>& Params,
                                        report::Value& Result) {
  // A template may pass too few arguments; a missing one reads as an empty value instead of
  // reaching past the end of Params.
  const auto arg = [&Params](std::size_t i) { return i < Params.size() ? Params[i] : report::Value(); };
  const std::string& name = MethodName;
  if (SameText(name, "GetTableFieldValue")) {
    if (db::DataSet* dataSet = FindDataSet(AllDataSets(), arg(0).AsText()))
      Result = report::FromVariant(dataSet->FieldByName(arg(1).AsText()).Value());
  } else if (SameText(name, "GetQueryParamValue")) {
    // An unknown data set gives 0 here, while GetTableFieldValue leaves Result untouched in the
    // same case.
    db::DataSet* dataSet = FindDataSet(AllDataSets(), arg(0).AsText());
    Result = dataSet ? report::FromVariant(dataSet->ParamByName(arg(1).AsText()).Value()) : report::Value(0);
  } else if (SameText(name, "ColorFilter")) {
    Result = report::Value(POSTerminalColor1);
  } else if (SameText(name, "ColorFilterEx")) {
    Result = report::Value(POSTerminalColor2);
  } else if (SameText(name, "ColorFilterBank")) {
    // Only 1 and 2 have a colour; for another index Result stays as it came in.
    const std::int64_t index = arg(0).AsInteger();
    if (index == 1) Result = report::Value(POSTerminalColor1);
    if (index == 2) Result = report::Value(POSTerminalColor2);
  } else if (SameText(name, "GetRes")) {
    Result = report::Value(ResourceText(arg(0).AsText()));
  }
}
