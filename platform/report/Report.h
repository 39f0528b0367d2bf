#pragma once
// One report job: load a template, bind the caller's data sources, answer
// variables and declared functions through two events, prepare, then print
// on a named CUPS queue (PDF for a queue with a driver, ESC/POS raster for a
// raw queue) or export. A report lives for one job and owns nothing it is
// given: data sources and the connector stay the caller's.
//
//   report::Report r;
//   r.AddFunction("function GetRes(ResName:String):String");
//   r.SetOnGetValue([&](const std::string& name, report::Value& v) { ... });
//   r.SetOnUserFunction([&](const std::string& f, const std::vector<report::Value>& a, report::Value& v) { ... });
//   r.BindDataSource(company);            // a report::DataSource named "frxOptions"
//   r.SetConnector(&sessionConnector);    // the template's own queries
//   r.LoadFromFile(path);                 // throws report::Error
//   r.Options().Printer = "kitchen";
//   if (r.Prepare()) r.Print();           // Print throws report::Error
//   else log(r.LastError());
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/DataSource.h"
#include "platform/report/Error.h"
#include "platform/report/PreparedPage.h"
#include "platform/report/QueryConnector.h"
#include "platform/report/ReportEvents.h"
#include "platform/report/Template.h"
#include "platform/report/Value.h"

namespace report {

// Options as callers set them. This engine never shows a window, keeps no
// file cache and is always safe to run in several threads at once (one report
// object per thread); the flags are kept so callers can state their intent.
struct ReportOptions {
  bool ShowProgress = true;
  int Copies = 1;
  bool ShowDialog = true;
  bool UseFileCache = false;
  bool EnableThreadSafe = false;
  bool DestroyForms = true;
  bool ConvertNulls = true;  // nulls always read as 0 or empty text here
  std::string Printer;       // the CUPS queue, used as given
};

class Report {
 public:
  Report() = default;
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  ReportOptions& Options() { return options_; }
  const ReportOptions& Options() const { return options_; }

  // Declares a function templates may call; its calls go to the
  // user-function event. The declaration is kept as given.
  void AddFunction(const std::string& declaration, const std::string& category = {},
                   const std::string& description = {});
  const std::vector<FunctionDeclaration>& Functions() const { return functions_; }

  void SetOnGetValue(GetValueHandler handler) { onGetValue_ = std::move(handler); }
  void SetOnUserFunction(UserFunctionHandler handler) { onUserFunction_ = std::move(handler); }
  void SetLog(LogHandler handler) { log_ = std::move(handler); }

  // Binds a data source under its Name(), replacing one of the same name.
  // Not owned; it must outlive Prepare().
  void BindDataSource(DataSource& source);
  void SetConnector(QueryConnector* connector) { connector_ = connector; }

  // Throws report::Error for a file that is missing, malformed or no report.
  void LoadFromFile(const std::string& path);
  void LoadFromText(std::string_view xml);
  const std::string& FileName() const { return fileName_; }
  bool Loaded() const { return template_ != nullptr; }

  // False when the template cannot be prepared (the reason in LastError()
  // and in the log). Exceptions of the connector and the events pass through.
  bool Prepare(bool clearLastReport = true);
  const std::vector<PreparedPage>& PreparedPages() const { return pages_; }
  const std::string& LastError() const { return lastError_; }

  // The prepared pages as PDF, or as ESC/POS raster for a thermal printer.
  std::string ExportPdf() const;
  std::string ExportEscPos() const;

  // Sends the prepared report to Options().Printer. Returns true once the
  // spooler has the job; throws report::Error when nothing was prepared, the
  // queue does not exist or the spooler cannot be reached.
  bool Print();
  int LastJobId() const { return lastJobId_; }

 private:
  ReportOptions options_;
  std::vector<FunctionDeclaration> functions_;
  GetValueHandler onGetValue_;
  UserFunctionHandler onUserFunction_;
  LogHandler log_;
  std::vector<DataSource*> sources_;
  QueryConnector* connector_ = nullptr;
  std::shared_ptr<const Template> template_;
  std::string fileName_;
  std::vector<PreparedPage> pages_;
  std::string lastError_;
  int lastJobId_ = 0;
};

// "function Name(A:T;B:T):R" into name and parameter count.
FunctionDeclaration ParseFunctionDeclaration(const std::string& declaration);

}  // namespace report
