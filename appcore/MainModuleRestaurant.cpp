// Halls, tables, seats, menu groups and items, open bills, card amounts, discount cards, company.

#include "appcore/MainModule.h"

void TUniMainModule::SetupRestaurantStatements() {}
