/*
 * Sizes and titles the leading columns of a grid from short lists, using whole-number arithmetic.
 */
#include "stockdocs/GridShares.h"

#include <cstdlib>

#include "appcore/LangText.h"
#include "platform/webui/ListGrid.h"

int ShareWidth(int width, int percent) {
  // The product is formed in long long, so a large width cannot overflow int.
  const long long product = static_cast<long long>(width) * percent;
  long long whole = product / 100;
  const long long rest = product % 100;
  // Half of 25 is 12.5 and stays 12, as 12 is even; half of 27 is 13.5 and becomes 14.
  if (rest > 50 || (rest == 50 && whole % 2 != 0)) ++whole;
  return static_cast<int>(whole);
}

void SetColumnShares(webui::ListGrid& grid, std::initializer_list<int> percents) {
  const int width = grid.Width();
  int index = 0;
  for (int percent : percents) {
    if (index >= grid.ColumnCount()) break;
    grid.Column(index++).width = ShareWidth(width, percent);
  }
  grid.ColumnsChanged();
}

void SetColumnTitles(webui::ListGrid& grid, std::initializer_list<const char*> keys) {
  int index = 0;
  for (const char* key : keys) {
    if (index >= grid.ColumnCount()) break;
    grid.Column(index++).title = GetLangText(key);
  }
  grid.ColumnsChanged();
}
