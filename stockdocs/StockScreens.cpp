/*
 * Gets the document list and price check forms through the framework's form lookup.
 */
#include "platform/webui/Session.h"
#include "stockdocs/UmdlDocList.h"
#include "stockdocs/UmdlPriceChecker.h"

TmdlDocList* mdlDocList() { return webui::GetFormInstance<TmdlDocList>(); }
TmdlPriceChecker* mdlPriceChecker() { return webui::GetFormInstance<TmdlPriceChecker>(); }
