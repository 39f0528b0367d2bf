// Column widths of the stock screens' grids as shares of the grid's width.
#pragma once

#include <initializer_list>
#include <string>

namespace webui {
class ListGrid;
}

// `percent` hundredths of `width`, in whole pixels, halves rounded to even.
int ShareWidth(int width, int percent);

// Gives the first columns of the grid their shares (in hundredths) of the
// grid's current width; columns beyond the shares keep their widths.
void SetColumnShares(webui::ListGrid& grid, std::initializer_list<int> percents);

// Gives the first columns of the grid their titles, each a translated key.
void SetColumnTitles(webui::ListGrid& grid, std::initializer_list<const char*> keys);
