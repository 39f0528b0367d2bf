/*
 * Fetches the tables and bills screens for their callers through webui::GetFormInstance.
 */
#include "platform/webui/Session.h"
#include "restaurant/UmdlBills.h"
#include "restaurant/UmdlTables.h"

TmdlTables* mdlTables() { return webui::GetFormInstance<TmdlTables>(); }
TmdlBills* mdlBills() { return webui::GetFormInstance<TmdlBills>(); }
