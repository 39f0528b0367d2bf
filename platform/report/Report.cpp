/*
 * Carries one report from template to printer: loading replaces the template, Prepare turns it
 * into pages_, and the exports and Print read only those pages. Loading therefore discards pages
 * made from the earlier template, and exporting or printing without pages throws. Print picks the
 * output format from the kind of queue it finds.
 */
#include "platform/report/Report.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "platform/report/CupsSpooler.h"
#include "platform/report/EscPosRaster.h"
#include "platform/report/PageRenderer.h"
#include "platform/report/Preparer.h"
#include "platform/report/TemplateLoader.h"
#include "platform/rtl/Text.h"

namespace report {
namespace {

std::string BaseName(const std::string& path) {
  // Accepts both separators, since a path may be written with backslashes.
  auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

FunctionDeclaration ParseFunctionDeclaration(const std::string& declaration) {
  FunctionDeclaration f;
  f.declaration = declaration;
  std::string text = rtl::Trim(declaration);
  auto space = text.find(' ');
  if (space == std::string::npos) throw Error("not a function declaration: " + declaration);
  auto open = text.find('(', space);
  // The name ends at the bracket or, without one, at the colon: "function Today:String" gives
  // "Today" and no parameters.
  f.name = rtl::Trim(text.substr(space + 1, (open == std::string::npos ? text.find(':', space) : open) - space - 1));
  if (f.name.empty()) throw Error("not a function declaration: " + declaration);
  if (open != std::string::npos) {
    auto close = text.find(')', open);
    std::string params = text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    std::size_t start = 0;
    while (start <= params.size()) {
      // Both separators count, so "A,B:Integer;C:String" gives 3. Blank pieces are skipped, which
      // makes "()" give 0.
      auto end = params.find_first_of(";,", start);
      if (!rtl::Trim(params.substr(start, end == std::string::npos ? std::string::npos : end - start)).empty())
        ++f.parameterCount;
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return f;
}

void Report::AddFunction(const std::string& declaration, const std::string& category, const std::string& description) {
  FunctionDeclaration f = ParseFunctionDeclaration(declaration);
  f.category = category;
  f.description = description;
  functions_.push_back(std::move(f));
}

void Report::BindDataSource(DataSource& source) {
  std::string name = source.Name();
  // Removing the old one first leaves a single source per name, compared without case.
  std::erase_if(sources_, [&](DataSource* s) { return strcasecmp(s->Name().c_str(), name.c_str()) == 0; });
  sources_.push_back(&source);
}

void Report::LoadFromFile(const std::string& path) {
  // Cleared before loading, so a load that throws leaves no template and no pages that could be
  // printed by mistake.
  template_.reset();
  pages_.clear();
  template_ = std::make_shared<const Template>(LoadTemplateFile(path, log_));
  fileName_ = path;
}

void Report::LoadFromText(std::string_view xml) {
  template_.reset();
  pages_.clear();
  template_ = std::make_shared<const Template>(LoadTemplateText(xml, log_));
  fileName_.clear();
}

bool Report::Prepare(bool clearLastReport) {
  if (clearLastReport) pages_.clear();
  lastError_.clear();
  if (!template_) {
    lastError_ = "no template is loaded";
    return false;
  }
  PrepareInput in;
  in.tmpl = template_.get();
  in.sources = sources_;
  in.connector = connector_;
  in.functions = &functions_;
  in.onGetValue = onGetValue_;
  in.onUserFunction = onUserFunction_;
  in.log = log_;
  try {
    auto pages = PrepareReport(in);
    // Reached only when the whole run succeeded, so a failed one adds no pages. With
    // clearLastReport false the new pages follow the earlier ones.
    pages_.insert(pages_.end(), std::make_move_iterator(pages.begin()), std::make_move_iterator(pages.end()));
    return true;
  } catch (const Error& e) {
    lastError_ = e.what();
    if (log_) log_("Report " + BaseName(fileName_) + ": " + lastError_);
    return false;
  }
}

std::string Report::ExportPdf() const {
  if (pages_.empty()) throw Error("the report is not prepared");
  return RenderPdf(pages_);
}

std::string Report::ExportEscPos() const {
  if (pages_.empty()) throw Error("the report is not prepared");
  // Points go back to millimetres, so 226.8 pt asks for the dots of 80 mm paper. The first page
  // sets the width, and the others are scaled to it.
  return EscPosRaster(RenderRaster(pages_, ThermalWidthDots(pages_.front().width * 25.4 / 72.0)));
}

bool Report::Print() {
  if (pages_.empty()) throw Error("the report is not prepared");
  QueueInfo queue = FindQueue(options_.Printer);
  std::string title = fileName_.empty() ? "report" : BaseName(fileName_);
  if (queue.raw) {
    lastJobId_ = SubmitJob(queue.name, title, kFormatRaw, ExportEscPos(), options_.Copies);
  } else {
    lastJobId_ = SubmitJob(queue.name, title, kFormatPdf, ExportPdf(), options_.Copies);
  }
  return true;
}

}  // namespace report
