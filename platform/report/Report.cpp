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

std::string baseName(const std::string& path) {
  auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

FunctionDeclaration parseFunctionDeclaration(const std::string& declaration) {
  FunctionDeclaration f;
  f.declaration = declaration;
  std::string text = rtl::Trim(declaration);
  auto space = text.find(' ');
  if (space == std::string::npos) throw Error("not a function declaration: " + declaration);
  auto open = text.find('(', space);
  f.name = rtl::Trim(text.substr(space + 1, (open == std::string::npos ? text.find(':', space) : open) - space - 1));
  if (f.name.empty()) throw Error("not a function declaration: " + declaration);
  if (open != std::string::npos) {
    auto close = text.find(')', open);
    std::string params = text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    std::size_t start = 0;
    while (start <= params.size()) {
      auto end = params.find_first_of(";,", start);
      if (!rtl::Trim(params.substr(start, end == std::string::npos ? std::string::npos : end - start)).empty())
        ++f.parameterCount;
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return f;
}

void Report::addFunction(const std::string& declaration, const std::string& category,
                         const std::string& description) {
  FunctionDeclaration f = parseFunctionDeclaration(declaration);
  f.category = category;
  f.description = description;
  functions_.push_back(std::move(f));
}

void Report::bindDataSource(DataSource& source) {
  std::string name = source.name();
  std::erase_if(sources_, [&](DataSource* s) { return strcasecmp(s->name().c_str(), name.c_str()) == 0; });
  sources_.push_back(&source);
}

void Report::loadFromFile(const std::string& path) {
  template_.reset();
  pages_.clear();
  template_ = std::make_shared<const Template>(loadTemplateFile(path, log_));
  fileName_ = path;
}

void Report::loadFromText(std::string_view xml) {
  template_.reset();
  pages_.clear();
  template_ = std::make_shared<const Template>(loadTemplateText(xml, log_));
  fileName_.clear();
}

bool Report::prepare(bool clearLastReport) {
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
    auto pages = prepareReport(in);
    pages_.insert(pages_.end(), std::make_move_iterator(pages.begin()), std::make_move_iterator(pages.end()));
    return true;
  } catch (const Error& e) {
    lastError_ = e.what();
    if (log_) log_("Report " + baseName(fileName_) + ": " + lastError_);
    return false;
  }
}

std::string Report::exportPdf() const {
  if (pages_.empty()) throw Error("the report is not prepared");
  return renderPdf(pages_);
}

std::string Report::exportEscPos() const {
  if (pages_.empty()) throw Error("the report is not prepared");
  return escPosRaster(renderRaster(pages_, thermalWidthDots(pages_.front().width * 25.4 / 72.0)));
}

bool Report::print() {
  if (pages_.empty()) throw Error("the report is not prepared");
  QueueInfo queue = findQueue(options_.printer);
  std::string title = fileName_.empty() ? "report" : baseName(fileName_);
  if (queue.raw) {
    lastJobId_ = submitJob(queue.name, title, kFormatRaw, exportEscPos(), options_.copies);
  } else {
    lastJobId_ = submitJob(queue.name, title, kFormatPdf, exportPdf(), options_.copies);
  }
  return true;
}

}  // namespace report
