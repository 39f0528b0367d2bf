#pragma once
// One report job: load a template, bind the caller's data sources, answer
// variables and declared functions through two events, prepare, then print
// on a named CUPS queue (PDF for a queue with a driver, ESC/POS raster for a
// raw queue) or export. A report lives for one job and owns nothing it is
// given: data sources and the connector stay the caller's.
//
//   report::Report r;
//   r.addFunction("function GetRes(ResName:String):String");
//   r.setOnGetValue([&](const std::string& name, report::Value& v) { ... });
//   r.setOnUserFunction([&](const std::string& f, const std::vector<report::Value>& a, report::Value& v) { ... });
//   r.bindDataSource(company);            // a report::DataSource named "frxOptions"
//   r.setConnector(&sessionConnector);    // the template's own queries
//   r.loadFromFile(path);                 // throws report::Error
//   r.options().printer = "kitchen";
//   if (r.prepare()) r.print();           // print throws report::Error
//   else log(r.lastError());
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
  bool showProgress = true;
  int copies = 1;
  bool showDialog = true;
  bool useFileCache = false;
  bool enableThreadSafe = false;
  bool destroyForms = true;
  bool convertNulls = true;  // nulls always read as 0 or empty text here
  std::string printer;       // the CUPS queue, used as given
};

class Report {
 public:
  Report() = default;
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  ReportOptions& options() { return options_; }
  const ReportOptions& options() const { return options_; }

  // Declares a function templates may call; its calls go to the
  // user-function event. The declaration is kept as given.
  void addFunction(const std::string& declaration, const std::string& category = {},
                   const std::string& description = {});
  const std::vector<FunctionDeclaration>& functions() const { return functions_; }

  void setOnGetValue(GetValueHandler handler) { onGetValue_ = std::move(handler); }
  void setOnUserFunction(UserFunctionHandler handler) { onUserFunction_ = std::move(handler); }
  void setLog(LogHandler handler) { log_ = std::move(handler); }

  // Binds a data source under its name(), replacing one of the same name.
  // Not owned; it must outlive prepare().
  void bindDataSource(DataSource& source);
  void setConnector(QueryConnector* connector) { connector_ = connector; }

  // Throws report::Error for a file that is missing, malformed or no report.
  void loadFromFile(const std::string& path);
  void loadFromText(std::string_view xml);
  const std::string& fileName() const { return fileName_; }
  bool loaded() const { return template_ != nullptr; }

  // False when the template cannot be prepared (the reason in lastError()
  // and in the log). Exceptions of the connector and the events pass through.
  bool prepare(bool clearLastReport = true);
  const std::vector<PreparedPage>& preparedPages() const { return pages_; }
  const std::string& lastError() const { return lastError_; }

  // The prepared pages as PDF, or as ESC/POS raster for a thermal printer.
  std::string exportPdf() const;
  std::string exportEscPos() const;

  // Sends the prepared report to options().printer. Returns true once the
  // spooler has the job; throws report::Error when nothing was prepared, the
  // queue does not exist or the spooler cannot be reached.
  bool print();
  int lastJobId() const { return lastJobId_; }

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
FunctionDeclaration parseFunctionDeclaration(const std::string& declaration);

}  // namespace report
